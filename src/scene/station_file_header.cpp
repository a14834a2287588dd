/*
 * Turns the header record of a station file into a station_layout. read_header takes the cells one
 * by one, looks each name up among the known ones and notes the byte where it was found; once the
 * cells are done, those notes decide whether the set of columns is acceptable. An error in a cell
 * is therefore thrown before an error about the set. For an unknown name, nearest_known picks the
 * suggestion by edit_distance.
 */
#include "scene/station_file_header.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/errors.hpp"

namespace korva {

namespace {

// In the order of station_role: read_header casts an index in this array to a role and a role back
// to an index, so a change to one must be made to the other.
constexpr std::array<std::string_view, 9> known_names = {"name",  "x",     "y",     "lon",  "lat",
                                                         "depth", "los_e", "los_n", "los_u"};

std::string_view nearest_known(std::string_view name) {
  std::string_view best = known_names[0];
  int best_distance = edit_distance(name, best);
  for (std::string_view k : known_names) {
    const int d = edit_distance(name, k);
    // Strictly less, so on a tie the earlier name stays: 'z' is one edit from both 'x' and 'y',
    // and 'x' is suggested.
    if (d < best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

[[noreturn]] void fail_on_line(const csv_source& source, const csv_record& header, const std::string& what) {
  throw io_error(source.path + ", line " + std::to_string(header.line) + ": " + what);
}

} // namespace

int edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the table of distances between prefixes: the exchange of
  // two neighbours looks two rows back.
  const std::size_t n = b.size();
  // last starts as the distances from the empty prefix, so an empty a gives b's length. before is
  // first read at i = 2, when it holds row 0. For 'lno' against 'lon' the exchange takes before[1]
  // + 1 = 1, where substitutions alone would cost 2.
  std::vector<int> before(n + 1), last(n + 1), row(n + 1);
  for (std::size_t j = 0; j <= n; ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= n; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the rows: before takes the previous row, last the one just filled, and row the
    // oldest, to be overwritten. The result is thus in last, not in row.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[n];
}

station_layout read_header(const csv_source& source, const csv_record& header) {
  station_layout layout;
  // Where each known column was found (byte of its cell), npos when absent.
  constexpr std::size_t absent = std::string_view::npos;
  std::array<std::size_t, known_names.size()> at{};
  at.fill(absent);

  csv_cells cells(source, header);
  std::string_view name;
  std::size_t cell_at = 0;
  while (cells.next(name, cell_at)) {
    // Comes first because the messages below quote the name.
    if (!valid_utf8(name)) fail_at(source, header, cell_at, "a column name that is not UTF-8");
    if (name.empty())
      fail_at(source, header, cell_at,
              "an empty column name; name, x, y or lon, lat, depth, los_e, los_n, los_u expected");
    const auto known = std::find(known_names.begin(), known_names.end(), name);
    if (known == known_names.end())
      fail_at(source, header, cell_at,
              "unknown column '" + std::string(name) + "'; did you mean '" + std::string(nearest_known(name)) + "'?");
    const auto k = static_cast<std::size_t>(known - known_names.begin());
    if (at[k] != absent)
      fail_at(source, header, cell_at,
              "column '" + std::string(name) + "' a second time (first at " +
                  place_text(source, header, at[k]).substr(source.path.size() + 2) + ")");
    at[k] = cell_at;
    layout.roles.push_back(static_cast<station_role>(k));
  }

  const auto has = [&](station_role r) { return at[static_cast<std::size_t>(r)] != absent; };
  if (!has(station_role::name)) fail_on_line(source, header, "no column 'name'");
  // One column of a pair is enough here, so x with lat is reported as a mixture, while x alone
  // goes on to the pair check below.
  const bool local = has(station_role::x) || has(station_role::y);
  const bool geographic = has(station_role::lon) || has(station_role::lat);
  if (local && geographic) fail_on_line(source, header, "columns x, y and lon, lat; one pair expected");
  if (!local && !geographic) fail_on_line(source, header, "no position columns; x, y or lon, lat expected");
  // Reports only a missing second column, hence the calls both ways round. The pair the file does
  // not use has neither column and passes.
  const auto pair = [&](station_role one, station_role other) {
    if (has(one) && !has(other))
      fail_at(source, header, at[static_cast<std::size_t>(one)],
              "column '" + std::string(known_names[static_cast<std::size_t>(one)]) + "' without a column '" +
                  std::string(known_names[static_cast<std::size_t>(other)]) + "'");
  };
  pair(station_role::x, station_role::y);
  pair(station_role::y, station_role::x);
  pair(station_role::lon, station_role::lat);
  pair(station_role::lat, station_role::lon);

  const std::array<station_role, 3> los = {station_role::los_e, station_role::los_n, station_role::los_u};
  const auto given = std::count_if(los.begin(), los.end(), has);
  if (given != 0 && given != 3) {
    std::string missing;
    station_role first = los[0];
    for (station_role r : los) {
      if (has(r)) {
        // Moves first to the leftmost role in los that is present, so the error points at a real
        // cell. With los_n alone, first becomes los_n and missing reads 'los_e' and 'los_u', each
        // in quotes.
        if (!has(first)) first = r;
      } else {
        missing += (missing.empty() ? "'" : " and '") + std::string(known_names[static_cast<std::size_t>(r)]) + "'";
      }
    }
    const std::string what = "column '" + std::string(known_names[static_cast<std::size_t>(first)]) + "' without " +
                             missing + "; the line of sight takes all three or none";
    fail_at(source, header, at[static_cast<std::size_t>(first)], what);
  }
  layout.geographic = geographic;
  layout.has_depth = has(station_role::depth);
  layout.has_los = given == 3;
  return layout;
}

} // namespace korva
