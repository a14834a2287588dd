#include "greens/halfspace.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "okada/dc3d0.hpp"
#include "base/errors.hpp"
#include "base/parallel.hpp"

namespace korva {

namespace {

// Displacement and gradient in the observation frame (x, y, z down):
// g[i][j] = d(u_i)/d(x_j).
struct response {
  double u[3];
  double g[3][3];
};

// A point double couple of unit potency at depth zs below the origin, strike
// along (c, s), dip in degrees, strike-slip and dip-slip potencies pot1 and
// pot2, seen at (r, 0, zrec0). dc3d0 works in the source frame x' along
// strike, y' = (s, -c, 0), z' up; its results are turned back with the same
// matrix, which is its own inverse.
response double_couple(const green_header& h, double r, double zs, double c, double s, double dip, double pot1,
                       double pot2) {
  const double alpha = (h.lambda + h.mu) / (h.lambda + 2 * h.mu);
  dc3d0_scratch w;
  dccon0(static_cast<double>(static_cast<float>(alpha)), static_cast<double>(static_cast<float>(dip)), w.c0);
  out12 v;
  int iret = 0;
  dc3d0(w, static_cast<float>(r * c), static_cast<float>(r * s), static_cast<float>(-h.zrec0), static_cast<float>(zs),
        static_cast<float>(pot1), static_cast<float>(pot2), 0.0f, 0.0f, v, iret);
  const double rot[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, -1}};
  // d[a][b] = d(u'_a)/d(x'_b) from the order ux uy uz, d/dx', d/dy', d/dz'.
  double d[3][3];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) d[a][b] = v[3 + 3 * b + a];
  response out{};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) out.u[i] += rot[i][a] * v[a];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) out.g[i][j] += rot[i][a] * rot[j][b] * d[a][b];
  return out;
}

response combine(const response& p, double fp, const response& q, double fq) {
  response out{};
  for (int i = 0; i < 3; ++i) {
    out.u[i] = fp * p.u[i] + fq * q.u[i];
    for (int j = 0; j < 3; ++j) out.g[i][j] = fp * p.g[i][j] + fq * q.g[i][j];
  }
  return out;
}

// Cylindrical components on the x axis (t = 0): r along x, t along y.
void fill_f(const response& v, double* rec, const int (&at)[7]) {
  const double value[7] = {v.u[2],       v.u[0], v.g[2][2], v.g[0][0], v.g[1][1], 0.5 * (v.g[2][0] + v.g[0][2]),
                           v.g[2][0]};
  for (int m = 0; m < 7; ++m) rec[at[m]] = value[m];
}

void fill_g(const response& v, double* rec, const int (&at)[3]) {
  const double value[3] = {v.u[1], 0.5 * (v.g[0][1] + v.g[1][0]), 0.5 * (v.g[2][1] + v.g[1][2])};
  for (int m = 0; m < 3; ++m) rec[at[m]] = value[m];
}

// Positions in a file record of uz ur ezz err ett ezr uzr and of ut ert ezt.
constexpr int dc_f[7] = {0, 1, 3, 4, 5, 6, 9};
constexpr int dc_g[3] = {2, 7, 8};
constexpr int cl_f[7] = {0, 1, 2, 3, 4, 5, 6};

void append_value(std::string& out, double v) {
  char text[40];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 8);
  (void)ec;
  out.append(text, end);
}

std::string header_text(const green_header& h) {
  char line[400];
  std::snprintf(line, sizeof line, "%d %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g\n", h.nr, h.rmin, h.rmax, h.nzs,
                h.zsmin, h.zsmax, h.zrec0, h.lambda, h.mu);
  return line;
}

struct out_file {
  explicit out_file(const std::string& path) : name(path), f(std::fopen(path.c_str(), "w")) {
    if (!f) throw io_error("cannot open '" + path + "' for writing: " + std::strerror(errno));
  }
  ~out_file() {
    if (f) std::fclose(f);
  }
  void write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
      throw io_error("cannot write '" + name + "': " + std::strerror(errno));
  }
  void close() {
    const int rc = std::fclose(f);
    f = nullptr;
    if (rc != 0) throw io_error("cannot write '" + name + "': " + std::strerror(errno));
  }
  std::string name;
  std::FILE* f;
};

} // namespace

