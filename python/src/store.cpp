// korva._core.read_green_store: a Green-function store read by the library's
// reader (tables/green_store.hpp), handed to Python as numpy arrays that
// share the store's memory (the tables are not copied: a store of 50 depths
// on the crust grid holds gigabytes).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "diagnostics.hpp"

#include "tables/green_store.hpp"

namespace korva::python {

namespace {

namespace py = pybind11;

py::dict nodes_of(const std::vector<store_node>& nodes) {
  const py::ssize_t n = static_cast<py::ssize_t>(nodes.size());
  py::array_t<double> z(n), lambda(n), mu(n);
  py::array_t<int> layer(n);
  for (py::ssize_t i = 0; i < n; ++i) {
    const store_node& x = nodes[static_cast<size_t>(i)];
    z.mutable_at(i) = x.z, layer.mutable_at(i) = x.layer, lambda.mutable_at(i) = x.lambda, mu.mutable_at(i) = x.mu;
  }
  py::dict d;
  d["z"] = z, d["layer"] = layer, d["lam"] = lambda, d["mu"] = mu;
  return d;
}

py::dict read_store(const std::string& path) {
  auto s = std::make_shared<green_store>();
  summary_sink sink;
  {
    py::gil_scoped_release free;
    *s = read_green_store(path, sink);
  }
  // The arrays keep the store alive.
  auto* keep = new std::shared_ptr<green_store>(s);
  const py::capsule owner(keep, [](void* p) { delete static_cast<std::shared_ptr<green_store>*>(p); });
  const std::vector<py::ssize_t> shape = {s->nzrec(), s->nzs(), s->nr, s->place};
  auto table = [&](const zeroed_doubles& v) {
    py::array_t<double> a(shape, v.data(), owner);
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
  };
  py::array_t<double> r(s->nr);
  for (int i = 0; i < s->nr; ++i) r.mutable_at(i) = i + 1 == s->nr ? s->rmax : s->rmin + i * s->dr;
  py::dict d;
  d["model_name"] = s->model_name;
  d["model_text"] = s->model_text;
  d["command"] = s->command;
  d["accuracy"] = s->accuracy;
  d["interfaces"] = s->interfaces;
  d["zrec"] = nodes_of(s->zrec);
  d["zs"] = nodes_of(s->zs);
  d["r"] = r;
  d["dr"] = s->dr;
  d["full"] = table(s->full);
  d["remainder"] = table(s->remainder);
  d["lines"] = sink.lines();
  return d;
}

} // namespace

void bind_store(py::module_& m) {
  m.def("read_green_store", &read_store, py::arg("path"));
  m.attr("store_available") = green_store_available();
}

} // namespace korva::python
