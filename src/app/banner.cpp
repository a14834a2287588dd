/*
 * Prints the opening and closing banners of a run line by line through list_line. For the opening
 * one, a helper sets a text in a 54-column frame, and another puts blanks before a text to centre
 * it and passes it on to the first. The closing one is built on a 52-column border and chooses its
 * wording by the warning count.
 */
#include "app/banner.hpp"

#include <algorithm>
#include <string>

#include "app/terminal.hpp"
#include "base/format.hpp"

namespace korva {

namespace {

// A framed line of the start-up banner: "#", the text padded to 52, "#".
std::string framed(std::string_view text) {
  std::string line(54, ' ');
  line.front() = line.back() = '#';
  // Equal lengths are exchanged, so the line stays 54 wide and both frame marks survive; text
  // beyond 52 characters is cut.
  line.replace(1, std::min<size_t>(text.size(), 52), text.substr(0, 52));
  return line;
}

// The text centred in the 52 columns of the frame.
std::string centred(std::string_view text) {
  // text must have at most 52 characters, as the subtraction is unsigned. A name row of 37 gives
  // 15 / 2 = 7 blanks on the left, and framed leaves the other 8 on the right.
  size_t left = (52 - text.size()) / 2;
  return framed(std::string(left, ' ') + std::string(text));
}

} // namespace

void startup_banner() {
  const std::string border(54, '#');
  const std::string blank = framed("");
  static const char* const name_rows[5] = {
      "K   K    OOO    RRRR    V   V     A  ", "K  K    O   O   R   R   V   V    A A ",
      "KKK     O   O   RRRR    V   V   AAAAA", "K  K    O   O   R  R     V V    A   A",
      "K   K    OOO    R   R     V     A   A",
  };
  list_line(border);
  list_line(blank);
  list_line("#                  Welcome to                        #");
  list_line(blank);
  list_line(blank);
  for (const char* row : name_rows) list_line(centred(row));
  list_line(blank);
  list_line(blank);
  list_line("#                      by                            #");
  list_line(blank);
  list_line(framed("   the korva developers"));
  list_line(framed("   static deformation from slip on buried faults"));
  list_line(blank);
  list_line(framed("   homogeneous half-space:"));
  list_line(framed("   closed-form solutions of Okada (1992)"));
  list_line(blank);
  list_line(framed("   layered half-space:"));
  list_line(framed("   superposition of point-source Green functions"));
  list_line(blank);
  list_line(framed("   the korva project"));
  list_line(framed("   first implementation: December 2026"));
  list_line(framed("   last update: December 2026"));
  list_line(border);
  // The last line is blanks over the full width, not an empty string.
  list_line(std::string(54, ' '));
}

void closing_banner(long long nwarn) {
  const std::string border(52, '#');
  if (nwarn == 0) {
    const std::string blank = "#" + std::string(50, ' ') + "#";
    list_line(border);
    list_line(blank);
    list_line("#        Successful computations with KORVA        #");
    list_line(blank);
    list_line(border);
  } else {
    list_line(border);
    list_line("     Sorry, there have been " + list_int(nwarn) + "  warnings.      ");
    list_line("             Results may be inaccurate!             ");
    list_line(border);
  }
}

} // namespace korva
