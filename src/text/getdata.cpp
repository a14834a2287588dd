#include "text/getdata.hpp"

#include <algorithm>

#include "base/errors.hpp"
#include "text/text_input.hpp"

namespace korva {

void getdata(text_input& in, line180& buf, std::string_view expected) {
  std::string_view line;
  for (;;) {
    // Two columns more than a record holds tell a longer line from one ending in a carriage return.
    if (!in.next_line(line, line_columns + 2)) {
      std::string message = in.name() + ", line " + std::to_string(in.last_line() + 1) + ": expected " +
                            std::string(expected) + ", found the end of the file";
      // A file from a system that ends lines with a carriage return alone is
      // one long line here: say why its records ran out.
      if (in.last_line_holds_return())
        message += " (line " + std::to_string(in.last_line()) +
                   " holds carriage returns within it: the line ends are carriage returns only, and a line "
                   "end must be a line feed or a carriage return and a line feed)";
      throw io_error(message);
    }
    std::string_view cols = line.substr(0, std::min<size_t>(line.size(), line_columns));
    auto first = cols.find_first_not_of(' ');
    if (first == std::string_view::npos || cols[first] == '#') continue;
    buf.text.fill(' ');
    std::copy(cols.begin(), cols.end(), buf.text.begin());
    buf.line = in.last_line();
    buf.truncated = line.size() > static_cast<size_t>(line_columns);
    return;
  }
}

// buf and file are held by reference and must outlive the reader; filling buf again changes the
// text under it.
record_reader::record_reader(const line180& buf, const std::string& file) : buf_(buf), file_(file) {
  p_ = buf.text.data();
  end_ = buf.text.data() + buf.text.size();
  line_ends_are_blanks_ = false;
}

std::string record_reader::where() const { return file_ + ", line " + std::to_string(buf_.line); }

std::string_view record_reader::end_name() const {
  return buf_.truncated ? "the end of the line (columns beyond 180 are not read)" : "the end of the line";
}

} // namespace korva
