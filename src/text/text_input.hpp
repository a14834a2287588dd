#pragma once
// An input text file read strictly forward, once: whole physical lines for
// getdata, and values read straight from the file (point lists, table bodies)
// through the free-format scanner. The file is read in large blocks, so a
// table of a gigabyte streams through a few megabytes of memory.

#include <memory>
#include <string>
#include <string_view>

#include "text/scan.hpp"

namespace korva {

// How long a line may be. A record holds 180 significant columns, but a
// remark may trail its values and a comment line may be of any length: a line
// of a record or a comment may run to 2^20 times the 180 columns (188 743 680
// characters), streaming past without being kept. Values read straight from
// the file (a point list, a table body) may all stand on one line: such a
// line may run to 2^30 characters, more than the largest table needs. Beyond
// either bound the reader stops with the file and the line, so that an
// endless line (a device of zeros, a pipe that never ends its line) ends the
// run instead of being read forever.
inline constexpr long long longest_record_line = (1LL << 20) * 180;
inline constexpr long long longest_value_line = 1LL << 30;

class text_input : public value_scanner {
public:
  // Opens an existing file; io_error naming the path when it cannot.
  explicit text_input(const std::string& path);
  ~text_input();
  text_input(const text_input&) = delete;
  text_input& operator=(const text_input&) = delete;

  const std::string& name() const { return name_; }

  // The next physical line without its line end (a carriage return before the
  // line feed belongs to the line end), cut to its first `limit` characters:
  // the rest of a longer line streams past without being kept, so a file with
  // no line end costs no more memory than a short one. The view lives until
  // the next read. False at the end of the file; io_error naming the file
  // and the line when the line runs beyond longest_record_line.
  bool next_line(std::string_view& line, size_t limit = 4096);
  // Number of the line last returned by next_line.
  long last_line() const { return last_line_; }
  // Whether the kept part of that line holds a carriage return that ends no
  // line: the mark of a file whose line ends are carriage returns only.
  bool last_line_holds_return() const { return inner_return_; }

  // Skip what is left of the line that holds the cursor. False when the file
  // has ended without a line end.
  bool skip_rest_of_line();

  // For readers that take parts of the file by position: the file, the
  // position of the cursor in it and the line it is on.
  int descriptor() const { return fd_; }
  long long offset() const { return file_end_ - static_cast<long long>(end_ - p_); }
  long line() const { return line_; }

protected:
  // Moves the cursor to position offset of the file, which is on line `line`;
  // io_error when the file cannot be positioned.
  void seek(long long offset, long line);
  bool refill(const char*& keep) override;
  std::string where() const override;
  std::string_view end_name() const override { return "the end of the file"; }

private:
  bool finish_long_line(const char* start, size_t limit, std::string_view& line);
  [[noreturn]] void line_too_long(long long bound) const;

  long long line_start_ = 0; // position in the file just after the last line feed read

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buf_; // not zero-filled: only what was read is looked at
  size_t size_ = 0;
  std::string long_line_; // the kept part of a line longer than the buffer holds at once
  bool eof_ = false;
  long long file_end_ = 0; // position in the file of end_
  long last_line_ = 0;
  bool inner_return_ = false;
};

} // namespace korva
