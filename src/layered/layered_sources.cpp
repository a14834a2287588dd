/*
 * Turns one moment tensor, Mogi source or opening per call into a position with six weights and
 * appends it to the caller's list. Each adder settles first whether the tables can represent its
 * source and throws before the push, so a refused source leaves the list as it was. Tensors and
 * Mogi sources also take lambda and mu at their depth from the tables, which openings do without.
 * Rectangles are only checked here, not converted.
 */
#include "layered/layered_sources.hpp"

#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/format.hpp"
#include "layered/point_weights.hpp"
#include "tables/source_constants.hpp"

namespace korva {

namespace {

std::string source_name(std::size_t index) {
  return " Error in the layered model: source " + std::to_string(index + 1);
}

[[noreturn]] void no_explosion(std::size_t index, const std::string& what) {
  throw stop_error(source_name(index) + " " + what +
                   " and the tables have no explosion table (korva-grn or korva-hsgrn --explosion)!");
}

// what continues the sentence "source N is ...", so it has to be a noun phrase.
medium constants_at(const green_tables& g, double depth, std::size_t index, const char* what) {
  if (g.sources.empty())
    throw stop_error(source_name(index) + " is " + what +
                     ", which needs lambda and mu at its depth, and the tables came without their source constants "
                     "(sources.dat, written by korva-grn and korva-hsgrn --explosion)!");
  // The layer the superposition takes the source in (superpose.hpp).
  return source_layer_at(g.sources, g.grid.zsmin, g.dzs, depth);
}

void push(double x, double y, double depth, const source_weights& s, point_sources& out) {
  out.push_back(x, y, depth, s.w, s.ex);
}

} // namespace

void add_layered_tensor(double x, double y, double depth, const moment_tensor& m, const green_tables& g,
                        std::size_t index, point_sources& out, diagnostics_sink& sink) {
  const medium at = constants_at(g, depth, index, "a moment tensor in N m");
  // Decided on the moments themselves: dividing by mu would scale trace and norm alike.
  const bool deviatoric = counts_as_deviatoric(m);
  const double trace = m.xx + m.yy + m.zz;
  if (!deviatoric && !g.has_explosion())
    no_explosion(index,
                 "is a moment tensor with a trace of " + real_text(trace, 6) + " N m (more than 1e-3 of its norm),");
  // A small trace is dropped even when the tables have an explosion table; an exact zero drops
  // nothing and gets no note.
  if (deviatoric && trace != 0)
    sink.line(" note: source " + std::to_string(index + 1) + ": the trace " + real_text(trace, 6) +
              " N m of its moment tensor is within 1e-3 of its norm and is dropped (a deviatoric tensor)");
  push(x, y, depth, moment_weights(m, at, deviatoric), out);
}

void add_layered_mogi(double x, double y, double depth, double dv, const green_tables& g, std::size_t index,
                      point_sources& out) {
  // Tested before the constants are looked up, so tables lacking both are reported for the
  // explosion table. Unlike a zero opening, a zero dv is refused too.
  if (!g.has_explosion()) no_explosion(index, "is a Mogi source (volume change " + real_text(dv, 6) + " m^3),");
  push(x, y, depth, mogi_weights(dv, constants_at(g, depth, index, "a Mogi source")), out);
}

void add_layered_opening(double x, double y, double depth, double p, double strike, double dip, const green_tables& g,
                         std::size_t index, point_sources& out) {
  // A zero potency passes without an explosion table, since its explosion weight is zero.
  if (!g.has_explosion() && p != 0) no_explosion(index, "opens (potency " + real_text(p, 6) + " m^3),");
  push(x, y, depth, opening_weights(p, strike, dip), out);
}

void check_rectangle_openings(std::span<const rectangle> rects, const green_tables& g) {
  if (g.has_explosion()) return;
  // Any nonzero opening counts, a negative one included.
  for (std::size_t j = 0; j < rects.size(); ++j)
    if (rects[j].opening != 0)
      throw stop_error(" Error in kordisc: rectangle " + std::to_string(j + 1) + " opens (opening " +
                       real_text(rects[j].opening, 6) +
                       "), and the tables have no explosion table (korva-grn or korva-hsgrn --explosion)!");
}

} // namespace korva
