// The layered half-space: Green-function tables read from files or built in
// memory for a homogeneous half-space, the superposition over stations and
// the unit responses of rectangles.

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "aliasing.hpp"
#include "arrays.hpp"
#include "bindings.hpp"
#include "diagnostics.hpp"
#include "interrupt.hpp"
#include "point_rows.hpp"
#include "results.hpp"

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "generators/earth_model.hpp"
#include "generators/memory_runs.hpp"
#include "generators/stack_grn.hpp"
#include "layered/discretise.hpp"
#include "layered/layered_sources.hpp"
#include "layered/superpose.hpp"
#include "layered/unit_responses.hpp"
#include "okada/point_sources.hpp"
#include "tables/grid_rules.hpp"
#include "tables/prepared_tables.hpp"

namespace korva::python {

namespace {

using tables_ptr = std::shared_ptr<prepared_tables>;

// A table's source by its short name.
green_source source_named(const std::string& source) {
  if (source == "ss") return green_source::strike_slip;
  if (source == "ds") return green_source::dip_slip;
  if (source == "cl") return green_source::clvd;
  if (source == "ex") return green_source::explosion;
  // refuse does not return, so an unknown name never falls through without a value.
  refuse("source must be 'ss', 'ds', 'cl' or 'ex' (strike-slip, dip-slip, clvd, explosion), not '" + source + "'");
}

// The values of one source in file order for every grid place, (nzs, nr,
// columns).
py::array_t<double> columns_of(const prepared_tables& tables, const std::string& source) {
  const green_tables& g = *tables;
  const green_source s = source_named(source);
  // Checked before the array is made, because the loop below would otherwise ask the records for
  // explosion values that these tables do not hold.
  if (s == green_source::explosion && !g.has_explosion())
    refuse("these tables have no explosion table (read_green_tables with ex, or explosion=True)");
  const record_layout& layout = layout_of(s);
  py::array_t<double> a({static_cast<py::ssize_t>(g.grid.nzs), static_cast<py::ssize_t>(g.grid.nr),
                         static_cast<py::ssize_t>(layout.count)});
  auto v = a.mutable_unchecked<3>();
  // The array has the source depth first, while g.at takes the distance index first. The layout's
  // offset leads from column m of the file to its place in the stored record. Access through v has
  // no bounds checks, so the three loops must keep to the shape given above.
  for (int j = 0; j < g.grid.nzs; ++j)
    for (int i = 0; i < g.grid.nr; ++i)
      for (int m = 0; m < layout.count; ++m) v(j, i, m) = g.at(i, j)[layout.offset[static_cast<std::size_t>(m)]];
  return a;
}

// Runs over the same layout as columns_of, so name m belongs to index m of the last axis there. It
// needs only the source's name, which is why it can be bound as a static method.
py::list column_names(const std::string& source) {
  const record_layout& layout = layout_of(source_named(source));
  py::list names;
  for (int m = 0; m < layout.count; ++m) names.append(layout.name[static_cast<std::size_t>(m)]);
  return names;
}

// Each value is computed from first and not from its neighbour, so rounding does not build up
// along the grid. With first 1000, step 500 and count 3 the values are 1000, 1500 and 2000.
py::array_t<double> grid_of(double first, double step, int count) {
  py::array_t<double> a(count);
  auto v = a.mutable_unchecked<1>();
  for (int i = 0; i < count; ++i) v(i) = first + i * step;
  return a;
}

// The three tables, and the explosion table and the source constants when
// their paths are not empty.
tables_ptr read_tables(const std::string& ss, const std::string& ds, const std::string& cl, const std::string& ex,
                       const std::string& constants) {
  auto g = std::make_shared<prepared_tables>();
  {
    py::gil_scoped_release free;
    // What the reader reports goes to this local sink, and none of it is returned to Python. A
    // failure is thrown instead, and the interpreter is taken back as the block is left, before
    // the exception is translated.
    discard_sink lines;
    *g = read_green_table_set(green_table_files{{ss, ds, cl}, ex, constants}, lines);
  }
  return g;
}

// The grid of a generator's tables, checked by the grid rules of korva-hsgrn
// and korva-grn (tables/grid_rules.hpp), each fault named by its argument;
// the moduli are checked where they are given.
green_header table_grid(double depth, double rmin, double rmax, int nr, double zsmin, double zsmax, int nzs) {
  green_header h;
  // finite comes before the grid rules, so a NaN or an infinity is refused under its own
  // argument's name and the rules below see only finite numbers.
  h.nr = nr, h.rmin = finite(rmin, "the first distance"), h.rmax = finite(rmax, "the last distance");
  h.nzs = nzs, h.zsmin = finite(zsmin, "the first source depth"), h.zsmax = finite(zsmax, "the last source depth");
  h.zrec0 = finite(depth, "depth");
  // The moduli are left out because h has none yet: halfspace fills them in after this call, and
  // layered_generator has an earth model in their place.
  const std::optional<grid_fault> fault = grid_fault_of(h, {.from_zero = true, .moduli = false});
  if (!fault) return h;
  const grid_rule r = fault->rule;
  // A fault in the steps can come from either axis, so it names both. Every rule not listed here
  // falls to the last branch and is blamed on zs, so a new rule about another argument needs its
  // own case. A distance_count fault, for example, gives a message starting with "r: ".
  const char* argument = r == grid_rule::observation_depth                             ? "depth"
                         : r == grid_rule::steps                                       ? "r, zs"
                         : r == grid_rule::distance_count || r == grid_rule::distances ? "r"
                                                                                       : "zs";
  refuse(std::string(argument) + ": " + fault->text);
}

tables_ptr halfspace(double lam, double mu, double depth, double rmin, double rmax, int nr, double zsmin, double zsmax,
                     int nzs, bool explosion) {
  // The moduli are checked first, then the grid, and the header is completed only when both have
  // passed.
  const medium m = medium_of(lam, mu);
  green_header h = table_grid(depth, rmin, rmax, nr, zsmin, zsmax, nzs);
  h.lambda = m.lambda, h.mu = m.mu;
  auto g = std::make_shared<prepared_tables>();
  // Made while the interpreter is still held, as its constructor requires, and outside the block
  // so that it outlives the computation. If the sink throws, the block first takes the interpreter
  // back, then SIGINT gets its former handler again. stop.sink() is null where nothing is watched.
  interruption stop;
  {
    py::gil_scoped_release free;
    *g = halfspace_tables(h, stop.sink(), explosion);
  }
  return g;
}

// An earth model from a file (its failures are OSError naming it) or from
// rows of top, vp, vs, rho (ValueError).
earth_model model_of(const py::object& model) {
  // Only a str counts as a file name; any other object, a pathlib.Path included, goes on to the
  // conversion to a float64 array. An io_error from the file is left to the module's translator,
  // which makes it an OSError.
  if (py::isinstance<py::str>(model)) return read_earth_model(model.cast<std::string>());
  const contiguous_doubles rows = model.cast<contiguous_doubles>();
  // The number of dimensions is tested first, since asking a one-dimensional array for shape(1)
  // would itself throw.
  if (rows.ndim() != 2 || rows.shape(1) != 4)
    refuse("an earth model is a file name or rows of (top, vp, vs, rho) in m, m/s, m/s, kg/m^3");
  std::vector<earth_layer> layers;
  for (py::ssize_t j = 0; j < rows.shape(0); ++j) {
    earth_layer l;
    l.top = rows.at(j, 0), l.vp = rows.at(j, 1), l.vs = rows.at(j, 2), l.rho = rows.at(j, 3);
    layers.push_back(l);
  }
  // No file is involved here, so an io_error must not reach the translator and come out as an
  // OSError; refuse turns its text into a ValueError.
  try {
    return make_earth_model("the earth model", std::move(layers));
  } catch (const io_error& e) {
    refuse(e.what());
  }
}

tables_ptr layered_generator(const py::object& model, double depth, double rmin, double rmax, int nr, double zsmin,
                             double zsmax, int nzs, double accuracy, bool explosion) {
  const earth_model m = model_of(model);
  const green_header h = table_grid(depth, rmin, rmax, nr, zsmin, zsmax, nzs);
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well. Both ends are allowed: 1e-12 and 1e-3 pass, 1e-2 does not.
  if (!(accuracy >= 1e-12 && accuracy <= 1e-3))
    refuse("accuracy must be between 1e-12 and 1e-3, not " + show(accuracy));
  stack_settings settings;
  settings.accuracy = accuracy;
  settings.explosion = explosion;
  // The model and the grid are checked together before the long computation. Only this check is
  // inside the try, so an io_error thrown by stack_tables itself would still become an OSError.
  // The completed header serves the check alone; stack_tables is given h as table_grid returned
  // it.
  try {
    check_stack_grid(m, stack_header(m, h), settings);
  } catch (const io_error& e) {
    refuse(e.what());
  }
  auto g = std::make_shared<prepared_tables>();
  interruption stop;
  {
    py::gil_scoped_release free;
    *g = stack_tables(m, h, settings, stop.sink());
  }
  return g;
}

// The superposition of point sources ps over the stations, as a result dict,
// into out's arrays (field_arrays) or new ones.
py::dict superposed(const stations& st, const point_sources& ps, const prepared_tables& tables, summary_sink& sink,
                    const py::object& out) {
  const green_tables& g = *tables;
  // Made with the interpreter held, since it deals with Python arrays; the computation below then
  // writes only through its view.
  field_arrays f(st.count, out);
  // Beside the fields: each station's share of the sources skipped, and
  // whether a pair took the singular-pair rule (near_source).
  // Arrays of Python's only where a station has something to show (None
  // otherwise), so that repeated calls with out= allocate no arrays.
  std::vector<double> skipped(static_cast<std::size_t>(st.count));
  std::vector<std::uint32_t> flags(static_cast<std::size_t>(st.count), 0u);
  // extras holds bare pointers into the two vectors, so they must keep their size and stay alive
  // until superpose has returned.
  superpose_extras extras{skipped.data(), flags.data(), true};
  interruption stop;
  {
    py::gil_scoped_release free;
    superpose(tables, ps, st, 0, st.count, f.view(), sink, stop.sink(), instruction_set::automatic, extras);
    // Has to follow superpose, which fills the fields through f.view(). The moduli and the
    // observation depth are those of the tables.
    f.form_stresses({g.grid.lambda, g.grid.mu}, g.grid.zrec0);
  }
  py::dict d = f.to_dict(sink);
  // Both keys are set first, so a caller finds them in every result and needs to test only for
  // None.
  d["skipped"] = py::none();
  d["near_source"] = py::none();
  // Given no owner for the memory, the array copies the values, so it stays valid after the vector
  // is gone.
  if (std::any_of(skipped.begin(), skipped.end(), [](double v) { return v != 0; }))
    d["skipped"] = py::array_t<double>(static_cast<py::ssize_t>(skipped.size()), skipped.data());
  // The flag is one bit of the word, hence the mask: a station with only other bits set does not
  // count. One station with the bit is enough for an array over all stations, False at the rest.
  if (std::any_of(flags.begin(), flags.end(), [](std::uint32_t v) { return (v & flag_near_source) != 0; })) {
    py::array_t<bool> near(static_cast<py::ssize_t>(st.count));
    for (std::size_t i = 0; i < flags.size(); ++i) near.mutable_data()[i] = (flags[i] & flag_near_source) != 0;
    d["near_source"] = near;
  }
  d["depth"] = g.grid.zrec0;
  d["lam"] = g.grid.lambda;
  d["mu"] = g.grid.mu;
  return d;
}

py::dict layered(const doubles& x, const doubles& y, const contiguous_doubles& rects, const prepared_tables& tables,
                 const py::object& out) {
  const stations st = stations_of(x, y);
  // With false, rows have nine columns and the homogeneous model's test that a rectangle lies in
  // the medium is not made.
  const std::vector<rectangle> rs = rectangles_of(rects, false);
  const green_tables& g = *tables;
  check_rectangle_openings(rs, g); // stop_error, ValueError in Python
  // One sink serves both the discretisation and the superposition, so the result's diagnostics
  // cover the two steps together.
  summary_sink sink;
  point_sources ps;
  {
    py::gil_scoped_release free;
    // Rectangles become point sources using the tables' own depth range and grid steps, so the
    // same rectangles can give other point sources with other tables.
    ps = kordisc(rs, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
  }
  return superposed(st, ps, tables, sink, out);
}

// Point sources of one kind (0 moment tensors, with rtp in the catalogue's
// order; 1 Mogi sources; 2 point openings), one row each, each value finite
// and the depth above 0 (okada/point_sources.hpp), turned into the
// superposition's weights with the tables (layered/layered_sources.hpp).
py::dict layered_point_sources(const doubles& x, const doubles& y, const contiguous_doubles& sources, int kind,
                               bool rtp, const prepared_tables& tables, const py::object& out) {
  const stations st = stations_of(x, y);
  const green_tables& g = *tables;
  summary_sink sink;
  point_sources ps;
  // Runs with the interpreter held and collects all rows into ps before superposed releases it. A
  // Mogi row supplies four values and an opening row six. Only the tensor branch is handed the
  // sink.
  for_each_point_row(sources, static_cast<point_kind>(kind), rtp, [&](const double* v, std::size_t index) {
    // The last branch takes every kind other than 0 and 1, so a further kind would need its own
    // branch here.
    if (kind == 0)
      add_layered_tensor(v[0], v[1], v[2], tensor_of_row(v, rtp), g, index, ps, sink);
    else if (kind == 1)
      add_layered_mogi(v[0], v[1], v[2], v[3], g, index, ps);
    else
      add_layered_opening(v[0], v[1], v[2], v[3], v[4], v[5], g, index, ps);
  });
  return superposed(st, ps, tables, sink, out);
}

py::tuple unit_responses_layered(const doubles& x, const doubles& y, const contiguous_doubles& rects,
                                 const prepared_tables& tables, const py::object& out, bool opening) {
  // Coordinates that share memory with out are read from a copy (aliasing.hpp).
  const doubles xs = apart_from(x, out), ys = apart_from(y, out);
  // st is a view of xs and ys, not of x and y, so these two must live until the computation has
  // ended.
  const stations st = stations_of(xs, ys);
  const std::vector<rectangle> rs = rectangles_of(rects, false);
  // Refused before unit_matrix is called, so that a call which cannot succeed allocates no matrix.
  if (opening && !tables->has_explosion())
    refuse("the unit responses of opening need the explosion table (read_green_tables with ex, or "
           "explosion=True), and these tables have none");
  unit_response_view view;
  // Opening adds a third slip component. For 100 stations and 5 rectangles the shape is (100, 5,
  // 3, 3) with it and (100, 5, 2, 3) without. The call also sets view, through which the
  // computation writes into the matrix.
  py::array matrix = unit_matrix(out, st.count, static_cast<std::int64_t>(rs.size()), view, opening ? 3 : 2);
  summary_sink sink;
  interruption stop;
  {
    py::gil_scoped_release free;
    layered_unit_responses(tables, rs, st, 0, st.count, view, sink, stop.sink(), opening);
  }
  // The matrix comes back even when the caller supplied out, with the number of warnings and the
  // counts per kind beside it. The sink's text lines are not returned.
  return py::make_tuple(matrix, sink.nwarn(), sink.kinds());
}

} // namespace

void bind_layered(py::module_& m) {
  // The shared_ptr holder matches tables_ptr, so a Python object shares ownership of the tables
  // the functions below return. No constructor is bound: Python gets its Tables from those
  // functions. The class is registered before them so that their signatures can show its Python
  // name.
  py::class_<prepared_tables, std::shared_ptr<prepared_tables>>(m, "Tables")
      .def_property_readonly("nr", [](const prepared_tables& g) { return g->grid.nr; })
      .def_property_readonly("rmin", [](const prepared_tables& g) { return g->grid.rmin; })
      .def_property_readonly("rmax", [](const prepared_tables& g) { return g->grid.rmax; })
      .def_property_readonly("nzs", [](const prepared_tables& g) { return g->grid.nzs; })
      .def_property_readonly("zsmin", [](const prepared_tables& g) { return g->grid.zsmin; })
      .def_property_readonly("zsmax", [](const prepared_tables& g) { return g->grid.zsmax; })
      .def_property_readonly("depth", [](const prepared_tables& g) { return g->grid.zrec0; })
      .def_property_readonly("lam", [](const prepared_tables& g) { return g->grid.lambda; })
      .def_property_readonly("mu", [](const prepared_tables& g) { return g->grid.mu; })
      .def_property_readonly("dr", [](const prepared_tables& g) { return g->dr; })
      .def_property_readonly("dzs", [](const prepared_tables& g) { return g->dzs; })
      .def_property_readonly("r", [](const prepared_tables& g) { return grid_of(g->grid.rmin, g->dr, g->grid.nr); })
      .def_property_readonly("zs", [](const prepared_tables& g) { return grid_of(g->grid.zsmin, g->dzs, g->grid.nzs); })
      .def_property_readonly("explosion", [](const prepared_tables& g) { return g->has_explosion(); })
      .def_property_readonly("source_constants", [](const prepared_tables& g) { return !g->sources.empty(); })
      .def("values", &columns_of, py::arg("source"))
      .def_static("columns", &column_names, py::arg("source"));
  m.def("read_green_tables", &read_tables, py::arg("ss"), py::arg("ds"), py::arg("cl"), py::arg("ex"),
        py::arg("constants"));
  m.def("halfspace_tables", &halfspace, py::arg("lam"), py::arg("mu"), py::arg("depth"), py::arg("rmin"),
        py::arg("rmax"), py::arg("nr"), py::arg("zsmin"), py::arg("zsmax"), py::arg("nzs"), py::arg("explosion"));
  // model is passed on as a plain object, because model_of decides at run time between a file name
  // and rows.
  m.def("layered_tables", &layered_generator, py::arg("model"), py::arg("depth"), py::arg("rmin"), py::arg("rmax"),
        py::arg("nr"), py::arg("zsmin"), py::arg("zsmax"), py::arg("nzs"), py::arg("accuracy"), py::arg("explosion"));
  m.def("layered", &layered, py::arg("x"), py::arg("y"), py::arg("rects"), py::arg("tables"),
        py::arg("out") = py::none());
  m.def("layered_point_sources", &layered_point_sources, py::arg("x"), py::arg("y"), py::arg("sources"),
        py::arg("kind"), py::arg("rtp"), py::arg("tables"), py::arg("out") = py::none());
  // Unlike in the two functions above, out has no default here, so the caller must pass None to
  // get a new matrix.
  m.def("unit_responses_layered", &unit_responses_layered, py::arg("x"), py::arg("y"), py::arg("rects"),
        py::arg("tables"), py::arg("out"), py::arg("opening"));
}

} // namespace korva::python
