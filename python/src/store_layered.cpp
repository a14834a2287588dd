// korva._core.layered_store: the layered route from a Green-function store,
// each station at its own depth (layered/store_superpose.hpp), with the
// stresses of each station's layer. The store's tables are put into the
// superposition's form once (PreparedStore) and kept by the Python store.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "bindings.hpp"
#include "diagnostics.hpp"
#include "results.hpp"

#include "layered/store_superpose.hpp"
#include "layered/store_tables.hpp"
#include "model/hooke.hpp"
#include "model/station_set.hpp"
#include "tables/green_store.hpp"

namespace korva::python {

namespace {

namespace py = pybind11;
using store_ptr = std::shared_ptr<store_tables>;

// Turns the dict of columns that the store reader returns for its nodes back into a vector of
// nodes. The length of z sets the number of nodes, and element i of each column makes up node i,
// so the four columns must run in the same order.
std::vector<store_node> nodes_of(const py::dict& d) {
  const doubles z = d["z"].cast<doubles>(), lam = d["lam"].cast<doubles>(), mu = d["mu"].cast<doubles>();
  const py::array_t<int, py::array::forcecast> layer = d["layer"].cast<py::array_t<int, py::array::forcecast>>();
  std::vector<store_node> n(static_cast<size_t>(z.size()));
  for (py::ssize_t i = 0; i < z.size(); ++i) n[static_cast<size_t>(i)] = {z.at(i), layer.at(i), lam.at(i), mu.at(i)};
  return n;
}

// The tables of a store as GreenStore holds them (its nodes, distances and
// the read-only arrays over the store's memory), read in place.
store_ptr prepare(const py::dict& zrec, const py::dict& zs, const std::vector<double>& interfaces, double rmin,
                  double rmax, int nr, const contiguous_doubles& full, const contiguous_doubles& remainder) {
  // A temporary description of the store: it holds its own nodes but only borrows the tables, and
  // it ends with this call. What lasts is the store_tables built from it.
  green_store s;
  s.zrec = nodes_of(zrec);
  s.zs = nodes_of(zs);
  s.interfaces = interfaces;
  // nr counts distances, not intervals, hence the nr - 1: rmin 0, rmax 100 and nr 51 give a
  // spacing of 2.
  s.nr = nr, s.rmin = rmin, s.rmax = rmax, s.dr = (rmax - rmin) / (nr - 1);
  // The last dimension of full is read only when there are four; otherwise 0 stands in until the
  // check below refuses the array.
  s.place = full.ndim() == 4 ? static_cast<int>(full.shape(3)) : 0;
  const std::size_t n = s.zrec.size() * s.node_stride();
  if (full.ndim() != 4 || static_cast<std::size_t>(full.size()) != n)
    refuse("the store's tables do not have the shape of its nodes and distances");
  // Borrowed: the arrays outlive the copy into the superposition's tables.
  s.full = zeroed_doubles::borrowed(const_cast<double*>(full.data()), n);
  // The remainder is optional: an array of any other size than full is not taken, and s.remainder
  // stays as constructed. The equal size is what lets n serve for both tables.
  if (remainder.size() == full.size()) s.remainder = zeroed_doubles::borrowed(const_cast<double*>(remainder.data()), n);
  // From here on only C++ memory is read, so other Python threads may run while the tables are
  // converted.
  py::gil_scoped_release free;
  return std::make_shared<store_tables>(s);
}

// Computes the fields of all stations in one call. The superposition fills the strains and each
// station's elastic constants, the stresses are then derived from those two, and the results are
// returned as a dict of arrays.
py::dict layered_store(const doubles& x, const doubles& y, const doubles& depth, const contiguous_doubles& rects,
                       const store_tables& tables, const std::string& near, const py::object& out) {
  if (near != "sum" && near != "exact") refuse("near_field must be \"sum\" or \"exact\", not \"" + near + "\"");
  const near_field mode = near == "exact" ? near_field::exact : near_field::sum;
  const stations st = stations_of(x, y, depth);
  const std::vector<rectangle> rs = rectangles_of(rects, false);
  summary_sink sink;
  field_arrays f(st.count, out);
  py::array_t<double> lam(st.count), mu(st.count);
  py::array_t<std::uint32_t> flags(st.count);
  py::array_t<std::uint8_t> edge(st.count);
  // The raw pointers are taken while the GIL is held, because the block below works without it and
  // must not touch Python objects.
  double* lam_data = lam.mutable_data();
  double* mu_data = mu.mutable_data();
  double* stress = f.stress.mutable_data();
  const double* strain = f.strain.data();
  std::uint32_t* flag_data = flags.mutable_data();
  std::vector<double> skipped(static_cast<size_t>(st.count)); // each station's share of the sources skipped
  {
    py::gil_scoped_release free;
    const store_sources src = prepare_store_sources(tables.depths(), rs, {}, mode, sink);
    std::vector<medium> el(static_cast<size_t>(st.count));
    // A new numpy array is not initialised, and a bit of these flags is tested below, so they
    // start from zero.
    std::fill(flag_data, flag_data + st.count, 0u);
    results_view v = f.view();
    v.edge = edge.mutable_data();
    store_superpose(tables.depths(), src, mode, 0, st, 0, st.count, v, {el.data(), flag_data, skipped.data()}, sink);
    // This loop has to follow store_superpose, which fills el and the strains. Six components are
    // stored per station, so station 2 starts at element 12.
    for (std::int64_t i = 0; i < st.count; ++i) {
      lam_data[i] = el[static_cast<size_t>(i)].lambda, mu_data[i] = el[static_cast<size_t>(i)].mu;
      // Only the free surface itself carries no traction.
      stresses(strain + 6 * i, lam_data[i], mu_data[i], st.depth[i] == 0.0, stress + 6 * i);
    }
  }
  // The GIL is held again once the block above has ended, as building the dict requires.
  py::dict d = f.to_dict(sink);
  d["lam"] = lam;
  d["mu"] = mu;
  py::array_t<bool> close(st.count);
  for (std::int64_t i = 0; i < st.count; ++i) close.mutable_at(i) = (flag_data[i] & flag_near_interface) != 0;
  d["near_interface"] = close;
  d["edge"] = edge;
  // Given no owner, the array copies the values, so it outlives the local vector.
  d["skipped"] = py::array_t<double>(static_cast<py::ssize_t>(skipped.size()), skipped.data());
  return d;
}

} // namespace

// The shared_ptr holder lets Python keep the prepared tables between calls, so one prepare_store
// can serve many layered_store calls. The nodes property gives one list of depths per layer, built
// anew at each access.
void bind_store_layered(py::module_& m) {
  py::class_<store_tables, store_ptr>(m, "PreparedStore").def_property_readonly("nodes", [](const store_tables& t) {
    std::vector<std::vector<double>> z;
    for (const auto& layer : t.depths().nodes) {
      z.emplace_back();
      for (const observation_node& o : layer) z.back().push_back(o.z);
    }
    return z;
  });
  m.def("prepare_store", &prepare, py::arg("zrec"), py::arg("zs"), py::arg("interfaces"), py::arg("rmin"),
        py::arg("rmax"), py::arg("nr"), py::arg("full"), py::arg("remainder"));
  m.def("layered_store", &layered_store, py::arg("x"), py::arg("y"), py::arg("depth"), py::arg("rects"),
        py::arg("tables"), py::arg("near_field"), py::arg("out") = py::none());
}

} // namespace korva::python
