// Any bytes read as a korva-grn earth model must end in one of two ways: a
// model whose layers pass every check (tops increasing from 0, vs > 0,
// rho > 0, a positive bulk modulus, finite elastic constants), or an io_error
// from the reader naming the file and the line. A crash, a hang, a sanitizer
// report, any other exception or a model that breaks a check is a fault.
//
// Small accepted models are also prepared for the wavenumber computation and
// one kernel is evaluated, so that what the reader lets through is usable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/errors.hpp"
#include "generators/depth_kernel.hpp"
#include "generators/earth_model.hpp"
#include "generators/layer_stack.hpp"
#include "scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static korva::fuzz::scratch_file file("korva-fuzz-model");
  file.write(data, size);
  korva::earth_model m;
  try {
    m = korva::read_earth_model(file.path());
  } catch (const korva::io_error&) {
    return 0;
  }
  if (m.layers.empty() || m.layers.front().top != 0) std::abort();
  for (std::size_t j = 0; j < m.layers.size(); ++j) {
    const korva::earth_layer& l = m.layers[j];
    if (j > 0 && !(l.top > m.layers[j - 1].top)) std::abort();
    if (!(l.vs > 0 && l.rho > 0 && std::isfinite(l.elastic.lambda) && std::isfinite(l.elastic.mu))) std::abort();
    if (!(l.elastic.mu > 0 && 3 * l.elastic.lambda + 2 * l.elastic.mu > 0)) std::abort();
  }
  if (m.layers.size() <= 20) {
    const korva::layer_stack st = korva::prepare_stack(m);
    const double z = m.layers.back().top;
    korva::depth_kernel dk(st, z, 0.5 * z, 1e3);
    korva::kernel_values x;
    dk.total(1e-3, x);
  }
  return 0;
}
