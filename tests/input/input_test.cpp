// The input reader: records in order, observation points of the three modes,
// rectangle checks and notes, and the failures with their messages.
#include <gtest/gtest.h>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "input/problem.hpp"
#include "support/scratch.hpp"
#include "support/text_sink.hpp"
#include "text/text_input.hpp"

using namespace korva;
using korva_test::scratch_dir;

namespace {

// The records after the observation points: output, no rectangle, homogeneous model.
const std::string tail = "'out/'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n0\n0\n0.0 3e10 3e10\n";

// At most one of stop and error is filled, since the first exception ends the reading, and both
// stay empty after a success. On a failure v keeps its default values, because the assignment from
// read_problem never takes place.
struct read_outcome {
  problem v;
  std::string stop;  // message of a fatal check, if any
  std::string error; // text of a reading-layer failure, if any
  std::string out;   // what went to standard output
};

// Runs the reader on text as if it were an input file, so that a test can give the records inline.
// The two exception types end up in separate members, which lets a test tell a fatal check from a
// reading failure; another type escapes and fails the test.
read_outcome read_text(const std::string& text) {
  scratch_dir dir;
  dir.write("in.inp", text);
  read_outcome o;
  korva_test::text_sink notes;
  try {
    text_input in((dir / "in.inp").string());
    o.v = read_problem(in, notes);
  } catch (const stop_error& e) {
    o.stop = e.what();
  } catch (const io_error& e) {
    o.error = e.what();
    // The message begins with the full path, and the scratch directory is not known to the tests,
    // so the text is kept from the file name on. A message without that name makes substr throw,
    // which fails the test.
    o.error = o.error.substr(o.error.find("in.inp"));
  }
  // Taken after the try block, so notes written before a failure are kept too.
  o.out = notes.out;
  return o;
}

} // namespace

// Three columns from 0 to 1000 give a step of 500, and two rows lie at -10 and 10. Index 4 is
// therefore row 1, column 1: the point (500, 10).
TEST(Input, GridIsNumberedRowByRowWithXFastest) {
  read_outcome o = read_text("2\n3 0.0 1000.0\n2 -10 10\n" + tail);
  // Joining both texts checks them at once and prints whichever is set. The assertion ends the
  // test before points are indexed that a failed reading would not have filled.
  ASSERT_EQ(o.stop + o.error, "");
  ASSERT_EQ(o.v.nrec, 6);
  const double x[6] = {0, 500, 1000, 0, 500, 1000}, y[6] = {-10, -10, -10, 10, 10, 10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(o.v.x[i], x[i]) << i;
    EXPECT_EQ(o.v.y[i], y[i]) << i;
  }
}

// With one point there is no step, as dividing by the count less one would divide by zero. The
// start is used alone: 99 has no effect on the column at 5, nor (100, 200) on the profile point
// (3, 4).
TEST(Input, SingleColumnGridAndSinglePointProfileIgnoreTheEndPoint) {
  read_outcome o = read_text("2\n1 5.0 99.0\n3 0 2\n" + tail);
  ASSERT_EQ(o.v.nrec, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(o.v.x[i], 5.0);
  EXPECT_EQ(o.v.y[2], 2.0);

  o = read_text("1\n1\n(3, 4) (100, 200)\n" + tail);
  ASSERT_EQ(o.v.nrec, 1);
  EXPECT_EQ(o.v.x[0], 3.0);
  EXPECT_EQ(o.v.y[0], 4.0);
}

TEST(Input, ProfilePointsAreComputedFromTheirIndex) {
  read_outcome o = read_text("1\n4\n(0.1, 0) (0.7, -0.3)\n" + tail);
  ASSERT_EQ(o.v.nrec, 4);
  // The points are compared exactly, so the expected values repeat the arithmetic in this order:
  // step first, then index times step, then the start. Adding up steps instead could differ in the
  // last bit.
  double dx = (0.7 - 0.1) / 3, dy = -0.3 / 3;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o.v.x[i], i * dx + 0.1);
    EXPECT_EQ(o.v.y[i], i * dy + 0.0);
  }
}

TEST(Input, PointListSpreadsOverLinesAndSkipsTheRestOfItsLastLine) {
  read_outcome o = read_text("0\n3\n(1,2),\n (3, 4)\n(5,6) remark (7,8)\n" + tail);
  ASSERT_EQ(o.stop + o.error, "");
  ASSERT_EQ(o.v.nrec, 3);
  EXPECT_EQ(o.v.x[2], 5.0);
  EXPECT_EQ(o.v.y[1], 4.0);
  // The directory is the record right after the list, so it is read correctly only if the remark
  // and the fourth pair behind the last point were skipped.
  EXPECT_EQ(trimmed(o.v.outdir), "out/");

  // Windows line ends inside the list.
  o = read_text("0\r\n2\r\n(1,2)\r\n (3, 4)\r\n" + tail);
  EXPECT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.v.y[1], 4.0);

  // With no points, the line after the count is consumed all the same.
  o = read_text("0\n0\n(this line is consumed)\n" + tail);
  EXPECT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.v.nrec, 0);
  // The last of the four table names shows that the records stayed in step; had the extra line
  // been left, it would have been taken for the output directory.
  EXPECT_EQ(trimmed(o.v.outfile[3]), "u.dat");
}

