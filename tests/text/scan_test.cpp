// The free-format value syntax of the input file and of the table headers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.hpp"
#include "text/getdata.hpp"
#include "text/scan.hpp"

using namespace korva;

namespace {

// Builds the fixed 180-column record that the readers below work on: short text is padded with
// blanks, longer text loses its tail. The default line number 7 is the one that the expected
// messages quote.
line180 record(const std::string& text, long line = 7) {
  line180 buf;
  buf.text.fill(' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 180), buf.text.begin());
  buf.line = line;
  // Text of exactly 180 characters still fits; from 181 on the flag is set, which adds the note
  // about unread columns to an end-of-line message.
  buf.truncated = text.size() > 180;
  return buf;
}

const std::string file = "in.inp";

// Returns the message of the io_error that f throws. A call that succeeds yields "(no error)",
// which matches no expected message, and an exception of another type passes through and fails the
// test.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const io_error& e) {
    return e.what();
  }
  return "(no error)";
}

} // namespace

// An exponent may be written with D as well as E. Underflow is accepted: 1e-400 becomes 0, while
// 4.9e-324, the smallest subnormal double, must keep its value.
TEST(ParseReal, AcceptsFortranForms) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"1", 1.0},       {"-2", -2.0},       {"+3.5", 3.5},          {"1.5E3", 1500.0}, {"1.5e-3", 1.5e-3},
      {"2.5D2", 250.0}, {"2.5d-2", 2.5e-2}, {"-.5", -0.5},          {"7.", 7.0},       {"1E+05", 1e5},
      {"0.1", 0.1},     {"1e-400", 0.0},    {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -99, so a parse that reports success without storing a value is caught.
    double v = -99;
    ASSERT_TRUE(parse_real(c.text, v));
    EXPECT_EQ(v, c.value);
  }
}

// A valid start is not enough, as "1.0x", "1,5" and "1 2" show: the whole text must be the number.
// Overflow (1e400) is refused, unlike underflow.
TEST(ParseReal, RefusesWhatIsNotAFiniteNumber) {
  for (const char* text :
       {"", "abc", "1.0x", "nan", "NaN", "inf", "-Infinity", "1e400", "1.0.0", "E5", "+", "-", "1,5", "0x10", "1 2"}) {
    SCOPED_TRACE(text);
    double v;
    EXPECT_FALSE(parse_real(text, v));
  }
}

