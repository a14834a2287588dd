#include "output/result_tables.hpp"

#include <memory>
#include <string>
#include <vector>

#include "model/hooke.hpp"
#include "output/e12_4.hpp"
#include "output/headers.hpp"
#include "base/errors.hpp"
#include "output/paths.hpp"
#include "output/replacing_file.hpp"

namespace korva {

namespace {

// What one table is written from.
struct table_data {
  const stations& st;
  const const_results_view& results;
  double zrec0;
  const medium& elastic;
};

// x, y and the components of table k at point i; returns how many values.
int row_values(int k, std::int64_t i, const table_data& d, double row[8]) {
  row[0] = d.st.x[i];
  row[1] = d.st.y[i];
  switch (k) {
  case 0:
    for (int c = 0; c < 3; ++c) row[2 + c] = d.results.disp(i, c);
    return 5;
  case 1:
    for (int c = 0; c < 6; ++c) row[2 + c] = d.results.strn(i, c);
    return 8;
  case 2: {
    double strain[6];
    for (int c = 0; c < 6; ++c) strain[c] = d.results.strn(i, c);
    // Exact comparison: only the free surface itself carries no traction.
    stresses(strain, d.elastic.lambda, d.elastic.mu, d.zrec0 == 0.0, row + 2);
    return 8;
  }
  default:
    for (int c = 0; c < 2; ++c) row[2 + c] = d.results.tilt(i, c);
    return 4;
  }
}

// Lines are gathered in a fixed buffer and handed to the file in large
// pieces; memory does not grow with the number of points.
constexpr std::size_t chunk = std::size_t(1) << 20;
constexpr std::size_t longest_line = 8 * e12_4_width + 1;

// Table k, complete, into file (its temporary).
void write_table(int k, std::int64_t nrec, const std::string& input_name, const table_data& d, replacing_file& file) {
  const table_layout& table = table_layouts[static_cast<std::size_t>(k)];

  const std::string head =
      std::string(table.title) + '\n' + input_name_line(input_name) + '\n' + column_header_line(table) + '\n';
  file.write(head.data(), head.size());

  const auto buffer = std::make_unique<char[]>(chunk);
  char* const begin = buffer.get();
  char* out = begin;
  for (std::int64_t i = 0; i < nrec; ++i) {
    double row[8];
    const int n = row_values(k, i, d, row);
    for (int v = 0; v < n; ++v) out = put_e12_4(out, row[v]);
    *out++ = '\n';
    if (static_cast<std::size_t>(out - begin) > chunk - longest_line) {
      file.write(begin, static_cast<std::size_t>(out - begin));
      out = begin;
    }
  }
  file.write(begin, static_cast<std::size_t>(out - begin));
}

} // namespace

void check_tables(const table_request& request) {
  static constexpr const char* table_name[4] = {"displacement", "strain", "stress", "tilt"};
  std::vector<file_identity> reads;
  for (const protected_file& r : request.reads) reads.push_back(identity_of(r.path));
  std::array<file_identity, 4> table;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!request.selected[k]) continue;
    const std::string& path = request.path[k];
    check_writable(path);
    table[k] = identity_of(path);
    for (std::size_t r = 0; r < reads.size(); ++r)
      if (same_file(table[k], reads[r]))
        throw io_error("cannot write '" + path + "': it is " + request.reads[r].what + " '" + request.reads[r].path +
                       "'");
    for (std::size_t j = 0; j < k; ++j)
      if (request.selected[j] && same_file(table[k], table[j]))
        throw io_error("cannot write '" + path + "': the " + table_name[j] + " and " + table_name[k] +
                       " tables would both go to this file");
  }
}

void write_tables(const table_request& request, const stations& st, const const_results_view& results,
                  std::int64_t n, double zrec0, const medium& elastic, diagnostics_sink& lines) {
  const table_data d{st, results, zrec0, elastic};
  // Every table goes to its temporary first; only when all are complete are
  // they renamed into place, one after the other, so that a failure (a full
  // disk, a signal) leaves the earlier set as it was rather than a mix of new
  // and old tables. A crash between two renames is the one window left.
  std::vector<std::unique_ptr<replacing_file>> files;
  for (int k = 0; k < 4; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!request.selected[kk]) continue;
    std::string progress = " ";
    progress += table_layouts[kk].progress;
    lines.line(progress);
    files.push_back(std::make_unique<replacing_file>(request.path[kk]));
    write_table(k, n, request.input_name, d, *files.back());
  }
  for (auto& f : files) f->close();
  for (auto& f : files) f->rename();
}

} // namespace korva
