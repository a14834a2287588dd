// The station set writers: the shortest exact form of a double, the CSV of a
// set read back value by value (every number the very double, names quoted
// as RFC 4180 wants, flags as words), the NetCDF grid read back through the
// library's own reader, and the GeoJSON of the sources checked against RFC
// 7946's rules by a JSON reader of the test's own.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#if KORVA_HAVE_NETCDF
#include <netcdf.h>
#endif

#include "base/errors.hpp"
#include "base/shortest.hpp"
#include "output/geojson.hpp"
#include "output/station_csv.hpp"
#include "output/station_netcdf.hpp"
#include "support/scratch.hpp"

namespace {

using korva::set_fields;
using korva::station_set;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Compares representations because == would take -0.0 for 0.0 and would never match a NaN with
// itself. The tests below ask for the very double, sign of zero included.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// ---------------------------------------------------------------- shortest

TEST(Shortest, ReadsBackToTheSameDoubleInTheShortestDigits) {
  // The shortest digits of the hard cases of decimal conversion: the ends of
  // the range, the subnormals, powers of ten that are not exact, the last
  // integers that doubles hold exactly, a halfway case.
  const struct {
    double v;
    // Of plain and exponent notation the shorter is expected: 5e-5 is "5e-05", five characters
    // against seven for 0.00005, while 2^53 stays at its 16 plain digits. An exponent has a sign
    // and at least two digits.
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {1.0 / 3, "0.3333333333333333"},
               {1e23, "1e+23"},
               {5e-324, "5e-324"},
               {2.2250738585072014e-308, "2.2250738585072014e-308"},
               {-1.7976931348623157e308, "-1.7976931348623157e+308"},
               {9007199254740992.0, "9007199254740992"},
               {123456.0, "123456"},
               {-0.0, "-0"},
               {0.0, "0"},
               {1e-7, "1e-07"},
               {5e-5, "5e-05"},
               {2.5e20, "2.5e+20"}};
  for (const auto& c : cases) {
    const std::string text = korva::shortest(c.v);
    EXPECT_EQ(text, c.text);
    // The text match alone would also hold for a wrong entry in the table, so the digits are read
    // back as well. The sign of -0.0 has to survive here.
    EXPECT_TRUE(same_bits(std::strtod(text.c_str(), nullptr), c.v)) << text;
  }
  // Random bit patterns cover every exponent and mantissa.
  std::mt19937_64 gen(7);
  for (int i = 0; i < 100000; ++i) {
    // Reinterpreting 64 random bits draws the exponent evenly, so tiny and huge magnitudes come up
    // as often as ordinary ones. A uniform real distribution would hardly touch the subnormals.
    const double v = std::bit_cast<double>(gen());
    // An exponent field of all ones is an infinity or a NaN, about one pattern in 2048. These have
    // no digits to read back and have a test of their own below.
    if (!std::isfinite(v)) continue;
    const std::string text = korva::shortest(v);
    // A bound that formatted text must keep whatever the value, the longest being negative numbers
    // with 17 digits and a three-digit exponent.
    ASSERT_LE(text.size(), static_cast<std::size_t>(korva::shortest_width));
    ASSERT_TRUE(same_bits(std::strtod(text.c_str(), nullptr), v)) << text;
  }
}

// The sign and the difference between an infinity and a NaN are dropped in the text. The CSV test
// below relies on this when it expects "nan" for the -inf values of the random sets.
TEST(Shortest, EveryNonFiniteValueIsNan) {
  for (double v : {nan, -nan, inf, -inf}) EXPECT_EQ(korva::shortest(v), "nan");
}

// --------------------------------------------------------------------- CSV

// RFC 4180 records of text (a field in quotes may hold separators, doubled
// quotes and line ends), lines beginning with '#' outside a field skipped.
std::vector<std::vector<std::string>> csv_records(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested only where a record starts, so a '#' after a line end inside a quoted name is data. A
    // name such as #7 is kept as well, because its record starts with the quote.
    if (text[i] == '#') {
      i = text.find('\n', i) + 1;
      continue;
    }
    // A record starts with one empty field, so fields.back() is valid from the start and an empty
    // line gives one empty field.
    std::vector<std::string> fields(1);
    for (;;) {
      // A quote opens a quoted field only as the first character of the field.
      if (text[i] == '"') {
        for (++i;; ++i) {
          // The doubled quote must be tested before the single one, or the first of the pair would
          // end the field. Thus "say ""hi""" gives say "hi": two pairs each add one quote and the
          // last quote closes.
          if (text[i] == '"' && text[i + 1] == '"') {
            fields.back() += '"';
            ++i;
          } else if (text[i] == '"') {
            ++i;
            break;
          } else {
            fields.back() += text[i];
          }
        }
      }
      // Takes an unquoted field whole. After a closing quote the index already stands on the
      // separator, and the loop adds nothing. A carriage return is kept as data.
      for (; text[i] != ',' && text[i] != '\n'; ++i) fields.back() += text[i];
      // Steps over the separator in either case. A newline ends the record, a comma opens another
      // field, so a row ending in a comma gets an empty last field, as a station without flags
      // has.
      if (text[i++] == '\n') break;
      fields.emplace_back();
    }
    records.push_back(fields);
  }
  return records;
}

// A set of n stations whose values are random bit patterns (every exponent,
// subnormals, both zeros), with a few that are not finite, and names that
// need quoting among plain ones.
struct sample_set {
  station_set set;
  set_fields results;
};

