/*
 * Flattens a problem into one byte string and rebuilds it from that string. No field names are
 * passed, so the two functions agree through order and type alone: each put is matched by a get of
 * the same type at the same place, and a change to one needs the same change in the other.
 */
#include "input/problem_bytes.hpp"

#include <stdexcept>

#include "base/bytes.hpp"

namespace korva {

// Every member of problem is packed below; a member added to it changes its
// size, and this reminds whoever adds one to pack it too.
static_assert(sizeof(problem) == 968, "problem has changed: pack its new members in problem_bytes");

std::string problem_bytes(const problem& p, with_points points) {
  byte_writer out;
  out.put(p.ixyrec), out.put(p.nrec), out.put(p.nxrec), out.put(p.nyrec);
  out.put(p.xrec1), out.put(p.xrec2), out.put(p.yrec1), out.put(p.yrec2);
  // The flag precedes the optional points, so the reader knows whether two vectors or the output
  // directory come next.
  out.put(points == with_points::yes);
  if (points == with_points::yes) out.put_vector(p.x), out.put_vector(p.y);
  out.put(p.outdir), out.put(p.iout), out.put(p.outfile);
  out.put(p.nrect);
  out.put_vector(p.rects);
  out.put(p.iearth), out.put(p.zrec0), out.put(p.elastic);
  out.put(p.grndir), out.put(p.grnfile);
  out.put_string(p.lines.file), out.put(p.lines.outdir), out.put(p.lines.model), out.put_vector(p.lines.rects);
  return out.take();
}

problem problem_from_bytes(std::string_view bytes) {
  byte_reader in(bytes);
  problem p;
  // The comma operator runs these reads left to right, which keeps them in the order written.
  p.ixyrec = in.get<int>(), p.nrec = in.get<int>(), p.nxrec = in.get<int>(), p.nyrec = in.get<int>();
  p.xrec1 = in.get<double>(), p.xrec2 = in.get<double>(), p.yrec1 = in.get<double>(), p.yrec2 = in.get<double>();
  if (in.get<bool>()) p.x = in.get_vector<double>(), p.y = in.get_vector<double>();
  p.outdir = in.get<name80>(), p.iout = in.get<std::array<int, 4>>(), p.outfile = in.get<std::array<name80, 4>>();
  p.nrect = in.get<int>();
  p.rects = in.get_vector<rectangle>();
  p.iearth = in.get<int>(), p.zrec0 = in.get<double>(), p.elastic = in.get<medium>();
  p.grndir = in.get<name80>(), p.grnfile = in.get<std::array<name80, 3>>();
  p.lines.file = in.get_string(), p.lines.outdir = in.get<long>(), p.lines.model = in.get<long>();
  p.lines.rects = in.get_vector<long>();
  // Leftover bytes mean the two sides disagree on the layout.
  if (!in.done()) throw std::length_error("problem_from_bytes: bytes left over");
  return p;
}

} // namespace korva
