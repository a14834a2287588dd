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
#include "app/coulomb_receivers.hpp"
#include "app/coulomb_run.hpp"
#include "app/failure.hpp"
#include "app/threads.hpp"
#include "base/diagnostics.hpp"
#include "base/errors.hpp"
#include "output/value_table.hpp"
#include "text/scan.hpp"

namespace {

// run prints this text as it stands. The option names and the default of B repeat what run
// compares and initialises, so a change belongs in both places. A worked Coulomb stress by the
// formula below: shear 1e5 Pa, normal 5e4 Pa, MU 0.4, B 0.5 and a stress trace of 6e4 Pa give 1e5
// + 0.4 (5e4 - 0.5 * 2e4) = 1.16e5 Pa. For the optimal planes, MU 0.4 gives atan(2.5)/2, about 34
// degrees.
constexpr const char* usage = "usage: korva-coulomb (--input FILE | --stress-table TABLE)\n"
                              "                     (--receiver STRIKE DIP RAKE | --receivers FILE |\n"
                              "                      --regional SXX SYY SZZ SXY SYZ SZX)\n"
                              "                     --friction MU [--skempton B] --out TABLE [--quiet]\n"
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
                              "  --receivers FILE      one receiver per point, from a CSV file with the columns\n"
                              "                        strike, dip, rake (degrees, as for --receiver), optional\n"
                              "                        friction (then --friction may be left out) and optional\n"
                              "                        name (the point's number, 1, 2, ... in input order; rows\n"
                              "                        in any order); without name, row k is point k. A point\n"
                              "                        without a receiver is an error naming it\n"
                              "  --regional SXX SYY SZZ SXY SYZ SZX\n"
                              "                        a regional stress, Pa, tension positive: at every point\n"
                              "                        the two optimal planes of the total field (regional plus\n"
                              "                        change) are found, at atan(1/MU)/2 to its greatest\n"
                              "                        compression, and the change is resolved on them\n"
                              "  --friction MU         friction coefficient, >= 0\n"
                              "  --skempton B          Skempton's coefficient, 0 to 1 (default 0): the pore\n"
                              "                        pressure changes by -B times the mean stress change\n"
                              "  --out TABLE           the table to write, checked before anything is computed:\n"
                              "                        not the input file, the stress table or a Green-function\n"
                              "                        table read (replaced only once complete)\n"
                              "  --quiet               one line 'wrote TABLE' on standard error once the table\n"
                              "                        is in place (warnings are counted there as always)\n"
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

// Counts the warnings of a layered run by kind; the route's lines are not
// shown.
class quiet_sink final : public korva::diagnostics_sink {
public:
  void line(std::string_view) override {}
  // Reports of one kind add up: counts of 3 and then 4 leave 7, which summary prints as one line.
  // Kinds that are not warnings are dropped here and cannot be recovered later.
  void report(korva::diag kind, std::int64_t count) override {
    if (korva::info(kind).warning) counts_[static_cast<std::size_t>(kind)] += count;
  }
  // Goes through the kinds by their number, so the order of the lines does not depend on which
  // warning came first. A run without warnings prints nothing.
  void summary() const {
    for (int k = 0; k < korva::diag_kinds; ++k)
      if (counts_[static_cast<std::size_t>(k)] > 0) {
        // A copy, since the loop below overwrites characters: line breaks inside the text become
        // spaces, which keeps each kind on one line of standard error.
        std::string text(korva::info(static_cast<korva::diag>(k)).text);
        for (char& c : text)
          if (c == '\n') c = ' ';
        // The cast matches %lld on platforms where std::int64_t is long rather than long long.
        std::fprintf(stderr, "korva-coulomb: %lld times:%s\n",
                     static_cast<long long>(counts_[static_cast<std::size_t>(k)]), text.c_str());
      }
  }

private:
  // One slot per kind, indexed by the enumerator's value. The braces set the slots to zero, which
  // report's += relies on.
  std::array<std::int64_t, korva::diag_kinds> counts_{};
};

// Works in four steps: read all options, check their combination, compute, write. Errors leave as
// exceptions, which main turns into a message and an exit status; a plain return is always 0.
int run(int argc, char** argv) {
  std::string input, table, out, receivers;
  // Optional rather than a default value, because zero is a valid input: strike 0 or friction 0
  // must differ from an option that was not given.
  std::optional<std::array<double, 3>> receiver;
  std::optional<korva::sym6> regional;
  std::optional<double> friction;
  double skempton = 0;
  bool quiet = false;
  arguments a(argc, argv);
  while (a.more()) {
    const std::string_view opt = a.next("option");
    // Acts as soon as it is met: an error in an earlier argument is still reported, later
    // arguments are not looked at, and the checks after the loop are skipped.
    if (opt == "--help" || opt == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (opt == "--version") {
      std::printf("korva-coulomb %s\nMIT licence: see LICENSE\n", KORVA_VERSION);
      return 0;
    } else if (opt == "--input") {
      input = a.next("--input FILE");
    } else if (opt == "--stress-table") {
      table = a.next("--stress-table TABLE");
    } else if (opt == "--receiver") {
      // The braces matter: a braced list is evaluated from left to right, so the three numbers are
      // taken from the command line as strike, dip, rake. Arguments of an ordinary function call
      // would have no such fixed order.
      receiver = {a.real("--receiver STRIKE"), a.real("--receiver DIP"), a.real("--receiver RAKE")};
    } else if (opt == "--receivers") {
      receivers = a.next("--receivers FILE");
    } else if (opt == "--regional") {
      korva::sym6 r;
      // The order of sym6 (xx, yy, zz, xy, yz, zx); the names serve only the error messages. The
      // fourth number, for instance, is asked for as '--regional SXY' and stored in r[3].
      constexpr const char* names[6] = {"SXX", "SYY", "SZZ", "SXY", "SYZ", "SZX"};
      for (int c = 0; c < 6; ++c) r[static_cast<std::size_t>(c)] = a.real(std::string("--regional ") + names[c]);
      regional = r;
    } else if (opt == "--friction") {
      friction = a.real("--friction MU");
    } else if (opt == "--skempton") {
      skempton = a.real("--skempton B");
    } else if (opt == "--out") {
      out = a.next("--out TABLE");
    } else if (opt == "--quiet") {
      quiet = true;
    } else {
      throw bad_argument("unknown option '" + std::string(opt) + "'");
    }
  }
  // Equal means both given or both missing, and either is an error. An empty string as file name
  // counts as not given.
  if (input.empty() == table.empty()) throw bad_argument("give one of --input and --stress-table");
  if (receiver && regional) throw bad_argument("give one of --receiver and --regional");
  // The three conditions add up as 0 or 1 each, so the sum is the number of receiver choices: 0
  // when none is given, 2 for --receiver together with --receivers. From here on exactly one is
  // set.
  if (receiver.has_value() + regional.has_value() + !receivers.empty() != 1)
    throw bad_argument("give one of --receiver, --receivers and --regional");
  // Only a receivers file can bring its own friction column. This check is also what makes
  // *friction valid in the --receiver and --regional branches below.
  if (!friction && receivers.empty()) throw bad_argument("--friction is needed");
  if (out.empty()) throw bad_argument("--out is needed");

  korva::prepare_threads("korva-coulomb");
  quiet_sink sink;
  // The output path goes along although nothing is written yet, since it must be checked against
  // the files read before the computation starts. Only the --input route gets the sink; with a
  // stress table it stays empty.
  const korva::stress_field f =
      input.empty() ? korva::stress_from_table(table, out) : korva::stress_from_input(input, out, sink);
  // The length is taken from x alone, so f.y must hold as many values as f.x.
  const korva::stations st = korva::station_arrays(f.x.data(), f.y.data(), static_cast<std::int64_t>(f.x.size()));
  // The last branch needs no test: with neither receiver nor regional set, the checks above leave
  // only the receivers file. It takes friction as an optional, possibly empty, where the other two
  // take the number.
  const korva::coulomb_table t =
      receiver ? korva::receiver_table(f, (*receiver)[0], (*receiver)[1], (*receiver)[2], *friction, skempton)
      : regional
          ? korva::optimal_table(f, *regional, *friction, skempton)
          : korva::receivers_table(f, korva::read_receivers(receivers, f.x.size()), friction, skempton, receivers);
  // Comes after every value is computed, so an exception thrown by the steps above never gets as
  // far as this write.
  korva::write_value_table(out, t.table, st, t.values);
  // Not tied to --quiet: the warnings are counted on standard error in either case.
  sink.summary();
  if (quiet) std::fprintf(stderr, "wrote %s\n", out.c_str());
  return 0;
}

} // namespace

// Maps each failure to an exit status. The handlers are tried in order, so catch (...) has to stay
// last; it passes the exception on to failure_of, which current_exception can serve only while the
// handler runs.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const bad_argument& e) {
    std::fprintf(stderr, "korva-coulomb: %s\nrun 'korva-coulomb --help' for the usage\n", e.what());
    return korva::exit_io;
  } catch (const std::invalid_argument& e) {
    // Reported as an input/output failure directly, without asking failure_of for its kind.
    return korva::report({korva::failure::kind::io, e.what()}, "korva-coulomb");
  } catch (...) {
    return korva::report(korva::failure_of(std::current_exception()), "korva-coulomb");
  }
}