// Everything is drawn from one generator in a fixed order, so a seed gives the same set on each
// run. A draw added or moved changes all values after it.
sample_set random_set(std::int64_t n, bool geographic, bool los, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  auto value = [&] {
    const double v = std::bit_cast<double>(gen());
    // About one value in 50 is made not finite on purpose, as a NaN or -inf with equal chance.
    if (gen() % 50 == 0) return gen() % 2 ? nan : -inf;
    // A pattern that happens to be an infinity or a NaN becomes 0.5, which leaves the share of
    // such values to the line above.
    return std::isfinite(v) ? v : 0.5;
  };
  auto column = [&](std::int64_t count) {
    std::vector<double> c(static_cast<std::size_t>(count));
    for (double& v : c) v = value();
    return c;
  };
  sample_set s;
  s.set.name = "sample";
  s.set.form = station_set::layout::file;
  s.set.geographic = geographic;
  // Eight of every 97 stations take one of these with their index appended, which keeps the names
  // distinct: station 0 is "a,b0", station 5 just "5", station 97 "a,b97". The others are "S" and
  // the index.
  const std::vector<std::string> odd = {"a,b", "say \"hi\"", "#7", " padded ", "two\nlines", "", "\"", "café"};
  for (std::int64_t i = 0; i < n; ++i)
    s.set.names.push_back(i % 97 < static_cast<std::int64_t>(odd.size())
                              ? odd[static_cast<std::size_t>(i % 97)] + std::to_string(i)
                              : "S" + std::to_string(i));
  s.set.x = column(n);
  s.set.y = column(n);
  s.set.depth = column(n);
  if (geographic) {
    s.set.lon = column(n);
    s.set.lat = column(n);
  }
  s.results.count = n;
  s.results.fields = korva::result_columns(n);
  // Values with several components are stored one component after the other: component c of
  // station k is at c * n + k. Hence 3n displacements, 6n strains and stresses and 2n tilts.
  s.results.fields.disp = column(3 * n);
  s.results.fields.strn = column(6 * n);
  s.results.fields.tilt = column(2 * n);
  s.results.stress = column(6 * n);
  s.results.enu = column(3 * n);
  // Left empty otherwise, and the column test expects the header to have no los and skipped
  // columns then.
  if (los) {
    s.results.los = column(n);
    s.results.skipped = column(n);
  }
  // The low five bits at random, 0 to 31, so stations with no flag and with several at once both
  // occur.
  for (std::int64_t i = 0; i < n; ++i) s.results.flags.push_back(static_cast<std::uint32_t>(gen() % 32));
  return s;
}

// The values the header's column names stand for, at station i.
double expected_value(const sample_set& s, const std::string& column, std::int64_t i) {
  const auto k = static_cast<std::size_t>(i);
  const auto n = static_cast<std::size_t>(s.set.size());
  const set_fields& r = s.results;
  // Each name maps to the store that holds it and its component there. "ezx" is {2, 5}: store 2 is
  // the strains, and station k has it at 5 * n + k.
  static const std::map<std::string, std::pair<int, std::size_t>> where = {
      {"ux", {0, 0}},  {"uy", {0, 1}},  {"uz", {0, 2}},  {"ue", {1, 0}},    {"un", {1, 1}},
      {"uu", {1, 2}},  {"exx", {2, 0}}, {"eyy", {2, 1}}, {"ezz", {2, 2}},   {"exy", {2, 3}},
      {"eyz", {2, 4}}, {"ezx", {2, 5}}, {"sxx", {3, 0}}, {"syy", {3, 1}},   {"szz", {3, 2}},
      {"sxy", {3, 3}}, {"syz", {3, 4}}, {"szx", {3, 5}}, {"duxdz", {4, 0}}, {"duydz", {4, 1}}};
  if (column == "x") return s.set.x[k];
  if (column == "y") return s.set.y[k];
  if (column == "depth") return s.set.depth[k];
  if (column == "lon") return s.set.lon[k];
  if (column == "lat") return s.set.lat[k];
  if (column == "los") return r.los[k];
  if (column == "skipped") return r.skipped[k];
  const auto [group, c] = where.at(column);
  // The order must match the first numbers of the table above.
  const std::vector<double>* const store[] = {&r.fields.disp, &r.enu, &r.fields.strn, &r.stress, &r.fields.tilt};
  return (*store[group])[c * n + k];
}

// The words of the set bits, lowest bit first, joined by semicolons: 5 gives the words of bits 0
// and 2. Zero gives an empty string, which is also what the reader returns for an empty last
// field.
std::string flag_words(std::uint32_t f) {
  std::string words;
  for (int b = 0; b < korva::station_flag_count; ++b)
    if (f & (1u << b)) words += (words.empty() ? "" : ";") + std::string(korva::station_flag_words[b]);
  return words;
}

