#include "greens/green_file.hpp"

#include <charconv>
#include <cstring>

#include "base/errors.hpp"
#include "text/getdata.hpp"

namespace korva {

namespace {

// A value longer than this is not a number the free-format reader accepts, so
// keeping this many characters ahead of the cursor means a value never has to
// be continued across a refill of the buffer.
constexpr std::ptrdiff_t value_margin = 128;

bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '.'; }

const char* source_name(green_source s) {
  switch (s) {
  case green_source::strike_slip: return "strike-slip";
  case green_source::dip_slip: return "dip-slip";
  case green_source::clvd: return "clvd";
  }
  return "";
}

} // namespace

green_header green_file::read_header() {
  line180 buf;
  getdata(*this, buf, "the header line of the Green function table");
  record_reader r(buf, name());
  green_header h;
  h.nr = r.read_int("nr, the number of distances");
  h.rmin = r.read_real("rmin, the first distance");
  h.rmax = r.read_real("rmax, the last distance");
  h.nzs = r.read_int("nzs, the number of source depths");
  h.zsmin = r.read_real("zsmin, the first source depth");
  h.zsmax = r.read_real("zsmax, the last source depth");
  h.zrec0 = r.read_real("zrec0, the observation depth");
  h.lambda = r.read_real("lambda");
  h.mu = r.read_real("mu");
  return h;
}

void green_file::read_body(green_source s, green_tables& g) {
  const record_layout& layout = layout_of(s);
  source_ = s;
  nr_ = g.grid.nr;
  nzs_ = g.grid.nzs;
  count_ = layout.count;
  index_ = 0;
  for (int j = 0; j < g.grid.nzs; ++j) {
    for (int i = 0; i < g.grid.nr; ++i) {
      double* at = g.at(i, j);
      for (int v = 0; v < layout.count; ++v) {
        at[layout.offset[static_cast<size_t>(v)]] = next_value();
        ++index_;
      }
    }
  }
  read_end();
}

// After the last record: blanks, line ends, at most one comma (the separator
// a writer may leave after every value) and comment lines, whose first
// non-blank character is "#". Anything else is refused where it stands.
void green_file::read_end() {
  bool line_start = false; // only blanks since the start of the cursor's line
  bool comma = false;
  for (;;) {
    if (p_ == end_) {
      if (ended_) return;
      const char* keep = p_;
      if (!refill(keep)) ended_ = true;
      continue;
    }
    const char c = *p_;
    if (c == ' ' || c == '\t') {
      ++p_;
    } else if (c == '\n') {
      ++p_;
      ++line_;
      line_start = true;
    } else if (c == '\r') {
      if (p_ + 1 == end_ && !ended_) {
        const char* keep = p_;
        if (!refill(keep)) ended_ = true;
        continue; // a line end or not: the next block tells
      }
      if (!is_blank_at(p_, end_)) value_after_body();
      ++p_;
    } else if (c == ',' && !comma) {
      ++p_;
      comma = true;
      line_start = false;
    } else if (c == '#' && line_start) {
      skip_line();
    } else {
      value_after_body();
    }
  }
}

// Up to the next line feed, or to the end of the file.
void green_file::skip_line() {
  for (;;) {
    const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    if (nl) {
      p_ = static_cast<const char*>(nl);
      return; // the line feed itself is counted by the caller
    }
    p_ = end_;
    if (ended_) return;
    const char* keep = p_;
    if (!refill(keep)) {
      ended_ = true;
      return;
    }
  }
}

bool green_file::skip_blanks() {
  for (;;) {
    const char* p = p_;
    const char* const e = end_;
    while (p < e) {
      const char c = *p;
      if (c == ' ' || c == '\t') {
        ++p;
      } else if (c == '\n') {
        ++p;
        ++line_;
      } else if (c != '\r') {
        p_ = p;
        return true;
      } else if (p + 1 == e && !ended_) {
        break; // a line end or not: the next block tells
      } else if (is_blank_at(p, e)) {
        ++p;
      } else {
        p_ = p; // inside a line: no value starts with it, and it is refused as one
        return true;
      }
    }
    p_ = p;
    if (ended_) return false;
    const char* keep = p_;
    if (!refill(keep)) ended_ = true;
  }
}

