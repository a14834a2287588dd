#pragma once
// Free-format values, the syntax of the input file and of the Green-function
// tables:
//   - values are separated by blanks or tabs, or by one comma with or without
//     blanks around it; where the scanner reads across lines, a line end counts
//     as a blank;
//   - integers: optional sign and decimal digits, 32-bit;
//   - reals: optional sign, digits, fraction and exponent with E or D in either
//     case; an integer is a real too. Only finite values are accepted: a NaN or
//     an infinity where a length, a depth or a modulus is expected would pass
//     every later check and poison the results silently;
//   - coordinate pairs: "(x, y)";
//   - character values: quoted with ' or " (a doubled delimiter stands for one),
//     or bare, ending at a blank, tab, comma or slash; kept to 80 characters.
//     A name names a file or a directory, and no control character (NUL, a
//     tab, a carriage return, ...) belongs in one: the system would see a
//     name cut at a NUL, or one that no listing shows as it was typed, so
//     such a name is refused.
//
// value_scanner works on a range of characters. Reading a record from a line
// buffer uses the range as it is; reading straight from a file (point lists,
// table bodies) refills the range from the file as it goes.

#include <string>
#include <string_view>
#include <utility>

#include "base/names.hpp"

namespace korva {

// The longest token taken as a number. Longer runs of characters are refused
// rather than kept, so that a file of one endless token costs no memory.
inline constexpr size_t longest_number = 4096;

// The separators of the value syntax, one definition for every reader of it.
// Blanks are the space and the tab; a carriage return is a blank only as part
// of a line end (before a line feed, or as the last character of the text):
// one inside a line belongs to no value and is refused where a value is
// expected, so that "1\r2" never reads as two values.
inline bool is_blank_at(const char* p, const char* end) {
  return *p == ' ' || *p == '\t' || (*p == '\r' && (p + 1 == end || p[1] == '\n'));
}
// Characters that end a number: separators, line ends, the parentheses of a
// coordinate pair and the slash of free format.
inline bool ends_number(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')' || c == '(' || c == '\n' || c == '\r';
}

// Pure conversions of one token. They return false when the token is not a
// value of the type.
bool parse_int(std::string_view token, int& value);
bool parse_real(std::string_view token, double& value);

// What a name longer than 80 characters becomes: its first 80 (a directory,
// of which only the text before the first blank counts and whose rule refuses
// a text without one), or refused (a file name, which cut would name another
// file).
enum class long_name { cut, refuse };

class value_scanner {
public:
  int read_int(std::string_view what);
  double read_real(std::string_view what);
  std::pair<double, double> read_pair(std::string_view what);
  name80 read_text(std::string_view what, long_name rule = long_name::cut);

protected:
  value_scanner() = default;
  value_scanner(const value_scanner&) = delete;
  value_scanner& operator=(const value_scanner&) = delete;
  ~value_scanner() = default;

  // Make more characters available after end_. Characters from keep onwards
  // must stay available; keep and the cursor are moved with them. Returns
  // false when there is nothing more.
  virtual bool refill(const char*& keep) = 0;
  // Where the scanner is, for messages: "FILE, line N".
  virtual std::string where() const = 0;
  // What an exhausted range is called in messages.
  virtual std::string_view end_name() const = 0;

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool line_ends_are_blanks_ = false; // stream mode: '\n' separates values
  long line_ = 1;                     // stream mode: line of the cursor
  bool first_value_ = true;           // nothing read yet from this record or stream

private:
  bool skip_blanks();
  void begin_value(std::string_view kind, std::string_view what);
  std::string_view number_token();
  template <class T>
  T read_number(std::string_view missing, std::string_view kind, std::string_view what,
                bool (*parse)(std::string_view, T&));
  [[noreturn]] void fail(std::string_view kind, std::string_view what, std::string_view found) const;
  [[noreturn]] void fail_at_token(std::string_view kind, std::string_view what);
};

// A quoted display of a piece of input for messages, cut to a readable length,
// with unprintable bytes shown as '?'.
std::string quote_found(std::string_view text);

} // namespace korva
