#pragma once
// Names of files and directories are fixed 80-character fields padded with
// blanks, as the input file and the prompt deliver them.

#include <array>
#include <string>
#include <string_view>

namespace korva {

using name80 = std::array<char, 80>;

// The first 80 characters of text, padded with blanks.
name80 make_name80(std::string_view text);

// The whole field as a view (80 characters).
std::string_view view(const name80& name);

// The field without its trailing blanks.
std::string_view trimmed(const name80& name);

// Whether the text reaches the last column of the field: a name that was cut
// to 80 characters, or one that leaves no room to tell where it ends.
bool fills_field(const name80& name);

// The part before the first blank; empty when the field begins with a blank.
// has_blank tells whether there was a blank at all.
std::string_view before_first_blank(const name80& name, bool* has_blank = nullptr);

} // namespace korva
