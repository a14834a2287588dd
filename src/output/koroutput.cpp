/*
 * Writes the selected result tables from the global obsarray as fixed-width text. koroutput_check
 * tests the target paths beforehand; koroutput then takes the tables in selector order and has
 * write_table write the header lines and one line per point. The number k selects the layout, the
 * output file and the case in row_values, so these orders must agree.
 */
#include "output/koroutput.hpp"

#include <memory>
#include <string>

#include "output/e12_4.hpp"
#include "output/headers.hpp"
#include "output/paths.hpp"
#include "output/replacing_file.hpp"
#include "model/hooke.hpp"
#include "base/constants.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

namespace {

// x, y and the components of table k at point i; returns how many values.
int row_values(int k, int i, double row[8]) {
  const obsarray_t& o = obsarray;
  row[0] = o.xrec[i];
  row[1] = o.yrec[i];
  switch (k) {
  case 0:
    // Each component fills a stretch of NRECMAX values, so component c of point i lies at c *
    // NRECMAX + i, whatever the number of points in use.
    for (int c = 0; c < 3; ++c) row[2 + c] = o.disp[c * NRECMAX + i];
    return 5;
  case 1:
    for (int c = 0; c < 6; ++c) row[2 + c] = o.strn[c * NRECMAX + i];
    return 8;
  case 2: {
    double strain[6];
    for (int c = 0; c < 6; ++c) strain[c] = o.strn[c * NRECMAX + i];
    // Exact comparison: only the free surface itself carries no traction.
    stresses(strain, elasticity.lambda, elasticity.mu, o.zrec0 == 0.0, row + 2);
    return 8;
  }
  default:
    for (int c = 0; c < 2; ++c) row[2 + c] = o.tilt[c * NRECMAX + i];
    return 4;
  }
}

// Lines are gathered in a fixed buffer and handed to the file in large
// pieces; memory does not grow with the number of points.
constexpr std::size_t chunk = std::size_t(1) << 20;
constexpr std::size_t longest_line = 8 * e12_4_width + 1;

void write_table(int k, int nrec, const name80& inputfile, const std::string& path) {
  const table_layout& table = table_layouts[static_cast<std::size_t>(k)];
  replacing_file file(path);

  const std::string head =
      std::string(table.title) + '\n' + input_name_line(inputfile) + '\n' + column_header_line(table) + '\n';
  file.write(head.data(), head.size());

  const auto buffer = std::make_unique<char[]>(chunk);
  char* const begin = buffer.get();
  char* out = begin;
  for (int i = 0; i < nrec; ++i) {
    double row[8];
    const int n = row_values(k, i, row);
    for (int v = 0; v < n; ++v) out = put_e12_4(out, row[v]);
    *out++ = '\n';
    // Tested after each line, so the next always fits: the buffer is emptied once more than
    // 1048576 - 97 = 1048479 characters are used, 97 being eight fields of 12 and the line end.
    if (static_cast<std::size_t>(out - begin) > chunk - longest_line) {
      file.write(begin, static_cast<std::size_t>(out - begin));
      out = begin;
    }
  }
  // The remainder goes out before the commit; with no points it is empty and the file holds the
  // header lines alone.
  file.write(begin, static_cast<std::size_t>(out - begin));
  file.commit();
}

} // namespace

void koroutput_check(const name80& outdir, const std::array<int, 4>& iout, const std::array<name80, 4>& outfile) {
  const std::string_view directory = output_directory(outdir);
  for (std::size_t k = 0; k < 4; ++k)
    if (iout[k] == 1) check_writable(table_path(directory, outfile[k]));
}

void koroutput(int nrec, const name80& inputfile, const name80& outdir, const std::array<int, 4>& iout,
               const std::array<name80, 4>& outfile) {
  const std::string_view directory = output_directory(outdir);
  for (int k = 0; k < 4; ++k) {
    if (iout[static_cast<std::size_t>(k)] != 1) continue;
    list_line(table_layouts[static_cast<std::size_t>(k)].progress);
    // Each table is committed before the next is opened, so a failure in a later one leaves the
    // earlier tables in place.
    write_table(k, nrec, inputfile, table_path(directory, outfile[static_cast<std::size_t>(k)]));
  }
}

} // namespace korva
