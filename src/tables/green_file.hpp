#pragma once
// A Green-function table file: the header line through getdata, then the body
// read straight from the file in free format (blanks, tabs, one comma or line
// ends between values; E or D exponents; records spread over lines at will).
// The body of the largest table set is about 1.5 GB of text, so values are
// converted in place in the read buffer (tables/body_value.hpp). A bad value
// or an early end is an io_error naming the file, the line and the value
// expected. After the last record the next token decides: one that reads as
// a value means the header does not describe the body (a grid edited by hand,
// a table cut from a larger one), and reading on as if it did would shift
// every depth row, so it is an io_error too; anything else (a closing line
// such as "end of table") ends the table, and the rest of the file is not read.
//
// This is the serial reader, one value after the other; the parallel one
// (tables/parallel_body.hpp) reads most of a large body on all cores and hands
// the rest to this one at a place between two values.

#include <string>
#include <string_view>

#include "tables/green_tables.hpp"
#include "text/text_input.hpp"

namespace korva {

class green_file : public text_input {
public:
  explicit green_file(const std::string& path) : text_input(path) {}

  // The comment lines and the header line; the nine values of the header.
  green_header read_header();

  // The body of source s for the grid of g, from the cursor: nzs x nr
  // records, depth by depth, distances in increasing order, each value into
  // its place of g; then the token after the last record, which must not
  // be a value.
  void read_body(green_source s, green_tables& g);

  // The same from value `index` of the body on (counted from 0), the cursor
  // moved to position `offset` of the file, on line `line`, between two
  // values; comma_taken says whether the comma that may separate them lies
  // before that position.
  void read_body_from(green_source s, green_tables& g, long long index, long long offset, long line, bool comma_taken);

private:
  void read_values(green_source s, green_tables& g, long long index);
  double next_value();
  bool skip_blanks();
  bool skip_separator();
  void keep_ahead();
  void read_end();
  bool skip_to_token();
  void skip_line();
  // What the value being read is, for messages: built only on failure.
  std::string expected_value() const;
  std::string found_here();
  [[noreturn]] void bad_value();
  [[noreturn]] void early_end();
  [[noreturn]] void value_after_body();

  bool ended_ = false;       // the file has no more characters
  bool comma_taken_ = false; // the separator before the next value has been read up to its comma
  green_source source_{};    // body being read
  int nr_ = 0;               // distances per depth of that body
  int nzs_ = 0;              // depths of that body
  int count_ = 0;            // values per record of that body
  long long index_ = 0;      // values of the body read so far
};

} // namespace korva
