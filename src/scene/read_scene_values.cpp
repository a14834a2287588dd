/*
 * Reads one TOML table key by key and turns anything unexpected into an exception whose text
 * begins with a place in the file. The section constructor first rejects a table that holds an
 * unknown key, so the getters need only test for absence and for type. They look a key up with
 * has, leave through missing when it is absent, and share number_at for the conversion of numbers.
 * The messages end in reading_error (io_error) or check_error (stop_error). A section holds a
 * pointer to its table, not a copy, so the parsed document must outlive it and its sub-sections.
 */
#if KORVA_HAVE_TOML

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/errors.hpp"
#include "scene/read_scene_values.hpp"

namespace korva::scene_values {

place place_of(const std::string& file, const toml::node& n) {
  const auto& b = n.source().begin;
  return {file, static_cast<long>(b.line), static_cast<long>(b.column)};
}

std::string where(const place& p, bool column) {
  if (p.line <= 0) return p.file;
  std::string s = p.file + ", line " + std::to_string(p.line);
  if (column && p.column > 0) s += ", column " + std::to_string(p.column);
  return s;
}

void reading_error(const place& p, const std::string& text) { throw io_error(where(p) + ": " + text); }

void check_error(const place& p, const std::string& text) { throw stop_error(where(p, false) + ": " + text); }

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // The optimal string alignment distance: Levenshtein's with the swap of two
  // neighbours as one edit, the commonest slip of typing ("lenght").
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row and
  // column 0 stand for an empty prefix, reached by insertions or deletions alone.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // For "lenght" and "length" this applies at i = j = 6: d[4][4] is 0, so the swap gives 1
      // where two substitutions would give 2. The tests on i and j come first because i - 2 and j
      // - 2 would wrap around below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

std::string nearest(std::string_view key, std::initializer_list<const char*> known) {
  std::string best;
  std::size_t distance = std::numeric_limits<std::size_t>::max();
  for (const char* k : known) {
    const std::size_t e = edit_distance(key, k);
    // The strict comparison keeps the earliest of equally near keys, so the order of known settles
    // ties. There is no upper limit: a key unlike all of them still gets a suggestion.
    if (e < distance) {
      distance = e;
      best = k;
    }
  }
  return best;
}

std::string quoted(std::string_view key) {
  std::string q(1, '\'');
  q.append(key);
  q += '\'';
  return q;
}

std::string kind_of(const toml::node& n) {
  switch (n.type()) {
  case toml::node_type::table: return "a table";
  case toml::node_type::array: return "an array";
  case toml::node_type::string: return "a string";
  case toml::node_type::integer: return "an integer";
  case toml::node_type::floating_point: return "a number";
  case toml::node_type::boolean: return "a boolean";
  case toml::node_type::date: return "a date";
  case toml::node_type::time: return "a time";
  case toml::node_type::date_time: return "a date-time";
  default: return "nothing";
  }
}

section::section(const toml::table& t, std::string file, std::string title, std::initializer_list<const char*> known)
    : t_(&t), file_(std::move(file)), title_(std::move(title)) {
  // toml++ keeps a table sorted by key, so with several unknown keys the one reported is the first
  // in that order, not the first in the file.
  for (auto&& [k, v] : t) {
    const std::string_view name = k.str();
    if (std::find_if(known.begin(), known.end(), [&](const char* c) { return name == c; }) != known.end()) continue;
    // The key's own position is preferred; the value's serves when the key carries none.
    const auto& b = k.source().begin;
    const place p =
        b.line > 0 ? place{file_, static_cast<long>(b.line), static_cast<long>(b.column)} : place_of(file_, v);
    reading_error(p, "unknown key '" + std::string(name) + "' in " + title_ + "; did you mean '" +
                         nearest(name, known) + "'?");
  }
}

place section::here() const {
  const place p = place_of(file_, *t_);
  if (p.line > 0) return p;
  // A table toml++ made for a dotted key has no place of its own: its first key's.
  for (auto&& [k, v] : *t_) return place_of(file_, v);
  return {file_, 0, 0};
}

double section::number_at(const toml::node& n, const std::string& what) const {
  const std::optional<double> v = n.is_integer() || n.is_floating_point() ? n.value<double>() : std::nullopt;
  if (!v) reading_error(place_of(file_, n), what + " in " + title_ + " is " + kind_of(n) + "; a number expected");
  // TOML allows inf and nan as floats, so the type test alone would let them through.
  if (!std::isfinite(*v)) reading_error(place_of(file_, n), what + " in " + title_ + " is not a finite number");
  return *v;
}

std::vector<double> section::numbers_at(const toml::node& n, const std::string& what, std::size_t count) const {
  const toml::array* a = n.as_array();
  // The exact size is required here, which keeps every index of the loop below within the array.
  if (!a || a->size() != count)
    reading_error(place_of(file_, n), what + " in " + title_ + " is " +
                                          (a ? "an array of " + std::to_string(a->size()) : kind_of(n)) +
                                          "; an array of " + std::to_string(count) + " numbers expected");
  std::vector<double> v;
  for (std::size_t i = 0; i < count; ++i)
    v.push_back(number_at(*a->get(i), what + " (value " + std::to_string(i + 1) + ")"));
  return v;
}

double section::number(const char* key) const {
  if (!has(key)) missing(key);
  return number_at(*node(key), quoted(key));
}

std::optional<double> section::number_if(const char* key) const {
  // Only absence is forgiven: a key that is present with a wrong type still throws in number().
  if (!has(key)) return std::nullopt;
  return number(key);
}

std::int64_t section::integer(const char* key) const {
  if (!has(key)) missing(key);
  const toml::node& n = *node(key);
  // A float is refused even when it is whole, such as 2.0, so nothing is rounded silently.
  if (!n.is_integer())
    reading_error(place_of(file_, n), quoted(key) + " in " + title_ + " is " + kind_of(n) + "; an integer expected");
  return *n.value<std::int64_t>();
}

std::string section::text(const char* key) const {
  if (!has(key)) missing(key);
  const toml::node& n = *node(key);
  if (!n.is_string())
    reading_error(place_of(file_, n), quoted(key) + " in " + title_ + " is " + kind_of(n) + "; a string expected");
  return *n.value<std::string>();
}

std::optional<std::string> section::text_if(const char* key) const {
  if (!has(key)) return std::nullopt;
  return text(key);
}

std::vector<double> section::numbers(const char* key, std::size_t n) const {
  if (!has(key)) missing(key);
  return numbers_at(*node(key), quoted(key), n);
}

const toml::array& section::array(const char* key) const {
  if (!has(key)) missing(key);
  const toml::node& n = *node(key);
  if (!n.is_array())
    reading_error(place_of(file_, n), quoted(key) + " in " + title_ + " is " + kind_of(n) + "; an array expected");
  return *n.as_array();
}

section section::sub(const char* key, std::initializer_list<const char*> known) const {
  if (!has(key)) missing(key);
  const toml::node& n = *node(key);
  if (!n.is_table())
    reading_error(place_of(file_, n), quoted(key) + " in " + title_ + " is " + kind_of(n) + "; a table expected");
  // Titles nest: key 'a' under "[earth]" becomes "'a' of [earth]" in the messages of the
  // sub-section.
  return section(*n.as_table(), file_, quoted(key) + " of " + title_, known);
}

// The pointer returned is the caller's own from keys, so it lives as long as the string given
// there.
const char* section::one_of(std::initializer_list<const char*> keys, const char* what) const {
  const char* found = nullptr;
  for (const char* k : keys) {
    if (!has(k)) continue;
    if (found) contradiction(k, found, "give one " + std::string(what));
    found = k;
  }
  if (!found) {
    std::string names;
    std::size_t i = 0;
    // i is raised before it is compared with the size, so the last key gets " or ": three keys
    // read "'a', 'b' or 'c'".
    for (const char* k : keys) names += (i++ == 0 ? "" : i == keys.size() ? " or " : ", ") + quoted(k);
    reading_error(here(), title_ + " needs " + std::string(what) + ": " + names);
  }
  return found;
}

void section::missing(const char* key) const { reading_error(here(), title_ + " needs '" + std::string(key) + "'"); }

void section::contradiction(const char* key, const char* other, const std::string& why) const {
  // The message stands at whichever of the two was written later.
  const place a = at(key), b = at(other);
  const bool later = a.line > b.line || (a.line == b.line && a.column > b.column);
  reading_error(later ? a : b, quoted(later ? key : other) + " and '" + std::string(later ? other : key) + "' in " +
                                   title_ + " contradict each other: " + why);
}

void section::bad_value(const char* key, const std::string& text) const {
  reading_error(at(key), quoted(key) + " in " + title_ + " " + text);
}

void section::refuse(const char* key, const std::string& text) const {
  // Unlike bad_value, this raises a stop_error and gives the line without the column.
  check_error(at(key), quoted(key) + " in " + title_ + " " + text);
}

} // namespace korva::scene_values

#endif