halfspace_record halfspace_values(const green_header& h, double r, double zs) {
  const response w1 = double_couple(h, r, zs, 1, 0, 90, 1, 0);
  const response thrust_x = double_couple(h, r, zs, 1, 0, 45, 0, 1);
  const response thrust_y = double_couple(h, r, zs, 0, 1, 45, 0, 1);
  const response w2 = double_couple(h, r, zs, 0, 1, 90, 0, 1);
  const response w5_minus = double_couple(h, r, zs, 1, 0, 90, 0, 1);  // Myz = -1: the east side up
  halfspace_record rec{};
  fill_f(combine(thrust_x, 1, thrust_y, -1), rec.ss, dc_f);
  fill_g(w1, rec.ss, dc_g);
  fill_f(w2, rec.ds, dc_f);
  fill_g(w5_minus, rec.ds, dc_g);
  fill_f(combine(thrust_x, 0.5, thrust_y, 0.5), rec.cl, cl_f);
  return rec;
}

void write_halfspace_tables(const green_header& h, const std::array<std::string, 3>& path) {
  // The weights of the discretisation: w1 = Mxy, w2 = Mxz, w3 = Mzz,
  // w4 = (Mxx - Myy)/2 and w5 = Myz of the potency tensor M (the moment tensor
  // divided by mu at the source).
  static const char* const what[3] = {
      "strike-slip source of unit potency: F columns (uz ur ezz err ett ezr duz/dr) respond to "
      "w4 = (Mxx-Myy)/2 = 1, G columns (ut ert ezt) to w1 = Mxy = 1",
      "dip-slip source of unit potency: F columns (uz ur ezz err ett ezr duz/dr) respond to "
      "w2 = Mxz = 1, G columns (ut ert ezt) to w5 = Myz = -1",
      "clvd source of unit potency: w3 = Mzz = 1 with Mxx = Myy = -1/2"};
  static const char* const columns[3] = {"uz ur ut ezz err ett ezr ert ezt duz/dr", "uz ur ut ezz err ett ezr ert ezt duz/dr",
                                         "uz ur ezz err ett ezr duz/dr"};
  std::vector<std::unique_ptr<out_file>> out;
  for (int k = 0; k < 3; ++k) {
    out.push_back(std::make_unique<out_file>(path[static_cast<size_t>(k)]));
    out_file& f = *out.back();
    f.write("# korva-hsgrn: Green functions of a homogeneous half-space (point source of Okada 1992)\n");
    f.write(std::string("# ") + what[k] + "\n");
    f.write("# M: potency tensor (moment tensor / mu at the source); x north, y east, z down\n");
    f.write("# values due north of the source (azimuth 0, counted from x towards y); "
            "r away from the source axis, t towards increasing azimuth\n");
    f.write(std::string("# record columns: ") + columns[k] + "\n");
    f.write("# nr rmin rmax nzs zsmin zsmax zrec0 lambda mu, then nzs x nr records, depth by depth\n");
    f.write(header_text(h));
  }
  const double dr = (h.rmax - h.rmin) / (h.nr - 1);
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  // Depths are computed on all cores and written in their order. A failure
  // (a write, or memory for the text) ends the work and is thrown after the
  // region.
  region_guard guard;
#pragma omp parallel for schedule(dynamic, 1) ordered
  for (int j = 0; j < h.nzs; ++j) {
    std::string text[3];
    guard([&] {
      const double zs = h.zsmin + j * dzs;
      for (int i = 0; i < h.nr; ++i) {
        const halfspace_record rec = halfspace_values(h, h.rmin + i * dr, zs);
        const double* values[3] = {rec.ss, rec.ds, rec.cl};
        const int count[3] = {10, 10, 7};
        for (int k = 0; k < 3; ++k) {
          for (int m = 0; m < count[k]; ++m) {
            if (m) text[k] += ' ';
            append_value(text[k], values[k][m]);
          }
          text[k] += '\n';
        }
      }
    });
#pragma omp ordered
    guard([&] {
      for (int k = 0; k < 3; ++k) out[static_cast<size_t>(k)]->write(text[k]);
    });
  }
  guard.rethrow();
  for (auto& f : out) f->close();
}

} // namespace korva
