// Whole input files and result tables: a run as the program runs it, with
// the fields returned, and a table read back into named columns.

#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>

#include "arrays.hpp"
#include "bindings.hpp"
#include "diagnostics.hpp"
#include "interrupt.hpp"
#include "results.hpp"

#include "base/names.hpp"
#include "output/paths.hpp"
#include "output/read_table.hpp"
#include "sequence/sequence.hpp"
#include "sequence/transcript.hpp"

namespace korva::python {

namespace {

// copy_n does no size check, so v must hold at least count values.
py::array_t<double> vector_copy(const std::vector<double>& v, std::size_t count) {
  py::array_t<double> a(static_cast<py::ssize_t>(count));
  std::copy_n(v.begin(), count, a.mutable_data());
  return a;
}

// The route's columns (one per component) as rows of a new array.
template <int K>
void copy_rows(const double* columns, std::int64_t n, double* out) {
  for (std::int64_t i = 0; i < n; ++i)
    for (int k = 0; k < K; ++k) out[K * i + k] = columns[static_cast<std::size_t>(k * n + i)];
}

py::dict run(const std::string& input_file, bool write) {
  summary_sink sink;
  run_output r;
  std::int64_t n = 0;
  {
    interruption stop;
    py::gil_scoped_release free;
    // The lines of the run as the program prints them, the warnings cut
    // after ten of a kind and summed up at the end; the kinds counted whole.
    transcript_counts counts;
    transcript lines(sink, counts);
    local_routes routes(stop.sink());
    r = run_sequence({input_file, make_name80(input_file), write}, routes, lines);
    lines.close();
    n = std::max(r.input.nrec, 0);
  }
  field_arrays f(n);
  double* const disp = f.disp.mutable_data();
  double* const strain = f.strain.mutable_data();
  double* const tilt = f.tilt.mutable_data();
  {
    py::gil_scoped_release free;
    const uncleared_result_columns& c = r.result.results;
    copy_rows<3>(c.disp.data(), n, disp);
    copy_rows<6>(c.strn.data(), n, strain);
    copy_rows<2>(c.tilt.data(), n, tilt);
    f.form_stresses(r.result.elastic, r.result.zrec0);
  }
  py::dict d = f.to_dict(sink);
  const problem& p = r.input;
  d["x"] = vector_copy(p.x, static_cast<std::size_t>(n));
  d["y"] = vector_copy(p.y, static_cast<std::size_t>(n));
  py::array_t<double> rects({static_cast<py::ssize_t>(p.rects.size()), py::ssize_t{9}});
  double* v = rects.mutable_data();
  for (const rectangle& q : p.rects) {
    const double row[9] = {q.slip, q.xs, q.ys, q.zs, q.length, q.width, q.strike, q.dip, q.rake};
    v = std::copy_n(row, 9, v);
  }
  d["rects"] = rects;
  d["model"] = p.iearth == 1 ? "layered" : "homogeneous";
  d["mode"] = p.ixyrec == 0 ? "list" : p.ixyrec == 1 ? "profile" : "grid";
  if (p.ixyrec == 2) d["grid_shape"] = py::make_tuple(p.nyrec, p.nxrec);
  d["depth"] = r.result.zrec0;
  d["lam"] = r.result.elastic.lambda;
  d["mu"] = r.result.elastic.mu;
  py::list written;
  if (write) {
    const table_request t = requested_tables(p.outdir, p.iout, p.outfile);
    for (std::size_t k = 0; k < 4; ++k)
      if (t.selected[k]) written.append(t.path[k]);
  }
  d["tables"] = written;
  return d;
}

py::dict read_table(const std::string& path) {
  result_table t;
  {
    py::gil_scoped_release free;
    t = read_result_table(path);
  }
  // The copy below fills this array without a check, so t.values must hold at most rows times
  // labels values.
  py::array_t<double> values({static_cast<py::ssize_t>(t.rows), static_cast<py::ssize_t>(t.labels.size())});
  std::copy(t.values.begin(), t.values.end(), values.mutable_data());
  py::dict d;
  d["title"] = t.title;
  d["input_line"] = t.input_line;
  d["header"] = t.header;
  d["labels"] = t.labels;
  d["values"] = values;
  return d;
}

} // namespace

void bind_run(py::module_& m) {
  m.def("run", &run, py::arg("input_file"), py::arg("write_tables"));
  m.def("read_table", &read_table, py::arg("path"));
}

} // namespace korva::python
