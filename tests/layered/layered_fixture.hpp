#pragma once
// Scratch tables and runs of the layered route for the tests: table files
// written from a function of (source, distance index, depth index, value), a
// fresh scratch directory per test, and the terminal output of a call.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/records.hpp"
#include "app/terminal.hpp"
#include "app/terminal_sink.hpp"
#include "model/fields.hpp"
#include "model/point_sources.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace korva::test {

// A value of a table: source, distance index i and depth index j (from 0),
// value index v in file order.
using table_value = std::function<double(green_source, int, int, int)>;

inline std::string header_line(const green_header& h) {
  char line[400];
  std::snprintf(line, sizeof line, "%d %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g", h.nr, h.rmin, h.rmax, h.nzs,
                h.zsmin, h.zsmax, h.zrec0, h.lambda, h.mu);
  return line;
}

// One table file: a comment, the header, the body with one record per line.
inline void write_table(const std::filesystem::path& file, const green_header& h, green_source s,
                        const table_value& value, const std::string& header = "") {
  std::ofstream out(file);
  out << "# test table\n" << (header.empty() ? header_line(h) : header) << "\n";
  const int count = layout_of(s).count;
  char text[40];
  for (int j = 0; j < h.nzs; ++j)
    for (int i = 0; i < h.nr; ++i) {
      for (int v = 0; v < count; ++v) {
        std::snprintf(text, sizeof text, "%.17g", value(s, i, j, v));
        out << (v ? " " : "") << text;
      }
      out << "\n";
    }
}

class scratch_dir : public ::testing::Test {
protected:
  void SetUp() override {
    // Short: the layered route takes the table directory from an 80-column field.
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() /
          ("korva_l" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::array<std::string, 3> paths() const {
    return {(dir / "ss.dat").string(), (dir / "ds.dat").string(), (dir / "cl.dat").string()};
  }
  void write_tables(const green_header& h, const table_value& value) {
    auto p = paths();
    write_table(p[0], h, green_source::strike_slip, value);
    write_table(p[1], h, green_source::dip_slip, value);
    write_table(p[2], h, green_source::clvd, value);
  }

  std::filesystem::path dir;
};

// The terminal output of f().
template <class F>
std::string terminal_of(F&& f) {
  flush_terminal();
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    flush_terminal();
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  flush_terminal();
  return ::testing::internal::GetCapturedStdout();
}

// The message of the exception of type E thrown by f, or "" when none is.
template <class E, class F>
std::string message_of(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

inline int count_of(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// The tables of paths as the layered route reads them, its lines printed on
// the terminal.
inline prepared_tables read_green_tables(const std::array<std::string, 3>& path) {
  terminal_sink sink;
  return korva::read_green_tables(path, sink);
}

// The driver's records with room for nrec points and nrect rectangles; what
// they held is kept.
inline void records_for(int nrec, int nrect) {
  if (obsarray.leading < nrec) {
    std::vector<double> x = obsarray.xrec, y = obsarray.yrec;
    obsarray.resize(nrec);
    std::copy(x.begin(), x.end(), obsarray.xrec.begin());
    std::copy(y.begin(), y.end(), obsarray.yrec.begin());
  }
  rectangles_t& r = rectangles;
  const auto n = static_cast<size_t>(nrect);
  if (r.slip.size() < n)
    for (auto* v : {&r.slip, &r.xs, &r.ys, &r.zs, &r.length, &r.width, &r.strike, &r.dip, &r.rake}) v->resize(n);
}

// Point sources and stations of a superposition test, and its results.
struct layered_case {
  point_sources ps;
  std::vector<double> x = std::vector<double>(1000), y = std::vector<double>(1000);
  result_columns res{1000};

  void set_source(int k, double xk, double yk, double zk, std::array<double, 5> w) {
    const auto n = static_cast<size_t>(k) + 1;
    if (ps.size() < n) {
      ps.x.resize(n), ps.y.resize(n), ps.z.resize(n), ps.w.resize(n);
    }
    const auto kk = static_cast<size_t>(k);
    ps.x[kk] = xk, ps.y[kk] = yk, ps.z[kk] = zk, ps.w[kk] = w;
  }
  // The first nps sources.
  point_sources first(int nps) const {
    point_sources p = ps;
    const auto n = static_cast<size_t>(nps);
    p.x.resize(n), p.y.resize(n), p.z.resize(n), p.w.resize(n);
    return p;
  }
  stations points(int nrec) const { return station_arrays(x.data(), y.data(), nrec); }
  double disp(int k, int p) { return res.view().disp(p, k); }
  double strn(int k, int p) { return res.view().strn(p, k); }
  double tilt(int k, int p) { return res.view().tilt(p, k); }
};

// The results of the driver's records.
inline double disp(int k, int p) { return obsarray.results().disp(p, k); }
inline double strn(int k, int p) { return obsarray.results().strn(p, k); }
inline double tilt(int k, int p) { return obsarray.results().tilt(p, k); }

} // namespace korva::test
