// The station file reader: a table of good files (quotes with commas, line
// ends and doubled quotes, CRLF, a byte order mark, comments, columns in any
// order, optional cells), a table of bad ones with their exact messages (the
// line and column a user finds in an editor), and a large file written with
// exact values read back bit for bit at one and at many threads, errors
// included.

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "scene/station_file.hpp"
#include "support/scratch.hpp"

namespace korva {
namespace {

using korva_test::scratch_dir;

// Stands for an empty optional cell in the wanted columns. Comparing it with == would fail even
// against itself, so expected values that hold it go through same().
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Bit for bit, so that NaN equals NaN and -0 differs from 0.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
  // The size test comes first because memcmp reads the byte count of a from both buffers. Empty
  // vectors are settled before the call, since data() may then be null and memcmp must not get a
  // null pointer even for zero bytes.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Compares member by member with EXPECT, not ASSERT, so one run shows each member that differs,
// with the label telling which case it was. The columns of doubles use same(), because vector ==
// would reject two NaNs and accept 0 for -0.
void expect_same(const station_columns& got, const station_columns& want, const std::string& label) {
  EXPECT_EQ(got.geographic, want.geographic) << label;
  EXPECT_EQ(got.has_depth, want.has_depth) << label;
  EXPECT_EQ(got.has_los, want.has_los) << label;
  EXPECT_EQ(got.names, want.names) << label;
  EXPECT_EQ(got.lines, want.lines) << label;
  EXPECT_TRUE(same(got.a, want.a)) << label;
  EXPECT_TRUE(same(got.b, want.b)) << label;
  EXPECT_TRUE(same(got.depth, want.depth)) << label;
  EXPECT_TRUE(same(got.los_e, want.los_e)) << label;
  EXPECT_TRUE(same(got.los_n, want.los_n)) << label;
  EXPECT_TRUE(same(got.los_u, want.los_u)) << label;
}

// The braces that fill want follow the member order of station_columns: geographic, names, a, b,
// depth, los_e, los_n, los_u, lines, has_depth, has_los. A new member in the middle would shift
// the table below. Column a holds x or lon and b holds y or lat. The last two flags are written
// out only where the header has those columns.
struct good_case {
  const char* label;
  std::string text;
  station_columns want;
};

TEST(StationFile, GoodFilesReadAsWritten) {
  const std::vector<good_case> cases = {
      {"plain LF", "name,x,y\nA,1,2\nB,-3.5,4e3\n", {false, {"A", "B"}, {1, -3.5}, {2, 4000}, {}, {}, {}, {}, {2, 3}}},
      {"BOM, CRLF, no line end at the end",
       "\xEF\xBB\xBFname,x,y\r\nA,1,2\r\nB,3,4",
       {false, {"A", "B"}, {1, 3}, {2, 4}, {}, {}, {}, {}, {2, 3}}},
      {"comments before and after the header, empty lines, an empty last line",
       "# stations of 2026\n#name,lon,lat\nname,x,y\n# first\nA,1,2\n\n\r\nB,3,4\n\n",
       {false, {"A", "B"}, {1, 3}, {2, 4}, {}, {}, {}, {}, {5, 8}}},
      {"quoted cells: commas, doubled quotes, line ends, a leading '#', quoted numbers with blanks and '+'",
       "name,lon,lat\n\"Smith, \"\"J\"\"\",10.5,45\n\"two\r\nlines\",\" +1 \",-2\n\"#3\",\t-180 ,90\n",
       {true, {"Smith, \"J\"", "two\r\nlines", "#3"}, {10.5, 1, -180}, {45, -2, 90}, {}, {}, {}, {}, {2, 3, 5}}},
      {"columns in any order, empty optional cells, a depth of -0",
       "x,y,name,depth,los_e,los_n,los_u\n1,2,A,,,,\n1,2,B,5, 0.6,0,0.8\n1,2,C,-0,0,0,1\n",
       {false,
        {"A", "B", "C"},
        {1, 1, 1},
        {2, 2, 2},
        {nan, 5, -0.0},
        {nan, 0.6, 0},
        {nan, 0, 0},
        {nan, 0.8, 1},
        {2, 3, 4},
        true,
        true}},
      {"UTF-8 names and blanks kept in names",
       "name,x,y\nZürich,1,2\n  Kōbe  ,3,4\n",
       {false, {"Zürich", "  Kōbe  "}, {1, 3}, {2, 4}, {}, {}, {}, {}, {2, 3}}},
      {"a header and no rows", "name,lon,lat,depth\n", {true, {}, {}, {}, {}, {}, {}, {}, {}, true}},
  };
  const scratch_dir dir;
  for (const auto& c : cases) {
    dir.write("s.csv", c.text);
    // The try sits inside the loop so that a file wrongly refused is reported under its label and
    // the remaining cases still run.
    try {
      expect_same(read_station_file(dir.file("s.csv")), c.want, c.label);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.label << ": " << e.what();
    }
  }
}

struct bad_case {
  std::string text;
  // The path is left out because the scratch directory is known only at run time; the test puts it
  // in front before comparing.
  std::string message; // after "PATH"
};

TEST(StationFile, BadFilesNameTheLineAndColumn) {
  const std::vector<bad_case> cases = {
      {"", ": no header row; name, x, y or name, lon, lat expected"},
      {"# only a comment\n\n", ": no header row; name, x, y or name, lon, lat expected"},
      // The header.
      {"name,x,dpeth\n", ", line 1, column 8: unknown column 'dpeth'; did you mean 'depth'?"},
      {"# c\nName,x,y\n", ", line 2, column 1: unknown column 'Name'; did you mean 'name'?"},
      {"name,x,y,\n", ", line 1, column 10: an empty column name; name, x, y or lon, lat, depth, los_e, los_n, los_u "
                      "expected"},
      {"name,x,y,x\n", ", line 1, column 10: column 'x' a second time (first at line 1, column 6)"},
      {"x,y\nA,1\n", ", line 1: no column 'name'"},
      {"name,x\n", ", line 1, column 6: column 'x' without a column 'y'"},
      {"name,lat\n", ", line 1, column 6: column 'lat' without a column 'lon'"},
      {"name,x,y,lon,lat\n", ", line 1: columns x, y and lon, lat; one pair expected"},
      {"name,depth\n", ", line 1: no position columns; x, y or lon, lat expected"},
      {"name,x,y,los_n\n", ", line 1, column 10: column 'los_n' without 'los_e' and 'los_u'; the line of sight "
                           "takes all three or none"},
      {"n\xC3,x,y\n", ", line 1, column 1: a column name that is not UTF-8"},
      // The rows' shape.
      {"name,x,y\nA,1\n", ", line 2, column 4: 2 cells, the header has 3 columns"},
      {"name,x,y\r\nA,1,2,3\r\n", ", line 2, column 7: more cells than the header's 3 columns; quote a cell that "
                                  "holds a comma"},
      {"name,x,y\nA,1,2\n\"B,1,2\n", ", line 3, column 1: the quote that opens this cell is not closed"},
      {"name,x,y\n\"A\"B,1,2\n", ", line 2, column 4: 'B' after the closing quote of a cell; ',' or the line end "
                                 "expected"},
      {"name,x,y\nA\"B,1,2\n", ", line 2, column 2: a quote inside a cell that does not begin with one; quote the "
                               "whole cell and double the quotes in it"},
      // Cells.
      {"name,x,y\nA,1,2x\n", ", line 2, column 5: y is '2x', not a number"},
      {"name,x,y\nA,1 2,2\n", ", line 2, column 3: x is '1 2', not a number"},
      {"name,x,y\r\nA,1,\r\n", ", line 2, column 5: y is empty"},
      {"name,x,y\nA, ,2\n", ", line 2, column 3: x is empty"},
      {"name,x,y\n,1,2\n", ", line 2, column 1: name is empty"},
      {"name,x,y\nA,nan,2\n", ", line 2, column 3: x is 'nan'; a finite number expected"},
      {"name,x,y\nA,-inf,2\n", ", line 2, column 3: x is '-inf'; a finite number expected"},
      {"name,x,y\nA,1e999,2\n", ", line 2, column 3: x is '1e999', beyond the range of a double"},
      {"name,x,y\nA,++1,2\n", ", line 2, column 3: x is '++1', not a number"},
      {"name,x,y\nA,0x10,2\n", ", line 2, column 3: x is '0x10', not a number"},
      {"name,x,y\nA\xFF,1,2\n", ", line 2, column 1: name is not UTF-8"},
      {"name,x,y\nA\xC0\xAF,1,2\n", ", line 2, column 1: name is not UTF-8"},         // overlong '/'
      {"name,x,y\nA\xED\xA0\x80,1,2\n", ", line 2, column 1: name is not UTF-8"},     // a surrogate
      {"name,x,y\nA\xF4\x90\x80\x80,1,2\n", ", line 2, column 1: name is not UTF-8"}, // beyond U+10FFFF
      {"name,x,y\nAb\xE2\x82,1,2\n", ", line 2, column 1: name is not UTF-8"},        // cut short
      // Places after a quoted line end and after characters of several bytes.
      {"name,x,y\n\"a\nb\",1,z\n", ", line 3, column 6: y is 'z', not a number"},
      {"name,x,y\nZürich,1,q\n", ", line 2, column 10: y is 'q', not a number"},
      {"name,x,y,los_e,los_n,los_u\nA,1,2,0.6,,0.8\n", ", line 2, column 11: los_n is empty where the others are "
                                                       "given; the line of sight takes all three or none"},
      // Repeated names, and the first error in file order.
      {"name,x,y\nA,1,2\n# c\nB,1,2\nA,3,4\n", ", line 5, column 1: name 'A' repeats line 2"},
      {"x,y,name\n1,2,A\n3,4,A\n", ", line 3, column 5: name 'A' repeats line 2"},
      {"name,x,y\nA,1,2\nA,1,2\nB,x,2\n", ", line 3, column 1: name 'A' repeats line 2"},
      {"name,x,y\nA,1,2\nB,x,2\nA,1,2\n", ", line 3, column 3: x is 'x', not a number"},
      {"name,x,y\nA,1,2\nA,x,2\n", ", line 3, column 3: x is 'x', not a number"},
  };
  const scratch_dir dir;
  const std::string path = dir.file("s.csv");
  for (const auto& c : cases) {
    dir.write("s.csv", c.text);
    try {
      read_station_file(path);
      // Reached only when the reader accepts the bad file.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const io_error& e) {
      // The right side is a std::string, so the text itself is compared, and the whole message
      // must match, punctuation included.
      EXPECT_EQ(e.what(), path + c.message) << c.text;
    }
  }
}

// For cells that are readable numbers but impossible as positions or depths. These arrive as
// stop_error, not io_error: message names the broken rule without any place, and the path, line,
// column and the cell as written are in the error's context.
struct refused_case {
  std::string text;
  std::string message;
  std::string context; // after "PATH"
};

TEST(StationFile, PhysicalChecksStopWithTheFileLineAndColumn) {
  const std::vector<refused_case> cases = {
      {"name,x,y,depth\nA,1,2,0\nB,1,2,-5\n", " Error in station file: a station above the surface (negative depth)",
       ", line 3: column 7: depth is '-5'; m, positive down, 0 or more expected"},
      {"name,lon,lat\nA,190,2\n", " Error in station file: a longitude outside [-180, 180] degrees",
       ", line 2: column 3: lon is '190'; degrees from -180 to 180 expected"},
      {"name,lon,lat\nA,1,-90.5\n", " Error in station file: a latitude outside [-90, 90] degrees",
       ", line 2: column 5: lat is '-90.5'; degrees from -90 to 90 expected"},
      // The check refuses the first bad value in the file, before a later
      // unreadable row.
      {"name,x,y,depth\nA,1,2,-1e-3\nB,x,2,1\n", " Error in station file: a station above the surface (negative depth)",
       ", line 2: column 7: depth is '-1e-3'; m, positive down, 0 or more expected"},
  };
  const scratch_dir dir;
  const std::string path = dir.file("s.csv");
  for (const auto& c : cases) {
    dir.write("s.csv", c.text);
    try {
      read_station_file(path);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const stop_error& e) {
      EXPECT_EQ(e.what(), c.message) << c.text;
      // ASSERT, because the next line dereferences the context; a missing one ends the test here.
      ASSERT_TRUE(e.context) << c.text;
      EXPECT_EQ(context_text(*e.context), path + c.context) << c.text;
    }
  }
}

TEST(StationFile, FilesThatCannotBeReadAreNamed) {
  const scratch_dir dir;
  const std::string missing = dir.file("missing.csv");
  // The end of the expected message is the system's own text for a missing file.
  try {
    read_station_file(missing);
    ADD_FAILURE();
  } catch (const io_error& e) {
    EXPECT_EQ(e.what(), "cannot open '" + missing + "' for reading: No such file or directory");
  }
  try {
    // On Linux a directory can be opened for reading and fails only when it is read, so this case
    // needs a check and a message apart from the missing file's.
    read_station_file(dir.path().string());
    ADD_FAILURE();
  } catch (const io_error& e) {
    EXPECT_EQ(e.what(), "cannot read '" + dir.path().string() + "': it is a directory");
  }
}

// A large file whose every value is written with 17 significant digits, so
// that it reads back to the very double; some rows quoted, some cells empty,
// a comment now and then.
struct large_file {
  std::string text;
  station_columns want;
};

// Builds the text and the expected columns side by side in one loop, so any change to how a row is
// written needs the matching change in what is pushed to want.
large_file make_large(int rows) {
  large_file f;
  f.text = "# generated\nname,x,y,depth,los_e,los_n,los_u\r\n";
  f.want.has_depth = f.want.has_los = true;
  long line = 3;
  // Room for the longer of the two formats: a double with %.17g takes at most 24 characters, so
  // two of them with three commas and the final zero need 52.
  char cell[64];
  for (int i = 0; i < rows; ++i) {
    if (i % 1000 == 0) {
      f.text += "# a comment\n";
      ++line;
    }
    // x mostly has no short decimal form, so the 17 digits matter; y is a multiple of 1/128 and
    // exact, for example -999 at row 128.
    const double x = (i % 997) * 123.456789 - 5e4, y = std::ldexp(i, -7) - 1e3;
    // 17, 5 and the 3 used for the line of sight share no factor, so any 255 rows in a run hold
    // every mix of quoted or plain name, given or empty depth, and given or empty line of sight.
    const bool quoted = i % 17 == 0, no_depth = i % 5 == 0;
    // Runs from 0 to about 3 and is never negative, since a negative depth would be refused.
    const double depth = no_depth ? nan : (i % 31) * 0.1;
    const std::string name = quoted ? "S, " + std::to_string(i) + "\n\"q\"" : "S" + std::to_string(i);
    // The same name as it must stand in the file: wrapped in quotes, with the inner quotes
    // doubled. Its line end is a bare LF although the rows end in CRLF.
    f.text += quoted ? "\"S, " + std::to_string(i) + "\n\"\"q\"\"\"" : name;
    // The last comma opens the depth cell. With no depth nothing follows it, and the comma that
    // begins the line of sight text closes the empty cell, so the row still has seven cells.
    std::snprintf(cell, sizeof cell, ",%.17g,%.17g,", x, y);
    f.text += cell;
    if (!no_depth) {
      std::snprintf(cell, sizeof cell, "%.17g", depth);
      f.text += cell;
    }
    f.text += i % 3 == 0 ? ",0.6,0,0.8\r\n" : ",,,\r\n";
    f.want.names.push_back(name);
    f.want.a.push_back(x);
    f.want.b.push_back(y);
    f.want.depth.push_back(depth);
    f.want.los_e.push_back(i % 3 == 0 ? 0.6 : nan);
    f.want.los_n.push_back(i % 3 == 0 ? 0 : nan);
    f.want.los_u.push_back(i % 3 == 0 ? 0.8 : nan);
    f.want.lines.push_back(line);
    line += quoted ? 2 : 1;
  }
  return f;
}

// Runs read(path) at one thread and at many, restoring the team.
template <class F>
void at_one_and_many_threads(F&& read) {
  const int before = omp_get_max_threads();
  // Asks for at least four threads even on a machine with fewer processors, so that the second
  // pass is not just one thread again.
  for (int threads : {1, std::max(4, omp_get_num_procs())}) {
    omp_set_num_threads(threads);
    read(threads);
  }
  omp_set_num_threads(before);
}

TEST(StationFile, ALargeFileReadsTheSameAtAnyThreadCount) {
  const scratch_dir dir;
  // The expected values come from the generator and not from a read at one thread, so a mistake
  // common to both thread counts shows as well.
  const large_file f = make_large(200000);
  dir.write("big.csv", f.text);
  at_one_and_many_threads([&](int threads) {
    expect_same(read_station_file(dir.file("big.csv")), f.want, std::to_string(threads) + " threads");
  });
}

TEST(StationFile, TheFirstErrorInFileOrderIsReportedAtAnyThreadCount) {
  // Errors far apart, so that with many threads the later ones are found by
  // other threads first: a bad number late, another early, a repeat between.
  const int rows = 200000;
  const scratch_dir dir;
  struct variant {
    // The text to find begins with a line end and ends with a comma, so it matches one whole plain
    // name at the start of a row. The rows chosen must not be multiples of 17, whose names are
    // quoted. Replacements keep the number of line ends, or the line numbers in f.want would no
    // longer hold.
    std::vector<std::pair<std::string, std::string>> edits; // row text to find, its replacement
    std::string message;                                    // after "PATH"
  };
  const large_file f = make_large(rows);
  const auto line_of = [&](int row) { return std::to_string(f.want.lines[static_cast<std::size_t>(row)]); };
  // Uses the same format as make_large, so the cell quoted in the message matches the file
  // character for character.
  const auto x_text = [&](int row) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", f.want.a[static_cast<std::size_t>(row)]);
    return std::string(text);
  };
  const std::vector<variant> variants = {
      {{{"\nS190001,", "\nS190001,x"}, {"\nS60001,", "\nS60001,y"}, {"\nS100001,", "\nS7,"}},
       ", line " + line_of(60001) + ", column 8: x is 'y" + x_text(60001) + "', not a number"},
      {{{"\nS190001,", "\nS190001,x"}, {"\nS100001,", "\nS7,"}},
       ", line " + line_of(100001) + ", column 1: name 'S7' repeats line " + line_of(7)},
  };
  for (const auto& v : variants) {
    // A fresh copy for each variant, so that edits do not carry over to the next.
    std::string text = f.text;
    for (const auto& [from, to] : v.edits) {
      const auto at = text.find(from);
      // Stops the test if a row is not found, since replace would throw at npos.
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    dir.write("big.csv", text);
    at_one_and_many_threads([&](int threads) {
      // Caught inside the lambda, so that the expected error does not skip the second thread count
      // or the restoring of the first.
      try {
        read_station_file(dir.file("big.csv"));
        ADD_FAILURE() << threads << " threads: no error";
      } catch (const io_error& e) {
        EXPECT_EQ(e.what(), dir.file("big.csv") + v.message) << threads << " threads";
      }
    });
  }
}

} // namespace
} // namespace korva
