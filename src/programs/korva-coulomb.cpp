// korva-coulomb: Coulomb stress change on receiver faults, or on the optimal
// planes of a regional stress, from korva's stress change.
#include <array>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "app/solve.hpp"
#include "app/threads.hpp"
#include "base/diagnostics.hpp"
#include "base/errors.hpp"
#include "input/problem.hpp"
#include "model/hooke.hpp"
#include "output/read_table.hpp"
#include "output/value_table.hpp"
#include "post/coulomb.hpp"
#include "text/scan.hpp"
#include "text/text_input.hpp"

namespace {

constexpr const char* usage = "usage: korva-coulomb (--input FILE | --stress-table TABLE)\n"
                              "                     (--receiver STRIKE DIP RAKE | --regional SXX SYY SZZ SXY SYZ SZX)\n"
                              "                     --friction MU [--skempton B] --out TABLE\n"
                              "\n"
                              "Resolves korva's stress change on receiver faults and writes the shear, the\n"
                              "normal stress and the Coulomb stress change at every observation point, in the\n"
                              "format of korva's result tables.\n"
                              "\n"
                              "  --input FILE          a korva input file: the stress change is computed here,\n"
                              "                        at full precision, by the route the file names (its\n"
                              "                        output directory and tables are not used)\n"
                              "  --stress-table TABLE  a stress table written by korva. Its four printed digits\n"
                              "                        limit the resolved stresses: each component is known to\n"
                              "                        5e-4 of itself, so shear, normal and Coulomb stress err\n"
                              "                        by up to about 1e-3 of the largest component, and a\n"
                              "                        Coulomb stress that is a small difference of large\n"
                              "                        components is not to be trusted; use --input for that\n"
                              "  --receiver STRIKE DIP RAKE\n"
                              "                        one receiver orientation for all points, degrees: strike\n"
                              "                        clockwise from north (x towards y), dip to the right of\n"
                              "                        the strike (0 to 90; up to 180 for the plane seen from\n"
                              "                        its other side), rake of the hanging wall's slip from the\n"
                              "                        strike (0 left-lateral, 90 reverse, -90 normal, 180\n"
                              "                        right-lateral)\n"
                              "  --regional SXX SYY SZZ SXY SYZ SZX\n"
                              "                        a regional stress, Pa, tension positive: at every point\n"
                              "                        the two optimal planes of the total field (regional plus\n"
                              "                        change) are found, at atan(1/MU)/2 to its greatest\n"
                              "                        compression, and the change is resolved on them\n"
                              "  --friction MU         friction coefficient, >= 0\n"
                              "  --skempton B          Skempton's coefficient, 0 to 1 (default 0): the pore\n"
                              "                        pressure changes by -B times the mean stress change\n"
                              "  --out TABLE           the table to write (replaced only once complete)\n"
                              "  --help                this text\n"
                              "  --version             the version of korva-coulomb\n"
                              "\n"
                              "Signs: shear is positive where it promotes the receiver's slip, normal stress\n"
                              "positive in tension (unclamping); Coulomb stress = shear + MU (normal - B\n"
                              "(Sxx + Syy + Szz) / 3). Columns: X_m Y_m Shear_Pa Normal_Pa CFS_Pa for\n"
                              "--receiver; for --regional, per plane Strike Dip Rake (degrees) and the three\n"
                              "stresses, plane 1 (the smaller strike) then plane 2; a point whose total field\n"
                              "is isotropic has no optimal plane and gets NaN.\n"
                              "\n"
                              "Exit status 0 on success, 1 when the input file fails one of korva's checks\n"
                              "(STOP and the message on standard error), 2 on a bad argument or a file that\n"
                              "cannot be read or written.\n";

using korva::arguments;
using korva::bad_argument;

std::string show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Counts the warnings of a layered run by kind; the route's lines are not
// shown.
class quiet_sink final : public korva::diagnostics_sink {
public:
  void line(std::string_view) override {}
  void report(korva::diag kind, std::int64_t count) override {
    if (korva::info(kind).warning) counts_[static_cast<std::size_t>(kind)] += count;
  }
  void summary() const {
    for (int k = 0; k < korva::diag_kinds; ++k)
      if (counts_[static_cast<std::size_t>(k)] > 0) {
        std::string text(korva::info(static_cast<korva::diag>(k)).text);
        for (char& c : text)
          if (c == '\n') c = ' ';
        std::fprintf(stderr, "korva-coulomb: %lld times:%s\n",
                     static_cast<long long>(counts_[static_cast<std::size_t>(k)]), text.c_str());
      }
  }

private:
  std::array<std::int64_t, korva::diag_kinds> counts_{};
};

// The stress change at the observation points, station by station.
struct stress_field {
  std::vector<double> x, y, stress;
  std::string input_name; // for line 2 of the table
  std::string source;     // for the title
};

stress_field from_input(const std::string& path, quiet_sink& sink) {
  korva::problem p;
  {
    korva::text_input in(path);
    p = korva::read_problem(in, sink);
  }
  korva::solution s = korva::solve(p, sink);
  stress_field f{p.x, p.y, std::vector<double>(6 * p.x.size()), path, "computed from " + path};
  const korva::const_results_view r = korva::as_const(s.results.view());
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    double strain[6];
    for (int c = 0; c < 6; ++c) strain[c] = r.strn(static_cast<std::int64_t>(i), c);
    // As the stress table is formed: only the free surface itself is free of traction.
    korva::stresses(strain, s.elastic.lambda, s.elastic.mu, s.zrec0 == 0.0, &f.stress[6 * i]);
  }
  return f;
}