TEST(Input, CommentsBlankLinesTabsAndCarriageReturns) {
  read_outcome o = read_text("# head\n   # indented comment\n\n        \n2\r\n2 0 1\r\n2 0 1\r\n" + tail);
  EXPECT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.v.nrec, 4);
  // A tab before "#" makes a data line, which then cannot be read as a number.
  o = read_text("\t# not a comment\n2\n" + tail);
  // The tab still separates values, so the token found is the bare '#'.
  EXPECT_EQ(o.error, "in.inp, line 1: expected an integer (ixyrec, the observation mode), found '#'");
}

// The columns are a number, slip, x, y, depth, length, width, strike, dip and rake. Zero length
// and width make a point, zero width alone a horizontal line, zero length alone a vertical one.
// The notes count rectangles by their position, not by the 5 in the first column.
TEST(Input, RectanglesNotesAndElasticity) {
  read_outcome o = read_text("2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n4\n"
                             "5 1.0 0 0 1000 0 0 0 90 0\n"
                             "5 1.0 0 0 1000 10 0 0 90 0\n"
                             "5 1.0 0 0 1000 0 10 0 90 0\n"
                             "5 2.0 1 2 3 4 5 6 7 8 trailing remark\n"
                             "0\n1000.0 3.2e10 3.0d10\n");
  ASSERT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.out, " the  1. rectangle is a point.\n"
                   " the  2. rectangle is a horizontal line.\n"
                   " the  3. rectangle is a vertical line.\n");
  // The fourth rectangle has length 4 and width 5, so it adds no note, and the remark after its
  // rake is ignored.
  EXPECT_EQ(o.v.rects[3].slip, 2.0);
  EXPECT_EQ(o.v.rects[3].rake, 8.0);
  EXPECT_EQ(o.v.zrec0, 1000.0);
  EXPECT_EQ(o.v.elastic.lambda, 3.2e10);
  // Written as 3.0d10 in the input: a D exponent is read like an E.
  EXPECT_EQ(o.v.elastic.mu, 3.0e10);
}

// The number in the note has room for two characters, so 100 is shown as asterisks. The 99
// rectangles before it are 10 by 10 and give no note, which leaves this line as the whole output.
TEST(Input, HundredthDegenerateRectangleShowsAsterisks) {
  std::string text = "2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n100\n";
  for (int j = 0; j < 99; ++j) text += "1 1.0 0 0 1000 10 10 0 90 0\n";
  text += "1 1.0 0 0 1000 0 0 0 90 0\n0\n0 1 1\n";
  read_outcome o = read_text(text);
  EXPECT_EQ(o.out, " the **. rectangle is a point.\n");
}

// A name may be bare or in either kind of quotes; only the quotes keep the blank in 'cl dat' from
// ending the name.
TEST(Input, LayeredModelNames) {
  read_outcome o = read_text("2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n0\n1\n'./grn/' ss.dat \"ds.dat\" 'cl dat'\n");
  ASSERT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.v.iearth, 1);
  EXPECT_EQ(trimmed(o.v.grndir), "./grn/");
  EXPECT_EQ(trimmed(o.v.grnfile[0]), "ss.dat");
  EXPECT_EQ(trimmed(o.v.grnfile[2]), "cl dat");
}

