/*
 * Builds the depth nodes of a Green-function store, hands a finished store to the file writer node
 * by node, and reads a store back from NetCDF. Reading goes from the version and attributes to the
 * layer tops, then to the two node lists checked against those tops, the distances, and last the
 * values, one observation node at a time. Each step relies on the ones before it, since the array
 * sizes and the layer of each node come from lists already checked. One rule for a depth on an
 * interface serves both the building and the checking of nodes. Content that is refused ends in an
 * io_error that starts with the path.
 */
#include "tables/green_store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "model/medium.hpp"
#include "tables/store_file.hpp"
#include "tables/store_layout.hpp"

#include "tables/store_file_netcdf.hpp"

namespace korva {

namespace {

// The layer that holds z: a depth on an interface belongs to the layer below.
int layer_holding(const std::vector<double>& top, double z) {
  // upper_bound finds the first top strictly below z, so the layer before it holds z. With tops 0,
  // 1000, 3000 a depth of 1000 gives index 2 and so layer 1. The max keeps a depth above the first
  // top in layer 0.
  const auto above = std::upper_bound(top.begin(), top.end(), z);
  return std::max(0, static_cast<int>(above - top.begin()) - 1);
}

[[maybe_unused]] std::string number(double v) { // used by the NetCDF reader's messages
  char text[40];
  // 17 significant digits tell any two different doubles apart, so a message about two nearly
  // equal depths shows the difference.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

} // namespace

// Needs depths in increasing order and one lambda and mu for each layer top. Interfaces within the
// range of the depths are added as two nodes, one per side, because the constants may jump there.
// Tops 0, 1000 with depths 500, 1500 give 500 in layer 0, 1000 in layer 0, 1000 in layer 1 and
// 1500 in layer 1.
std::vector<store_node> store_nodes(const std::vector<double>& depths, const std::vector<double>& layer_top,
                                    const std::vector<double>& lambda, const std::vector<double>& mu) {
  std::vector<store_node> out;
  if (depths.empty()) return out;
  auto node = [&](double z, int layer) {
    const size_t l = static_cast<size_t>(layer);
    out.push_back({z, layer, lambda[l], mu[l]});
  };
  const double first = depths.front(), last = depths.back();
  // Starts at 1 because the first top has no layer above it. Interfaces above the first depth are
  // then passed over, while one exactly at the first depth is kept and gets both its sides.
  size_t next = 1; // the next interface: layer_top[next]
  while (next < layer_top.size() && layer_top[next] < first) ++next;
  for (const double z : depths) {
    // Interfaces above z (or at it) not yet placed: both sides of each.
    while (next < layer_top.size() && layer_top[next] <= z && layer_top[next] <= last) {
      node(layer_top[next], static_cast<int>(next) - 1);
      // When the interface lies exactly at z, the node pushed for z itself after this loop is the
      // lower side; adding it here too would store it twice.
      if (layer_top[next] < z) node(layer_top[next], static_cast<int>(next));
      ++next;
    }
    node(z, layer_holding(layer_top, z));
  }
  return out;
}

bool green_store_available() {
#ifdef KORVA_HAVE_NETCDF
  return true;
#else
  return false;
#endif
}

void write_green_store(const std::string& path, const green_store& s) {
  store_file_writer w(path, s);
  for (int k = 0; k < s.nzrec(); ++k)
    w.node(k, s.full.data() + static_cast<size_t>(k) * s.node_stride(),
           s.remainder.data() + static_cast<size_t>(k) * s.node_stride());
  // Comes after the last node, so an exception while the nodes are being written leaves the file
  // uncommitted.
  w.commit();
}

#ifdef KORVA_HAVE_NETCDF

namespace {

// Holds the open file for as long as it lives and turns each failed query into an io_error with
// the path. It cannot be copied, since two copies would close the same id.
class reading {
public:
  reading(const std::string& path) : path_(path), nc(netcdf_functions::get(path)) {
    const int status = nc.nc_open(path.c_str(), NC_NOWRITE, &id_);
    // A throw here leaves the constructor, so the destructor does not run and no id that was never
    // opened gets closed.
    if (status != NC_NOERR) throw io_error(path + ": cannot be read as a NetCDF file: " + nc.nc_strerror(status));
  }
  ~reading() { nc.nc_close(id_); }
  reading(const reading&) = delete;
  reading& operator=(const reading&) = delete;