stress_field from_table(const std::string& path) {
  const korva::result_table t = korva::read_result_table(path);
  constexpr std::string_view title = "# Stresses calculated with korva";
  if (std::string_view(t.title).substr(0, title.size()) != title)
    throw korva::io_error(path + ", line 1: expected the title of a stress table '" + std::string(title) +
                          "', found '" + t.title + "'");
  const std::vector<std::string> labels = {"X_m", "Y_m", "Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"};
  if (t.labels != labels)
    throw korva::io_error(path +
                          ", line 3: expected the columns X_m Y_m Sxx_Pa Syy_Pa Szz_Pa Sxy_Pa Syz_Pa Szx_Pa, found '" +
                          t.header + "'");
  stress_field f;
  constexpr std::string_view prefix = "# The input data file is ";
  f.input_name = t.input_line.rfind(prefix, 0) == 0 ? t.input_line.substr(prefix.size()) : std::string();
  f.source = "stresses of table " + path + " (four digits)";
  for (std::int64_t i = 0; i < t.rows; ++i) {
    f.x.push_back(t.at(i, 0));
    f.y.push_back(t.at(i, 1));
    for (std::size_t c = 0; c < 6; ++c) f.stress.push_back(t.at(i, 2 + c));
  }
  return f;
}

int run(int argc, char** argv) {
  std::string input, table, out;
  std::optional<std::array<double, 3>> receiver;
  std::optional<korva::sym6> regional;
  std::optional<double> friction;
  double skempton = 0;
  arguments a(argc, argv);
  while (a.more()) {
    const std::string_view opt = a.next("option");
    if (opt == "--help" || opt == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (opt == "--version") {
      std::printf("korva-coulomb %s\n", KORVA_VERSION);
      return 0;
    } else if (opt == "--input") {
      input = a.next("--input FILE");
    } else if (opt == "--stress-table") {
      table = a.next("--stress-table TABLE");
    } else if (opt == "--receiver") {
      receiver = {a.real("--receiver STRIKE"), a.real("--receiver DIP"), a.real("--receiver RAKE")};
    } else if (opt == "--regional") {
      korva::sym6 r;
      constexpr const char* names[6] = {"SXX", "SYY", "SZZ", "SXY", "SYZ", "SZX"};
      for (int c = 0; c < 6; ++c) r[static_cast<std::size_t>(c)] = a.real(std::string("--regional ") + names[c]);
      regional = r;
    } else if (opt == "--friction") {
      friction = a.real("--friction MU");
    } else if (opt == "--skempton") {
      skempton = a.real("--skempton B");
    } else if (opt == "--out") {
      out = a.next("--out TABLE");
    } else {
      throw bad_argument("unknown option '" + std::string(opt) + "'");
    }
  }
  if (input.empty() == table.empty()) throw bad_argument("give one of --input and --stress-table");
  if (receiver.has_value() == regional.has_value()) throw bad_argument("give one of --receiver and --regional");
  if (!friction) throw bad_argument("--friction is needed");
  if (out.empty()) throw bad_argument("--out is needed");

  korva::prepare_threads("korva-coulomb");
  quiet_sink sink;
  const stress_field f = input.empty() ? from_table(table) : from_input(input, sink);
  const korva::stations st = korva::station_arrays(f.x.data(), f.y.data(), static_cast<std::int64_t>(f.x.size()));
  const std::string coefficients = "friction " + show(*friction) + ", Skempton " + show(skempton);

  korva::value_table t;
  t.input_name = f.input_name;
  std::vector<double> values;
  const std::size_t n = f.x.size();
  if (receiver) {
    const auto [strike, dip, rake] = *receiver;
    const korva::coulomb_result r =
        korva::coulomb(f.stress, {{&strike, 1}, {&dip, 1}, {&rake, 1}}, *friction, skempton);
    t.title = "# Coulomb stress on receiver planes calculated with korva-coulomb: strike " + show(strike) + ", dip " +
              show(dip) + ", rake " + show(rake) + "; " + coefficients + "; " + f.source;
    t.labels = {"Shear_Pa", "Normal_Pa", "CFS_Pa"};
    for (std::size_t i = 0; i < n; ++i) values.insert(values.end(), {r.shear[i], r.normal[i], r.cfs[i]});
  } else {
    const korva::sym6& g = *regional;
    const korva::optimal_result r = korva::optimal_planes(f.stress, g, *friction, skempton);
    t.title = "# Coulomb stress on optimal planes calculated with korva-coulomb: regional Sxx " + show(g[0]) +
              ", Syy " + show(g[1]) + ", Szz " + show(g[2]) + ", Sxy " + show(g[3]) + ", Syz " + show(g[4]) + ", Szx " +
              show(g[5]) + " Pa; " + coefficients + "; " + f.source;
    constexpr std::array<std::array<const char*, 2>, 6> columns = {
        {{"Strike", ""}, {"Dip", ""}, {"Rake", ""}, {"Shear", "_Pa"}, {"Normal", "_Pa"}, {"CFS", "_Pa"}}};
    for (const char* plane : {"1", "2"})
      for (const auto& [label, unit] : columns) t.labels.push_back(std::string(label) + plane + unit);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < 2; ++j)
        values.insert(values.end(), {r.strike[2 * i + j], r.dip[2 * i + j], r.rake[2 * i + j], r.shear[2 * i + j],
                                     r.normal[2 * i + j], r.cfs[2 * i + j]});
  }
  korva::write_value_table(out, t, st, values);
  sink.summary();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const bad_argument& e) {
    std::fprintf(stderr, "korva-coulomb: %s\nrun 'korva-coulomb --help' for the usage\n", e.what());
    return korva::exit_io;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "korva-coulomb: %s\n", e.what());
    return korva::exit_io;
  } catch (const korva::stop_error& e) {
    std::fprintf(stderr, "STOP %s\n", e.what());
    return korva::exit_stop;
  } catch (const korva::io_error& e) {
    std::fprintf(stderr, "korva-coulomb: %s\n", e.what());
    return korva::exit_io;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "korva-coulomb: out of memory\n");
    return korva::exit_io;
  }
}