// Many texts end with the record at fault, so the check must come before the next record is read;
// otherwise the end of the file would be reported instead.
TEST(Input, FatalChecks) {
  const std::string grid = "2\n1 0 0\n1 0 0\n";
  const std::string out = "'o/'\n0 0 0 0\na b c d\n";
  // Some cases guard against simpler checks: -2 times -3 is a positive 6, and 65536 squared is
  // 2^32, which wraps to 0 in 32 bits. With both width and depth negative, the size message comes
  // first. For lambda -2e10 and mu 3e10, 3 lambda + 2 mu is exactly 0, which is refused as well.
  struct {
    const char* label;
    std::string text;
    const char* message;
  } cases[] = {
      {"mode 3", "3\n", " Error in input file: wrong input for ixyrec!"},
      {"mode -1", "-1\n", " Error in input file: wrong input for ixyrec!"},
      {"list too long", "0\n500001\n", " Error in input file: NRECMAX too small!"},
      {"profile of 0", "1\n0\n(0,0) (1,1)\n", " Error in input file: wrong input for nrec!"},
      {"profile too long", "1\n500001\n(0,0) (1,1)\n", " Error in input file: wrong input for nrec!"},
      {"grid 0 wide", "2\n0 0 1\n5 0 1\n", " Error in input file: wrong input for nrec!"},
      {"grid both negative", "2\n-2 0 1\n-3 0 1\n", " Error in input file: wrong input for nrec!"},
      {"grid too large", "2\n1000 0 1\n501 0 1\n", " Error in input file: wrong input for nrec!"},
      {"grid product wraps", "2\n65536 0 1\n65536 0 1\n", " Error in input file: wrong input for nrec!"},
      {"too many rectangles", grid + out + "1001\n", " Error in kormain: to large no of source rectangles!"},
      {"negative length", grid + out + "1\n1 1 0 0 0 -1 1 0 0 0\n",
       " Error in input data: source length or width < 0!"},
      {"negative width and depth", grid + out + "1\n1 1 0 0 -5 1 -1 0 0 0\n",
       " Error in input data: source length or width < 0!"},
      {"negative depth", grid + out + "1\n1 1 0 0 -5 1 1 0 0 0\n", " Error in input data: source depth zs < 0!"},
      {"earth model 2", grid + out + "0\n2\n", " Error in input file: wrong choice of earth model!"},
      {"mu zero", grid + out + "0\n0\n0 1e10 0\n",
       " Error in input file: wrong elastic constants (mu > 0 and 3 lambda + 2 mu > 0 required)!"},
      {"lambda too negative", grid + out + "0\n0\n0 -2e10 3e10\n",
       " Error in input file: wrong elastic constants (mu > 0 and 3 lambda + 2 mu > 0 required)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    read_outcome o = read_text(c.text);
    EXPECT_EQ(o.stop, c.message);
    EXPECT_EQ(o.error, "");
  }
}

// 1000 by 500 points is exactly the limit of 500000; FatalChecks has the same grid with one more
// row refused.
TEST(Input, LimitsAreAcceptedInEveryMode) {
  read_outcome o = read_text("2\n1000 0 1\n500 0 1\n" + tail);
  EXPECT_EQ(o.stop + o.error, "");
  EXPECT_EQ(o.v.nrec, 500000);
  // The last point equals the end point only up to rounding.
  EXPECT_DOUBLE_EQ(o.v.x[NRECMAX - 1], 1.0);
  EXPECT_DOUBLE_EQ(o.v.y[NRECMAX - 1], 1.0);
  o = read_text("1\n500000\n(0,0) (1,2)\n" + tail);
  EXPECT_EQ(o.v.nrec, 500000);
  EXPECT_DOUBLE_EQ(o.v.y[NRECMAX - 1], 2.0);
}

TEST(Input, ReadingLayerFailuresNameLineAndValue) {
  struct {
    const char* label;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty file", "", "in.inp, line 1: expected the observation mode (ixyrec), found the end of the file"},
      {"ends after the mode", "# c\n2\n",
       "in.inp, line 3: expected the grid along x (nxrec, xrec1, xrec2), found the end of the file"},
      {"letters for a count", "2\nabc 0 1\n",
       "in.inp, line 2: expected an integer (nxrec, points along x), found 'abc'"},
      {"too few values", "2\n3 0\n",
       "in.inp, line 2: expected a real number (xrec2, last x of the grid), found the end of the line"},
      {"list without parentheses", "0\n2\n1 2 3 4\n",
       "in.inp, line 3: expected a coordinate pair (x, y) (observation point 1), found '1'"},
      {"comment inside the list", "0\n2\n(1,2)\n# c\n(3,4)\n",
       "in.inp, line 4: expected a coordinate pair (x, y) (observation point 2), found '#'"},
      {"list ends early", "0\n3\n(1,2) (3,4)\n",
       "in.inp, line 4: expected a coordinate pair (x, y) (observation point 3), found the end of the file"},
      {"bad rake", "2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n2\n1 1 0 0 0 1 1 0 0 0\n2 1 0 0 0 1 1 0 0 x\n",
       "in.inp, line 9: expected a finite real number (rake of rectangle 2), found 'x'"},
      {"missing rectangle", "2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n2\n1 1 0 0 0 1 1 0 0 0\n",
       "in.inp, line 9: expected rectangle 2, found the end of the file"},
      {"infinite lambda", "2\n1 0 0\n1 0 0\n'o/'\n0 0 0 0\na b c d\n0\n0\n0 1e999 1\n",
       "in.inp, line 9: expected a finite real number (lambda), found '1e999'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    read_outcome o = read_text(c.text);
    EXPECT_EQ(o.error, c.message);
    EXPECT_EQ(o.stop, "");
  }
}
