#pragma once
// The body of a Green-function table read on all cores.
//
// The body is cut into chunks of about a given size, each ending just after a
// blank, a tab or a line end, so that no value is cut: every chunk is then a
// sequence of whole values and separators. The chunks of a window (a few per
// thread) are read with pread and converted side by side, each into a buffer
// of its own values and with its count of line ends; in file order, the
// counts give each chunk the index of its first value (a prefix sum) and the
// line it begins on, and the values go to their places. What a chunk needs to
// know of the text before it is only whether the comma that may stand between
// two values has already been read: a chunk that begins with a comma when one
// has is the one case that depends on it.
//
// The first chunk that is not plain (a token refused or cut by the end of
// what was read, a chunk that begins with a second comma, a chunk without a
// blank to end at within the look-ahead, a read that failed) and the chunk in
// which the records end are read by the serial reader, which takes over at
// the chunk's beginning with the index, the line and the comma of that place,
// reads on to the token after the records and gives every message exactly as
// it would have from the start. So the values, the error and its line are the serial
// reader's whatever the number of threads and the size of the chunks.
//
// Memory: the tables, one read buffer per thread (a chunk and the look-ahead)
// and the converted values of one window.

#include "tables/green_file.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// The body of source s from the cursor of `in` (just after the header line)
// into g, and the token after them, as in.read_body reads them. On one thread,
// or from a file that is not a regular file (a pipe), it is in.read_body.
void read_body(green_file& in, green_source s, green_tables& g, const table_reading& how);

} // namespace korva
