#include "text/scan.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/errors.hpp"

namespace korva {

namespace {
constexpr std::size_t name_columns = std::tuple_size_v<name80>;
} // namespace

bool parse_int(std::string_view token, int& value) {
  if (token.empty()) return false;
  const char* b = token.data();
  const char* e = b + token.size();
  if (*b == '+' || *b == '-') ++b;
  if (b == e || *b < '0' || *b > '9') return false;
  b = token.data()[0] == '+' ? b : token.data();
  auto [ptr, ec] = std::from_chars(b, e, value);
  return ec == std::errc{} && ptr == e;
}

bool parse_real(std::string_view token, double& value) {
  if (token.empty() || token.size() > longest_number) return false;
  std::string local(token);
  for (char& c : local)
    if (c == 'd' || c == 'D') c = 'E'; // D exponents of double-precision literals
  const char* b = local.c_str();
  const char* e = b + local.size();
  bool negative = false;
  if (*b == '+' || *b == '-') {
    negative = *b == '-';
    ++b;
  }
  // from_chars would take "inf" and "nan"; only digits and a point may start a number.
  if (b == e || !((*b >= '0' && *b <= '9') || *b == '.')) return false;
  auto [ptr, ec] = std::from_chars(b, e, value, std::chars_format::general);
  if (ptr != e) return false;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as the nearest representable value (zero or a
    // subnormal), as every Fortran reader does; overflow is refused below.
    errno = 0;
    value = std::strtod(b, nullptr);
  } else if (ec != std::errc{}) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  if (negative) value = -value;
  return true;
}

std::string quote_found(std::string_view text) {
  constexpr size_t shown = 40;
  std::string out = "'";
  for (size_t i = 0; i < text.size() && i < shown; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  if (text.size() > shown) out += "...";
  out += "'";
  return out;
}

// Skip blanks (and line ends in stream mode). False when the range is exhausted.
bool value_scanner::skip_blanks() {
  for (;;) {
    while (p_ < end_) {
      char c = *p_;
      if (c == '\r' && p_ + 1 == end_) {
        // A line end or not: what follows tells, if anything does.
        const char* keep = p_;
        if (!refill(keep)) ++p_;
        continue;
      }
      if (c == ' ' || c == '\t' || is_blank_at(p_, end_)) {
        ++p_;
      } else if (c == '\n' && line_ends_are_blanks_) {
        ++p_;
        ++line_;
      } else {
        return c != '\n';
      }
    }
    const char* keep = p_;
    if (!refill(keep)) return false;
  }
}

// Skip the separator in front of a value: blanks, then at most one comma, then
// blanks. A comma before the first value of a record, or a second comma, would
// be an empty value, which no record has: refused rather than guessed at.
void value_scanner::begin_value(std::string_view kind, std::string_view what) {
  if (!skip_blanks()) fail(kind, what, end_name());
  if (*p_ == ',') {
    if (first_value_) fail(kind, what, "an empty value before the first comma");
    ++p_;
    if (!skip_blanks()) fail(kind, what, end_name());
    if (*p_ == ',') fail(kind, what, "an empty value between two commas");
  }
}

std::string_view value_scanner::number_token() {
  const char* start = p_;
  for (;;) {
    while (p_ < end_ && !ends_number(*p_)) ++p_;
    if (p_ < end_ || static_cast<size_t>(p_ - start) > longest_number) break; // cut, then refused
    size_t done = static_cast<size_t>(p_ - start);
    if (!refill(start)) break;
    p_ = start + done;
  }
  return {start, static_cast<size_t>(p_ - start)};
}

void value_scanner::fail(std::string_view kind, std::string_view what, std::string_view found) const {
  std::string msg = where() + ": expected " + std::string(kind);
  if (!what.empty()) msg += " (" + std::string(what) + ")";
  msg += ", found " + std::string(found);
  throw io_error(msg);
}

void value_scanner::fail_at_token(std::string_view kind, std::string_view what) {
  const char* start = p_;
  const char* stop = p_;
  while (stop < end_ && *stop != '\n' && !(stop > start && ends_number(*stop) && *stop != '\r')) ++stop;
  if (stop == start && stop < end_) ++stop;
  std::string_view text{start, static_cast<size_t>(stop - start)};
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  fail(kind, what, text.empty() ? std::string(end_name()) : quote_found(text));
}

// The number token at the cursor converted by parse. missing names what was
// expected where nothing is left, kind what was expected in place of a token.
template <class T>
T value_scanner::read_number(std::string_view missing, std::string_view kind, std::string_view what,
                             bool (*parse)(std::string_view, T&)) {
  begin_value(missing, what);
  const char* start = p_;
  T value{};
  if (!parse(number_token(), value)) {
    p_ = start;
    fail_at_token(kind, what);
  }
  // Parentheses belong to coordinate pairs only: "2)" is no integer.
  if (p_ < end_ && (*p_ == '(' || *p_ == ')'))
    fail(kind, what, quote_found(std::string_view(start, static_cast<size_t>(p_ + 1 - start))));
  first_value_ = false;
  return value;
}

int value_scanner::read_int(std::string_view what) {
  return read_number<int>("an integer", "an integer", what, parse_int);
}

double value_scanner::read_real(std::string_view what) {
  return read_number<double>("a real number", "a finite real number", what, parse_real);
}

std::pair<double, double> value_scanner::read_pair(std::string_view what) {
  constexpr std::string_view kind = "a coordinate pair (x, y)";
  begin_value(kind, what);
  if (*p_ != '(') fail_at_token(kind, what);
  ++p_;
  double xy[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (!skip_blanks()) fail(kind, what, end_name());
    if (k == 1) {
      if (*p_ != ',') fail_at_token(kind, what);
      ++p_;
      if (!skip_blanks()) fail(kind, what, end_name());
    }
    const char* start = p_;
    std::string_view token = number_token();
    if (!parse_real(token, xy[k])) {
      p_ = start;
      fail_at_token(kind, what);
    }
  }
  if (!skip_blanks()) fail(kind, what, end_name());
  if (*p_ != ')') fail_at_token(kind, what);
  ++p_;
  first_value_ = false;
  return {xy[0], xy[1]};
}

name80 value_scanner::read_text(std::string_view what, long_name rule) {
  constexpr std::string_view kind = "a name";
  begin_value(kind, what);
  std::string text;
  char quote = *p_;
  if (quote == '\'' || quote == '"') {
    const char* open = p_++;
    for (;;) {
      if (p_ >= end_ || *p_ == '\n') {
        std::string_view rest(open, static_cast<size_t>(p_ - open));
        rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
        p_ = open;
        fail("a name with its closing quote", what, quote_found(rest));
      }
      if (*p_ == quote) {
        if (p_ + 1 < end_ && p_[1] == quote) {
          text += quote; // a doubled delimiter stands for one
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      text += *p_++;
    }
  } else {
    while (p_ < end_ && *p_ != ' ' && *p_ != '\t' && *p_ != ',' && *p_ != '/' && *p_ != '\n' && *p_ != '\r')
      text += *p_++;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 32 || c == 127)
      fail("a name without control characters", what,
           quote_found(text) + " (character " + std::to_string(k + 1) + " is the control code " + std::to_string(c) +
               ")");
  }
  const std::size_t length = text.find_last_not_of(' ') + 1; // trailing blanks are no part of a name
  if (rule == long_name::refuse && length > name_columns)
    fail("a name of at most " + std::to_string(name_columns) + " characters", what,
         quote_found(text) + ", of " + std::to_string(length) + " characters");
  first_value_ = false;
  return make_name80(text);
}

} // namespace korva