bool green_file::skip_separator() {
  if (!skip_blanks()) return false;
  if (*p_ == ',') {
    ++p_;
    return skip_blanks();
  }
  return true;
}

void green_file::keep_ahead() {
  while (!ended_ && end_ - p_ < value_margin) {
    const char* keep = p_;
    if (!refill(keep)) ended_ = true;
  }
}

double green_file::next_value() {
  if (!skip_separator()) early_end();
  keep_ahead();
  const char* b = p_;
  bool negative = false;
  if (*b == '-' || *b == '+') {
    negative = *b == '-';
    ++b;
  }
  // The sign is taken here, not by from_chars, which refuses a plus sign; and
  // only a digit or a point may follow, so that "inf" and "nan" are refused.
  if (b < end_ && starts_number(*b)) {
    double v = 0;
    auto [q, ec] = std::from_chars(b, end_, v, std::chars_format::general);
    if (ec == std::errc{} && (q < end_ ? ends_number(*q) : ended_) && static_cast<size_t>(q - p_) <= longest_number) {
      p_ = q;
      return negative ? -v : v;
    }
  }
  return general_value();
}

// The value at the cursor through the general conversion of the free format:
// D exponents, underflow to zero or a subnormal, and the refusals.
double green_file::general_value() {
  // The whole token, refilling the buffer when it runs past its end, so that
  // a value at a block boundary is read like one in mid-block; a token longer
  // than any number is cut and then refused.
  size_t n = 0;
  for (;;) {
    const char* t = p_ + n;
    while (t < end_ && !ends_number(*t)) ++t;
    n = static_cast<size_t>(t - p_);
    if (t < end_ || ended_ || n > longest_number) break;
    const char* keep = p_;
    if (!refill(keep)) ended_ = true;
  }
  double v = 0;
  if (!parse_real(std::string_view(p_, n), v)) bad_value();
  p_ += n;
  return v;
}

std::string green_file::expected_value() const {
  const long long record = index_ / count_;
  const int v = static_cast<int>(index_ % count_);
  const long long depth = record / nr_ + 1;
  const long long distance = record % nr_ + 1;
  return std::string(layout_of(source_).name[static_cast<size_t>(v)]) + " of the " + source_name(source_) +
         " source at distance " + std::to_string(distance) + " and depth " + std::to_string(depth);
}

void green_file::bad_value() {
  const char* t = p_;
  while (t < end_ && *t != '\n' && !(t > p_ && ends_number(*t))) ++t;
  if (t == p_ && t < end_) ++t;
  std::string_view text(p_, static_cast<size_t>(t - p_));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  throw io_error(where() + ": expected a finite real number (" + expected_value() + "), found " +
                 quote_found(text));
}

void green_file::value_after_body() {
  keep_ahead();
  const char* t = p_;
  while (t < end_ && *t != '\n' && !(t > p_ && ends_number(*t))) ++t;
  if (t == p_ && t < end_) ++t;
  std::string_view text(p_, static_cast<size_t>(t - p_));
  if (text.size() > 1 && text.back() == '\r') text.remove_suffix(1);
  throw io_error(where() + ": expected the end of the " + source_name(source_) + " table after its " +
                 std::to_string(static_cast<long long>(nzs_) * nr_) + " records (nzs x nr = " + std::to_string(nzs_) +
                 " x " + std::to_string(nr_) + " in its header) or a comment line, found " + quote_found(text));
}

void green_file::early_end() {
  throw io_error(where() + ": expected a real number (" + expected_value() + "), found the end of the file");
}

} // namespace korva
