#pragma once
// The CSV layer of the station files (RFC 4180): the records of a file's text
// found in one pass, the cells of one record, and the place of a byte in
// the file's lines for messages. Records begin at line starts; a line that
// begins with '#' where a record would begin is a comment and an empty line
// is skipped, so neither is a record, while a quoted cell may hold line ends,
// commas and doubled quotes. A record ends at a line feed outside quotes, a
// carriage return before it belongs to the line end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// One record: its bytes [begin, end) without the line end, and the file line
// it begins on (from 1).
struct csv_record {
  std::size_t begin = 0, end = 0;
  long line = 0;
};

// The file a record came from, for messages: its path and its whole text;
// first is where line 1 begins (after a byte order mark).
struct csv_source {
  std::string path;
  std::string_view text;
  std::size_t first = 0;
};

// The records of source.text from source.first on, in file order.
std::vector<csv_record> find_records(const csv_source& source);

// The line and the column of byte `at` of record r: the line counts the line
// ends of quoted cells before it, the column the characters (UTF-8 code
// points) from its line's start, from 1.
struct csv_place {
  long line = 0, column = 0;
};
csv_place place_of(const csv_source& source, const csv_record& r, std::size_t at);

// "PATH, line L, column C" of byte `at` of record r.
std::string place_text(const csv_source& source, const csv_record& r, std::size_t at);

// Throws io_error "PATH, line L, column C: what" for byte `at` of record r.
[[noreturn]] void fail_at(const csv_source& source, const csv_record& r, std::size_t at, const std::string& what);

// The cells of one record, left to right. A cell's value is a view into the
// file's text, or, for a quoted cell with doubled quotes, into a buffer of
// the reader that lives until the next cell. io_error (fail_at) for a quote
// that is not closed, text after a closing quote, or a quote inside a cell
// that does not begin with one.
class csv_cells {
public:
  csv_cells(const csv_source& source, const csv_record& r) : source_(source), r_(r), p_(r.begin) {}

  // The next cell and the byte it begins at; false after the last one.
  bool next(std::string_view& value, std::size_t& at);
  // Where the record ends, for a message about a cell that is missing.
  std::size_t end() const { return r_.end; }

private:
  const csv_source& source_;
  const csv_record& r_;
  std::size_t p_;
  bool done_ = false;
  std::string unescaped_;
};

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool valid_utf8(std::string_view text);

} // namespace korva
