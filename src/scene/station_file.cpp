#include "scene/station_file.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string_view>

#include "base/errors.hpp"
#include "scene/station_file_csv.hpp"
#include "scene/station_file_header.hpp"
#include "scene/station_file_map.hpp"

namespace korva {

namespace {

constexpr double not_given = std::numeric_limits<double>::quiet_NaN();

// Below this many rows a file is read on the calling thread alone: a team's
// start and its barrier cost more than the rows (tens of milliseconds on a
// loaded machine), and the result is the same.
constexpr std::int64_t rows_worth_a_team = 4096;

const char* role_name(station_role r) {
  static constexpr const char* names[] = {"name", "x", "y", "lon", "lat", "depth", "los_e", "los_n", "los_u"};
  return names[static_cast<int>(r)];
}

std::string shown(std::string_view cell) {
  std::string s;
  s.reserve(cell.size() + 2);
  s.append(1, '\'').append(cell).append(1, '\'');
  return s;
}

// The number a cell holds: the whole cell but for blanks around it, a leading
// '+' allowed; NaN for a cell that is empty or blank, which the caller refuses
// where a value is required. io_error for anything else that is not a finite
// double.
double read_number(const csv_source& source, const csv_record& r, std::size_t at, std::string_view cell,
                   station_role role) {
  std::string_view v = cell;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (v.empty()) return not_given;
  if (v.size() > 1 && v.front() == '+' && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (error == std::errc::result_out_of_range && end == v.data() + v.size())
    fail_at(source, r, at, std::string(role_name(role)) + " is " + shown(cell) + ", beyond the range of a double");
  if (error != std::errc() || end != v.data() + v.size())
    fail_at(source, r, at, std::string(role_name(role)) + " is " + shown(cell) + ", not a number");
  if (!std::isfinite(value))
    fail_at(source, r, at, std::string(role_name(role)) + " is " + shown(cell) + "; a finite number expected");
  return value;
}

// A value of row r that fails a physical check: the fixed message, and the
// context that names the file, the line, the column and the value.
[[noreturn]] void refuse(const csv_source& source, const csv_record& r, std::size_t at, const char* message,
                         std::string value) {
  const csv_place p = place_of(source, r, at);
  throw stop_error(message, check_context{source.path, p.line, "column " + std::to_string(p.column) + ": " + value, 0});
}

void check_range(const csv_source& source, const csv_record& r, std::size_t at, std::string_view cell,
                 station_role role, double v) {
  if (role == station_role::depth && v < 0)
    refuse(source, r, at, " Error in station file: a station above the surface (negative depth)",
           "depth is " + shown(cell) + "; m, positive down, 0 or more expected");
  if (role == station_role::lon && !(v >= -180 && v <= 180))
    refuse(source, r, at, " Error in station file: a longitude outside [-180, 180] degrees",
           "lon is " + shown(cell) + "; degrees from -180 to 180 expected");
  if (role == station_role::lat && !(v >= -90 && v <= 90))
    refuse(source, r, at, " Error in station file: a latitude outside [-90, 90] degrees",
           "lat is " + shown(cell) + "; degrees from -90 to 90 expected");
}

// Where the cell of record r in the column of the given role begins.
std::size_t cell_start(const csv_source& source, const csv_record& r, const station_layout& layout, station_role role) {
  csv_cells cells(source, r);
  std::string_view cell;
  std::size_t at = r.begin;
  for (station_role k : layout.roles)
    if (!cells.next(cell, at) || k == role) break;
  return at;
}

// Reads data record r into row i of out.
void read_row(const csv_source& source, const csv_record& r, const station_layout& layout, std::size_t i,
              station_columns& out) {
  csv_cells cells(source, r);
  std::string_view cell;
  std::size_t at = 0, los_at[3] = {0, 0, 0};
  std::size_t k = 0;
  for (; cells.next(cell, at); ++k) {
    if (k == layout.roles.size())
      fail_at(source, r, at,
              "more cells than the header's " + std::to_string(layout.roles.size()) +
                  " columns; quote a cell that holds a comma");
    const station_role role = layout.roles[k];
    if (role == station_role::name) {
      if (cell.empty()) fail_at(source, r, at, "name is empty");
      if (!valid_utf8(cell)) fail_at(source, r, at, "name is not UTF-8");
      out.names[i].assign(cell);
      continue;
    }
    const double v = read_number(source, r, at, cell, role);
    if (std::isnan(v)) {
      const bool required =
          role == station_role::x || role == station_role::y || role == station_role::lon || role == station_role::lat;
      if (required) fail_at(source, r, at, std::string(role_name(role)) + " is empty");
    } else {
      check_range(source, r, at, cell, role, v);
    }
    switch (role) {
    case station_role::x:
    case station_role::lon: out.a[i] = v; break;
    case station_role::y:
    case station_role::lat: out.b[i] = v; break;
    case station_role::depth: out.depth[i] = v; break;
    case station_role::los_e: out.los_e[i] = v, los_at[0] = at; break;
    case station_role::los_n: out.los_n[i] = v, los_at[1] = at; break;
    case station_role::los_u: out.los_u[i] = v, los_at[2] = at; break;
    case station_role::name: break;
    }
  }
  if (k < layout.roles.size())
    fail_at(source, r, cells.end(),
            std::to_string(k) + (k == 1 ? " cell" : " cells") + ", the header has " +
                std::to_string(layout.roles.size()) + " columns");
  if (layout.has_los) {
    const double los[3] = {out.los_e[i], out.los_n[i], out.los_u[i]};
    const int given = !std::isnan(los[0]) + !std::isnan(los[1]) + !std::isnan(los[2]);
    if (given != 0 && given != 3) {
      const int empty = std::isnan(los[0]) ? 0 : std::isnan(los[1]) ? 1 : 2;
      static constexpr const char* names[] = {"los_e", "los_n", "los_u"};
      fail_at(source, r, los_at[empty],
              std::string(names[empty]) + " is empty where the others are given; the line of sight takes all three "
                                          "or none");
    }
  }
}

// Parses every data row on all threads. The rows are independent, so each
// row's values and its error, if any, are the same whichever thread reads
// it; a row is skipped only after an error on an earlier row was found, so
// the first bad row in file order is always read and its error is the one
// rethrown. Returns the number of good rows before it (all of them if none).
std::size_t read_rows(const csv_source& source, const std::vector<csv_record>& records, const station_layout& layout,
                      station_columns& out, std::exception_ptr& first_error) {
  const auto n = static_cast<std::int64_t>(records.size()) - 1;
  std::atomic<std::int64_t> bad{n}; // the first bad row found so far
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(omp_get_max_threads()));
  std::vector<std::int64_t> error_rows(errors.size(), n);
#pragma omp parallel if (n >= rows_worth_a_team)
  {
    const auto me = static_cast<std::size_t>(omp_get_thread_num());
#pragma omp for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
      if (i > bad.load(std::memory_order_relaxed)) continue;
      try {
        const csv_record& r = records[static_cast<std::size_t>(i) + 1];
        out.lines[static_cast<std::size_t>(i)] = r.line;
        read_row(source, r, layout, static_cast<std::size_t>(i), out);
      } catch (...) {
        if (i < error_rows[me]) {
          error_rows[me] = i;
          errors[me] = std::current_exception();
        }
        std::int64_t seen = bad.load(std::memory_order_relaxed);
        while (i < seen && !bad.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {}
      }
    }
  }
  const auto first = std::min_element(error_rows.begin(), error_rows.end());
  if (*first < n) first_error = errors[static_cast<std::size_t>(first - error_rows.begin())];
  return static_cast<std::size_t>(*first);
}

// The first of the rows [0, count) that are in part `part` of `parts` (by
// their hash) whose name repeats an earlier row's, and that earlier row;
// {count, count} when there is none. Equal names have equal hashes, so a
// repeat and the row it repeats are always in the same part.
std::pair<std::size_t, std::size_t> first_repeat_in_part(const std::vector<std::string>& names,
                                                         const std::vector<std::uint64_t>& hashes, std::size_t count,
                                                         std::uint64_t part, std::uint64_t parts) {
  // The high bits choose the part, the low bits the slot, so that the two
  // stay independent.
  const auto in_part = [&](std::size_t i) { return (hashes[i] >> 32) % parts == part; };
  std::size_t members = 0;
  for (std::size_t i = 0; i < count; ++i) members += in_part(i);
  std::size_t size = 16;
  while (size < 2 * members) size *= 2;
  constexpr std::size_t empty = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> table(size, empty);
  for (std::size_t i = 0; i < count; ++i) {
    if (!in_part(i)) continue;
    for (std::size_t slot = hashes[i] & (size - 1);; slot = (slot + 1) & (size - 1)) {
      const std::size_t j = table[slot];
      if (j == empty) {
        table[slot] = i;
        break;
      }
      if (hashes[j] == hashes[i] && names[j] == names[i]) return {i, j};
    }
  }
  return {count, count};
}

// The first of the rows [0, count) whose name repeats an earlier row's, and
// that earlier row (the name's first row); {count, count} when the names are
// unique. The rows are split by their hashes into one part per thread, each
// searched in file order; the first repeat of the file is the first of the
// parts' first repeats, whatever the number of parts.
std::pair<std::size_t, std::size_t> first_repeat(const std::vector<std::string>& names, std::size_t count) {
  const bool team = static_cast<std::int64_t>(count) >= rows_worth_a_team;
  std::vector<std::uint64_t> hashes(count);
#pragma omp parallel for schedule(static) if (team)
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i)
    hashes[static_cast<std::size_t>(i)] = std::hash<std::string_view>{}(names[static_cast<std::size_t>(i)]);

