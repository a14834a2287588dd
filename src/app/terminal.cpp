/*
 * Layers list_line on exact_line and that on exact_text, which writes by length, so text needs no
 * terminating null.
 */
#include "app/terminal.hpp"

#include <cstdio>

namespace korva {

void exact_text(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void exact_line(std::string_view text) {
  exact_text(text);
  std::fputc('\n', stdout);
}

void list_line(std::string_view text) {
  std::fputc(' ', stdout);
  exact_line(text);
}

void flush_terminal() { std::fflush(stdout); }

} // namespace korva
