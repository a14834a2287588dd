/*
 * Writes a Green-function store as a netCDF file that appears under its final name only when
 * complete. The constructor creates a temporary file beside the target, defines its whole
 * structure and writes the coordinates; node() then fills in the tables one observation depth at a
 * time, and commit() closes the file and renames it. A constructed writer destroyed without a
 * successful commit removes the temporary file. In a build without netCDF the constructor throws
 * instead.
 */
#include "tables/store_file.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/errors.hpp"
#include "base/temporaries.hpp"
#include "tables/store_layout.hpp"

#include "tables/store_file_netcdf.hpp"

namespace korva {

// An estimate of the file's size: two tables of doubles, three doubles and an int for each node,
// one double for each distance, the long texts, and 4096 bytes for the rest of the header. With 2
// observation depths, 10 source depths, nr = 100 and place = 10, a table takes 160000 bytes and
// the total is 325232 plus the texts.
std::size_t store_file_bytes(const green_store& s) {
  const std::size_t table =
      8 * s.zrec.size() * s.zs.size() * static_cast<std::size_t>(s.nr) * static_cast<std::size_t>(s.place);
  const std::size_t nodes = (s.zrec.size() + s.zs.size()) * (3 * 8 + 4) + 8 * static_cast<std::size_t>(s.nr);
  return 2 * table + nodes + s.model_text.size() + s.command.size() + 4096;
}

#ifdef KORVA_HAVE_NETCDF

namespace {

// Every netCDF status in the constructor, node() and commit() passes through here, so a failure
// surfaces as an io_error with the path, the step and the library's own message.
void check(int status, const std::string& path, const char* what) {
  if (status != NC_NOERR) throw io_error(path + ": " + what + ": " + netcdf_functions::get(path).nc_strerror(status));
}

// Valid only before nc_enddef. The order of dims is the storage order, the last one varying
// fastest; null units leave that attribute out.
int define_double(int id, const char* name, const std::vector<int>& dims, const char* units, const char* meaning,
                  const std::string& path) {
  const netcdf_functions& nc = netcdf_functions::get(path);
  int v = -1;
  check(nc.nc_def_var(id, name, NC_DOUBLE, static_cast<int>(dims.size()), dims.data(), &v), path,
        "defining a variable");
  if (units) check(nc.nc_put_att_text(id, v, "units", std::strlen(units), units), path, "writing an attribute");
  check(nc.nc_put_att_text(id, v, "long_name", std::strlen(meaning), meaning), path, "writing an attribute");
  return v;
}

int define_int(int id, const char* name, int dim, const char* meaning, const std::string& path) {
  const netcdf_functions& nc = netcdf_functions::get(path);
  int v = -1;
  check(nc.nc_def_var(id, name, NC_INT, 1, &dim, &v), path, "defining a variable");
  check(nc.nc_put_att_text(id, v, "long_name", std::strlen(meaning), meaning), path, "writing an attribute");
  return v;
}

void put_text(int id, const char* name, const std::string& text, const std::string& path) {
  const netcdf_functions& nc = netcdf_functions::get(path);
  check(nc.nc_put_att_text(id, NC_GLOBAL, name, text.size(), text.data()), path, "writing an attribute");
}

} // namespace

store_file_writer::store_file_writer(const std::string& path, const green_store& s)
    : path_(path), nzs_(s.zs.size()), nr_(static_cast<std::size_t>(s.nr)), place_(static_cast<std::size_t>(s.place)) {
  const netcdf_functions& nc = netcdf_functions::get(path);
  // The process number keeps two processes writing the same target from sharing a temporary file,
  // and staying in the target's directory lets commit() rename it instead of copying.
  temp_ = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
  if (temp_.size() + 1 > temporaries::path_room) throw io_error(path + ": the path is too long");
  slot_ = temporaries::take();
  // The path goes into the slot before the slot is armed; the length test above leaves room for
  // the terminating zero.
  std::memcpy(temporaries::path(slot_), temp_.c_str(), temp_.size() + 1);
  temporaries::arm(slot_);
  // The classic format with 64-bit offsets holds variables below 4 GiB; CDF-5 any.
  const std::size_t table = 8 * s.zrec.size() * nzs_ * nr_ * place_;
  // The limit is for one variable, not the whole file: a table of 80 million bytes keeps the
  // 64-bit offset format, one of 8 billion takes CDF-5.
  const int format = table >= (std::size_t(4) << 30) - 4 ? NC_64BIT_DATA : NC_64BIT_OFFSET;
  check(nc.nc_create(temp_.c_str(), NC_CLOBBER | format, &id_), path, "cannot create the file");
  int old_fill = 0;
  // Without prefilling, the tables are not written twice, but a depth that node() never receives
  // has undefined contents.
  check(nc.nc_set_fill(id_, NC_NOFILL, &old_fill), path, "setting the fill mode");

  int dzrec = -1, dzs = -1, dr = -1, dplace = -1;
  check(nc.nc_def_dim(id_, "zrec", s.zrec.size(), &dzrec), path, "defining a dimension");
  check(nc.nc_def_dim(id_, "zs", nzs_, &dzs), path, "defining a dimension");
  check(nc.nc_def_dim(id_, "r", nr_, &dr), path, "defining a dimension");
  check(nc.nc_def_dim(id_, "place", place_, &dplace), path, "defining a dimension");

  const int zrec = define_double(id_, "zrec", {dzrec}, "m", "observation depth", path);
  const int zrec_layer = define_int(id_, "zrec_layer", dzrec, "layer of the observation depth, 0 at the surface", path);
  const int zrec_lambda = define_double(id_, "zrec_lambda", {dzrec}, "Pa", "lambda of that layer", path);
  const int zrec_mu = define_double(id_, "zrec_mu", {dzrec}, "Pa", "mu of that layer", path);
  const int zs = define_double(id_, "zs", {dzs}, "m", "source depth", path);
  const int zs_layer = define_int(id_, "zs_layer", dzs, "layer of the source depth, 0 at the surface", path);
  const int zs_lambda = define_double(id_, "zs_lambda", {dzs}, "Pa", "lambda of that layer", path);
  const int zs_mu = define_double(id_, "zs_mu", {dzs}, "Pa", "mu of that layer", path);
  const int r = define_double(id_, "r", {dr}, "m", "horizontal distance, regular", path);
  full_ = define_double(id_, "full", {dzrec, dzs, dr, dplace}, nullptr,
                        "response to the unit-potency sources, columns as the attribute place_columns", path);
  remainder_ = define_double(id_, "remainder", {dzrec, dzs, dr, dplace}, nullptr,
                             "full less the homogeneous half-space of the observation layer's constants, for sources "
                             "in the observation layer; zero for the others",
                             path);

  const int version = store_layout_version;
  check(nc.nc_put_att_int(id_, NC_GLOBAL, store_version_attribute, NC_INT, 1, &version), path, "writing an attribute");
  put_text(id_, "title", "korva Green-function store", path);
  put_text(id_, "model_name", s.model_name, path);
  put_text(id_, "model_text", s.model_text, path);
  put_text(id_, "command", s.command, path);
  put_text(id_, "place_columns", store_place_columns(s.place), path);
  check(nc.nc_put_att_double(id_, NC_GLOBAL, "accuracy", NC_DOUBLE, 1, &s.accuracy), path, "writing an attribute");
  // The surface comes first, as the top of layer 0: interfaces at 1000 and 3000 give the tops 0,
  // 1000 and 3000.
  std::vector<double> tops{0.0};
  tops.insert(tops.end(), s.interfaces.begin(), s.interfaces.end());
  check(nc.nc_put_att_double(id_, NC_GLOBAL, "layer_tops", NC_DOUBLE, tops.size(), tops.data()), path,
        "writing an attribute");
  // The classic formats accept variable data only once define mode has ended, so every dimension,
  // variable and attribute has to be in place by here.
  check(nc.nc_enddef(id_), path, "defining the file");

  // Each variable is written from one contiguous array, so the node records are first split into
  // columns.
  auto put_nodes = [&](const std::vector<store_node>& n, int vz, int vl, int vlam, int vmu) {
    std::vector<double> z, lam, mu;
    std::vector<int> layer;
    for (const store_node& x : n) {
      z.push_back(x.z), layer.push_back(x.layer), lam.push_back(x.lambda), mu.push_back(x.mu);
    }
    check(nc.nc_put_var_double(id_, vz, z.data()), path, "writing the nodes");
    check(nc.nc_put_var_int(id_, vl, layer.data()), path, "writing the nodes");
    check(nc.nc_put_var_double(id_, vlam, lam.data()), path, "writing the nodes");
    check(nc.nc_put_var_double(id_, vmu, mu.data()), path, "writing the nodes");
  };
  put_nodes(s.zrec, zrec, zrec_layer, zrec_lambda, zrec_mu);
  put_nodes(s.zs, zs, zs_layer, zs_lambda, zs_mu);
  std::vector<double> rv(nr_);
  for (std::size_t i = 0; i < nr_; ++i) rv[i] = s.rmin + static_cast<double>(i) * s.dr;
  // Rounding can move the last product off the end of the grid: from 0 with dr = 0.1, the fourth
  // distance comes out as 0.30000000000000004 and not 0.3.
  rv.back() = s.rmax;
  check(nc.nc_put_var_double(id_, r, rv.data()), path, "writing the distances");
}

// Writes the slab of observation depth k. Both arrays hold nzs_ * nr_ * place_ doubles, source
// depth slowest and place fastest. The depths may come in any order, but before commit(), which
// gives up the file id.
void store_file_writer::node(int k, const double* full, const double* remainder) {
  const netcdf_functions& nc = netcdf_functions::get(path_);
  const std::size_t start[4] = {static_cast<std::size_t>(k), 0, 0, 0};
  const std::size_t count[4] = {1, nzs_, nr_, place_};
  check(nc.nc_put_vara_double(id_, full_, start, count, full), path_, "writing the tables");
  check(nc.nc_put_vara_double(id_, remainder_, start, count, remainder), path_, "writing the tables");
}

void store_file_writer::commit() {
  const netcdf_functions& nc = netcdf_functions::get(path_);
  const int id = id_;
  // Cleared before the close, so that the destructor does not close the same id again if closing
  // fails. The status matters because buffered data may be written only then.
  id_ = -1;
  check(nc.nc_close(id), path_, "closing the file");
  {
    temporaries::rename_phase phase;
    // Only a closed file is renamed, so the target never shows a partly written one. If the rename
    // fails, slot_ is still set and the destructor removes the temporary file.
    if (std::rename(temp_.c_str(), path_.c_str()) != 0)
      throw io_error(path_ + ": cannot rename " + temp_ + " into place: " + std::strerror(errno));
    temporaries::give_back(slot_);
    slot_ = -1;
  }
}

// After a successful commit both members are -1 and nothing happens. Otherwise the file is closed,
// then removed, and its slot is given back last, so that the path stays registered while the file
// exists. The close status is ignored because the file is discarded.
store_file_writer::~store_file_writer() {
  if (id_ >= 0) netcdf_functions::get(path_).nc_close(id_);
  if (slot_ >= 0) {
    std::remove(temp_.c_str());
    temporaries::give_back(slot_);
  }
}

#else

// Since this always throws, no writer exists in such a build; the empty members below only satisfy
// the linker.
store_file_writer::store_file_writer(const std::string& path, const green_store&) : path_(path) {
  throw io_error(path + ": " + store_unavailable_message);
}
store_file_writer::~store_file_writer() = default;
void store_file_writer::node(int, const double*, const double*) {}
void store_file_writer::commit() {}

#endif

} // namespace korva
