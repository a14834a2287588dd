#pragma once
// Where the result tables go: the output directory text of the input file and
// the paths joined from it.

#include <string>
#include <string_view>
#include <vector>

#include "base/names.hpp"

namespace korva {

// The directory part of outdir: the field without its trailing blanks. The
// reader ends a bare name at its first blank, so only a quoted name holds
// blanks, and those are part of it ('my dir/' is "my dir/", not "my"). A field
// that begins with a blank or reaches its 80th column (a name cut to the
// field, or one with no room left to end) is refused with the fatal
// " Error in kormain: wrong for output directory!".
std::string_view output_directory(const name80& outdir);
// The same check for the record on line `line` of file: the fatal message
// with the context that names the record and the text refused.
void check_output_directory(const name80& outdir, const std::string& file, long line);

// The directory part followed directly by the file name without its trailing
// blanks. No separator is inserted: the directory text carries its own "/"
// when one is wanted ("results" and "disp.dat" give "resultsdisp.dat").
std::string table_path(std::string_view directory, const name80& outfile);

// The directory that will hold path: everything up to its last "/", or the
// working directory when it has none.
std::string holding_directory(const std::string& path);

// io_error naming path unless the table can be written there: the directory
// that will hold the file exists, is a directory and may be written, and path
// itself is not a directory (a device or FIFO must be writable itself).
void check_writable(const std::string& path);

// What a path names, for telling whether two paths name the same file: an
// existing regular file by its device and inode (so hard links and symbolic
// links to it are the same file), a path where nothing exists yet by the path
// resolved through its existing directories. Anything else (a device or FIFO,
// written in place and never replaced; a directory, refused anyway) names no
// file that a table could destroy: two tables may both go to /dev/null.
struct file_identity {
  enum class kind { other, file, future } what = kind::other;
  unsigned long long device = 0, inode = 0;
  std::string resolved;
};
file_identity identity_of(const std::string& path);
bool same_file(const file_identity& a, const file_identity& b);

} // namespace korva
