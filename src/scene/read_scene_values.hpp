#pragma once
// The values of a problem file with the places they were written at: one
// table of the file (a section such as [earth] or one [[rectangles]] entry)
// read key by key, every message "FILE, line L, column C: ..." so that the
// user finds the value without a search. Reading errors (a key this table
// does not know, a missing or contradictory key, a value of the wrong type)
// are io_error; a value that fails a physical check is a stop_error of the
// same form ("FILE, line L: ...").

#if KORVA_HAVE_TOML

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "scene/scene.hpp"

namespace korva::scene_values {

place place_of(const std::string& file, const toml::node& n);
// "FILE, line L, column C" (or "FILE, line L" when asked, or "FILE" without a
// line).
std::string where(const place& p, bool column = true);

[[noreturn]] void reading_error(const place& p, const std::string& text);
// The physical checks: the line without its column, as the input file's
// checks name their records.
[[noreturn]] void check_error(const place& p, const std::string& text);

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn
// a into b: the distance by which a mistyped key is matched to the one meant.
std::size_t edit_distance(std::string_view a, std::string_view b);
std::string nearest(std::string_view key, std::initializer_list<const char*> known);

// A key in quotes ('length'), for messages.
std::string quoted(std::string_view key);

// What a TOML value is, in words ("a string", "an array").
std::string kind_of(const toml::node& n);

class section {
public:
  // title names the table in messages: "[earth]", "[[rectangles]] 2". Every
  // key of t must be one of known: the first that is not is a reading error
  // that names the nearest known key.
  section(const toml::table& t, std::string file, std::string title, std::initializer_list<const char*> known);

  const std::string& title() const { return title_; }
  const std::string& file() const { return file_; }
  const toml::table& table() const { return *t_; }
  place here() const; // the table's own place (its header, or its first key)
  place at(const char* key) const { return has(key) ? place_of(file_, *node(key)) : here(); }

  bool has(const char* key) const { return t_->contains(key); }
  const toml::node* node(const char* key) const { return t_->get(key); }

  double number(const char* key) const;
  std::optional<double> number_if(const char* key) const;
  std::int64_t integer(const char* key) const;
  std::string text(const char* key) const;
  std::optional<std::string> text_if(const char* key) const;
  // An array of exactly n numbers.
  std::vector<double> numbers(const char* key, std::size_t n) const;
  const toml::array& array(const char* key) const;
  // A sub-table whose keys must be among known.
  section sub(const char* key, std::initializer_list<const char*> known) const;

  // Exactly one of the keys given; the one present.
  const char* one_of(std::initializer_list<const char*> keys, const char* what) const;
  [[noreturn]] void missing(const char* key) const;
  // Two keys that cannot be given together, at the later one's place.
  [[noreturn]] void contradiction(const char* key, const char* other, const std::string& why) const;
  [[noreturn]] void bad_value(const char* key, const std::string& text) const;
  [[noreturn]] void refuse(const char* key, const std::string& text) const;

  // A value's number (integers included): a reading error naming where
  // otherwise.
  double number_at(const toml::node& n, const std::string& what) const;
  std::vector<double> numbers_at(const toml::node& n, const std::string& what, std::size_t count) const;

private:
  const toml::table* t_;
  std::string file_, title_;
};

} // namespace korva::scene_values

#endif