TEST(StationCsv, ColumnsFollowTheSelectedFieldsAndWhatTheSetCarries) {
  const struct {
    bool geographic, los;
    // The four switches are displacements, strains, stresses and tilts, in this order. The
    // displacements bring six columns, ux to uz and ue to uu, while the coordinates and the flag
    // stay with all four off.
    korva::field_selection fields;
    const char* columns;
  } cases[] = {
      {false,
       false,
       {true, true, true, true},
       "name x y depth ux uy uz ue un uu exx eyy ezz exy eyz ezx sxx syy szz sxy syz szx duxdz duydz flag"},
      {true, false, {false, true, false, false}, "name lon lat x y depth exx eyy ezz exy eyz ezx flag"},
      {false, true, {true, false, false, true}, "name x y depth ux uy uz ue un uu duxdz duydz los skipped flag"},
      {true, true, {false, false, false, false}, "name lon lat x y depth los skipped flag"},
  };
  for (const auto& c : cases) {
    const sample_set s = random_set(3, c.geographic, c.los, 1);
    const std::string head = korva::station_csv_head(s.set, s.results, c.fields);
    ASSERT_EQ(head.front(), '#');
    EXPECT_NE(head.find("seven significant digits"), std::string::npos) << head;
    EXPECT_NE(head.find("nine"), std::string::npos) << head;
    // The reader drops the comment lines, so a single record, the row of column names, must be
    // left.
    const auto records = csv_records(head);
    ASSERT_EQ(records.size(), 1u);
    std::string joined;
    for (const std::string& f : records[0]) joined += (joined.empty() ? "" : " ") + f;
    EXPECT_EQ(joined, c.columns);
  }
}

TEST(StationCsv, EveryValueReadsBackAsTheExactDouble) {
  // More stations than one block holds, so that blocks formatted on several
  // threads are seen joined in order.
  const korva::field_selection all{true, true, true, true};
  // The geographic run adds the lon and lat columns, which shifts the ones after them. Looking
  // columns up by name lets one loop check both layouts.
  for (bool geographic : {false, true}) {
    const sample_set s = random_set(5000, geographic, true, geographic ? 3 : 4);
    korva_test::scratch_dir dir;
    korva::write_station_csv(dir.file("one.csv"), s.set, s.results, all, 1);
    korva::write_station_csv(dir.file("many.csv"), s.set, s.results, all, 4);
    const std::string text = dir.read("many.csv");
    // Compared before parsing: once the bytes agree, reading one of the two files back checks
    // both.
    ASSERT_EQ(text, dir.read("one.csv")) << "the bytes depend on the number of threads";
    const auto records = csv_records(text);
    // One header and 5000 stations. A name with a line end written without quotes would split its
    // row and raise the count.
    ASSERT_EQ(records.size(), 5001u);
    const std::vector<std::string>& header = records[0];
    for (std::int64_t i = 0; i < 5000; ++i) {
      const std::vector<std::string>& row = records[static_cast<std::size_t>(i + 1)];
      // Must hold before the columns are indexed by the header's positions below.
      ASSERT_EQ(row.size(), header.size()) << "row " << i;
      ASSERT_EQ(row.front(), s.set.names[static_cast<std::size_t>(i)]) << "row " << i;
      ASSERT_EQ(row.back(), flag_words(s.results.flags[static_cast<std::size_t>(i)])) << "row " << i;
      // Starts after the name and stops before the flag, the two text columns, which were compared
      // above.
      for (std::size_t c = 1; c + 1 < header.size(); ++c) {
        const double v = expected_value(s, header[c], i);
        if (!std::isfinite(v)) {
          ASSERT_EQ(row[c], "nan") << header[c] << " of row " << i;
          continue;
        }
        char* end = nullptr;
        const double back = std::strtod(row[c].c_str(), &end);
        // strtod stops at the first character it cannot use, so the end must be the end of the
        // field. Otherwise a number followed by stray text would pass.
        ASSERT_EQ(*end, '\0') << row[c];
        ASSERT_TRUE(same_bits(back, v)) << header[c] << " of row " << i << ": " << row[c];
      }
    }
  }
}

TEST(StationCsv, QuotesOnlyTheNamesThatNeedIt) {
  sample_set s = random_set(7, false, false, 5);
  // Seven names for the seven stations of the set, so the names can be replaced without touching
  // the other columns.
  s.set.names = {"plain", "a,b", "say \"hi\"", "#7", "two\nlines", "with blank", "x\r"};
  korva_test::scratch_dir dir;
  korva::write_station_csv(dir.file("q.csv"), s.set, s.results, {false, false, false, true}, 1);
  const std::string text = dir.read("q.csv");
  // The text from the header row on. The newline before "name," is left off but the one after the
  // header stays, so each data row can be found by "\n" and its name. The raw bytes are searched
  // because the reader would accept needless quotes too.
  const std::string rows = text.substr(text.find("\nname,") + 1);
  EXPECT_NE(rows.find("\nplain,"), std::string::npos);
  EXPECT_NE(rows.find("\n\"a,b\","), std::string::npos);
  EXPECT_NE(rows.find("\n\"say \"\"hi\"\"\","), std::string::npos);
  EXPECT_NE(rows.find("\n\"#7\","), std::string::npos); // else a comment line to the station reader
  EXPECT_NE(rows.find("\n\"two\nlines\","), std::string::npos);
  EXPECT_NE(rows.find("\nwith blank,"), std::string::npos);
  EXPECT_NE(rows.find("\n\"x\r\","), std::string::npos);
}