  const int parts = team ? omp_get_max_threads() : 1;
  std::vector<std::pair<std::size_t, std::size_t>> found(static_cast<std::size_t>(parts));
#pragma omp parallel for schedule(static, 1) if (team)
  for (int p = 0; p < parts; ++p)
    found[static_cast<std::size_t>(p)] =
        first_repeat_in_part(names, hashes, count, static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(parts));
  return *std::min_element(found.begin(), found.end());
}

// The columns of n rows, sized at once on all threads: each column's pages
// are first touched by the thread that sizes it, so that the cost of
// faulting in some hundred megabytes is shared instead of paid on one.
void size_columns(station_columns& out, std::size_t n) {
  std::vector<double>* numbers[] = {&out.a, &out.b, &out.depth, &out.los_e, &out.los_n, &out.los_u};
  const bool wanted[] = {true, true, out.has_depth, out.has_los, out.has_los, out.has_los};
#pragma omp parallel for schedule(dynamic, 1) if (static_cast <std::int64_t>(n) >= rows_worth_a_team)
  for (int k = 0; k < 8; ++k) {
    if (k == 6)
      out.names.resize(n);
    else if (k == 7)
      out.lines.resize(n);
    else if (wanted[k])
      numbers[k]->assign(n, not_given);
  }
}

} // namespace

