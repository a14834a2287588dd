#pragma once
// Where the result tables go: the output directory text of the input file and
// the paths joined from it.

#include <string>
#include <string_view>

#include "base/names.hpp"

namespace korva {

// The directory part of outdir: its characters before the first blank. A
// field that begins with a blank or holds no blank at all is refused with the
// fatal " Error in kormain: wrong for output directory!".
std::string_view output_directory(const name80& outdir);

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

} // namespace korva
