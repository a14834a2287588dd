/*
 * Reads a result table back strictly: three '#' lines, then data lines cut into fixed 12-character
 * fields. The labels on the third line set the number of fields, and with it the exact length each
 * data line must have. read_result_table passes each field to parse_e12_4 and appends the value to
 * one flat vector, which result_table::at indexes by row and column. The first line or field that
 * does not fit ends the reading with an io_error, so a partly filled table is never returned.
 */
#include "output/read_table.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/errors.hpp"
#include "output/e12_4.hpp"
#include "text/text_input.hpp"

namespace korva {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Shown in messages: the text in quotes, long texts cut.
std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 60;
  std::string q(1, '\'');
  q.append(text.substr(0, shown));
  q += '\'';
  if (text.size() > shown) q += "...";
  return q;
}

} // namespace

bool parse_e12_4(std::string_view f, double& value) {
  // Checked first, since the fixed indexes below reach up to f[11].
  if (f.size() != static_cast<std::size_t>(e12_4_width)) return false;
  if (f == "         NaN") return value = std::numeric_limits<double>::quiet_NaN(), true;
  if (f == "    Infinity") return value = std::numeric_limits<double>::infinity(), true;
  if (f == "   -Infinity") return value = -std::numeric_limits<double>::infinity(), true;
  // " s0.ddddE+dd" or " s0.dddd+ddd" with s a blank or '-'.
  if (f[0] != ' ' || (f[1] != ' ' && f[1] != '-') || f[2] != '0' || f[3] != '.') return false;
  for (int k = 4; k < 8; ++k)
    if (!is_digit(f[static_cast<std::size_t>(k)])) return false;
  // Holds the field rewritten for from_chars, at most 12 characters: a sign, six for "0.dddd", 'e'
  // and four for the longest exponent.
  char text[16];
  std::size_t n = 0;
  if (f[1] == '-') text[n++] = '-';
  for (std::size_t k = 2; k < 8; ++k) text[n++] = f[k];
  text[n++] = 'e';
  if (f[8] == 'E') {
    if ((f[9] != '+' && f[9] != '-') || !is_digit(f[10]) || !is_digit(f[11])) return false;
    for (std::size_t k = 9; k < 12; ++k) text[n++] = f[k];
  } else {
    // Without the E, the sign stands at f[8] and three digits follow: "  0.1000+101" is rewritten
    // as "0.1000e+101".
    if ((f[8] != '+' && f[8] != '-') || !is_digit(f[9]) || !is_digit(f[10]) || !is_digit(f[11])) return false;
    for (std::size_t k = 8; k < 12; ++k) text[n++] = f[k];
  }
  // from_chars rounds correctly and does not depend on the locale.
  const auto r = std::from_chars(text, text + n, value);
  // An exponent beyond the range of double, as in "  0.1000+999", sets r.ec and gives false.
  return r.ec == std::errc() && r.ptr == text + n;
}

result_table read_result_table(const std::string& path) {
  text_input in(path);
  result_table t;
  std::string_view line;
  const auto where = [&] { return in.name() + ", line " + std::to_string(in.last_line()); };
  const auto header_line = [&](const char* what) {
    if (!in.next_line(line))
      throw io_error(in.name() + ", line " + std::to_string(in.last_line() + 1) + ": expected " + what +
                     ", found the end of the file");
    if (line.empty() || line[0] != '#')
      throw io_error(where() + ": expected " + what + " beginning with '#', found " + quoted(line));
    // Copied because line is only a view and the next call sets it anew.
    return std::string(line);
  };
  t.title = header_line("the title line of a result table");
  t.input_line = header_line("the line naming the input file");
  t.header = header_line("the column labels");
  // Starts at 1 to step over the '#'; runs of blanks between labels count as one separator.
  for (std::size_t at = 1; at < t.header.size();) {
    const std::size_t begin = t.header.find_first_not_of(' ', at);
    if (begin == std::string::npos) break;
    // The last label has no blank after it, so find gives npos and min turns that into the end of
    // the line.
    const std::size_t end = std::min(t.header.find(' ', begin), t.header.size());
    t.labels.emplace_back(t.header.substr(begin, end - begin));
    at = end;
  }
  if (t.labels.size() < 3 || t.labels[0] != "X_m" || t.labels[1] != "Y_m")
    throw io_error(where() + ": expected the column labels 'X_m Y_m' and at least one more, found " + quoted(t.header));

  const std::size_t width = t.labels.size() * static_cast<std::size_t>(e12_4_width);
  // Lines are kept up to two characters beyond the fields (a carriage
  // return and one more), enough to tell a longer line.
  const std::size_t kept = width + 2;
  while (in.next_line(line, kept)) {
    // With 5 labels width is 60 and kept 62: a line of 62 may have been cut, so its true length is
    // unknown and the message says "more". A line of 61 passes only if its last character is a
    // carriage return.
    const bool longer = line.size() == kept;
    if (!longer && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (longer || line.size() != width)
      throw io_error(where() + ": expected " + std::to_string(t.labels.size()) + " fields of 12 characters (" +
                     std::to_string(width) + " characters), found " + (longer ? "more" : std::to_string(line.size())) +
                     " characters: " + quoted(line));
    for (std::size_t c = 0; c < t.labels.size(); ++c) {
      const std::string_view field = line.substr(c * e12_4_width, e12_4_width);
      double v = 0;
      // The message counts columns from 1: field c = 2 starts at offset 24 and is reported as
      // columns 25-36.
      if (!parse_e12_4(field, v))
        throw io_error(where() + ": expected a number like ' 0.1235E+04' in columns " +
                       std::to_string(c * e12_4_width + 1) + "-" + std::to_string((c + 1) * e12_4_width) + " (" +
                       t.labels[c] + "), found " + quoted(field));
      t.values.push_back(v);
    }
    ++t.rows;
  }
  return t;
}

} // namespace korva
