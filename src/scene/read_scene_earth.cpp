/*
 * Turns the [earth] table of a problem file into a scene_earth: the two moduli of a homogeneous
 * solid, or the store or table files of a layered model. read_earth picks the branch from "model"
 * and hands both branches the same section; each branch begins by reporting keys that belong to
 * the other. The homogeneous branch brings whichever form was given to lambda and mu and then
 * tests the pair. The layered branch settles on a store first and turns to loose tables when there
 * is none. The code after each error report counts on the report not returning.
 */
#if KORVA_HAVE_TOML

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/errors.hpp"
#include "scene/read_scene_sections.hpp"
#include "tables/source_constants.hpp"

namespace korva::scene_reading {

namespace {

// The moduli in the units korva takes, and of an elastic solid. A modulus
// typed in GPa (30 for 3e10) or a velocity in km/s passes every test of an
// elastic solid and gives stresses 1e9 (or speeds 1e3) too small: the
// smallest values any rock or soil has are far above these bounds.
void check_units(const section& s, const char* key, double v, double bound, const char* unit, const char* hint) {
  // Zero and negative values pass here and are left to the callers' sign tests, whose messages fit
  // them better. With the bound 1e5 Pa a modulus of 30 is refused as a likely GPa value, while
  // 3e10 passes.
  if (v > 0 && v < bound)
    s.refuse(key, "is " + shown(v) + " " + unit + ", below " + shown(bound) + " " + unit + " (" + hint + ")");
}

// The unit tests come first, so that a velocity of 6 is reported as km/s before any test of the
// solid compares it with others.
medium from_velocities(const section& s) {
  const double vp = s.number("vp"), vs = s.number("vs"), rho = s.number("rho");
  check_units(s, "vp", vp, 10, "m/s", "km/s? korva takes m/s");
  check_units(s, "vs", vs, 10, "m/s", "km/s? korva takes m/s");
  check_units(s, "rho", rho, 100, "kg/m^3", "g/cm^3? korva takes kg/m^3");
  // Written as a negation so that a NaN, which fails every comparison, is refused too.
  if (!(vs > 0)) s.refuse("vs", "is " + shown(vs) + " m/s; no elastic solid has vs <= 0");
  if (!(rho > 0)) s.refuse("rho", "is " + shown(rho) + " kg/m^3; no elastic solid has rho <= 0");
  // 3 lambda + 2 mu > 0 with lambda = rho vp^2 - 2 mu is vp^2 > 4/3 vs^2.
  if (!(vp > vs * std::sqrt(4.0 / 3)))
    s.refuse("vp", "is " + shown(vp) + " m/s with vs " + shown(vs) +
                       " m/s; no elastic solid has vp <= vs sqrt(4/3) (a negative bulk modulus)");
  // With vp 6000, vs 3464 and rho 2700, mu is about 3.24e10 Pa and lambda = 9.72e10 - 6.48e10,
  // again about 3.24e10 Pa.
  const double mu = rho * vs * vs;
  return {rho * vp * vp - 2 * mu, mu};
}

// The sign of mu is not tested here: homogeneous does that on the result, for this form and the
// others alike.
medium from_mu_poisson(const section& s) {
  const double mu = s.number("mu"), nu = s.number("poisson");
  // Both ends are excluded: at 1/2 the divisor 1 - 2 nu is zero, and at -1 lambda is -2/3 mu,
  // which makes 3 lambda + 2 mu zero.
  if (!(nu > -1 && nu < 0.5))
    s.refuse("poisson", "is " + shown(nu) + "; no elastic solid has a Poisson's ratio outside (-1, 1/2)");
  // For mu = 3e10 and nu = 0.25 this is 2 * 3e10 * 0.25 / 0.5, so lambda equals mu.
  return {2 * mu * nu / (1 - 2 * nu), mu};
}

scene_earth homogeneous(const section& s) {
  for (const char* key : {"tables", "files", "store", "near_field", "strict"})
    if (s.has(key)) s.contradiction(key, "model", "a homogeneous model has no tables");
  scene_earth e;
  // One of the three keys is enough to choose this form. A lambda, mu or poisson beside it is then
  // a contradiction instead of being silently ignored.
  const bool velocities = s.has("vp") || s.has("vs") || s.has("rho");
  if (velocities) {
    for (const char* key : {"lambda", "mu", "poisson"})
      if (s.has(key))
        s.contradiction(key,
                        s.has("vp")   ? "vp"
                        : s.has("vs") ? "vs"
                                      : "rho",
                        "give lambda and mu, mu and poisson, or vp, vs and rho");
  } else if (s.has("poisson")) {
    // mu is not tested, since it belongs to the poisson form; lambda would give the same solid a
    // second time.
    if (s.has("lambda")) s.contradiction("lambda", "poisson", "give lambda and mu, mu and poisson, or vp, vs and rho");
  } else if (!s.has("lambda") && !s.has("mu")) {
    // Reached when none of the six modulus keys is present. A lone lambda or mu passes on, and the
    // missing partner comes up when the pair is read below.
    scene_values::reading_error(s.here(), "[earth] needs lambda and mu, mu and poisson, or vp, vs and rho");
  }
  // Done before the moduli are formed, so a mu in GPa gets the unit message. The velocity form
  // makes its own unit tests in from_velocities.
  if (!velocities && s.has("mu")) check_units(s, "mu", s.number("mu"), 1e5, "Pa", "GPa? korva takes Pa");
  e.elastic = velocities         ? from_velocities(s)
              : s.has("poisson") ? from_mu_poisson(s)
                                 : medium{s.number("lambda"), s.number("mu")};
  const medium& m = e.elastic;
  // The key the messages blame: in the velocity form mu follows from vs, so the user is pointed
  // there.
  const char* key = velocities ? "vs" : "mu";
  if (!(m.mu > 0)) s.refuse(key, "gives mu = " + shown(m.mu) + " Pa; no elastic solid has mu <= 0");
  // The sum is three times the bulk modulus. lambda = -2e10 with mu = 3e10 gives exactly 0 and is
  // refused, though a negative lambda alone is allowed.
  if (!(3 * m.lambda + 2 * m.mu > 0))
    s.refuse(velocities ? "vp" : "lambda", "gives lambda = " + shown(m.lambda) + " Pa with mu = " + shown(m.mu) +
                                               " Pa; no elastic solid has 3 lambda + 2 mu <= 0");
  // Finite moduli can still have an infinite sum: lambda = 1e308 passes in lambda + 2 mu with a
  // small mu, but 3 lambda overflows. The velocity form can also give an infinite lambda from a
  // huge vp, which passes the sign tests above.
  if (!std::isfinite(m.lambda + 2 * m.mu) || !std::isfinite(3 * m.lambda + 2 * m.mu))
    s.refuse(key, "gives lambda = " + shown(m.lambda) + " Pa and mu = " + shown(m.mu) +
                      " Pa, whose sums pass the range of a double");
  return e;
}

// The tables korva-grn writes by default: ss.dat, ds.dat, cl.dat, with
// --explosion ex.dat, and the source constants beside them.
scene_earth layered(const source_file& f, const section& s) {
  for (const char* key : {"lambda", "mu", "poisson", "vp", "vs", "rho"})
    if (s.has(key)) s.contradiction(key, "model", "a layered model takes its moduli from its tables");
  scene_earth e;
  e.layered = true;
  if (s.has("strict")) {
    const std::optional<bool> strict = s.node("strict")->value<bool>();
    // The type is asked for as well as the value, because value() may convert from another type:
    // strict = 1 is refused.
    if (!strict || !s.node("strict")->is_boolean()) s.bad_value("strict", "is not true or false");
    e.strict = *strict;
  }
  if (s.has("near_field")) {
    const std::string near = s.text("near_field");
    if (near != "sum" && near != "exact")
      s.bad_value("near_field", "is \"" + near + "\"; \"exact\" or \"sum\" expected");
    e.exact_near_field = near == "exact";
  }
  // A store holds the tables of every observation depth, with the remainder
  // tables of the exact near field.
  if (s.has("store")) {
    for (const char* key : {"tables", "files"})
      if (s.has(key)) s.contradiction(key, "store", "a store holds the tables itself");
    e.store = joined(f, s.text("store"));
    if (!std::filesystem::is_regular_file(e.store))
      scene_values::reading_error(s.at("store"), "the Green-function store '" + e.store + "' is not there");
    // Leaves before the table keys are looked at, so the table directory and file names keep what
    // scene_earth starts with.
    return e;
  }
  // has() is asked first so that an explicit "exact" is refused here, not a default that the user
  // never wrote.
  if (s.has("near_field") && e.exact_near_field)
    s.contradiction("near_field", "tables", "the exact near field needs a Green-function store (store = \"FILE\")");
  e.tables = joined(f, s.text("tables"));
  e.table_files = {"ss.dat", "ds.dat", "cl.dat", "ex.dat", source_constants_name};
  // In the same order as table_files above; the loops below use one index for both, with 3 the
  // explosion table and 4 the source constants.
  static constexpr const char* keys[5] = {"strike_slip", "dip_slip", "clvd", "explosion", "constants"};
  // Remembers which names the user gave. Once a default is overwritten the name itself no longer
  // tells, and a missing file is an error in one case and allowed in the other.
  std::array<bool, 5> named{};
  if (s.has("files")) {
    const section files = s.sub("files", {keys[0], keys[1], keys[2], keys[3], keys[4]});
    for (std::size_t k = 0; k < 5; ++k) {
      if (!files.has(keys[k])) continue;
      e.table_files[k] = files.text(keys[k]);
      if (e.table_files[k].empty()) files.bad_value(keys[k], "is empty; a file name expected");
      named[k] = true;
    }
  }
  // The explosion table and the source constants are used when present; one
  // named in the file must be there.
  for (std::size_t k = 3; k < 5; ++k) {
    // The first three tables are not looked for here.
    const bool there = std::filesystem::is_regular_file(std::filesystem::path(e.tables) / e.table_files[k]);
    if (there) continue;
    // The section is built again because the one above ended with its block; it serves to place
    // the error at the key.
    if (named[k])
      scene_values::reading_error(s.sub("files", {keys[0], keys[1], keys[2], keys[3], keys[4]}).at(keys[k]),
                                  "the " + std::string(k == 3 ? "explosion table" : "source constants") + " '" +
                                      e.table_files[k] + "' is not in " + e.tables);
    // An empty name marks the optional file as absent.
    e.table_files[k].clear();
  }
  return e;
}

} // namespace

scene_earth read_earth(const source_file& f) {
  const toml::table* t = table_under(f, "earth");
  if (!t) scene_values::reading_error({f.path, 1, 0}, "no [earth]; the problem file needs its earth model");
  // The list holds the keys of both models, so that a branch can explain why a key of the other
  // does not fit.
  const section s(
      *t, f.path, "[earth]",
      {"model", "lambda", "mu", "poisson", "vp", "vs", "rho", "tables", "files", "store", "near_field", "strict"});
  const std::string model = s.text("model");
  scene_earth e;
  if (model == "homogeneous")
    e = homogeneous(s);
  else if (model == "layered")
    e = layered(f, s);
  else
    s.bad_value("model", "is \"" + model + "\"; \"homogeneous\" or \"layered\" expected");
  // Set last, because the assignment from either branch replaces the whole of e.
  e.where = s.here();
  return e;
}

} // namespace korva::scene_reading

#endif
