/*
 * Writes and reads the text form of lambda and mu per grid source depth, and looks up the pair for
 * a source at any depth. The reader ties each record to the grid by its position in the file and
 * then compares the depth, so the lookups can go from a depth to an index by arithmetic alone.
 * They rely on the three columns having equal length and on zsmin and dzs being those of the same
 * grid.
 */
#include "tables/source_constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/errors.hpp"
#include "base/format.hpp"

namespace korva {

std::string source_constants_text(const source_constants& c) {
  std::string text = "# source constants of the Green-function tables: lambda and mu of the layer that holds each "
                     "source depth (at an interface, the layer below)\n"
                     "# zs_m lambda_Pa mu_Pa, one line per source depth of the grid\n";
  for (size_t j = 0; j < c.zs.size(); ++j) {
    char line[120];
    // Seventeen significant digits bring a double back unchanged when read. A value takes at most
    // 24 characters, so a line stays well within the buffer.
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", c.zs[j], c.lambda[j], c.mu[j]);
    text += line;
  }
  return text;
}

source_constants read_source_constants(const std::string& path, const green_header& h) {
  std::ifstream in(path);
  if (!in) throw io_error("cannot open the source constants file '" + path + "'");
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  source_constants c;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string where = path + ", line " + std::to_string(number) + ": ";
    const int j = static_cast<int>(c.zs.size());
    // Tested before the line is parsed, so a surplus line is reported as such whatever it holds;
    // blank and comment lines have been skipped and do not count.
    if (j == h.nzs)
      throw io_error(where + "more lines than the " + std::to_string(h.nzs) + " source depths of the tables");
    std::istringstream values(line);
    double zs = 0, lambda = 0, mu = 0;
    if (!(values >> zs >> lambda >> mu) || !std::isfinite(zs) || !std::isfinite(lambda) || !std::isfinite(mu))
      throw io_error(where + "expected three finite numbers zs lambda mu, found '" + line + "'");
    const double expected = h.zsmin + j * dzs;
    // The tolerance scales with the step: for dzs = 500 m it is 5e-7 m. Written as a negated <= so
    // that a NaN would fail too.
    if (!(std::abs(zs - expected) <= 1e-9 * dzs))
      throw io_error(where + "source depth " + real_text(zs) + " m, but the tables' depth " + std::to_string(j + 1) +
                     " is " + real_text(expected) + " m");
    if (!is_elastic({lambda, mu}))
      throw io_error(where + "lambda " + real_text(lambda) + " Pa and mu " + real_text(mu) +
                     " Pa describe no elastic medium (mu > 0 and 3 lambda + 2 mu > 0)");
    c.zs.push_back(zs);
    c.lambda.push_back(lambda);
    c.mu.push_back(mu);
  }
  // The loop ends alike at the end of the file and on a read error; asking here keeps a failed
  // read from being reported as a file with too few depths.
  if (in.bad()) throw io_error("cannot read the source constants file '" + path + "'");
  if (static_cast<int>(c.zs.size()) != h.nzs)
    throw io_error(path + ": " + std::to_string(c.zs.size()) + " source depths, the tables have " +
                   std::to_string(h.nzs));
  return c;
}

medium source_medium_at(const source_constants& c, double zsmin, double dzs, double z) {
  const int last = static_cast<int>(c.zs.size()) - 1;
  // floor(f + 1/2): half-way goes to the deeper depth, as an interface
  // belongs to the layer below it.
  const double f = std::floor((z - zsmin) / dzs + 0.5);
  // Clamped while still a double, since converting a value outside the range of int is undefined.
  // Depths above or below the grid take its first or last entry. With zsmin = 0 and dzs = 500, z =
  // 750 gives floor(2.0) = 2 and z = 749 gives 1.
  const int j = static_cast<int>(std::clamp(f, 0.0, static_cast<double>(last)));
  return {c.lambda[static_cast<size_t>(j)], c.mu[static_cast<size_t>(j)]};
}

medium source_layer_at(const source_constants& c, double zsmin, double dzs, double z) {
  const int last = static_cast<int>(c.zs.size()) - 1;
  // No half is added here, so the upper depth of the cell is taken: with zsmin = 0 and dzs = 500,
  // z = 999 gives 1, where source_medium_at gives 2.
  const double f = std::floor((z - zsmin) / dzs);
  const int j = static_cast<int>(std::clamp(f, 0.0, static_cast<double>(last)));
  return {c.lambda[static_cast<size_t>(j)], c.mu[static_cast<size_t>(j)]};
}

} // namespace korva
