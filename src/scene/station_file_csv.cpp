#include "scene/station_file_csv.hpp"

#include <cstring>

#include "base/errors.hpp"

namespace korva {

namespace {

const char* find(const char* p, const char* end, char c) {
  return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// Whether the quotes of [p, end) leave the quote state changed: a doubled
// quote inside a quoted cell turns it twice, so the parity of the count is
// the state, whatever the escapes.
bool odd_quotes(const char* p, const char* end) {
  std::size_t n = 0;
  for (const char* q = find(p, end, '"'); q; q = find(q + 1, end, '"')) ++n;
  return n % 2 == 1;
}

} // namespace

std::vector<csv_record> find_records(const csv_source& source) {
  const char* const base = source.text.data();
  const char* const end = base + source.text.size();
  std::vector<csv_record> records;
  // A station line is some tens of bytes: a first guess at the count saves
  // most of the vector's regrowth on a large file.
  records.reserve(source.text.size() / 48 + 1);
  const char* p = base + source.first;
  long line = 1;
  while (p < end) {
    const char* nl = find(p, end, '\n');
    const char* line_end = nl ? nl : end;
    if (*p == '#' || p == line_end || (*p == '\r' && p + 1 == line_end)) {
      // A comment or an empty line: no record.
      p = nl ? nl + 1 : end;
      ++line;
      continue;
    }
    csv_record r{static_cast<std::size_t>(p - base), 0, line};
    bool quoted = false;
    for (;;) {
      if (find(p, line_end, '"')) quoted ^= odd_quotes(p, line_end);
      if (!nl || !quoted) break;
      // A line end inside a quoted cell: the record goes on.
      ++line;
      p = nl + 1;
      nl = find(p, end, '\n');
      line_end = nl ? nl : end;
    }
    const char* record_end = line_end;
    if (record_end > base + r.begin && record_end[-1] == '\r' && !quoted) --record_end;
    r.end = static_cast<std::size_t>(record_end - base);
    records.push_back(r);
    ++line;
    p = nl ? nl + 1 : end;
  }
  return records;
}

csv_place place_of(const csv_source& source, const csv_record& r, std::size_t at) {
  const std::string_view t = source.text;
  long line = r.line;
  std::size_t line_start = r.begin;
  for (std::size_t i = r.begin; i < at && i < t.size(); ++i)
    if (t[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  long column = 1;
  for (std::size_t i = line_start; i < at && i < t.size(); ++i)
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ++column;
  return {line, column};
}

std::string place_text(const csv_source& source, const csv_record& r, std::size_t at) {
  const csv_place p = place_of(source, r, at);
  return source.path + ", line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
}

void fail_at(const csv_source& source, const csv_record& r, std::size_t at, const std::string& what) {
  throw io_error(place_text(source, r, at) + ": " + what);
}

bool csv_cells::next(std::string_view& value, std::size_t& at) {
  if (done_) return false;
  const char* const base = source_.text.data();
  const char* const end = base + r_.end;
  const char* p = base + p_;
  at = p_;
  const char* after = nullptr; // the byte after the cell
  if (p < end && *p == '"') {
    const char* q = p + 1;
    bool doubled = false;
    for (;;) {
      q = find(q, end, '"');
      if (!q) fail_at(source_, r_, at, "the quote that opens this cell is not closed");
      if (q + 1 < end && q[1] == '"') {
        doubled = true;
        q += 2;
        continue;
      }
      break;
    }
    value = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
    if (doubled) {
      unescaped_.clear();
      for (std::size_t i = 0; i < value.size(); ++i) {
        unescaped_ += value[i];
        if (value[i] == '"') ++i; // the second quote of a pair
      }
      value = unescaped_;
    }
    after = q + 1;
    if (after < end && *after != ',')
      fail_at(source_, r_, static_cast<std::size_t>(after - base),
              "'" + std::string(1, *after) + "' after the closing quote of a cell; ',' or the line end expected");
  } else {
    after = find(p, end, ',');
    if (!after) after = end;
    if (const char* quote = find(p, after, '"'))
      fail_at(source_, r_, static_cast<std::size_t>(quote - base),
              "a quote inside a cell that does not begin with one; quote the whole cell and double the quotes in it");
    value = std::string_view(p, static_cast<std::size_t>(after - p));
  }
  if (after == end)
    done_ = true;
  else
    p_ = static_cast<std::size_t>(after - base) + 1;
  return true;
}

bool valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = s + text.size();
  while (s < end) {
    const unsigned c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    int more = 0;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;  // no overlong three-byte forms
      if (c == 0xED) high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;  // no overlong four-byte forms
      if (c == 0xF4) high = 0x8F; // nothing beyond U+10FFFF
    } else {
      return false;
    }
    if (end - s <= more || s[1] < low || s[1] > high) return false;
    for (int k = 2; k <= more; ++k)
      if ((s[k] & 0xC0) != 0x80) return false;
    s += more + 1;
  }
  return true;
}

} // namespace korva
