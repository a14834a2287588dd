#include "tables/green_file.hpp"

#include <cstring>

#include "base/errors.hpp"
#include "tables/body_value.hpp"
#include "text/getdata.hpp"

namespace korva {

namespace {

// Characters kept ahead of the cursor to show a refused token: more than
// quote_found shows of it.
constexpr std::ptrdiff_t value_margin = 128;

const char* source_name(green_source s) {
  switch (s) {
  case green_source::strike_slip: return "strike-slip";
  case green_source::dip_slip: return "dip-slip";
  case green_source::clvd: return "clvd";
  case green_source::explosion: return "explosion";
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
  comma_taken_ = false;
  read_values(s, g, 0);
}

void green_file::read_body_from(green_source s, green_tables& g, long long index, long long offset, long line,
                                bool comma_taken) {
  seek(offset, line);
  ended_ = false;
  comma_taken_ = comma_taken;
  read_values(s, g, index);
}

void green_file::read_values(green_source s, green_tables& g, long long index) {
  const record_layout& layout = layout_of(s);
  source_ = s;
  nr_ = g.grid.nr;
  nzs_ = g.grid.nzs;
  count_ = layout.count;
  const long long total = static_cast<long long>(nzs_) * nr_ * count_;
  const long long record = index / count_;
  int v = static_cast<int>(index % count_);
  int i = static_cast<int>(record % nr_);
  int j = static_cast<int>(record / nr_);
  double* at = g.at(i, j);
  for (index_ = index; index_ < total; ++index_) {
    at[layout.offset[static_cast<size_t>(v)]] = next_value();
    if (++v == count_) {
      v = 0;
      if (++i == nr_) {
        i = 0;
        ++j;
      }
      at = g.at(i, j);
    }
  }
  read_end();
}

// After the last record: the next token, past blanks, line ends, the one
// comma a writer may leave after every value and comment lines (whose first
// non-blank character is "#"). A token that reads as a value means the header
// does not describe the body: a grid of 3 x 3 read from a file with a tenth
// record would be shifted and silently wrong. Anything else ends the table
// (a closing line such as "end of table"), and the rest of the file is not
// read, numbers included.
void green_file::read_end() {
  if (!skip_to_token()) return;
  for (;;) {
    double v = 0;
    const char* q = nullptr;
    switch (convert_body_value(p_, end_, ended_, v, q)) {
    case body_token::value: value_after_body();
    case body_token::refused: return;
    case body_token::need_more: break;
    }
    const char* keep = p_;
    if (!refill(keep)) ended_ = true;
  }
}

// Past blanks, line ends, one comma and comment lines to the next token;
// false at the end of the file. The cursor starts just after a value, in
// its line, so a "#" is a comment line only once a line end has been crossed.
bool green_file::skip_to_token() {
  bool comma = comma_taken_;
  for (;;) {
    const long line = line_;
    if (!skip_blanks()) return false;
    if (*p_ == '#' && line_ != line) {
      skip_line();
    } else if (*p_ == ',' && !comma) {
      ++p_;
      comma = true;
    } else {
      return true;
    }
  }
}

// Up to the next line feed, or to the end of the file.
void green_file::skip_line() {
  for (;;) {
    const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    if (nl) {
      p_ = static_cast<const char*>(nl);
      return; // the line feed itself is counted by skip_blanks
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
  if (comma_taken_) {
    comma_taken_ = false;
    return true;
  }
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
  for (;;) {
    double v = 0;
    const char* q = nullptr;
    switch (convert_body_value(p_, end_, ended_, v, q)) {
    case body_token::value: p_ = q; return v;
    case body_token::refused: bad_value();
    case body_token::need_more: break;
    }
    const char* keep = p_;
    if (!refill(keep)) ended_ = true;
  }
}

std::string green_file::expected_value() const {
  const long long record = index_ / count_;
  const int v = static_cast<int>(index_ % count_);
  const long long depth = record / nr_ + 1;
  const long long distance = record % nr_ + 1;
  return std::string(layout_of(source_).name[static_cast<size_t>(v)]) + " of the " + source_name(source_) +
         " source at distance " + std::to_string(distance) + " and depth " + std::to_string(depth);
}

// The token at the cursor as messages show it: up to the next separator or
// the line end.
std::string green_file::found_here() {
  keep_ahead();
  const char* t = p_;
  while (t < end_ && *t != '\n' && !(t > p_ && ends_number(*t))) ++t;
  if (t == p_ && t < end_) ++t;
  std::string_view text(p_, static_cast<size_t>(t - p_));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return quote_found(text);
}

void green_file::bad_value() {
  throw io_error(where() + ": expected a finite real number (" + expected_value() + "), found " + found_here());
}

void green_file::value_after_body() {
  throw io_error(where() + ": a value after the nzs x nr = " + std::to_string(static_cast<long long>(nzs_) * nr_) +
                 " records: the header does not describe the body");
}

void green_file::early_end() {
  throw io_error(where() + ": expected a real number (" + expected_value() + "), found the end of the file");
}

} // namespace korva
