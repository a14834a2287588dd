#include "output/result_tables.hpp"

#include <fcntl.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "base/replace_set.hpp"
#include "base/replacing_file.hpp"
#include "model/hooke.hpp"
#include "output/e12_4.hpp"
#include "output/headers.hpp"
#include "output/ordered_blocks.hpp"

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

// The rows are formatted by blocks on all threads and written in row order,
// the tables side by side (output/ordered_blocks.hpp); a block of 4096 rows is
// at most 400 kB, the first also holds the three header lines.
constexpr std::int64_t block_rows = 4096;
constexpr std::size_t longest_line = 8 * e12_4_width + 1;

// Rows begin .. end-1 of table k into out; returns the number of characters.
std::size_t format_rows(int k, std::int64_t begin, std::int64_t end, const table_data& d, char* const out) {
  char* p = out;
  for (std::int64_t i = begin; i < end; ++i) {
    double row[8];
    const int n = row_values(k, i, d, row);
    for (int v = 0; v < n; ++v) p = put_e12_4(p, row[v]);
    *p++ = '\n';
  }
  return static_cast<std::size_t>(p - out);
}

// The files that a set of tables replaces, held open across the renames:
// the last name of an old file goes in its rename, and the kernel would free
// its pages there, on the renaming thread, one file after the other (some
// 20 ms for 150 MB of tables on ext4). Held, they are freed when let go, the
// files side by side, one thread each.
class held_files {
public:
  held_files(const table_request& request, std::size_t count) {
    for (std::size_t k = 0; k < 4 && fds_.size() < count; ++k) {
      if (!request.selected[k]) continue;
      const destination dest = destination_of(request.path[k]);
      struct stat st {};
      if (dest.in_place || ::stat(dest.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const int fd = ::open(dest.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) fds_.push_back(fd);
    }
  }
  ~held_files() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  held_files(const held_files&) = delete;
  held_files& operator=(const held_files&) = delete;

  void let_go(int threads) {
    const auto n = static_cast<std::int64_t>(fds_.size());
    if (n == 0) return;
#pragma omp parallel for num_threads(static_cast <int>(std::min <std::int64_t>(n, std::max(1, threads))))
    for (std::int64_t i = 0; i < n; ++i) {
      ::close(fds_[static_cast<std::size_t>(i)]);
      fds_[static_cast<std::size_t>(i)] = -1;
    }
  }

private:
  std::vector<int> fds_;
};

} // namespace

void check_tables(const table_request& request) {
  static constexpr const char* role[4] = {"the displacement table", "the strain table", "the stress table",
                                          "the tilt table"};
  std::vector<named_file> outputs;
  for (std::size_t k = 0; k < 4; ++k)
    if (request.selected[k]) outputs.push_back({role[k], request.path[k]});
  check_outputs(outputs, request.reads);
}

void announce_table(int k, diagnostics_sink& lines) {
  std::string text = " ";
  text += table_layouts[static_cast<std::size_t>(k)].progress;
  lines.line(text);
}

void write_tables(const table_request& request, const stations& st, const const_results_view& results, std::int64_t n,
                  double zrec0, const medium& elastic, diagnostics_sink& lines, int threads) {
  const table_data d{st, results, zrec0, elastic};
  const int nthreads = threads > 0 ? threads : omp_get_max_threads();
  const std::int64_t nblock = n > 0 ? (n + block_rows - 1) / block_rows : 1; // block 0 holds the header lines
  // Every table goes to its temporary first; only when all are complete are
  // they renamed into place as a set (base/replace_set.hpp), so that a
  // failure (a full disk, a signal, a concurrent run) leaves one whole set,
  // never a mix of new and old tables.
  std::vector<std::unique_ptr<replacing_file>> files;
  std::vector<std::string> heads;
  std::vector<ordered_file> blocks;
  std::size_t longest_head = 0;
  for (int k = 0; k < 4; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!request.selected[kk]) continue;
    const table_layout& table = table_layouts[kk];
    announce_table(k, lines);
    files.push_back(std::make_unique<replacing_file>(request.path[kk]));
    heads.push_back(std::string(table.title) + '\n' + input_name_line(request.input_name) + '\n' +
                    column_header_line(table) + '\n');
    longest_head = std::max(longest_head, heads.back().size());
  }
  for (std::size_t t = 0, k = 0; k < 4; ++k) {
    if (!request.selected[k]) continue;
    const std::string& head = heads[t];
    blocks.push_back({files[t].get(), nblock, [&, k = static_cast<int>(k)](std::int64_t b, char* out) {
                        std::size_t size = 0;
                        if (b == 0) {
                          std::memcpy(out, head.data(), head.size());
                          size = head.size();
                        }
                        const std::int64_t begin = b * block_rows;
                        return size + format_rows(k, begin, std::min(n, begin + block_rows), d, out + size);
                      }});
    ++t;
  }
  write_blocks_in_order(blocks, longest_head + static_cast<std::size_t>(block_rows) * longest_line, nthreads);
  std::vector<replacing_file*> set;
  for (auto& f : files) set.push_back(f.get());
  held_files older(request, files.size());
  replace_set(set);
  older.let_go(nthreads);
}

} // namespace korva
