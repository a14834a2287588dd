#pragma once
// getdata: the next line of a text input that is not a comment line, as a
// 180-column record. A comment line is one whose first character other than a
// blank (the space only) is "#"; a line of nothing but blanks within its 180
// columns is skipped like a comment. Columns beyond 180 are not part of the
// record; shorter lines are padded with blanks.

#include <array>
#include <string>
#include <string_view>

#include "text/scan.hpp"

namespace korva {

class text_input;

inline constexpr int line_columns = 180;

struct line180 {
  std::array<char, line_columns> text{};
  long line = 0;          // line number in the file, for messages
  bool truncated = false; // the physical line had more than 180 columns
};

// At the end of the input: io_error "FILE, line N: expected <expected>, found
// the end of the file".
void getdata(text_input& in, line180& buf, std::string_view expected);

// Reads the values of one record from a line buffer.
class record_reader : public value_scanner {
public:
  record_reader(const line180& buf, const std::string& file);

protected:
  bool refill(const char*&) override { return false; }
  std::string where() const override;
  std::string_view end_name() const override;

private:
  const line180& buf_;
  const std::string& file_;
};

} // namespace korva