station_columns read_station_file(const std::string& path) {
  const station_file_bytes bytes(path);
  csv_source source{path, bytes.text(), 0};
  if (source.text.substr(0, 3) == "\xEF\xBB\xBF") source.first = 3; // the byte order mark
  const std::vector<csv_record> records = find_records(source);
  if (records.empty()) throw io_error(path + ": no header row; name, x, y or name, lon, lat expected");
  const station_layout layout = read_header(source, records[0]);

  const std::size_t n = records.size() - 1;
  station_columns out;
  out.geographic = layout.geographic;
  out.has_depth = layout.has_depth;
  out.has_los = layout.has_los;
  size_columns(out, n);

  std::exception_ptr row_error;
  const std::size_t good = read_rows(source, records, layout, out, row_error);
  // A repeated name among the rows before the first bad one comes first in
  // the file; a repeat on the bad row itself yields to the row's own error.
  const auto [repeat, original] = first_repeat(out.names, good);
  if (repeat < good) {
    const csv_record& r = records[repeat + 1];
    fail_at(source, r, cell_start(source, r, layout, station_role::name),
            "name " + shown(out.names[repeat]) + " repeats line " + std::to_string(out.lines[original]));
  }
  if (row_error) std::rethrow_exception(row_error);
  return out;
}

} // namespace korva