TEST(StationCsv, ShortColumnsAreRefusedAndNoFileIsLeft) {
  sample_set s = random_set(10, false, true, 6);
  // Ten stations need 6 * 10 = 60 stresses, so this is one value short.
  s.results.stress.resize(59);
  korva_test::scratch_dir dir;
  EXPECT_THROW(korva::write_station_csv(dir.file("short.csv"), s.set, s.results, {false, false, true, false}, 1),
               std::invalid_argument);
  // The writer must refuse before it leaves anything behind, under the final name or under
  // another.
  EXPECT_TRUE(dir.entries().empty());
  // Without stresses the same results are whole.
  korva::write_station_csv(dir.file("short.csv"), s.set, s.results, {true, true, false, true}, 1);
  // Comparing the whole listing also shows that a successful write leaves no other file beside the
  // result.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"short.csv"});
}

// ------------------------------------------------------------------ NetCDF

#if KORVA_HAVE_NETCDF

std::vector<double> read_variable(int nc, const char* name, std::size_t n) {
  int v = -1;
  EXPECT_EQ(nc_inq_varid(nc, name, &v), NC_NOERR) << name;
  std::vector<double> values(n);
  EXPECT_EQ(nc_get_var_double(nc, v, values.data()), NC_NOERR) << name;
  return values;
}

