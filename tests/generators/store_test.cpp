// The Green-function store against independent truth: its nodes on both
// sides of every interface, the remainder of a homogeneous model (zero), the
// remainder of a two-layer model against the closed-form half-space
// (korva-hsgrn's tables), each node against korva-grn's own tables at that
// depth (the same bits), the file read back bit for bit, and the reader's
// refusals.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "generators/memory_runs.hpp"
#include "generators/store_grn.hpp"
#include "stack_support.hpp"
#include "tables/green_store.hpp"
#include "tables/store_file.hpp"

namespace korva::test {
namespace {

// The moduli follow from the speeds: mu = rho vs^2 = 2500 * 1.2e7 = 3e10, and lambda = rho (vp^2 -
// 2 vs^2) = 2500 * (3.6e7 - 2.4e7) = 3e10, which needs vs = vp / sqrt(3).
const std::array<double, 4> poisson_solid = {0, 6000, 3464.1016151377544, 2500}; // lambda = mu = 3e10
const std::array<double, 4> soft_cover = {0, 3000, 1600, 2200};                  // mu = 5.6e9

// The soft cover lies over the Poisson solid with the interface at 4000 m. The tests below rely on
// that depth when they count nodes and pick pairs by index.
earth_model two_layers() {
  auto below = poisson_solid;
  below[0] = 4000;
  return model_of({soft_cover, below});
}

// The record value c (stack_support's order) of a store place.
double place_value(const double* place, int c) {
  // c runs over three records of 10, 10 and 7 values, so c = 13 is the dip-slip ezz (m = 3) and c
  // = 25 the clvd ezr (m = 5). The layout's offset then gives the position within a store place,
  // which need not follow record order.
  const green_source s = c < 10 ? green_source::strike_slip : c < 20 ? green_source::dip_slip : green_source::clvd;
  const int m = c < 20 ? c % 10 : c - 20;
  return place[layout_of(s).offset[static_cast<size_t>(m)]];
}

// The observation depths travel in zrec; the callers here leave the grid's own zrec0 at 0.
store_request request_of(std::vector<double> zrec, const green_header& grid) {
  store_request q;
  q.zrec = std::move(zrec);
  q.grid = grid;
  q.model_text = "model text\n";
  q.command = "korva-grn test";
  return q;
}

// Requested depths and the nodes expected from them; layers count from 0 at the surface.
struct nodes_case {
  std::vector<double> depths;
  std::vector<std::pair<double, int>> nodes; // depth, layer
};

TEST(GreenStore, NodesOnBothSidesOfEveryInterfaceInRange) {
  // Layers from 0, 2000 and 5000 m.
  const std::vector<double> top = {0, 2000, 5000}, lambda = {1, 2, 3}, mu = {4, 5, 6};
  // An interface inside the range or at its ends gives two nodes, the upper layer's first. The
  // first case asks for neither 2000 nor 5000, yet gets both pairs; asking for 2000 itself gives
  // the same pair and no third node. Interfaces outside the range add nothing, as for 3000 to
  // 4000, and a single depth away from any interface stays a single node.
  const nodes_case cases[] = {
      {{0, 1000, 3000, 6000}, {{0, 0}, {1000, 0}, {2000, 0}, {2000, 1}, {3000, 1}, {5000, 1}, {5000, 2}, {6000, 2}}},
      {{0, 2000, 4000}, {{0, 0}, {2000, 0}, {2000, 1}, {4000, 1}}},
      {{3000, 4000}, {{3000, 1}, {4000, 1}}},
      {{0, 1000, 2000}, {{0, 0}, {1000, 0}, {2000, 0}, {2000, 1}}},
      {{2000, 3000}, {{2000, 0}, {2000, 1}, {3000, 1}}},
      {{7000}, {{7000, 2}}},
  };
  for (const nodes_case& c : cases) {
    // The size must match before the loop, which indexes the expected nodes by the position of the
    // computed ones.
    const std::vector<store_node> n = store_nodes(c.depths, top, lambda, mu);
    ASSERT_EQ(n.size(), c.nodes.size()) << "first depth " << c.depths.front();
    for (size_t i = 0; i < n.size(); ++i) {
      EXPECT_EQ(n[i].z, c.nodes[i].first) << "node " << i << " of the case from " << c.depths.front();
      EXPECT_EQ(n[i].layer, c.nodes[i].second) << "node " << i << " of the case from " << c.depths.front();
      EXPECT_EQ(n[i].lambda, lambda[static_cast<size_t>(n[i].layer)]);
      EXPECT_EQ(n[i].mu, mu[static_cast<size_t>(n[i].layer)]);
    }
  }
}

// The largest magnitude of value c over the distances beyond three steps of
// observation node k and source node j: the row's far-field scale.
double far_scale(const green_store& s, int k, int j, int c) {
  double m = 0;
  // The first three distances are left out because values near the source can be far larger and
  // would hide errors elsewhere in the row. A row of three distances or fewer would get scale 0.
  for (int i = 3; i < s.nr; ++i) m = std::max(m, std::abs(place_value(s.full_at(k, j, i), c)));
  return m;
}

// The row's scale for value c: the largest far-field scale of the values of
// its kind (displacements, or strains and tilts) in that row, as a value that
// vanishes by symmetry has only rounding for a scale of its own.
double row_scale(const green_store& s, int k, int j, int c) {
  // The maximum runs over all three sources together, whereas comparison_scales keeps a separate
  // scale for each source.
  double m = 0;
  for (int d = 0; d < record_values; ++d)
    if (is_displacement(d) == is_displacement(c)) m = std::max(m, far_scale(s, k, j, d));
  return m;
}

TEST(GreenStore, RemainderOfAHomogeneousModelIsZeroToRounding) {
  const earth_model m = model_of({poisson_solid});
  // The remainder is the full solution less that of a half-space with the observation layer's
  // moduli, so with a single layer nothing but rounding may be left.
  const green_store s =
      compute_green_store(m, request_of({0, 1500, 4000}, grid_of(0, 20000, 41, 0, 8000, 9, 0)), {1e-9});
  double worst = 0;
  for (int k = 0; k < s.nzrec(); ++k)
    for (int j = 0; j < s.nzs(); ++j)
      for (int c = 0; c < record_values; ++c) {
        // The scale is the same for a whole row, so it is found once, outside the distance loop. A
        // row whose scale is 0 is passed over to avoid dividing by it.
        const double scale = row_scale(s, k, j, c);
        for (int i = 0; i < s.nr; ++i)
          if (scale > 0) worst = std::max(worst, std::abs(place_value(s.remainder_at(k, j, i), c)) / scale);
      }
  std::printf("homogeneous model: remainder at most %.3g of its row's far-field scale\n", worst);
  EXPECT_LT(worst, 1e-12);
}

TEST(GreenStore, FullLessRemainderIsTheHalfSpaceOfTheObservationLayer) {
  const earth_model m = two_layers();
  const green_header grid = grid_of(0, 20000, 41, 0, 8000, 9, 0);
  const green_store s = compute_green_store(m, request_of({0, 1500, 4000, 6000}, grid), {1e-9});
  // The observation nodes: 0, 1500, 4000 (above), 4000 (below), 6000.
  ASSERT_EQ(s.nzrec(), 5);
  double worst = 0;
  int same = 0;
  for (int k = 0; k < s.nzrec(); ++k) {
    const store_node& o = s.zrec[static_cast<size_t>(k)];
    green_header h = grid;
    // Each observation node gets its own half-space with the moduli of its layer, so the two nodes
    // at 4000 m are compared with different tables.
    h.zrec0 = o.z, h.lambda = o.lambda, h.mu = o.mu;
    h.zsmin = 0, h.zsmax = 8000, h.nzs = 9;
    const prepared_tables hs = halfspace_tables(h);
    for (int j = 0; j < s.nzs(); ++j) {
      const store_node& src = s.zs[static_cast<size_t>(j)];
      // The half-space tables have one row per 1000 m, while the store has two source nodes at
      // 4000 m. Both map to row 4, and the rows after them stay aligned.
      const int jh = static_cast<int>(std::lround(src.z / 1000));
      for (int i = 0; i < s.nr; ++i)
        for (int c = 0; c < record_values; ++c) {
          const double rem = place_value(s.remainder_at(k, j, i), c);
          // The half-space part is taken out just where source and observation share a layer;
          // elsewhere the stored remainder must be exactly 0.
          if (!s.same_layer(k, j)) {
            ASSERT_EQ(rem, 0) << "a source of another layer";
            continue;
          }
          if (i == 0 && src.z == o.z) continue; // the source itself
          const double full = place_value(s.full_at(k, j, i), c);
          const double want = place_value(hs->at(i, jh), c);
          // Close to the source the wanted value can exceed the far-field scale by much, and its
          // rounding grows with it, so the larger of the two is the measure.
          const double scale = std::max(row_scale(s, k, j, c), std::abs(want));
          if (scale > 0) worst = std::max(worst, std::abs(full - rem - want) / scale);
          // Counts each compared row once. Distance 1 is used because distance 0 may have been
          // skipped above.
          same += c == 0 && i == 1;
        }
    }
  }
  std::printf("two layers: full - remainder against the half-space at most %.3g of the row scale (%d rows)\n", worst,
              same);
  // Guards against a test that compares nothing. The upper layer has 3 observation and 5 source
  // nodes, the lower 2 and 5, hence 15 + 10 = 25 rows; more than 15 needs both layers to take
  // part.
  EXPECT_GT(same, 15);
  // korva-hsgrn's point source rounds its results to single precision (6e-8
  // of each value); the integration's own error is far below that here.
  EXPECT_LT(worst, 1e-6);
}

TEST(GreenStore, EachNodeHasTheBitsOfKorvaGrnAtItsDepthWhateverTheThreads) {
  const earth_model m = two_layers();
  const green_header grid = grid_of(0, 30000, 31, 300, 7300, 15, 0); // 4000 m is no grid depth: a pair is added
  const store_request q = request_of({0, 2500, 4000, 5200}, grid);
  // The thread count is global to the process, so it is saved here and put back after both runs.
  // At least 4 threads are asked for, so that the second run differs from the first even on a
  // small machine.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const green_store one = compute_green_store(m, q, {});
  omp_set_num_threads(std::max(threads, 4));
  const green_store many = compute_green_store(m, q, {});
  omp_set_num_threads(threads);
  // 15 grid depths and the two nodes added at 4000 m.
  ASSERT_EQ(one.nzs(), 17);
  ASSERT_EQ(std::vector<double>(one.full.begin(), one.full.end()),
            std::vector<double>(many.full.begin(), many.full.end()));
  ASSERT_EQ(std::vector<double>(one.remainder.begin(), one.remainder.end()),
            std::vector<double>(many.remainder.begin(), many.remainder.end()));
  for (int k = 0; k < one.nzrec(); ++k) {
    const store_node& o = one.zrec[static_cast<size_t>(k)];
    if (m.layer_at(o.z) != o.layer) continue; // the limit from above has no korva-grn run
    green_header h = grid;
    h.zrec0 = o.z;
    const std::vector<green_record> want = layered_places(m, h);
    // j walks the store's nodes and jg the rows of the plain grid. After 3800 m (jg = 7) the next
    // grid depth is 4300 m, so both nodes at 4000 m fail the comparison and jg waits at 8 until
    // 4300 m comes.
    for (int j = 0, jg = 0; j < one.nzs(); ++j) {
      const double z = one.zs[static_cast<size_t>(j)].z;
      if (z != 300 + 500 * jg) continue; // an added interface node
      for (int i = 0; i < one.nr; ++i)
        for (int c = 0; c < record_values; ++c)
          ASSERT_EQ(place_value(one.full_at(k, j, i), c),
                    value_of(want[static_cast<size_t>(jg) * 31 + static_cast<size_t>(i)], c))
              << "zrec " << o.z << " zs " << z << " distance " << i << " " << value_name(c);
      ++jg;
    }
  }
}

TEST(GreenStore, ObservationPairAtAnInterfaceIsContinuousInDisplacementAndTraction) {
  const earth_model m = two_layers();
  const green_store s =
      compute_green_store(m, request_of({3000, 4000, 5000}, grid_of(0, 20000, 21, 1000, 7000, 7, 0)), {1e-9});
  ASSERT_EQ(s.nzrec(), 4);
  ASSERT_EQ(s.zrec[1].z, 4000);
  ASSERT_EQ(s.zrec[1].layer, 0);
  ASSERT_EQ(s.zrec[2].layer, 1);
  // uz, ur, ut and err, ett, ert continue across a welded interface; ezz jumps
  // with the ratio of the moduli.
  const int continuous[] = {0, 1, 2, 4, 5, 7, 10, 11, 12, 14, 15, 17, 20, 21, 23, 24};
  double worst = 0, ezz_jump = 0;
  // Distance 0 is left out because a source at 4000 m there coincides with the observation pair.
  for (int j = 0; j < s.nzs(); ++j)
    for (int i = 1; i < s.nr; ++i) {
      // The shear strains ezr and ezt are not in the list: their tractions are continuous, so the
      // strains themselves jump with the ratio of mu.
      for (int c : continuous) {
        const double scale = std::max(far_scale(s, 1, j, c), far_scale(s, 2, j, c));
        const double a = place_value(s.full_at(1, j, i), c), b = place_value(s.full_at(2, j, i), c);
        if (scale > 0) worst = std::max(worst, std::abs(a - b) / scale);
      }
      const double scale = far_scale(s, 2, j, 3);
      ezz_jump =
          std::max(ezz_jump, std::abs(place_value(s.full_at(1, j, i), 3) - place_value(s.full_at(2, j, i), 3)) / scale);
    }
  std::printf("interface pair: continuous values differ by %.3g of the row scale, ezz by %.3g\n", worst, ezz_jump);
  EXPECT_LT(worst, 1e-7);
  // Without this bound the test would also pass if both nodes held the same values; the jump shows
  // that each side uses its own medium.
  EXPECT_GT(ezz_jump, 0.1);
}

#ifdef KORVA_HAVE_NETCDF

std::string temp_path(const char* name) { return testing::TempDir() + "/" + name; }

// Keeps the lines so that a test can check that the reader said nothing; reports are dropped.
struct quiet_sink final : diagnostics_sink {
  void line(std::string_view t) override { lines.emplace_back(t); }
  void report(diag, std::int64_t) override {}
  std::vector<std::string> lines;
};

TEST(GreenStore, FileReadsBackBitForBit) {
  const earth_model m = two_layers();
  stack_settings settings;
  settings.explosion = true;
  const store_request q = request_of({0, 4000, 5000}, grid_of(0, 10000, 11, 0, 6000, 4, 0));
  const green_store s = compute_green_store(m, q, settings);
  const std::string path = temp_path("store_roundtrip.nc");
  // The writer gets the model and request, not the store computed above, so the comparison below
  // also checks that both routes give the same numbers.
  write_green_store_file(m, q, settings, path);
  // The size formula of docs/green-tables.md: the two tables and a few kB.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const auto bytes = static_cast<std::size_t>(std::ftell(f));
  std::fclose(f);
  // 16 bytes are one double in each of the two tables. The estimate may exceed the real size by
  // less than 8192 bytes; were it smaller, the unsigned difference would wrap and fail too.
  EXPECT_GE(bytes, 16 * s.zrec.size() * s.node_stride());
  EXPECT_LE(bytes, store_file_bytes(s));
  EXPECT_LT(store_file_bytes(s) - bytes, 8192u);
  quiet_sink sink;
  const green_store back = read_green_store(path, sink);
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_EQ(back.model_text, q.model_text);
  EXPECT_EQ(back.command, q.command);
  EXPECT_EQ(back.model_name, m.name);
  EXPECT_EQ(back.interfaces, std::vector<double>{4000});
  EXPECT_EQ(back.place, explosion_place_size);
  ASSERT_EQ(back.nzrec(), s.nzrec());
  ASSERT_EQ(back.nzs(), s.nzs());
  for (int k = 0; k < s.nzrec(); ++k) {
    EXPECT_EQ(back.zrec[static_cast<size_t>(k)].z, s.zrec[static_cast<size_t>(k)].z);
    EXPECT_EQ(back.zrec[static_cast<size_t>(k)].layer, s.zrec[static_cast<size_t>(k)].layer);
    EXPECT_EQ(back.zrec[static_cast<size_t>(k)].mu, s.zrec[static_cast<size_t>(k)].mu);
  }
  for (int j = 0; j < s.nzs(); ++j)
    EXPECT_EQ(back.zs[static_cast<size_t>(j)].lambda, s.zs[static_cast<size_t>(j)].lambda);
  EXPECT_EQ(back.nr, s.nr);
  EXPECT_EQ(back.dr, s.dr);
  EXPECT_EQ(std::vector<double>(back.full.begin(), back.full.end()), std::vector<double>(s.full.begin(), s.full.end()));
  EXPECT_EQ(std::vector<double>(back.remainder.begin(), back.remainder.end()),
            std::vector<double>(s.remainder.begin(), s.remainder.end()));
  std::remove(path.c_str());
}

// A small store, bent by edit, written and read.
std::string refusal_of(void (*edit)(green_store&)) {
  green_store s;
  s.model_name = "m", s.model_text = "0 6000 3464 2500\n4000 6000 3464 2500\n", s.command = "korva-grn";
  s.accuracy = 1e-7;
  s.interfaces = {4000};
  const std::vector<double> top = {0, 4000}, lam = {3e10, 3e10}, mu = {3e10, 3e10};
  // Both lists get the pair at 4000 m, so indices 1 and 2 are its upper and lower side, and 0 and
  // 3 the ends. The edits below count on this.
  s.zrec = store_nodes({0, 5000}, top, lam, mu);
  s.zs = store_nodes({0, 6000}, top, lam, mu);
  s.nr = 3, s.rmin = 0, s.rmax = 2000, s.dr = 1000;
  edit(s);
  // The tables are sized after the edit, from the store as it then stands. Zeros suffice, as the
  // refusals tested concern nodes and distances.
  s.full = zeroed_doubles(s.zrec.size() * s.node_stride());
  s.remainder = zeroed_doubles(s.zrec.size() * s.node_stride());
  const std::string path = temp_path("store_refused.nc");
  write_green_store(path, s);
  quiet_sink sink;
  // Returns the reader's message, or an empty string if it accepted the file. Any exception other
  // than io_error passes through and fails the test.
  try {
    read_green_store(path, sink);
  } catch (const io_error& e) {
    std::remove(path.c_str());
    return e.what();
  }
  std::remove(path.c_str());
  return "";
}

TEST(GreenStore, ReaderRefusesInconsistentNodes) {
  struct refusal {
    void (*edit)(green_store&);
    const char* message;
  };
  // The first case leaves the store unchanged and must be accepted, which shows that each later
  // refusal comes from its edit. With the interface moved to 3000 m, for example, 4000 m belongs
  // to layer 1 while zrec[1] still says 0.
  const refusal cases[] = {
      {[](green_store&) {}, ""},
      {[](green_store& s) { std::swap(s.zs[0], s.zs[3]); }, "zs[1] = 4000 m: the depths do not increase"},
      {[](green_store& s) { s.zrec[0].layer = 1; }, "zrec[0] = 0 m: layer 1, but that depth is in layer 0"},
      {[](green_store& s) { std::swap(s.zrec[1], s.zrec[2]); },
       "zrec[2] = 4000 m: a depth repeated other than as the two sides of an interface"},
      {[](green_store& s) { s.zs[2].mu = -1; }, "zs[2] = 4000 m: lambda 30000000000, mu -1 are not an elastic medium"},
      {[](green_store& s) { s.interfaces = {3000}; }, "zrec[1] = 4000 m: layer 0, but that depth is in layer 1"},
      {[](green_store& s) { s.rmax = 2500; }, "r[1] = 1000 m: the distances are not regular"},
  };
  for (const refusal& r : cases) {
    const std::string got = refusal_of(r.edit);
    // An empty message needs its own branch, since searching for an empty string succeeds in any
    // text and would let a refusal pass.
    if (*r.message == 0)
      EXPECT_EQ(got, "");
    else
      EXPECT_NE(got.find(r.message), std::string::npos) << got << "\n  wanted: " << r.message;
  }
}

#endif

} // namespace
} // namespace korva::test
