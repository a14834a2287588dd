#include "generators/store_grn.hpp"

#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "generators/wavenumber_grid.hpp"
#include "tables/store_file.hpp"

namespace korva {

namespace {

// The depth a node is computed at: the upper member of an interface pair,
// the limit from above, just above the interface.
double evaluation_depth(const earth_model& model, const store_node& n) {
  return model.layer_at(n.z) == n.layer ? n.z : std::nextafter(n.z, -std::numeric_limits<double>::infinity());
}

// The grid of observation node k, as korva-grn --zrec would take it.
green_header node_header(const earth_model& model, const green_store& s, const green_header& grid, int k) {
  green_header h = grid;
  h.zrec0 = evaluation_depth(model, s.zrec[static_cast<size_t>(k)]);
  return stack_header(model, h);
}

std::vector<double> source_depths(const earth_model& model, const green_store& s) {
  std::vector<double> z;
  for (const store_node& n : s.zs) z.push_back(evaluation_depth(model, n));
  return z;
}

// Puts rows into the places of one observation node.
class node_rows final : public green_row_sink {
public:
  node_rows(double* base, const green_store& s) : base_(base), s_(s) {}
  void rows(int first, int count, const green_record* records, const explosion_record* explosion) override {
    const record_layout* layouts[4] = {&layout_of(green_source::strike_slip), &layout_of(green_source::dip_slip),
                                       &layout_of(green_source::clvd), &layout_of(green_source::explosion)};
    const int sources = s_.has_explosion() && explosion ? 4 : 3;
    // On all cores: the first touch of a node's pages costs more than the copy.
    const long long places = static_cast<long long>(count) * s_.nr;
#pragma omp parallel for schedule(static)
    for (long long p = 0; p < places; ++p) {
      const int d = static_cast<int>(p / s_.nr), i = static_cast<int>(p % s_.nr);
      const green_record& rec = records[p];
      const double* values[4] = {rec.ss, rec.ds, rec.cl, explosion ? explosion[p].ex : nullptr};
      double* at = base_ + s_.offset(0, first + d, i);
      for (int q = 0; q < sources; ++q)
        for (int m = 0; m < layouts[q]->count; ++m) at[layouts[q]->offset[static_cast<size_t>(m)]] = values[q][m];
    }
  }

private:
  double* base_;
  const green_store& s_;
};

// The regular grid the layout came from.
green_header grid_of(const green_store& s) {
  green_header h;
  h.nr = s.nr, h.rmin = s.rmin, h.rmax = s.rmax;
  // The source grid's ends are the first and last nodes (what the
  // wavenumber grid is made for); the depths themselves are the nodes.
  h.zsmin = s.zs.front().z, h.zsmax = s.zs.back().z;
  h.nzs = s.nzs();
  return h;
}

} // namespace

green_store store_layout(const earth_model& model, const store_request& request, const stack_settings& settings) {
  green_store s;
  s.model_name = model.name;
  s.model_text = request.model_text;
  s.command = request.command;
  s.accuracy = settings.accuracy > 0 ? settings.accuracy : default_accuracy;
  std::vector<double> top, lambda, mu;
  for (const earth_layer& l : model.layers) {
    top.push_back(l.top), lambda.push_back(l.elastic.lambda), mu.push_back(l.elastic.mu);
    if (l.top > 0) s.interfaces.push_back(l.top);
  }
  const green_header& g = request.grid;
  const double dzs = (g.zsmax - g.zsmin) / (g.nzs - 1);
  std::vector<double> zs(static_cast<size_t>(g.nzs));
  for (int j = 0; j < g.nzs; ++j) zs[static_cast<size_t>(j)] = g.zsmin + j * dzs; // as stack_rows forms them
  s.zrec = store_nodes(request.zrec, top, lambda, mu);
  s.zs = store_nodes(zs, top, lambda, mu);
  s.nr = g.nr, s.rmin = g.rmin, s.rmax = g.rmax;
  s.dr = (g.rmax - g.rmin) / (g.nr - 1);
  s.place = settings.explosion ? explosion_place_size : place_size;
  const std::vector<double> depths = source_depths(model, s);
  for (int k = 0; k < s.nzrec(); ++k) check_stack_depths(model, node_header(model, s, grid_of(s), k), depths, settings);
  return s;
}

void store_node_tables(const earth_model& model, const green_store& s, int k, const stack_settings& settings,
                       double* full, double* remainder, progress_sink* progress) {
  node_rows f(full, s), r(remainder, s);
  stack_depth_rows(model, node_header(model, s, grid_of(s), k), source_depths(model, s), settings, f, &r, progress);
}

green_store compute_green_store(const earth_model& model, const store_request& request, const stack_settings& settings,
                                progress_sink* progress) {
  green_store s = store_layout(model, request, settings);
  s.full = zeroed_doubles(s.zrec.size() * s.node_stride());
  s.remainder = zeroed_doubles(s.zrec.size() * s.node_stride());
  for (int k = 0; k < s.nzrec(); ++k)
    store_node_tables(model, s, k, settings, s.full_at(k, 0, 0), s.remainder_at(k, 0, 0), progress);
  return s;
}

void write_green_store_file(const earth_model& model, const store_request& request, const stack_settings& settings,
                            const std::string& path, progress_sink* progress) {
  const green_store s = store_layout(model, request, settings);
  store_file_writer out(path, s);
  // Node k goes to the file on a thread of its own while node k + 1 is
  // computed (the file's library is called from one thread at a time).
  struct written {
    zeroed_doubles full, remainder;
  };
  // Two buffers, each written whole for every node but for the padding,
  // which stays zero.
  std::vector<written> node(2);
  for (written& w : node) {
    w.full = zeroed_doubles(s.node_stride());
    w.remainder = zeroed_doubles(s.node_stride());
  }
  std::thread writer;
  std::exception_ptr failed;
  auto wait = [&] {
    if (writer.joinable()) writer.join();
    if (failed) std::rethrow_exception(failed);
  };
  try {
    for (int k = 0; k < s.nzrec(); ++k) {
      written& w = node[static_cast<size_t>(k % 2)];
      store_node_tables(model, s, k, settings, w.full.data(), w.remainder.data(), progress);
      wait();
      writer = std::thread([&out, &w, &failed, k] {
        try {
          out.node(k, w.full.data(), w.remainder.data());
        } catch (...) {
          failed = std::current_exception();
        }
      });
    }
    wait();
  } catch (...) {
    if (writer.joinable()) writer.join();
    throw;
  }
  out.commit();
}

} // namespace korva