  [[noreturn]] void fail(const std::string& what) const { throw io_error(path_ + ": " + what); }
  void check(int status, const std::string& what) const {
    if (status != NC_NOERR) fail(what + ": " + nc.nc_strerror(status));
  }

  std::size_t dimension(const char* name) const {
    int d = -1;
    if (nc.nc_inq_dimid(id_, name, &d) != NC_NOERR) fail(std::string("no dimension '") + name + "': not a korva store");
    std::size_t n = 0;
    check(nc.nc_inq_dimlen(id_, d, &n), std::string("dimension '") + name + "'");
    return n;
  }
  // Returns the variable's id only if its type, its number of dimensions and their names in order
  // all match; the reads that follow depend on this to know the shape.
  int variable(const char* name, nc_type type, const std::vector<const char*>& dims) const {
    int v = -1;
    if (nc.nc_inq_varid(id_, name, &v) != NC_NOERR) fail(std::string("no variable '") + name + "'");
    nc_type t{};
    int nd = 0;
    check(nc.nc_inq_var(id_, v, nullptr, &t, &nd, nullptr, nullptr), name);
    // At least one element, so that a variable without dimensions still gives a valid pointer.
    std::vector<int> ids(static_cast<size_t>(std::max(nd, 1)));
    check(nc.nc_inq_vardimid(id_, v, ids.data()), name);
    bool same = t == type && nd == static_cast<int>(dims.size());
    for (size_t i = 0; same && i < dims.size(); ++i) {
      char dn[NC_MAX_NAME + 1];
      check(nc.nc_inq_dimname(id_, ids[i], dn), name);
      same = std::string(dn) == dims[i];
    }
    if (!same) {
      std::string want;
      for (const char* d : dims) want += (want.empty() ? "" : ", ") + std::string(d);
      fail(std::string("variable '") + name + "' is not " + (type == NC_INT ? "int" : "double") + " (" + want + ")");
    }
    return v;
  }
  // n must be the length of dim: the call below reads the whole variable, however long it is, into
  // room for n values.
  std::vector<double> doubles(const char* name, const char* dim, std::size_t n) const {
    std::vector<double> v(n);
    check(nc.nc_get_var_double(id_, variable(name, NC_DOUBLE, {dim}), v.data()), name);
    return v;
  }
  std::vector<int> ints(const char* name, const char* dim, std::size_t n) const {
    std::vector<int> v(n);
    check(nc.nc_get_var_int(id_, variable(name, NC_INT, {dim}), v.data()), name);
    return v;
  }
  std::string text(const char* name) const {
    std::size_t n = 0;
    nc_type t{};
    if (nc.nc_inq_att(id_, NC_GLOBAL, name, &t, &n) != NC_NOERR || t != NC_CHAR)
      fail(std::string("no text attribute '") + name + "'");
    std::string s(n, '\0');
    if (n) check(nc.nc_get_att_text(id_, NC_GLOBAL, name, s.data()), name);
    return s;
  }
  // An empty attribute is refused, so callers may use front() without a check.
  std::vector<double> attribute_doubles(const char* name) const {
    std::size_t n = 0;
    nc_type t{};
    if (nc.nc_inq_att(id_, NC_GLOBAL, name, &t, &n) != NC_NOERR || t != NC_DOUBLE || n == 0)
      fail(std::string("no double attribute '") + name + "'");
    std::vector<double> v(n);
    check(nc.nc_get_att_double(id_, NC_GLOBAL, name, v.data()), name);
    return v;
  }
  int version() const {
    int v = 0;
    nc_type t{};
    std::size_t n = 0;
    if (nc.nc_inq_att(id_, NC_GLOBAL, store_version_attribute, &t, &n) != NC_NOERR || n != 1)
      fail(std::string("no attribute '") + store_version_attribute + "': not a korva Green-function store");
    check(nc.nc_get_att_int(id_, NC_GLOBAL, store_version_attribute, &v), store_version_attribute);
    return v;
  }
  int id() const { return id_; }

private:
  std::string path_;
  const netcdf_functions& nc;
  int id_ = -1;
};

// The node list `name` read and checked against the layers' tops.
std::vector<store_node> read_nodes(const reading& f, const char* name, const std::vector<double>& top) {
  const std::string n(name);
  const std::size_t count = f.dimension(name);
  const std::vector<double> z = f.doubles(name, name, count);
  const std::vector<int> layer = f.ints((n + "_layer").c_str(), name, count);
  const std::vector<double> lambda = f.doubles((n + "_lambda").c_str(), name, count);
  const std::vector<double> mu = f.doubles((n + "_mu").c_str(), name, count);
  std::vector<store_node> out;
  const int layers = static_cast<int>(top.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string at = n + "[" + std::to_string(i) + "] = " + number(z[i]) + " m";
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(z[i] >= 0) || !std::isfinite(z[i])) f.fail(at + ": not a depth >= 0");
    if (i > 0 && !(z[i] >= z[i - 1])) f.fail(at + ": the depths do not increase");
    const int holding = layer_holding(top, z[i]);
    // The upper side of an interface carries the layer above, although the depth itself counts as
    // the layer below. With tops 0, 1000 a node at 1000 may state layer 1 or, as the upper side,
    // layer 0; a node at 999 only layer 0.
    const bool upper = layer[i] == holding - 1 && z[i] == top[static_cast<size_t>(holding)];
    if (layer[i] < 0 || layer[i] >= layers || (layer[i] != holding && !upper))
      f.fail(at + ": layer " + std::to_string(layer[i]) + ", but that depth is in layer " + std::to_string(holding));
    if (i > 0 && z[i] == z[i - 1] && !(layer[i] == layer[i - 1] + 1 && layer[i] == holding))
      f.fail(at + ": a depth repeated other than as the two sides of an interface (layer above, then below)");
    const medium m{lambda[i], mu[i]};
    if (!is_elastic(m) || !std::isfinite(m.lambda) || !std::isfinite(m.mu))
      f.fail(at + ": lambda " + number(m.lambda) + ", mu " + number(m.mu) + " are not an elastic medium");
    // Comparing neighbours covers a whole layer, because the checks above keep the layers from
    // decreasing along the list.
    if (i > 0 && layer[i] == layer[i - 1] && (lambda[i] != lambda[i - 1] || mu[i] != mu[i - 1]))
      f.fail(at + ": constants other than those of the depth before in the same layer");
    out.push_back({z[i], layer[i], lambda[i], mu[i]});
  }
  return out;
}

} // namespace

green_store read_green_store(const std::string& path, diagnostics_sink& sink) {
  const reading f(path);
  const netcdf_functions& nc = netcdf_functions::get(path);
  if (f.version() != store_layout_version)
    f.fail("store layout version " + std::to_string(f.version()) + ", this korva reads version " +
           std::to_string(store_layout_version));
  green_store s;
  s.model_name = f.text("model_name");
  s.model_text = f.text("model_text");
  s.command = f.text("command");
  s.accuracy = f.attribute_doubles("accuracy").front();
  const std::vector<double> top = f.attribute_doubles("layer_tops");
  if (top.front() != 0) f.fail("layer_tops[0] = " + number(top.front()) + ": the first layer starts at 0");
  for (size_t l = 1; l < top.size(); ++l)
    if (!(top[l] > top[l - 1]) || !std::isfinite(top[l]))
      f.fail("layer_tops[" + std::to_string(l) + "] = " + number(top[l]) + ": the tops do not increase");
  // The first top is the surface, not an interface, so a model of one layer leaves this empty.
  s.interfaces.assign(top.begin() + 1, top.end());

  s.zrec = read_nodes(f, "zrec", top);
  s.zs = read_nodes(f, "zs", top);
  if (s.zs.size() < 2) f.fail("fewer than two source depths");
  const std::size_t nr = f.dimension("r");
  if (nr < 2) f.fail("fewer than two distances");
  const std::vector<double> r = f.doubles("r", "r", nr);
  s.nr = static_cast<int>(nr);
  s.rmin = r.front(), s.rmax = r.back();
  // The spacing comes from the two ends and the count, which is why fewer than two distances were
  // refused first. 11 distances from 0 to 1000 m give 100 m, and each may then stray by 1e-7 m at
  // most.
  s.dr = (s.rmax - s.rmin) / static_cast<double>(nr - 1);
  if (!(s.rmin >= 0) || !(s.dr > 0) || !std::isfinite(s.rmax)) f.fail("the distances do not increase from 0 or more");
  for (std::size_t i = 0; i < nr; ++i)
    if (std::abs(r[i] - (s.rmin + static_cast<double>(i) * s.dr)) > 1e-9 * s.dr)
      f.fail("r[" + std::to_string(i) + "] = " + number(r[i]) + " m: the distances are not regular");
  const std::size_t place = f.dimension("place");
  if (place != static_cast<std::size_t>(place_size) && place != static_cast<std::size_t>(explosion_place_size))
    f.fail("place has " + std::to_string(place) + " doubles, not 28 (three tables) or 36 (with the explosion)");
  s.place = static_cast<int>(place);
  if (f.text("place_columns") != store_place_columns(s.place))
    sink.line(" " + path + ": place_columns differ from korva's names; the values are read in korva's order");

  const int vfull = f.variable("full", NC_DOUBLE, {"zrec", "zs", "r", "place"});
  const int vrem = f.variable("remainder", NC_DOUBLE, {"zrec", "zs", "r", "place"});
  // Both arrays start as zeros; the remainder needs it, since only part of it is read below.
  s.full = zeroed_doubles(s.zrec.size() * s.node_stride());
  s.remainder = zeroed_doubles(s.zrec.size() * s.node_stride());
  for (int k = 0; k < s.nzrec(); ++k) {
    const std::size_t start[4] = {static_cast<std::size_t>(k), 0, 0, 0};
    const std::size_t count[4] = {1, s.zs.size(), nr, place};
    f.check(nc.nc_get_vara_double(f.id(), vfull, start, count, s.full_at(k, 0, 0)), "reading 'full'");
    // The remainder of the observation layer's sources only: the rest is zero.
    int j0 = 0;
    while (j0 < s.nzs() && !s.same_layer(k, j0)) ++j0;
    // Layers do not decrease along zs, so the sources in the observation layer form one run, j0 up
    // to but not including j1. Source layers 0 0 1 1 1 2 with the observation in layer 1 give j0 =
    // 2, j1 = 5 and three depths to read. Without such a source both equal nzs and nothing is
    // read.
    int j1 = j0;
    while (j1 < s.nzs() && s.same_layer(k, j1)) ++j1;
    if (j1 > j0) {
      const std::size_t rstart[4] = {static_cast<std::size_t>(k), static_cast<std::size_t>(j0), 0, 0};
      const std::size_t rcount[4] = {1, static_cast<std::size_t>(j1 - j0), nr, place};
      f.check(nc.nc_get_vara_double(f.id(), vrem, rstart, rcount, s.remainder_at(k, j0, 0)), "reading 'remainder'");
    }
  }
  const double* v[2] = {s.full.data(), s.remainder.data()};
  for (int t = 0; t < 2; ++t) {
    // The threads only record a position, and the error is raised after the loop, because an
    // exception must not leave a parallel region. Storing n - i makes the largest value the
    // earliest place: with n = 100 and bad values at 7 and 40, 93 wins over 60 and gives back 7.
    long long bad = -1;
    const long long n = static_cast<long long>(s.full.size());
#pragma omp parallel for reduction(max : bad)
    for (long long i = 0; i < n; ++i)
      if (!std::isfinite(v[t][i])) bad = std::max(bad, n - i); // the first in file order
    if (bad >= 0) {
      const std::size_t i = static_cast<std::size_t>(n - bad);
      // Undoes the layout of node, source row, place. With strides of 600 and 200, position 1500
      // is node 2 with 300 left over, which is row 1.
      const std::size_t k = i / s.node_stride(), j = i % s.node_stride() / s.row_stride();
      f.fail(std::string(t ? "remainder" : "full") + " at zrec " + number(s.zrec[k].z) + " m, zs " + number(s.zs[j].z) +
             " m: a value that is not a number");
    }
  }
  return s;
}

#else

// Keeps the same signature in a build without NetCDF, so callers need no condition of their own
// and get an io_error when they try to read.
green_store read_green_store(const std::string& path, diagnostics_sink&) {
  throw io_error(path + ": " + store_unavailable_message);
}

#endif

} // namespace korva