TEST(StationNetcdf, GridNodesHoldTheirStationsNorthByEast) {
  // A 3 x 4 grid, x (north) given from its top down, x running fastest.
  station_set set;
  set.name = "g";
  set.form = station_set::layout::grid;
  set.n_x = 3;
  set.n_y = 4;
  // Descending, while the file is expected to hold north ascending. The writer therefore has to
  // turn the rows round, which an ascending axis would not show.
  set.axis_x = {200, 100, 0};
  set.axis_y = {-30, -10, 10, 30};
  // The east index is the outer loop, which makes station k = iy * 3 + ix. The expected uz below
  // uses the same formula.
  for (std::size_t iy = 0; iy < 4; ++iy)
    for (std::size_t ix = 0; ix < 3; ++ix) {
      set.names.push_back(std::to_string(set.names.size() + 1));
      set.x.push_back(set.axis_x[ix]);
      set.y.push_back(set.axis_y[iy]);
      set.depth.push_back(5);
    }
  set_fields r;
  r.count = 12;
  r.fields = korva::result_columns(12);
  // ux and uy repeat the station's own coordinates and uz its number, so a value that lands on the
  // wrong node shows where it came from.
  for (std::size_t k = 0; k < 12; ++k) {
    r.fields.disp[k] = set.x[k];       // ux
    r.fields.disp[12 + k] = set.y[k];  // uy
    r.fields.disp[24 + k] = double(k); // uz
  }
  r.enu.assign(36, 0.0);
  r.flags.assign(12, korva::flag_edge);
  korva_test::scratch_dir dir;
  korva::write_station_netcdf(dir.file("a.nc"), set, r, {true, false, false, false});
  korva::write_station_netcdf(dir.file("b.nc"), set, r, {true, false, false, false});
  // Two writes of the same set under different names must agree, so neither the file's name nor
  // the time may enter the bytes.
  EXPECT_EQ(dir.read("a.nc"), dir.read("b.nc")) << "the bytes depend on more than the values";
  // The length is given so that exactly these four bytes are compared.
  EXPECT_EQ(dir.read("a.nc").substr(0, 4), std::string("CDF\x02", 4)); // classic, 64-bit offsets

  int nc = -1;
  ASSERT_EQ(nc_open(dir.file("a.nc").c_str(), NC_NOWRITE, &nc), NC_NOERR);
  int dims[2], var = -1, ndims = 0;
  ASSERT_EQ(nc_inq_varid(nc, "uz", &var), NC_NOERR);
  ASSERT_EQ(nc_inq_varndims(nc, var, &ndims), NC_NOERR);
  // An ASSERT, because dims has room for two entries and nc_inq_vardimid fills as many as the
  // variable has.
  ASSERT_EQ(ndims, 2);
  ASSERT_EQ(nc_inq_vardimid(nc, var, dims), NC_NOERR);
  char row_name[NC_MAX_NAME + 1], col_name[NC_MAX_NAME + 1];
  nc_inq_dimname(nc, dims[0], row_name);
  nc_inq_dimname(nc, dims[1], col_name);
  EXPECT_STREQ(row_name, "north");
  EXPECT_STREQ(col_name, "east");
  const std::vector<double> north = read_variable(nc, "north", 3), east = read_variable(nc, "east", 4);
  EXPECT_EQ(north, (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(east, set.axis_y);
  const std::vector<double> ux = read_variable(nc, "ux", 12), uy = read_variable(nc, "uy", 12),
                            uz = read_variable(nc, "uz", 12);
  for (std::size_t rr = 0; rr < 3; ++rr)
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(ux[rr * 4 + c], north[rr]);
      EXPECT_EQ(uy[rr * 4 + c], east[c]);
      // Row rr counts from the south and ix from the north, hence 2 - rr. Row 0, column 0 is
      // station 2 at x = 0, y = -30; row 2, column 3 is station 9 at x = 200, y = 30.
      EXPECT_EQ(uz[rr * 4 + c], double(c * 3 + (2 - rr))); // station iy * n_x + ix
    }
  int flag = -1;
  ASSERT_EQ(nc_inq_varid(nc, "flag", &flag), NC_NOERR);
  int flags[12];
  ASSERT_EQ(nc_get_var_int(nc, flag, flags), NC_NOERR);
  for (int f : flags) EXPECT_EQ(f, 1);
  int depth = -1;
  ASSERT_EQ(nc_inq_varid(nc, "depth", &depth), NC_NOERR);
  ASSERT_EQ(nc_inq_varndims(nc, depth, &ndims), NC_NOERR);
  EXPECT_EQ(ndims, 0); // one depth for the grid
  nc_close(nc);
}

// The dataset of the file at from, defined again through libnetcdf in the
// same order and written by it to to: the library's own encoding of the same
// content. Empty when every call succeeds, else the failing call.
std::string reencode(const std::string& from, const std::string& to) {
  int in = -1, out = -1, nd = 0, nv = 0, na = 0, unlimited = 0;
  char name[NC_MAX_NAME + 1];
// Returns from reencode on failure with the text of the call and netCDF's message, so the test can
// print what failed. The status lives in the if statement, which lets the macro be used many times
// in one scope.
#define KORVA_NC(call)                                                                                                 \
  if (const int status = (call); status != NC_NOERR) return std::string(#call) + ": " + nc_strerror(status)
  KORVA_NC(nc_open(from.c_str(), NC_NOWRITE, &in));
  // The same variant as the writer's files, whose fourth byte is 2. With another one the bytes
  // could not agree.
  KORVA_NC(nc_create(to.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &out));
  KORVA_NC(nc_inq(in, &nd, &nv, &na, &unlimited));
  // Defined in the order of their ids, so each dimension gets the same id in the copy. The dims
  // arrays read from the input are passed to nc_def_var unchanged because of this.
  for (int d = 0; d < nd; ++d) {
    std::size_t length = 0;
    int id = -1;
    KORVA_NC(nc_inq_dim(in, d, name, &length));
    KORVA_NC(nc_def_dim(out, name, length, &id));
  }
  for (int a = 0; a < na; ++a) {
    KORVA_NC(nc_inq_attname(in, NC_GLOBAL, a, name));
    KORVA_NC(nc_copy_att(in, NC_GLOBAL, name, out, NC_GLOBAL));
  }
  for (int v = 0; v < nv; ++v) {
    nc_type type{};
    int ndims = 0, dims[NC_MAX_VAR_DIMS], natts = 0, id = -1;
    KORVA_NC(nc_inq_var(in, v, name, &type, &ndims, dims, &natts));
    KORVA_NC(nc_def_var(out, name, type, ndims, dims, &id));
    for (int a = 0; a < natts; ++a) {
      char att[NC_MAX_NAME + 1];
      KORVA_NC(nc_inq_attname(in, v, a, att));
      KORVA_NC(nc_copy_att(in, v, att, out, id));
    }
  }
  KORVA_NC(nc_enddef(out));
  for (int v = 0; v < nv; ++v) {
    nc_type type{};
    int ndims = 0, dims[NC_MAX_VAR_DIMS];
    KORVA_NC(nc_inq_var(in, v, nullptr, &type, &ndims, dims, nullptr));
    // A variable without dimensions, such as the single depth of a grid, keeps n = 1 and is copied
    // as one value.
    std::size_t n = 1;
    for (int k = 0; k < ndims; ++k) {
      std::size_t length = 0;
      KORVA_NC(nc_inq_dimlen(in, dims[k], &length));
      n *= length;
    }
    // One buffer serves all types: n doubles are also enough room for n ints or n characters.
    std::vector<double> buffer(n);
    // Each type is read and written as itself, so netCDF converts nothing. What is neither double
    // nor int is taken as text.
    if (type == NC_DOUBLE) {
      KORVA_NC(nc_get_var_double(in, v, buffer.data()));
      KORVA_NC(nc_put_var_double(out, v, buffer.data()));
    } else if (type == NC_INT) {
      KORVA_NC(nc_get_var_int(in, v, reinterpret_cast<int*>(buffer.data())));
      KORVA_NC(nc_put_var_int(out, v, reinterpret_cast<int*>(buffer.data())));
    } else {
      KORVA_NC(nc_get_var_text(in, v, reinterpret_cast<char*>(buffer.data())));
      KORVA_NC(nc_put_var_text(out, v, reinterpret_cast<char*>(buffer.data())));
    }
  }
  // Closing writes out what the library still buffers. The caller reads the file's bytes right
  // after this function returns.
  KORVA_NC(nc_close(out));
  KORVA_NC(nc_close(in));
#undef KORVA_NC
  return "";
}

// A grid of the random set's stations: x along axis_x fastest.
sample_set random_grid(std::int64_t nx, std::int64_t ny, bool geographic, std::uint64_t seed) {
  sample_set s = random_set(nx * ny, geographic, false, seed);
  s.set.form = station_set::layout::grid;
  s.set.n_x = nx;
  s.set.n_y = ny;
  s.set.axis_x.clear();
  s.set.axis_y.clear();
  // Descending from 1000, so the rows have to be turned round here too: 300 nodes end at 1000 - 10
  // * 299 = -1990.
  for (std::int64_t i = 0; i < nx; ++i) s.set.axis_x.push_back(1000.0 - 10.0 * double(i)); // from the top down
  for (std::int64_t i = 0; i < ny; ++i) s.set.axis_y.push_back(-500 + 7.5 * double(i));
  for (double& d : s.set.depth) d = 250; // one depth: a scalar variable
  return s;
}

TEST(StationNetcdf, AgreesByteForByteWithLibnetcdfsOwnEncoding) {
  // Sets of every layout, some larger than one block of values (65536
  // doubles), names whose char array needs padding, values not finite.
  const struct {
    const char* what;
    sample_set s;
  } cases[] = {
      {"a list of 70001 stations", random_set(70001, false, true, 11)},
      {"a geographic list of 3", random_set(3, true, false, 12)},
      {"a local grid of 300 x 250", random_grid(300, 250, false, 13)},
      {"a geographic grid of 7 x 1", random_grid(7, 1, true, 14)},
      {"a grid with per-station depths",
       [] {
         sample_set g = random_grid(5, 4, false, 15);
         // One depth that differs from the other 19 is enough to rule out a scalar, so the depths
         // need a value per node.
         g.set.depth[3] = 12;
         return g;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korva_test::scratch_dir dir;
    // The last argument is the number of threads, 1 here and 4 below.
    korva::write_station_netcdf(dir.file("ours.nc"), c.s.set, c.s.results, {true, true, true, true}, 1);
    korva::write_station_netcdf(dir.file("many.nc"), c.s.set, c.s.results, {true, true, true, true}, 4);
    // An empty string means that every netCDF call succeeded. Reading the file back in full is in
    // itself a check that the library accepts it.
    ASSERT_EQ(reencode(dir.file("ours.nc"), dir.file("library.nc")), "");
    const std::string ours = dir.read("ours.nc");
    EXPECT_EQ(ours, dir.read("many.nc")) << "the bytes depend on the number of threads";
    // Compared inside EXPECT_TRUE so that a difference prints the message and not the binary
    // content of both files.
    EXPECT_TRUE(ours == dir.read("library.nc")) << "the encodings differ";
  }
}

TEST(StationNetcdf, SetsTheFormatCannotHoldAreRefusedAndNoFileIsLeft) {
  // Six stations, while the two axes below span only 2 * 2 = 4 nodes.
  sample_set s = random_set(6, false, false, 8);
  s.set.form = station_set::layout::grid;
  s.set.n_x = 2;
  s.set.n_y = 2;
  s.set.axis_x = {0, 1};
  s.set.axis_y = {0, 1};
  korva_test::scratch_dir dir;
  EXPECT_THROW(korva::write_station_netcdf(dir.file("bad.nc"), s.set, s.results, {true, true, true, true}),
               std::invalid_argument); // axes that do not match the stations
  const sample_set empty = random_set(0, false, false, 10);
  EXPECT_THROW(korva::write_station_netcdf(dir.file("empty.nc"), empty.set, empty.results, {true, true, true, true}),
               std::invalid_argument); // a dimension of length 0 would be the record dimension
  EXPECT_TRUE(dir.entries().empty());
}

#else

TEST(StationNetcdf, ABuildWithoutNetcdfSaysSo) {
  const sample_set s = random_set(2, false, false, 9);
  korva_test::scratch_dir dir;
  EXPECT_THROW(korva::write_station_netcdf(dir.file("x.nc"), s.set, s.results, {true, true, true, true}),
               korva::stop_error);
  EXPECT_TRUE(dir.entries().empty());
}

#endif

// ----------------------------------------------------------------- GeoJSON

// A JSON value, as far as GeoJSON needs one.
struct json;
using json_object = std::map<std::string, json>;
using json_array = std::vector<json>;
// The accessors throw when the value is of another kind, the key is absent or the index is out of
// range. A document of the wrong shape thus ends the test with an exception.
struct json {
  std::variant<std::nullptr_t, bool, double, std::string, json_array, json_object> v;
  const json& operator[](const std::string& key) const { return std::get<json_object>(v).at(key); }
  const json& operator[](std::size_t i) const { return std::get<json_array>(v).at(i); }
  const json_array& array() const { return std::get<json_array>(v); }
  const json_object& object() const { return std::get<json_object>(v); }
  double number() const { return std::get<double>(v); }
  const std::string& string() const { return std::get<std::string>(v); }
};

// A recursive descent reader with one index into the text: value() calls itself for the members of
// objects and arrays, and each method leaves the index just after what it read. Input it does not
// accept makes it throw. It keeps a reference to the text, which must outlive it.
class json_reader {
public:
  explicit json_reader(const std::string& text) : s_(text) {}
  json document() {
    json j = value();
    blanks();
    if (i_ != s_.size()) throw std::runtime_error("text after the value at " + std::to_string(i_));
    return j;
  }

private:
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  void expect(char c) {
    blanks();
    if (i_ >= s_.size() || s_[i_] != c)
      throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(i_));
    ++i_;
  }
  // Skips blanks but leaves the character itself unread, so the caller has to step over it.
  bool next_is(char c) {
    blanks();
    return i_ < s_.size() && s_[i_] == c;
  }
  std::string text() {
    expect('"');
    std::string out;
    // at() throws at the end of the text, so a string without its closing quote ends in an
    // exception.
    for (; s_.at(i_) != '"'; ++i_) {
      // JSON wants these escaped. The cast matters where char is signed: the bytes of a UTF-8
      // letter would be negative and count as control characters.
      if (static_cast<unsigned char>(s_[i_]) < 0x20) throw std::runtime_error("raw control character in a string");
      if (s_[i_] != '\\') {
        out += s_[i_];
        continue;
      }
      const char e = s_.at(++i_);
      if (e == 'u') {
        out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16)); // the test's names are ASCII here
        // Leaves the index on the last of the four digits, and the loop's own step moves past it.
        i_ += 4;
      } else {
        // A quote, a backslash or a slash after the backslash stands for itself.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
    }
    ++i_;
    return out;
  }
  json value() {
    blanks();
    if (next_is('{')) {
      ++i_;
      json_object o;
      if (!next_is('}')) do {
          std::string key = text();
          expect(':');
          // JSON text may repeat a key and a map would silently keep only one, so emplace must
          // report a new entry.
          if (!o.emplace(key, value()).second) throw std::runtime_error("repeated key " + key);
        } while (next_is(',') && ++i_);
      expect('}');
      return {o};
    }
    if (next_is('[')) {
      ++i_;
      json_array a;
      if (!next_is(']')) do
          a.push_back(value());
        while (next_is(',') && ++i_);
      expect(']');
      return {a};
    }
    if (next_is('"')) return {text()};
    if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
      return {nullptr};
    }
    std::size_t used = 0;
    // Looks at 32 characters at most, so the rest of the document is not copied for each number.
    // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24. Words that
    // are not numbers, true and false among them, make stod throw.
    const double d = std::stod(s_.substr(i_, 32), &used);
    i_ += used;
    return {d};
  }
  const std::string& s_;
  std::size_t i_ = 0;
};

// A map of local metres to degrees near (10 E, 45 N), as a projection would
// give it: lat from x, lon from y, the degrees of longitude shorter by cos 45.
void fake_geographic(std::span<const double> x, std::span<const double> y, std::span<double> lon,
                     std::span<double> lat) {
  // 111132 m north is one degree of latitude, and 111132 * cos 45 = 78582 m east is one degree of
  // longitude. The map is linear, so straight edges stay straight and areas can be checked
  // exactly.
  for (std::size_t i = 0; i < x.size(); ++i) {
    lat[i] = 45 + x[i] / 111132.0;
    lon[i] = 10 + y[i] / (111132.0 * std::cos(45 * 3.14159265358979323846 / 180));
  }
}

// Twice the signed area of a closed ring in metres of the fake map (counter-
// clockwise positive, lon across and lat up).
double ring_area_m2(const json_array& ring) {
  // The inverse of the fake map's scales. Its offsets of 10 and 45 degrees are not taken off,
  // since a shift cancels in the sum over a closed ring.
  const double kx = 111132.0 * std::cos(45 * 3.14159265358979323846 / 180), ky = 111132.0;
  double a = 0;
  // The last position repeats the first, so the pairs of neighbours already cover every edge.
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    a += ring[i][0].number() * kx * ring[i + 1][1].number() * ky -
         ring[i + 1][0].number() * kx * ring[i][1].number() * ky;
  // The sum of cross products is twice the area, so the result is the signed area itself in square
  // metres, which the test compares with the rectangle's.
  return a / 2;
}

// RFC 7946's rules for the positions of a geometry: lon in [-180, 180], lat
// in [-90, 90], two per position; a LineString of two or more; each ring of
// a Polygon closed, of four or more, its exterior counter-clockwise.
void check_geometry(const json& g) {
  const std::string& type = g["type"].string();
  // An ASSERT in here leaves only the lambda, so the remaining positions are still checked.
  auto position = [](const json& p) {
    ASSERT_EQ(p.array().size(), 2u);
    EXPECT_GE(p[0].number(), -180);
    EXPECT_LE(p[0].number(), 180);
    EXPECT_GE(p[1].number(), -90);
    EXPECT_LE(p[1].number(), 90);
  };
  const json& c = g["coordinates"];
  if (type == "Point") {
    position(c);
  } else if (type == "LineString") {
    ASSERT_GE(c.array().size(), 2u);
    for (const json& p : c.array()) position(p);
  } else {
    ASSERT_EQ(type, "Polygon");
    ASSERT_EQ(c.array().size(), 1u);
    const json_array& ring = c[0].array();
    // A triangle is the smallest ring: three corners and the first one again.
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ(ring.front()[0].number(), ring.back()[0].number());
    EXPECT_EQ(ring.front()[1].number(), ring.back()[1].number());
    for (const json& p : ring) position(p);
    EXPECT_GT(ring_area_m2(ring), 0) << "the exterior ring is not counter-clockwise";
  }
}

// Every key anywhere in the document, to find a crs member at any depth.
void keys(const json& j, std::vector<std::string>& out) {
  if (const auto* o = std::get_if<json_object>(&j.v))
    for (const auto& [k, v] : *o) {
      out.push_back(k);
      keys(v, out);
    }
  if (const auto* a = std::get_if<json_array>(&j.v))
    for (const json& v : *a) keys(v, out);
}

TEST(Geojson, SourcesMeetTheRulesOfRfc7946) {
  const double pi = 3.14159265358979323846;
  // name, rectangle, the geometry from above, the upper edge's.
  const struct {
    const char* name;
    korva::rectangle r;
    // The view from above loses a dimension when the rectangle does: a dip of 90 or a width of 0
    // leaves a line, and no length and no width a point. The upper edge depends on the length
    // alone, so the dipping line has a Point there.
    const char* surface;
    const char* edge;
  } cases[] = {
      // slip, xs, ys, zs, length, width, strike, dip, rake, opening
      {"north striking", {1.5, 0, 0, 1000, 20000, 10000, 0, 30, 90, 0}, "Polygon", "LineString"},
      {"oblique", {2, 5000, -3000, 0, 12000, 8000, 37, 60, -45, 0.1}, "Polygon", "LineString"},
      {"south striking", {1, -2000, 4000, 500, 8000, 4000, 180, 45, 0, 0}, "Polygon", "LineString"},
      {"west striking, steep", {1, 0, 0, 0, 5000, 3000, 270, 89, 0, 0}, "Polygon", "LineString"},
      {"vertical", {1, 0, 0, 0, 10000, 5000, 123, 90, 180, 0}, "LineString", "LineString"},
      {"horizontal line", {1, 0, 0, 2000, 3000, 0, 45, 30, 0, 0}, "LineString", "LineString"},
      {"dipping line", {1, 0, 0, 2000, 0, 3000, 45, 30, 0, 0}, "LineString", "Point"},
      {"point \"P\\1\"", {1, 100, 200, 3000, 0, 0, 10, 20, 30, 0}, "Point", "Point"},
  };
  std::vector<korva::geojson_rectangle> rects;
  for (const auto& c : cases) rects.push_back({c.name, c.r});
  // Name, kind, x, y, depth and then the properties of that kind. The NaN rake is there to see how
  // a number that JSON cannot write comes out.
  const std::vector<korva::geojson_point> points = {
      {"mogi", "mogi", 1000, -2000, 4000, {{"dV", 1e6}}},
      {"dc", "double_couple", 0, 0, 8000, {{"strike", 10}, {"moment", 3.5e17}, {"rake", nan}}}};

  // The reader only refers to the text, a temporary that lives until the end of this statement.
  // document() therefore has to be called in the same expression; the values it returns are
  // copies.
  const json doc = json_reader(korva::geojson_text(rects, points, fake_geographic)).document();
  EXPECT_EQ(doc["type"].string(), "FeatureCollection");
  std::vector<std::string> all_keys;
  keys(doc, all_keys);
  EXPECT_EQ(std::count(all_keys.begin(), all_keys.end(), "crs"), 0);

  const json_array& features = doc["features"].array();
  // Two features for each of the eight rectangles and one for each point: 2 * 8 + 2 = 18.
  ASSERT_EQ(features.size(), 2 * std::size(cases) + points.size());
  for (const json& f : features) {
    EXPECT_EQ(f["type"].string(), "Feature");
    check_geometry(f["geometry"]);
  }
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    // The rectangles come first, each as its surface projection followed by its upper edge.
    // Rectangle 3 is at 6 and 7, and the points follow after 15.
    const json& surface = features[2 * k];
    const json& edge = features[2 * k + 1];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(surface["properties"]["name"].string(), c.name);
    EXPECT_EQ(surface["properties"]["part"].string(), "surface_projection");
    EXPECT_EQ(edge["properties"]["part"].string(), "upper_edge");
    EXPECT_EQ(surface["geometry"]["type"].string(), c.surface);
    EXPECT_EQ(edge["geometry"]["type"].string(), c.edge);
    for (const json* f : {&surface, &edge}) {
      const json& p = (*f)["properties"];
      // Compared exactly, so the text must carry digits that read back to the same double.
      EXPECT_EQ(p["slip"].number(), c.r.slip);
      EXPECT_EQ(p["rake"].number(), c.r.rake);
      EXPECT_EQ(p["opening"].number(), c.r.opening);
      EXPECT_EQ(p["top_depth"].number(), c.r.zs);
      // The lower edge is width * sin(dip) deeper: the first case gives 1000 + 10000 * sin 30 =
      // 6000 m. The tolerance grows with the width, as the rounding does.
      EXPECT_NEAR(p["bottom_depth"].number(), c.r.zs + c.r.width * std::sin(c.r.dip * pi / 180), 1e-9 * c.r.width);
    }
    if (std::string(c.surface) == "Polygon") {
      // Seen from above, the rectangle covers length times its width's
      // horizontal part.
      const double area = c.r.length * c.r.width * std::cos(c.r.dip * pi / 180);
      EXPECT_NEAR(ring_area_m2(surface["geometry"]["coordinates"][0].array()), area, 1e-6 * area);
    }
    if (std::string(c.edge) == "LineString") {
      // The upper edge runs along strike from the reference corner.
      const json& line = edge["geometry"]["coordinates"];
      std::array<double, 2> lon{}, lat{};
      // x is north and y east, so a strike of 0 runs along x. The south striking case goes from x
      // = -2000 to -2000 - 8000 = -10000 and keeps y = 4000.
      fake_geographic(std::array{c.r.xs, c.r.xs + c.r.length * std::cos(c.r.strike * pi / 180)},
                      std::array{c.r.ys, c.r.ys + c.r.length * std::sin(c.r.strike * pi / 180)}, lon, lat);
      for (std::size_t e = 0; e < 2; ++e) {
        // 1e-12 degrees is about a tenth of a micrometre on the ground, and still well above the
        // rounding of a double near 45. The first position must be the reference corner, so the
        // direction of the line is checked as well.
        EXPECT_NEAR(line[e][0].number(), lon[e], 1e-12);
        EXPECT_NEAR(line[e][1].number(), lat[e], 1e-12);
      }
    }
  }
  // The last feature is the second point, since points follow the rectangles in the order given.
  const json& dc = features.back();
  EXPECT_EQ(dc["geometry"]["type"].string(), "Point");
  EXPECT_EQ(dc["properties"]["kind"].string(), "double_couple");
  EXPECT_EQ(dc["properties"]["moment"].number(), 3.5e17);
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(dc["properties"]["rake"].v)); // not finite: null
  EXPECT_EQ(dc["properties"]["depth"].number(), 8000);
}

} // namespace