// The range is checked exactly: -2147483648 is the lowest int and passes, 2147483648 is one above
// the highest and fails.
TEST(ParseInt, AcceptsSignAndDigitsOnly) {
  int v = 0;
  EXPECT_TRUE(parse_int("+12", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(parse_int("-2147483648", v));
  EXPECT_EQ(v, std::numeric_limits<int>::min());
  for (const char* text : {"", "1.0", "2147483648", "1e3", "--1", "+-1", "3x", "-"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_int(text, v));
  }
}

// A comma together with the blanks or tabs around it counts as one separator. The remark needs no
// marker, since nothing reads past the fourth value.
TEST(RecordReader, SeparatorsAndTrailingRemarks) {
  line180 buf = record("  3,\t-4.5D0 , 6e1\t7  this remark is ignored");
  record_reader r(buf, file);
  EXPECT_EQ(r.read_int("a"), 3);
  EXPECT_EQ(r.read_real("b"), -4.5);
  EXPECT_EQ(r.read_real("c"), 60.0);
  EXPECT_EQ(r.read_int("d"), 7);
}

TEST(RecordReader, CoordinatePairs) {
  line180 buf = record("( 1.5 , -2 ) (3,4)");
  record_reader r(buf, file);
  EXPECT_EQ(r.read_pair("p"), std::make_pair(1.5, -2.0));
  EXPECT_EQ(r.read_pair("q"), std::make_pair(3.0, 4.0));
}

// Inside quotes a doubled quote stands for one. Unquoted text ends at a blank, tab, comma or
// slash, so "./dir/file" yields just "." and a path has to be quoted.
TEST(RecordReader, CharacterValues) {
  struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"'./out dir/'", "./out dir/"},
      {"\"it\"\"s\"", "it\"s"},
      {"'it''s'", "it's"},
      {"'#not a comment'", "#not a comment"},
      {"bare.dat next", "bare.dat"},
      {"bare,next", "bare"},
      {"./dir/file", "."},
      {"a\tb", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    line180 buf = record(c.text);
    EXPECT_EQ(trimmed(record_reader(buf, file).read_text("name")), c.value);
  }
  // A name longer than 80 characters is cut to its first 80 without an error.
  line180 long_name = record("'" + std::string(100, 'x') + "'");
  EXPECT_EQ(trimmed(record_reader(long_name, file).read_text("name")), std::string(80, 'x'));
}

TEST(RecordReader, MessagesNameFileLineWhatAndFound) {
  struct {
    std::string text;
    int reals; // how many reals to read before the integer
    std::string message;
  } cases[] = {
      {"abc", 0, "in.inp, line 7: expected an integer (the count), found 'abc'"},
      {"1.5", 0, "in.inp, line 7: expected an integer (the count), found '1.5'"},
      {"1.0 2.0", 2, "in.inp, line 7: expected an integer (the count), found the end of the line"},
      {"1.0 zz 3", 2, "in.inp, line 7: expected a finite real number (value 2), found 'zz'"},
      {"1.0 NaN 3", 2, "in.inp, line 7: expected a finite real number (value 2), found 'NaN'"},
      {std::string(178, ' ') + "1 2", 1,
       "in.inp, line 7: expected an integer (the count), found the end of the line (columns beyond 180 are not read)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    line180 buf = record(c.text);
    record_reader r(buf, file);
    EXPECT_EQ(error_of([&] {
                // In the "zz" and "NaN" cases the second pass throws here, so the message names
                // value 2 and the integer is never read.
                for (int k = 0; k < c.reals; ++k) r.read_real("value " + std::to_string(k + 1));
                r.read_int("the count");
              }),
              c.message);
  }
  line180 buf = record("'unterminated");
  EXPECT_EQ(error_of([&] { record_reader(buf, file).read_text("output directory"); }),
            "in.inp, line 7: expected a name with its closing quote (output directory), found ''unterminated'");
}

// An empty value is an error rather than a default or a skipped field. A carriage return ends the
// 1 before it but then starts the next value, where the message shows it as '?'.
TEST(RecordReader, EmptyValuesStrayParenthesesAndCarriageReturnsAreRefused) {
  struct {
    const char* label;
    std::string text;
    int before; // integers read before the one that fails
    std::string found;
  } cases[] = {
      {"comma before the first value", ",0 1 0 0", 0, "an empty value before the first comma"},
      {"two commas", "1,,0", 1, "an empty value between two commas"},
      {"two commas with blanks", "1 , , 0", 1, "an empty value between two commas"},
      {"closing parenthesis", "2)", 0, "'2)'"},
      {"opening parenthesis", "3(4)", 0, "'3('"},
      {"carriage return inside the line", "1\r2", 1, "'?2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    line180 buf = record(c.text);
    record_reader r(buf, file);
    EXPECT_EQ(error_of([&] {
                for (int k = 0; k < c.before; ++k) r.read_int("first");
                r.read_int("the count");
              }),
              "in.inp, line 7: expected an integer (the count), found " + c.found);
  }
  // Names follow the same rule: the second read must fail at the empty field and not move on to
  // "c".
  line180 names = record("f,,c d");
  record_reader r(names, file);
  EXPECT_EQ(trimmed(r.read_text("first name")), "f");
  EXPECT_EQ(error_of([&] { r.read_text("second name"); }),
            "in.inp, line 7: expected a name (second name), found an empty value between two commas");
}
