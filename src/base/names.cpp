/*
 * Moves names between free text and blank-padded fields; the views returned point into the
 * caller's array and must not outlive it.
 */
#include "base/names.hpp"

#include <algorithm>

namespace korva {

name80 make_name80(std::string_view text) {
  name80 name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

std::string_view view(const name80& name) { return {name.data(), name.size()}; }

std::string_view trimmed(const name80& name) {
  std::string_view v = view(name);
  auto last = v.find_last_not_of(' ');
  // An all-blank field has no last character to cut after and gives an empty view.
  return last == std::string_view::npos ? std::string_view{} : v.substr(0, last + 1);
}

bool fills_field(const name80& name) { return name.back() != ' '; }

std::string_view before_first_blank(const name80& name, bool* has_blank) {
  std::string_view v = view(name);
  auto blank = v.find(' ');
  if (has_blank) *has_blank = blank != std::string_view::npos;
  // Without a blank the result is empty too, so only has_blank tells this from a leading blank.
  return blank == std::string_view::npos ? std::string_view{} : v.substr(0, blank);
}

} // namespace korva
