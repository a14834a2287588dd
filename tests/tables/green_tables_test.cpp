// Reading and cross-checking the three Green-function tables.
#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include "app/korgrn.hpp"
#include "base/errors.hpp"
#include "layered/layered_fixture.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"
#include "text/scan.hpp"

namespace korva::test {
namespace {

green_header small_grid() {
  green_header h;
  h.nr = 3;
  h.rmin = 0;
  h.rmax = 2000;
  h.nzs = 3;
  h.zsmin = 1000;
  h.zsmax = 3000;
  h.zrec0 = 500;
  h.lambda = 3.2e10;
  h.mu = 2.9e10;
  return h;
}

// Every value of the three tables different, so a misplaced one shows.
double distinct(green_source s, int i, int j, int v) {
  return 1 + v + 10 * i + 100 * j + 1000 * static_cast<int>(s) + 0.25;
}

using Tables = scratch_dir;

TEST_F(Tables, EveryValueGoesToItsPlaceAndTheSparePlacesHoldZero) {
  const green_header h = small_grid();
  write_tables(h, distinct);
  green_tables g;
  const std::string out = terminal_of([&] { g = *read_green_tables(paths()); });
  EXPECT_EQ(out, " ... read Green fcts for the strike-slip source ...\n"
                 " ... read Green fcts for the dip-slip source ...\n"
                 " ... read Green fcts for the clvd source ...\n");
  EXPECT_EQ(g.grid.zrec0, 500);
  EXPECT_EQ(g.grid.lambda, 3.2e10);
  EXPECT_EQ(g.grid.mu, 2.9e10);
  EXPECT_EQ(g.dr, 1000);
  EXPECT_EQ(g.dzs, 1000);
  ASSERT_EQ(g.nrp, 5);
  ASSERT_EQ(g.nzp, 5);
  for (int j = 0; j < g.nzp; ++j)
    for (int i = 0; i < g.nrp; ++i) {
      const bool grid = i < h.nr && j < h.nzs;
      double expected[place_size] = {};
      if (grid)
        for (green_source s : {green_source::strike_slip, green_source::dip_slip, green_source::clvd}) {
          const record_layout& l = layout_of(s);
          for (int v = 0; v < l.count; ++v) expected[l.offset[static_cast<size_t>(v)]] = distinct(s, i, j, v);
        }
      for (int m = 0; m < place_size; ++m) ASSERT_EQ(g.at(i, j)[m], expected[m]) << i << " " << j << " " << m;
    }
}

TEST_F(Tables, HeaderComparisonsInTheirOrder) {
  struct Case {
    const char* label;
    std::string ds_header; // empty: the strike-slip header
    std::string cl_header;
    const char* message; // "" when the tables agree
  };
  const green_header h = small_grid();
  auto with = [&](auto change) {
    green_header c = h;
    change(c);
    return header_line(c);
  };
  const Case cases[] = {
      {"obs. depth only", with([](auto& c) { c.zrec0 = 501; }), "",
       " Error in korgrn: different obs.depth in Green fcts!"},
      {"rmax and mu: the grid first", with([](auto& c) { c.rmax = 2001, c.mu = 1; }), "",
       " Error in korgrn: different grids in Green functions!"},
      {"mu and zrec0: the constants first", with([](auto& c) { c.mu = 1, c.zrec0 = 0; }), "",
       " Error in korgrn: different Lame const. in Green fcts!"},
      {"lambda", with([](auto& c) { c.lambda = 3.3e10; }), "",
       " Error in korgrn: different Lame const. in Green fcts!"},
      {"nr", with([](auto& c) { c.nr = 4; }), "", " Error in korgrn: different grids in Green functions!"},
      {"nzs", with([](auto& c) { c.nzs = 2; }), "", " Error in korgrn: different grids in Green functions!"},
      {"zsmin", with([](auto& c) { c.zsmin = 999.9999999; }), "",
       " Error in korgrn: different grids in Green functions!"},
      {"zsmax in the clvd file", "", with([](auto& c) { c.zsmax = 3000.5; }),
       " Error in korgrn: different grids in Green functions!"},
      {"the same values in other spellings", "3, 0.0, 2.0e3 3 1.0D3 3000. 5E2 32000000000 2.9e+10 remark", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = paths();
    write_table(p[0], h, green_source::strike_slip, distinct);
    write_table(p[1], h, green_source::dip_slip, distinct, c.ds_header);
    write_table(p[2], h, green_source::clvd, distinct, c.cl_header);
    std::string message;
    terminal_of([&] { message = message_of<stop_error>([&] { read_green_tables(p); }); });
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(Tables, TheClvdFileIsNotOpenedWhenTheDipSlipCheckFails) {
  green_header h = small_grid();
  auto p = paths();
  write_table(p[0], h, green_source::strike_slip, distinct);
  h.lambda = 1;
  write_table(p[1], h, green_source::dip_slip, distinct);
  // No clvd file at all: opening it would be a read error, not this stop.
  std::string out;
  const std::string message = message_of<stop_error>([&] { out = terminal_of([&] { read_green_tables(p); }); });
  EXPECT_EQ(message, " Error in korgrn: different Lame const. in Green fcts!");
}

// The grid rules in the reader's frame. The capacities keep their classic
// messages and come before the other rules; the rest name the rule and the
// values found, with the capacities of this build.
TEST_F(Tables, GridLimitsAreCheckedBeforeAnyBodyIsRead) {
  struct Case {
    int nr, nzs;
    double rmin, rmax, zsmin, zsmax;
    std::string message; // "" when the grid is accepted
  };
  const int nd = max_green_distances, nz = max_green_depths;
  const std::string distances = " Error in korgrn: to large no of Green fct distantces!";
  const std::string depths = " Error in korgrn: to large no of Green fct depths!";
  const std::string header = " Error in korgrn: Green fct header: ";
  const std::string count_d = header + "the number of distances must be from 2 to " + std::to_string(nd) + ", not ";
  const std::string count_z = header + "the number of source depths must be from 2 to " + std::to_string(nz) + ", not ";
  const Case cases[] = {
      {nd, 2, 0, 1e4, 0, 1, ""},
      {2, nz, 0, 1, 0, 400, ""},
      {3, 3, -10, 10, 0, 1, ""}, // a table is taken with the first values it has
      {nd + 1, 2, 0, 1e4, 0, 1, distances},
      {2, nz + 1, 0, 1, 0, 401, depths},
      {nd + 1, nz + 1, 0, 1, 0, 1, distances},
      {1, nz + 1, 0, 1, 0, 1, depths},
      {1, 3, 0, 1, 0, 1, count_d + "1!"},
      {3, 1, 0, 1, 0, 1, count_z + "1!"},
      {-5, 3, 0, 1, 0, 1, count_d + "-5!"},
      {3, 3, 10, 10, 0, 1, header + "distances run from a first to a last one beyond it, not from 10 to 10!"},
      {3, 3, 0, 10, 5, 4, header + "source depths run from a first to a last one below it, not from 5 to 4!"},
      {3, 3, 0, 1, 0, 4.9e-324, header + "the grid steps must be finite and above 0, not dr = 0.5 and dzs = 0!"},
      {3, 3, -1.7e308, 1.7e308, 0, 1,
       header + "the grid steps must be finite and above 0, not dr = inf and dzs = 0.5!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nr) + " distances, " + std::to_string(c.nzs) + " depths");
    green_header h = small_grid();
    h.nr = c.nr, h.nzs = c.nzs, h.rmin = c.rmin, h.rmax = c.rmax, h.zsmin = c.zsmin, h.zsmax = c.zsmax;
    // A header and no body: an accepted grid goes on to read the body and
    // meets the end of the file.
    std::ofstream(paths()[0]) << header_line(h) << "\n";
    std::string stop, io;
    terminal_of([&] {
      try {
        read_green_tables(paths());
      } catch (const stop_error& e) {
        stop = e.what();
      } catch (const io_error& e) {
        io = e.what();
      }
    });
    EXPECT_EQ(stop, c.message);
    if (c.message.empty()) {
      EXPECT_NE(io.find("ss.dat, line 2: expected a real number (uz of the strike-slip source at "
                        "distance 1 and depth 1), found the end of the file"),
                std::string::npos)
          << io;
    }
  }
}

// The strike-slip header's observation level is checked as the homogeneous
// model checks its constants, before any body is read; the other headers
// repeat it exactly. Each row changes all three headers alike, so only this
// check can refuse it.
TEST_F(Tables, HeaderPhysicsIsCheckedLikeTheHomogeneousConstants) {
  struct Case {
    const char* label;
    double zrec0, lambda, mu;
    std::string message; // "" when accepted
  };
  const std::string header = " Error in korgrn: Green fct header: ";
  const std::string elastic = header + "the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, "
                                       "not lambda = ";
  const Case cases[] = {
      {"mu 0", 0, 3e10, 0, elastic + "3e+10 and mu = 0!"},
      {"mu negative", 0, 3e10, -3e10, elastic + "3e+10 and mu = -3e+10!"},
      {"lambda -1e11", 0, -1e11, 3e10, elastic + "-1e+11 and mu = 3e+10!"},
      {"3 lambda + 2 mu = 0", 0, -2e10, 3e10, elastic + "-2e+10 and mu = 3e+10!"},
      {"3 lambda + 2 mu just above 0", 0, -1.9e10, 3e10, ""},
      {"smallest positive mu", 0, 1, 4.9e-324, ""},
      {"zrec0 negative", -1, 3e10, 3e10, header + "the observation plane lies in the medium, at a depth >= 0, not -1!"},
      {"zrec0 -0 is the surface", -0.0, 3e10, 3e10, ""},
      {"zrec0 negative and mu 0: the constants first", -1, 3e10, 0, elastic + "3e+10 and mu = 0!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    green_header h = small_grid();
    h.zrec0 = c.zrec0, h.lambda = c.lambda, h.mu = c.mu;
    write_tables(h, distinct);
    // A short body: a header refused must be refused before the body is read.
    std::ofstream(paths()[0]) << header_line(h) << "\n1 2 3\n";
    std::string stop, io;
    terminal_of([&] {
      try {
        read_green_tables(paths());
      } catch (const stop_error& e) {
        stop = e.what();
      } catch (const io_error& e) {
        io = e.what();
      }
    });
    EXPECT_EQ(stop, c.message);
    if (c.message.empty()) {
      EXPECT_NE(io.find("found the end of the file"), std::string::npos) << io;
    }
  }
}

// The body in free format: any spread over lines, commas, D exponents.
TEST_F(Tables, BodyValuesInEveryFreeFormat) {
  green_header h = small_grid();
  h.nr = 2, h.nzs = 2, h.rmax = 1000, h.zsmax = 2000;
  const char* body = // 40 values, records spread over lines at will
      "1.5D3 2d-1 +3E0 -0.5e+1 .5 7. 1e-400 -0 8,9\n"
      "10\r\n\r\n"
      "  11 ,12,\t13 , 14\t15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35\n"
      "36 37 38 39,\n  # a comment line after the body\n";
  auto p = paths();
  std::ofstream(p[0]) << "  # comment\n" << header_line(h) << " trailing remark\n" << body;
  write_table(p[1], h, green_source::dip_slip, distinct);
  write_table(p[2], h, green_source::clvd, distinct);
  green_tables g;
  terminal_of([&] { g = *read_green_tables(p); });
  const double expected[10] = {1500, 0.2, 3, -5, 0.5, 7, 0, 0, 8, 9};
  const record_layout& l = layout_of(green_source::strike_slip);
  for (int v = 0; v < 10; ++v) EXPECT_EQ(g.at(0, 0)[l.offset[static_cast<size_t>(v)]], expected[v]) << v;
  EXPECT_TRUE(std::signbit(g.at(0, 0)[l.offset[7]]));
  EXPECT_EQ(g.at(1, 1)[l.offset[9]], 39);
  EXPECT_EQ(g.at(0, 1)[l.offset[0]], 20);
}

TEST_F(Tables, BadBodyValuesNameFileLineAndValue) {
  struct Case {
    const char* body;
    const char* message_end;
  };
  const Case cases[] = {
      {"1 2 3\n4 abc 6", "ss.dat, line 3: expected a finite real number (err of the strike-slip source at distance 1 "
                         "and depth 1), found 'abc'"},
      {"1 2 3 4 5 6 7 8 9 10\n nan", "ss.dat, line 3: expected a finite real number (uz of the strike-slip source "
                                     "at distance 2 and depth 1), found 'nan'"},
      {"1 2 -inf", "line 2: expected a finite real number (ut of the strike-slip source at distance 1 and depth 1), "
                   "found '-inf'"},
      {"1 2 1e999", "found '1e999'"},
      {"1 2,,3", "line 2: expected a finite real number (ut of the strike-slip source at distance 1 and depth 1), "
                 "found ',3'"},
      {"1 2 3e", "found '3e'"},
      // A carriage return inside a line separates nothing, as in the input file.
      {"1 2\r3", "line 2: expected a finite real number (ut of the strike-slip source at distance 1 and depth 1), "
                 "found '?3'"},
      {"1 2 0x10", "found '0x10'"},
      {"1 2 3\n\n", "ss.dat, line 4: expected a real number (ezz of the strike-slip source at distance 1 and depth 1), "
                    "found the end of the file"},
  };
  green_header h = small_grid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::ofstream(paths()[0]) << header_line(h) << "\n" << c.body;
    std::string message;
    terminal_of([&] { message = message_of<io_error>([&] { read_green_tables(paths()); }); });
    ASSERT_GE(message.size(), std::string(c.message_end).size()) << message;
    EXPECT_EQ(message.substr(message.size() - std::string(c.message_end).size()), c.message_end);
  }
}

// After the nzs x nr records the next token, past blanks, line ends, one
// comma and comment lines, decides. A value there means the header does not
// describe the body: a grid of 3 x 3 read from a file with a tenth record, or
// with one value more, would be shifted and silently wrong. Anything else
// (a closing line of text) ends the table, and what follows it is not read,
// numbers included.
TEST_F(Tables, AValueAfterTheBodyIsRefusedAndTextEndsTheTable) {
  struct Case {
    const char* label;
    std::string after;   // what follows the ten values of the last record on its line
    const char* refused; // the message when refused, "" when accepted
  };
  const std::string record = " 1 2 3 4 5 6 7 8 9 10";
  const char* const line_11 = "ss.dat, line 11: a value after the nzs x nr = 9 records: the header does not describe "
                              "the body";
  const char* const line_12 = "ss.dat, line 12: a value after the nzs x nr = 9 records: the header does not describe "
                              "the body";
  const char* const line_14 = "ss.dat, line 14: a value after the nzs x nr = 9 records: the header does not describe "
                              "the body";
  const Case cases[] = {
      {"nothing, no line end", "", ""},
      {"blank lines and blanks", "\n\n   \t\n  ", ""},
      {"CR LF line ends", "\r\n\r\n", ""},
      {"a comma after the last value", " ,\n", ""},
      {"comment lines", "\n# written by hand\n   # indented\n#", ""},
      {"a closing line", "\nend of table\n", ""},
      {"text on the last line", "  end of table\n", ""},
      {"text, then numbers", " abc 5\n6 7 8\n", ""},
      {"a lone minus sign", "\n-\n", ""},
      {"a mark on the last line, then a number", " # remark\n 5\n", ""},
      {"a second comma", ",,5\n", ""},
      {"a carriage return inside the line", "\r 5\n", ""},
      {"binary garbage", std::string("\n\0\0\x7f 5", 6), ""},
      {"a number too large for a double", "\n1e999\n", ""},
      {"one value more on the last line", " 11\n", line_11},
      {"a value after the comma", ", 1e3", line_11},
      {"one record more", "\n" + record + "\n", line_12},
      {"a value after blank lines", "\n\n\n +.5D2", line_14},
      {"a value after a comment line", "\n# more\n\n -5.5e3\n", line_14},
      {"a comma on the next line, then a value", "\n,7", line_12},
  };
  const green_header h = small_grid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = paths();
    {
      std::ofstream out(p[0]);
      out << "# comment\n" << header_line(h) << "\n";
      for (int k = 0; k < 9; ++k) out << record << (k < 8 ? "\n" : "");
      out << c.after;
    }
    write_table(p[1], h, green_source::dip_slip, distinct);
    write_table(p[2], h, green_source::clvd, distinct);
    std::string message;
    green_tables g;
    terminal_of([&] { message = message_of<io_error>([&] { g = *read_green_tables(p); }); });
    if (*c.refused) {
      EXPECT_EQ(message, dir.string() + "/" + c.refused);
    } else {
      EXPECT_EQ(message, "");
      EXPECT_EQ(g.at(2, 2)[layout_of(green_source::strike_slip).offset[9]], 10);
    }
  }
}

// The dip-slip and clvd bodies end the same way.
TEST_F(Tables, TheEndOfEveryBodyIsChecked) {
  const green_header h = small_grid();
  for (green_source s : {green_source::dip_slip, green_source::clvd}) {
    auto p = paths();
    write_tables(h, distinct);
    const std::string& file = p[s == green_source::dip_slip ? 1 : 2];
    std::ofstream(file, std::ios::app) << "0.5\n";
    std::string message;
    terminal_of([&] { message = message_of<io_error>([&] { read_green_tables(p); }); });
    EXPECT_EQ(message,
              file + ", line 12: a value after the nzs x nr = 9 records: the header does not describe the body");
  }
}

// The fast conversion agrees with the general free-format conversion on
// values of every size and spelling, across block boundaries of the reader.
TEST_F(Tables, FastBodyConversionAgreesWithTheFreeFormatReader) {
  green_header h = small_grid();
  h.nr = 300, h.rmax = 299000; // 9000 strike-slip values, some megabytes with padding
  std::mt19937_64 rng(12345);
  std::vector<std::string> tokens;
  const char* formats[] = {"%.17g", "%.6e", "%.9E", "%.3f", "%g"};
  for (int n = 0; n < h.nr * h.nzs * 10; ++n) {
    const double mag = std::ldexp(1.0, static_cast<int>(rng() % 400) - 200);
    double x = mag * (static_cast<double>(rng() % 1000000) / 1e6 - 0.5);
    char text[64];
    std::snprintf(text, sizeof text, formats[rng() % 5], x);
    std::string t = text;
    if (rng() % 4 == 0)
      for (char& ch : t)
        if (ch == 'e' || ch == 'E') ch = (rng() % 2) ? 'D' : 'd';
    tokens.push_back(t);
  }
  auto p = paths();
  {
    std::ofstream out(p[0]);
    out << header_line(h) << "\n";
    // Long runs of blanks move the values across the reader's 4 MiB blocks.
    for (size_t n = 0; n < tokens.size(); ++n)
      out << tokens[n] << (n % 7 == 0 ? "\n" : n % 5 == 0 ? " , " : std::string(1 + n % 600, ' '));
  }
  write_table(p[1], h, green_source::dip_slip, distinct);
  write_table(p[2], h, green_source::clvd, distinct);
  green_tables g;
  terminal_of([&] { g = *read_green_tables(p); });
  const record_layout& l = layout_of(green_source::strike_slip);
  size_t n = 0;
  for (int j = 0; j < h.nzs; ++j)
    for (int i = 0; i < h.nr; ++i)
      for (int v = 0; v < 10; ++v, ++n) {
        double expected = 0;
        ASSERT_TRUE(parse_real(tokens[n], expected)) << tokens[n];
        ASSERT_EQ(g.at(i, j)[l.offset[static_cast<size_t>(v)]], expected) << tokens[n];
      }
}

TEST_F(Tables, ZeroDistanceSubstitution) {
  struct Case {
    const char* label;
    double rmin, zrec0;
    int depth; // depth index replaced, -1 for none
  };
  const Case cases[] = {
      {"on a grid depth", 0, 2000, 1},
      {"on the first grid depth", 0, 1000, 0},
      {"on the last grid depth", 0, 3000, 2},
      {"within a hundredth of the step", 0, 2009.99, 1},
      {"just beyond a hundredth", 0, 2010.01, -1},
      {"rmin above zero", 1, 2000, -1},
      {"above the depth grid", 0, 999, -1},
      {"below the depth grid", 0, 3001, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    green_header h = small_grid();
    h.rmin = c.rmin;
    h.zrec0 = c.zrec0;
    write_tables(h, distinct);
    // The tables as the reader hands them out, against the files' values:
    // the zero distance of the depth of observation takes the second
    // distance's values, every other place its own.
    prepared_tables read;
    terminal_of([&] { read = read_green_tables(paths()); });
    const green_tables& g = *read;
    for (int j = 0; j < h.nzs; ++j)
      for (int i = 0; i < h.nr; ++i)
        for (green_source s : {green_source::strike_slip, green_source::dip_slip, green_source::clvd}) {
          const record_layout& l = layout_of(s);
          for (int v = 0; v < l.count; ++v) {
            const double expected = (i == 0 && j == c.depth) ? distinct(s, 1, j, v) : distinct(s, i, j, v);
            ASSERT_EQ(g.at(i, j)[l.offset[static_cast<size_t>(v)]], expected) << i << " " << j << " " << v;
          }
        }
  }
}

// Paths: the directory text without its trailing blanks (a quoted name keeps
// its inner blanks), joined to the file name without a separator; nothing
// when it begins with a blank; a directory field reaching its 80th column is
// refused.
TEST_F(Tables, TablePathsFromTheDirectoryAndTheNames) {
  struct Case {
    std::string grndir, file;
    std::string expected; // start of the io_error message, or the stop message
  };
  const Case cases[] = {
      {"./my grn/", "ss.dat", "cannot open './my grn/ss.dat' for reading"},
      {"./grn/   ", "ss.dat", "cannot open './grn/ss.dat' for reading"},
      {"./grn", "ss.dat", "cannot open './grnss.dat' for reading"},
      {" ./grn/", "ss.dat", "cannot open 'ss.dat' for reading"},
      {"d/", "a file  name", "cannot open 'd/a file  name' for reading"},
      {std::string(79, 'x'), "ss.dat", "cannot open '" + std::string(79, 'x') + "ss.dat' for reading"},
      {std::string(80, 'x'), "ss.dat", " Error in korgrn: wrong for Green fct directory!"},
      {"a " + std::string(78, 'x'), "ss.dat", " Error in korgrn: wrong for Green fct directory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grndir);
    std::string message;
    terminal_of([&] {
      try {
        korgrn(0, 0, make_name80(c.grndir), make_name80(c.file), make_name80("ds"), make_name80("cl"));
      } catch (const std::exception& e) {
        message = e.what();
      }
    });
    EXPECT_EQ(message.substr(0, c.expected.size()), c.expected);
  }
}

} // namespace
} // namespace korva::test
