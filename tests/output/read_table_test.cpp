// Reading result tables back, and writing tables of values of one's own in
// their format: the field parser against the writer and the C library, whole
// tables written by korva's writer and read again, and the message for each
// way a line can be wrong.
#include "output/read_table.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors.hpp"
#include "output/e12_4.hpp"
#include "output/result_tables.hpp"
#include "output/value_table.hpp"
#include "support/scratch.hpp"

namespace {

using korva_test::scratch_dir;

// The buffer is exactly as wide as the field, with no room for a terminating zero, so the string
// is built from its length.
std::string field(double v) {
  char buf[korva::e12_4_width];
  korva::put_e12_4(buf, v);
  return {buf, korva::e12_4_width};
}

// Every field the writer makes reads back as the value of its four digits,
// which the C library states independently: "%.3e" rounds to the same digits,
// and strtod reads them back correctly rounded.
TEST(ReadTable, FieldsReadBackAsTheirFourDigits) {
  std::mt19937_64 gen(5);
  // The range gives both printed forms, with the letter E and, at three exponent digits, without
  // it.
  std::uniform_real_distribution<double> exponent(-120, 120);
  for (int i = 0; i < 200000; ++i) {
    const double v = (gen() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(gen));
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.3e", v);
    double got = 0;
    ASSERT_TRUE(korva::parse_e12_4(field(v), got)) << field(v);
    // The equality is exact: 1234.6 prints as 1.235e+03 and as 0.1235E+04, both the decimal 1235,
    // and the parser must arrive at the same double as strtod, down to the last bit.
    ASSERT_EQ(got, std::strtod(digits, nullptr)) << v << " written " << field(v);
  }
  for (double v : {0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    // None of the four cases expects 1, so a parser that returned true without storing a value
    // would be noticed.
    double got = 1;
    ASSERT_TRUE(korva::parse_e12_4(field(v), got));
    // Negative zero is written without its sign. 0.0 and -0.0 compare equal, so the sign of the
    // zero read back is not tested.
    EXPECT_EQ(got, v == 0 ? 0.0 : v);
  }
  double nan = 0;
  EXPECT_TRUE(korva::parse_e12_4(field(std::nan("")), nan));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(ReadTable, FieldsOfOtherFormsAreRefused) {
  // Apart from the empty text and the two of 13 characters, these have the right length, so their
  // form must give them away: a plus sign, a digit other than 0 before the point, text not set to
  // the right, a lower-case letter, too few digits.
  for (const char* f : {"  1.2350E+04", " +0.1235E+04", "0.1235E+04  ", "  0.12a5E+04", "  0.1235e+04", "  0.1235E+4 ",
                        "  0.1235E 04", "  0.1235D+04", "   0.123E+04", "        -NaN", "    infinity", "  0.1235E+04 ",
                        "  0.1235+1000", "", "  .12350E+04", "--0.1235E+04"}) {
    double v = 0;
    EXPECT_FALSE(korva::parse_e12_4(f, v)) << "'" << f << "'";
  }
}

// A stress table from the writer reads back with its labels and the values
// of its printed digits.
TEST(ReadTable, ATableOfTheWriterReadsBack) {
  scratch_dir dir;
  const std::vector<double> x = {-2500, 0, 1.5e4}, y = {10, -20, 3e-3};
  korva::result_columns r(3);
  const korva::results_view v = r.view();
  for (std::int64_t i = 0; i < 3; ++i)
    for (int c = 0; c < 6; ++c) v.strn(i, c) = 1e-6 * (1 + c) * (i % 2 ? -1 : 1) + 3e-7 * static_cast<double>(i);
  korva::table_request request;
  request.selected = {false, false, true, false};
  request.path[2] = dir.file("strs.dat");
  request.input_name = "run.inp";
  korva::discard_sink lines;
  // The depth is not zero, so Szz, Syz and Szx are written as computed and not as zeros.
  korva::write_tables(request, korva::station_arrays(x.data(), y.data(), 3), korva::as_const(v), 3, 1000.0,
                      {3e10, 3e10}, lines);

  const korva::result_table t = korva::read_result_table(dir.file("strs.dat"));
  EXPECT_EQ(t.title, "# Stresses calculated with korva");
  EXPECT_EQ(t.input_line, "# The input data file is run.inp");
  EXPECT_EQ(t.labels,
            (std::vector<std::string>{"X_m", "Y_m", "Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"}));
  ASSERT_EQ(t.rows, 3);
  const std::vector<std::string> text = korva_test::lines_of(dir.read("strs.dat"));
  for (std::int64_t i = 0; i < 3; ++i)
    for (std::size_t c = 0; c < 8; ++c) {
      double want = 0;
      ASSERT_TRUE(korva::parse_e12_4(text[static_cast<std::size_t>(3 + i)].substr(12 * c, 12), want));
      EXPECT_EQ(t.at(i, c), want);
    }
  // Coordinates of at most four digits lose nothing in printing, so they can be compared with the
  // numbers put in.
  EXPECT_EQ(t.at(0, 0), -2500);
  EXPECT_EQ(t.at(2, 1), 3e-3);
}

TEST(ReadTable, EachWrongLineIsNamed) {
  const std::string head = "# Stresses calculated with korva\n# The input data file is run.inp\n"
                           "#   X_m         Y_m         Sxx_Pa\n";
  const std::string good = "  0.1000E+01  0.2000E+01 -0.3000E+04";
  struct bad_case {
    const char* label;
    std::string text, message;
  };
  // The overlong line has 48 characters, of which the message quotes 38. Columns in a message
  // count from 1, so the third field is 25-36.
  const bad_case cases[] = {
      {"empty file", "", "t.dat, line 1: expected the title line of a result table, found the end of the file"},
      {"no header", good + "\n",
       "t.dat, line 1: expected the title line of a result table beginning with '#', found '" + good + "'"},
      {"two header lines", "# a\n# b\n", "t.dat, line 3: expected the column labels, found the end of the file"},
      {"labels without coordinates", "# a\n# b\n#   Sxx_Pa\n",
       "t.dat, line 3: expected the column labels 'X_m Y_m' and at least one more, found '#   Sxx_Pa'"},
      {"short line", head + good + "\n" + good.substr(0, 30) + "\n",
       "t.dat, line 5: expected 3 fields of 12 characters (36 characters), found 30 characters: '" +
           good.substr(0, 30) + "'"},
      {"long line", head + good + "  0.1000E+01\n",
       "t.dat, line 4: expected 3 fields of 12 characters (36 characters), found more characters: '" + good + "  '"},
      {"bad field", head + "  0.1000E+01  0.2000E+01 -0.3000E+0x\n",
       "t.dat, line 4: expected a number like ' 0.1235E+04' in columns 25-36 (Sxx_Pa), found ' -0.3000E+0x'"},
  };
  for (const bad_case& c : cases) {
    scratch_dir dir;
    dir.write("t.dat", c.text);
    try {
      korva::read_result_table(dir.file("t.dat"));
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const korva::io_error& e) {
      // The reader's message starts with the whole path. Taking the five characters of t.dat off
      // that path leaves the directory, and c.message begins with the file name.
      EXPECT_EQ(std::string(e.what()), dir.file("t.dat").substr(0, dir.file("t.dat").size() - 5) + c.message)
          << c.label;
    }
  }
  // Carriage returns before the line ends are taken; a missing file is named.
  scratch_dir dir;
  dir.write("t.dat", head + good + "\r\n" + good + "\r\n");
  EXPECT_EQ(korva::read_result_table(dir.file("t.dat")).rows, 2);
  EXPECT_THROW(korva::read_result_table(dir.file("none.dat")), korva::io_error);
}

TEST(ValueTable, LinesInTheFormatOfTheResultTables) {
  EXPECT_EQ(korva::value_header_line({"Shear_Pa", "Normal_Pa", "CFS_Pa"}),
            "#   X_m         Y_m         Shear_Pa    Normal_Pa   CFS_Pa");
  // Labels are filled up to 12 characters except the last: Normal1_Pa has 10 and gets two blanks,
  // A gets none.
  EXPECT_EQ(korva::value_header_line({"Normal1_Pa", "A"}), "#   X_m         Y_m         Normal1_Pa  A");
  scratch_dir dir;
  const std::vector<double> x = {1, -2}, y = {0.5, 1e5};
  // Values run point by point: 1234.5 and -0.0 belong to the first, NaN and 1e-3 to the second.
  // 1234.5 is an exact half and goes to the even digit, 0.1234E+04.
  korva::write_value_table(dir.file("c.dat"), {"# Coulomb stress", "run.inp", {"Shear_Pa", "CFS_Pa"}},
                           korva::station_arrays(x.data(), y.data(), 2), std::vector<double>{1234.5, -0.0, NAN, 1e-3});
  EXPECT_EQ(dir.read("c.dat"), "# Coulomb stress\n"
                               "# The input data file is run.inp\n"
                               "#   X_m         Y_m         Shear_Pa    CFS_Pa\n"
                               "  0.1000E+01  0.5000E+00  0.1234E+04  0.0000E+00\n"
                               " -0.2000E+01  0.1000E+06         NaN  0.1000E-02\n");
  // And it reads back.
  const korva::result_table t = korva::read_result_table(dir.file("c.dat"));
  EXPECT_EQ(t.rows, 2);
  // Columns count from the coordinates, so 3 is CFS_Pa.
  EXPECT_EQ(t.at(1, 3), 1e-3);
  // A label of 12 characters fills its field and would leave no blank before a following one, so
  // it is refused.
  EXPECT_THROW(korva::write_value_table(dir.file("d.dat"), {"# t", "", {"Twelve_chars"}},
                                        korva::station_arrays(x.data(), y.data(), 2), std::vector<double>{1, 2}),
               std::invalid_argument);
  EXPECT_THROW(korva::write_value_table(dir.file("d.dat"), {"# t", "", {"A"}},
                                        korva::station_arrays(x.data(), y.data(), 2), std::vector<double>{1}),
               std::invalid_argument);
  // Neither the wrong label nor the wrong number of values leaves a file behind.
  EXPECT_FALSE(dir.exists("d.dat"));
}

} // namespace
