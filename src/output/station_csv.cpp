#include "output/station_csv.hpp"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/shortest.hpp"
#include "output/ordered_blocks.hpp"

namespace korva {

namespace {

// The numeric columns of the set's file, in order; the name comes before
// them and the flag after.
std::vector<station_column> columns_of(const station_set& set, const set_fields& r, const field_selection& fields) {
  std::vector<station_column> cols = position_columns(set);
  for (const station_column& c : result_columns_of(set, r, fields)) cols.push_back(c);
  return cols;
}

// RFC 4180 quotes a field that holds a separator, a quote or a line end; a
// leading "#" would make the row a comment to korva's own station reader,
// and blanks at either end are trimmed by many readers.
bool needs_quotes(const std::string& s) {
  if (s.empty()) return false;
  if (s.front() == '#' || s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t') return true;
  return s.find_first_of(",\"\r\n") != std::string::npos;
}

char* put_name(char* p, const std::string& s) {
  if (!needs_quotes(s)) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
  *p++ = '"';
  for (char c : s) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

char* put_flag(char* p, std::uint32_t flag) {
  bool first = true;
  for (int b = 0; b < station_flag_count; ++b) {
    if (!(flag & (1u << b))) continue;
    if (!first) *p++ = ';';
    first = false;
    const std::size_t len = std::strlen(station_flag_words[b]);
    std::memcpy(p, station_flag_words[b], len);
    p += len;
  }
  return p;
}

std::size_t longest_flag() {
  std::size_t len = 0;
  for (int b = 0; b < station_flag_count; ++b) len += std::strlen(station_flag_words[b]) + 1;
  return len;
}

// Blocks of rows formatted on all threads and written in order
// (output/ordered_blocks.hpp); a block of 2048 rows of all fields is about a
// megabyte.
constexpr std::int64_t block_rows = 2048;

} // namespace

std::string station_csv_head(const station_set& set, const set_fields& results, const field_selection& fields) {
  std::string head = "# korva results of the station set " + set.name +
                     ": every value the double computed, in its shortest exact form; the homogeneous kernels carry "
                     "about seven significant digits, the layered tables nine\nname";
  for (const station_column& c : columns_of(set, results, fields)) head += std::string(",") + c.name;
  head += ",flag\n";
  return head;
}

void write_station_csv(replacing_file& file, const station_set& set, const set_fields& results,
                       const field_selection& fields, int threads) {
  const std::int64_t n = set.size();
  const std::vector<station_column> cols = columns_of(set, results, fields);
  if (static_cast<std::int64_t>(set.names.size()) < n)
    throw std::invalid_argument("station CSV of set " + set.name + ": " + std::to_string(set.names.size()) +
                                " names for " + std::to_string(n) + " stations");
  const bool flagged = !results.flags.empty();
  if (flagged && static_cast<std::int64_t>(results.flags.size()) < n)
    throw std::invalid_argument("station CSV of set " + set.name + ": " + std::to_string(results.flags.size()) +
                                " flags for " + std::to_string(n) + " stations");
  const std::string head = station_csv_head(set, results, fields);

  // The room a block needs: its names at worst all quotes (each doubled),
  // every number at its longest, every flag word.
  const std::int64_t nblock = n > 0 ? (n + block_rows - 1) / block_rows : 1; // block 0 holds the head
  const std::size_t fixed_row = cols.size() * (shortest_width + 1) + longest_flag() + 2;
  std::size_t capacity = 0;
  for (std::int64_t b = 0; b < nblock; ++b) {
    std::size_t room = b == 0 ? head.size() : 0;
    for (std::int64_t i = b * block_rows; i < std::min(n, (b + 1) * block_rows); ++i)
      room += 2 * set.names[static_cast<std::size_t>(i)].size() + 2 + fixed_row;
    capacity = std::max(capacity, room);
  }

  const ordered_file blocks{&file, nblock, [&](std::int64_t b, char* const out) {
                              char* p = out;
                              if (b == 0) {
                                std::memcpy(p, head.data(), head.size());
                                p += head.size();
                              }
                              for (std::int64_t i = b * block_rows; i < std::min(n, (b + 1) * block_rows); ++i) {
                                p = put_name(p, set.names[static_cast<std::size_t>(i)]);
                                for (const station_column& c : cols) {
                                  *p++ = ',';
                                  p = put_shortest(p, c.data[i]);
                                }
                                *p++ = ',';
                                if (flagged) p = put_flag(p, results.flags[static_cast<std::size_t>(i)]);
                                *p++ = '\n';
                              }
                              return static_cast<std::size_t>(p - out);
                            }};
  write_blocks_in_order({blocks}, capacity, threads > 0 ? threads : omp_get_max_threads());
}

void write_station_csv(const std::string& path, const station_set& set, const set_fields& results,
                       const field_selection& fields, int threads) {
  replacing_file file(path);
  write_station_csv(file, set, results, fields, threads);
  file.commit();
}

} // namespace korva
