#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "base/format.hpp"
#include "input/problem.hpp"
#include "text/getdata.hpp"
#include "text/text_input.hpp"

namespace korva {

namespace {

// A fatal check of the record on line `line` of `file`: the fixed message,
// and the context that names the record and the value refused.
[[noreturn]] void stop_at(const char* message, const std::string& file, long line, std::string value) {
  throw stop_error(message, check_context{file, line, std::move(value), 0});
}

const std::string nrecmax_text = std::to_string(NRECMAX);

std::string show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A line of n points from first on, point i at i step + first: each is a
// finite number when the step and the far end are. Ends far apart (+-1e308)
// give an infinite step, and points beyond the range of a double would reach
// the tables as infinities and the results as NaN.
void check_line_of_points(const std::string& line, double first, double last, int n, double step,
                          const std::string& file, long record_line) {
  const double far_end = (n - 1) * step + first;
  if (!std::isfinite(step) || !std::isfinite(far_end))
    throw stop_error(" Error in input file: the " + line + " from " + show(first) + " to " + show(last) + " in " +
                         std::to_string(n) + " points has points beyond the range of a double (step " + show(step) +
                         ", last point " + show(far_end) + ")!",
                     check_context{file, record_line,
                                   "the " + line + " (record 2) runs from " + show(first) + " to " + show(last) +
                                       " in " + std::to_string(n) + " points; its step and its points must be finite",
                                   0});
}

// Observation points given as a list of coordinate pairs, read straight from
// the file over as many lines as they need.
void read_point_list(text_input& in, line180& buf, problem& v) {
  getdata(in, buf, "the number of observation points");
  v.nrec = record_reader(buf, in.name()).read_int("number of observation points");
  if (v.nrec > NRECMAX)
    stop_at(" Error in input file: NRECMAX too small!", in.name(), buf.line,
            "the number of observation points (record 2) is " + std::to_string(v.nrec) + "; a list holds at most " +
                nrecmax_text + " (NRECMAX)");
  if (v.nrec > 0) {
    v.x.reserve(static_cast<size_t>(v.nrec));
    v.y.reserve(static_cast<size_t>(v.nrec));
  }
  // Each point's name for a message, formed in place: a list may hold
  // millions of points, and a string made for each cost a sixth of the
  // reading.
  constexpr std::string_view prefix = "observation point ";
  char what[prefix.size() + 12];
  prefix.copy(what, prefix.size());
  for (int i = 0; i < v.nrec; ++i) {
    const char* end = std::to_chars(what + prefix.size(), what + sizeof what, i + 1).ptr;
    auto [x, y] = in.read_pair(std::string_view(what, static_cast<size_t>(end - what)));
    v.x.push_back(x);
    v.y.push_back(y);
  }
  // The rest of the line holding the last pair is skipped; with no pairs the
  // line after the count is consumed all the same.
  if (!in.skip_rest_of_line() && v.nrec <= 0)
    throw io_error(in.name() + ", line " + std::to_string(in.last_line() + 1) +
                   ": expected the line after the number of observation points, found the end of the file");
}

// A profile of nrec points from (x1, y1) to (x2, y2). Each point is computed
// afresh from its index, never by repeated addition, so that rounding does not
// accumulate along the profile.
void read_profile(text_input& in, line180& buf, problem& v) {
  getdata(in, buf, "the number of observation points");
  v.nrec = record_reader(buf, in.name()).read_int("number of observation points");
  const long count_line = buf.line;
  getdata(in, buf, "the start and end points of the profile");
  record_reader r(buf, in.name());
  auto [x1, y1] = r.read_pair("start point of the profile");
  auto [x2, y2] = r.read_pair("end point of the profile");
  if (v.nrec < 1 || v.nrec > NRECMAX)
    stop_at(" Error in input file: wrong input for nrec!", in.name(), count_line,
            "the number of points of the profile (record 2) is " + std::to_string(v.nrec) + "; 1 to " + nrecmax_text +
                " (NRECMAX) expected");
  double dx = 0, dy = 0;
  if (v.nrec >= 2) {
    dx = (x2 - x1) / (v.nrec - 1);
    dy = (y2 - y1) / (v.nrec - 1);
  }
  check_line_of_points("profile along x", x1, x2, v.nrec, dx, in.name(), buf.line);
  check_line_of_points("profile along y", y1, y2, v.nrec, dy, in.name(), buf.line);
  profile_points(x1, y1, x2, y2, v.nrec, v.x, v.y);
}

// A regular grid, numbered row by row with x running fastest.
void read_grid(text_input& in, line180& buf, problem& v) {
  getdata(in, buf, "the grid along x (nxrec, xrec1, xrec2)");
  {
    record_reader r(buf, in.name());
    v.nxrec = r.read_int("nxrec, points along x");
    v.xrec1 = r.read_real("xrec1, first x of the grid");
    v.xrec2 = r.read_real("xrec2, last x of the grid");
  }
  const long x_line = buf.line;
  getdata(in, buf, "the grid along y (nyrec, yrec1, yrec2)");
  {
    record_reader r(buf, in.name());
    v.nyrec = r.read_int("nyrec, points along y");
    v.yrec1 = r.read_real("yrec1, first y of the grid");
    v.yrec2 = r.read_real("yrec2, last y of the grid");
  }
  // Both counts negative would give a positive product and an empty grid that
  // looks valid: refuse any count below 1. The product is formed in 64 bits so
  // that two large counts cannot wrap around.
  long long product = static_cast<long long>(v.nxrec) * v.nyrec;
  if (v.nxrec < 1 || v.nyrec < 1 || product > NRECMAX)
    stop_at(" Error in input file: wrong input for nrec!", in.name(), v.nxrec < 1 ? x_line : buf.line,
            "the grid (record 2) has nxrec " + std::to_string(v.nxrec) + " by nyrec " + std::to_string(v.nyrec) +
                " points; each count at least 1 and at most " + nrecmax_text + " (NRECMAX) points in all expected");
  v.nrec = static_cast<int>(product);
  double dx = v.nxrec > 1 ? (v.xrec2 - v.xrec1) / (v.nxrec - 1) : 0.0;
  double dy = v.nyrec > 1 ? (v.yrec2 - v.yrec1) / (v.nyrec - 1) : 0.0;
  check_line_of_points("grid along x", v.xrec1, v.xrec2, v.nxrec, dx, in.name(), x_line);
  check_line_of_points("grid along y", v.yrec1, v.yrec2, v.nyrec, dy, in.name(), buf.line);
  grid_points(v.nxrec, v.xrec1, v.xrec2, v.nyrec, v.yrec1, v.yrec2, v.x, v.y);
}

rectangle read_rectangle(text_input& in, line180& buf, int j, diagnostics_sink& notes) {
  std::string of = " of rectangle " + std::to_string(j + 1);
  getdata(in, buf, "rectangle " + std::to_string(j + 1));
  record_reader r(buf, in.name());
  r.read_int("number" + of); // read and not used: rectangles count by position
  rectangle s;
  s.slip = r.read_real("slip" + of);
  s.xs = r.read_real("xs" + of);
  s.ys = r.read_real("ys" + of);
  s.zs = r.read_real("zs" + of);
  s.length = r.read_real("length" + of);
  s.width = r.read_real("width" + of);
  s.strike = r.read_real("strike" + of);
  s.dip = r.read_real("dip" + of);
  s.rake = r.read_real("rake" + of);

  const std::string which = "rectangle " + std::to_string(j + 1) + " (record 7)";
  if (s.length < 0 || s.width < 0)
    stop_at(" Error in input data: source length or width < 0!", in.name(), buf.line,
            which + " has length " + show(s.length) + " and width " + show(s.width) + "; both must be >= 0");
  if (s.zs < 0)
    stop_at(" Error in input data: source depth zs < 0!", in.name(), buf.line,
            which + " has depth zs " + show(s.zs) + "; zs >= 0 expected");
  const char* note = nullptr;
  if (s.length == 0 && s.width == 0)
    note = ". rectangle is a point.";
  else if (s.length > 0 && s.width == 0)
    note = ". rectangle is a horizontal line.";
  else if (s.length == 0 && s.width > 0)
    note = ". rectangle is a vertical line.";
  if (note) notes.line(" the " + iw(j + 1, 2) + note); // format (a,i2,a)
  return s;
}

const char* const table_names[4] = {"displacement", "strain", "stress", "tilt"};

// A selector other than 1 means that its table is not written; 0 is the
// usual way to say so, any other value may be a slip of the pen (a 2 meant
// as a 1), so it is named in one note.
void note_other_selectors(const std::array<int, 4>& iout, diagnostics_sink& notes) {
  std::vector<std::string> named;
  for (std::size_t k = 0; k < 4; ++k)
    if (iout[k] != 0 && iout[k] != 1) named.push_back(std::to_string(iout[k]) + " of the " + table_names[k] + " table");
  if (named.empty()) return;
  std::string text = named.size() == 1 ? " ... note: output selector " : " ... note: output selectors ";
  for (std::size_t k = 0; k < named.size(); ++k)
    text += (k == 0 ? "" : k + 1 == named.size() ? " and " : ", ") + named[k];
  text += named.size() == 1 ? " means not written ..." : " mean not written ...";
  notes.line(text);
}

// A name left empty names the directory itself, which would be reported
// later as a directory that cannot be written or read: say what is wrong
// where it is written.
void check_not_empty(const name80& name, const std::string& what, const std::string& file, long line) {
  if (trimmed(name).empty())
    throw io_error(file + ", line " + std::to_string(line) + ": the name of " + what + " is empty");
}

// Whether a record reads whole as a rectangle record: an integer and nine
// reals.
bool holds_rectangle_record(const line180& buf, const std::string& file) {
  try {
    record_reader r(buf, file);
    r.read_int("");
    for (int k = 0; k < 9; ++k) r.read_real("");
    return true;
  } catch (const io_error&) {
    return false;
  }
}

// A rectangle count smaller than the rectangle records puts a rectangle
// record where the earth model or its data are expected, and the run would
// take the rectangle's values for them (its number as the model, its numbers
// as table names or moduli). Such a record reads whole as a rectangle
// record, which neither of the two records ever does.
void refuse_rectangle_record(const line180& buf, const std::string& file, int nrect, std::string_view expected) {
  if (!holds_rectangle_record(buf, file)) return;
  const std::string line = std::to_string(buf.line);
  throw io_error(file + ", line " + line + ": expected " + std::string(expected) +
                 ", found a rectangle record: rectangle count " + std::to_string(std::max(nrect, 0)) + ", but line " +
                 line + " holds a rectangle record");
}

// The constants the kernels form from the moduli must be numbers too:
// lambda = mu = 1e308 is an elastic solid whose lambda + 2 mu is infinite.
bool derived_constants_finite(const medium& m) {
  return std::isfinite(m.lambda + m.mu) && std::isfinite(m.lambda + 2 * m.mu) && std::isfinite(3 * m.lambda + 2 * m.mu);
}

} // namespace

void profile_points(double x1, double y1, double x2, double y2, int n, std::vector<double>& x, std::vector<double>& y) {
  double dx = 0, dy = 0;
  if (n >= 2) {
    dx = (x2 - x1) / (n - 1);
    dy = (y2 - y1) / (n - 1);
  }
  x.resize(static_cast<size_t>(std::max(n, 0)));
  y.resize(x.size());
  for (int i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = i * dx + x1;
    y[static_cast<size_t>(i)] = i * dy + y1;
  }
}

void grid_points(int nx, double x1, double x2, int ny, double y1, double y2, std::vector<double>& x,
                 std::vector<double>& y) {
  const double dx = nx > 1 ? (x2 - x1) / (nx - 1) : 0.0;
  const double dy = ny > 1 ? (y2 - y1) / (ny - 1) : 0.0;
  x.resize(static_cast<size_t>(std::max(nx, 0)) * static_cast<size_t>(std::max(ny, 0)));
  y.resize(x.size());
  for (int iy = 0; iy < ny; ++iy) {
    for (int ix = 0; ix < nx; ++ix) {
      const size_t i = static_cast<size_t>(iy) * static_cast<size_t>(nx) + static_cast<size_t>(ix);
      x[i] = ix * dx + x1;
      y[i] = iy * dy + y1;
    }
  }
}

// In the homogeneous half-space a rectangle must lie in the medium. A dip below
// 0 or above 180 degrees turns the width up towards the surface: the edge
// down dip lies at depth zs + width sin(dip), above the reference corner, and
// the closed-form solution for a source above the free surface means
// nothing. The depth is formed as the kernels see it (single-precision depth
// and width, the dip's sine as the kernels form it), and a rectangle whose
// edge lies above the surface by no more than the rounding of those depths
// passes: a fault that reaches the surface stays accepted.
void check_below_surface(const rectangle& r, int number) {
  if (r.width == 0) return;
  const double sd = std::sin(static_cast<double>(static_cast<float>(r.dip)) * deg2rad_double);
  const double zs = static_cast<float>(r.zs), width = static_cast<float>(r.width);
  const double edge = zs + width * sd;
  const double rounding = 4 * std::numeric_limits<float>::epsilon() * std::max(zs, width);
  if (edge < -rounding) {
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.6g", edge);
    throw stop_error(" Error in input data: rectangle " + std::to_string(number) +
                     " reaches above the surface (its edge down dip lies at depth " + depth + " m)!");
  }
}

problem read_problem(text_input& in, diagnostics_sink& notes) {
  problem v;
  line180 buf;
  const std::string& file = in.name();

  getdata(in, buf, "the observation mode (ixyrec)");
  v.ixyrec = record_reader(buf, file).read_int("ixyrec, the observation mode");
  if (v.ixyrec < 0 || v.ixyrec > 2)
    stop_at(" Error in input file: wrong input for ixyrec!", file, buf.line,
            "the observation mode (record 1) is " + std::to_string(v.ixyrec) + "; 0, 1 or 2 expected");

  if (v.ixyrec == 0)
    read_point_list(in, buf, v);
  else if (v.ixyrec == 1)
    read_profile(in, buf, v);
  else
    read_grid(in, buf, v);

  getdata(in, buf, "the output directory");
  v.outdir = record_reader(buf, file).read_text("output directory");
  v.lines.file = file;
  v.lines.outdir = buf.line;

  getdata(in, buf, "the four output selectors");
  {
    record_reader r(buf, file);
    const char* names[4] = {"displacements", "strains", "stresses", "tilts"};
    for (int k = 0; k < 4; ++k) v.iout[k] = r.read_int(std::string("selector of the ") + names[k] + " table");
  }
  note_other_selectors(v.iout, notes);

  getdata(in, buf, "the four output file names");
  {
    record_reader r(buf, file);
    const char* names[4] = {"displacements", "strains", "stresses", "tilts"};
    for (int k = 0; k < 4; ++k)
      v.outfile[k] = r.read_text(std::string("file of the ") + names[k] + " table", long_name::refuse);
    for (std::size_t k = 0; k < 4; ++k)
      if (v.iout[k] == 1)
        check_not_empty(v.outfile[k], "table " + std::to_string(k + 1) + " (the " + table_names[k] + " table)", file,
                        buf.line);
  }

  getdata(in, buf, "the number of rectangles");
  v.nrect = record_reader(buf, file).read_int("number of rectangles");
  if (v.nrect > NRECTMAX)
    stop_at(" Error in kormain: to large no of source rectangles!", file, buf.line,
            "the number of rectangles (record 6) is " + std::to_string(v.nrect) + "; at most " +
                std::to_string(NRECTMAX) + " (NRECTMAX)");
  for (int j = 0; j < v.nrect; ++j) {
    v.rects.push_back(read_rectangle(in, buf, j, notes));
    v.lines.rects.push_back(buf.line);
  }

  getdata(in, buf, "the earth model (iearth)");
  refuse_rectangle_record(buf, file, v.nrect, "the earth model (iearth)");
  v.iearth = record_reader(buf, file).read_int("iearth, the earth model");
  if (v.iearth < 0 || v.iearth > 1)
    stop_at(" Error in input file: wrong choice of earth model!", file, buf.line,
            "the earth model iearth (record 8) is " + std::to_string(v.iearth) +
                "; 0 (homogeneous) or 1 (layered) expected");

  if (v.iearth == 0) {
    getdata(in, buf, "the homogeneous model (zrec0, lambda, mu)");
    refuse_rectangle_record(buf, file, v.nrect, "the homogeneous model (zrec0, lambda, mu)");
    record_reader r(buf, file);
    v.zrec0 = r.read_real("zrec0, depth of the observation plane");
    v.elastic.lambda = r.read_real("lambda");
    v.elastic.mu = r.read_real("mu");
    v.lines.model = buf.line;
    const std::string moduli =
        "the homogeneous model (record 9) has lambda " + show(v.elastic.lambda) + " and mu " + show(v.elastic.mu);
    // Moduli no elastic solid has would make every result meaningless.
    if (!is_elastic(v.elastic))
      stop_at(" Error in input file: wrong elastic constants (mu > 0 and 3 lambda + 2 mu > 0 required)!", file,
              buf.line,
              moduli + " (3 lambda + 2 mu = " + show(3 * v.elastic.lambda + 2 * v.elastic.mu) +
                  "); mu > 0 and 3 lambda + 2 mu > 0 expected");
    if (!derived_constants_finite(v.elastic))
      throw stop_error(" Error in input file: elastic constants beyond the range of a double (lambda = " +
                           show(v.elastic.lambda) + ", mu = " + show(v.elastic.mu) + ": lambda + 2 mu is not finite)!",
                       check_context{file, buf.line,
                                     moduli + "; lambda + 2 mu and 3 lambda + 2 mu must stay within the range of a "
                                              "double",
                                     0});
    // The closed-form solution holds in the medium only: for a plane above
    // the free surface it gives numbers (metres of displacement for a metre
    // of slip) that mean nothing, as it does for a rectangle above it.
    if (v.zrec0 < 0)
      throw stop_error(
          " Error in input file: the observation plane of record 9 lies above the surface (zrec0 = " + show(v.zrec0) +
              " m)!",
          check_context{file, buf.line,
                        "the observation depth zrec0 (record 9) is " + show(v.zrec0) + " m; >= 0 expected", 0});
    for (std::size_t j = 0; j < v.rects.size(); ++j) {
      const rectangle& rc = v.rects[j];
      try {
        check_below_surface(rc, static_cast<int>(j) + 1);
      } catch (const stop_error& e) {
        throw with_context(e, {file, v.lines.rects[j],
                               "rectangle " + std::to_string(j + 1) + " (record 7) has zs " + show(rc.zs) + ", width " +
                                   show(rc.width) + " and dip " + show(rc.dip) +
                                   "; a dip below 0 or above 180 degrees turns the width up towards the surface",
                               0});
      }
    }
  } else {
    getdata(in, buf, "the Green function directory and table files");
    refuse_rectangle_record(buf, file, v.nrect, "the Green function directory and table files");
    record_reader r(buf, file);
    v.lines.model = buf.line;
    v.grndir = r.read_text("Green function directory");
    const char* sources[3] = {"strike-slip", "dip-slip", "clvd"};
    for (std::size_t k = 0; k < 3; ++k) {
      v.grnfile[k] = r.read_text(std::string(sources[k]) + " table file", long_name::refuse);
      check_not_empty(v.grnfile[k], std::string("the ") + sources[k] + " Green function table", file, buf.line);
    }
  }
  return v;
}

} // namespace korva
