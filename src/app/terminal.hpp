#pragma once
// Lines on the terminal. Two styles:
//   list style:  one blank, then the text (banners, progress lines);
//   exact style: the text unchanged (the prompt, notes written with a format).
// Everything goes to standard output through one buffer; flush_terminal() is
// called before the program waits for input and before it ends.

#include <string>
#include <string_view>

namespace korva {

void list_line(std::string_view text);
void exact_line(std::string_view text);
// Text with no line end (the prompt).
void exact_text(std::string_view text);
void flush_terminal();
// Flushes standard output and checks that everything written to it arrived:
// io_error when a write failed (a full disk, a closed pipe, /dev/full), so
// that a run whose lines were lost does not end as a success.
void check_terminal();

} // namespace korva
