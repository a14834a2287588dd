/*
 * Turns a CSV of receiver planes into arrays indexed by zero-based station, then evaluates the
 * Coulomb stress on each station's own plane. read_receivers either gives every station a finite
 * strike, dip and rake or throws, so receivers_table uses them unchecked. Friction may be left out
 * of the file: its vector then stays empty, and receivers_table falls back on the caller's value.
 * The station count given to read_receivers has to match the stress field later passed to
 * receivers_table, which indexes both with the same number.
 */
#include "app/coulomb_receivers.hpp"

#include <cmath>
#include <fstream>
#include <string_view>

#include "base/errors.hpp"
#include "base/format.hpp"
#include "post/coulomb.hpp"
#include "text/scan.hpp"

namespace korva {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Cuts at every comma and keeps empty fields, so "10,,90" gives three fields and a trailing comma
// adds an empty last one. The result holds at least one field, which lets the caller use an empty
// header to mean that none has been read.
std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> f;
  for (;;) {
    const std::size_t comma = line.find(',');
    f.emplace_back(trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return f;
    line.remove_prefix(comma + 1);
  }
}

} // namespace

receiver_set read_receivers(const std::string& path, std::size_t stations) {
  std::ifstream in(path);
  if (!in) throw io_error(path + ": cannot open the receiver file");
  std::string line;
  long number = 0;
  std::vector<std::string> header;
  // -1 marks a column not seen yet. The same value serves to detect a repeated column, a missing
  // required one and an absent optional one.
  int col_strike = -1, col_dip = -1, col_rake = -1, col_friction = -1, col_name = -1;
  receiver_set r;
  r.strike.assign(stations, NAN), r.dip.assign(stations, NAN), r.rake.assign(stations, NAN);
  // Holds the 1-based file line that filled each station, so 0 can mean "no receiver yet". It
  // serves the duplicate check, its message and the completeness check at the end.
  std::vector<long> line_of(stations, 0);
  std::size_t row = 0;
  // Captures number by reference, so each message names the line being read when the error is
  // raised.
  auto where = [&] { return path + ", line " + std::to_string(number) + ": "; };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number agrees with the line in
    // the file.
    ++number;
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == '#') continue;
    const std::vector<std::string> f = fields_of(t);
    if (header.empty()) {
      header = f;
      for (std::size_t c = 0; c < f.size(); ++c) {
        int* slot = f[c] == "strike"     ? &col_strike
                    : f[c] == "dip"      ? &col_dip
                    : f[c] == "rake"     ? &col_rake
                    : f[c] == "friction" ? &col_friction
                    : f[c] == "name"     ? &col_name
                                         : nullptr;
        if (!slot) throw io_error(where() + "unknown column '" + f[c] + "' (strike, dip, rake, friction, name)");
        if (*slot >= 0) throw io_error(where() + "the column '" + f[c] + "' is given twice");
        *slot = static_cast<int>(c);
      }
      for (const auto& [col, name] : {std::pair{col_strike, "strike"}, {col_dip, "dip"}, {col_rake, "rake"}})
        if (col < 0) throw io_error(where() + "no column '" + name + "'; strike, dip and rake are needed");
      if (col_friction >= 0) r.friction.assign(stations, NAN);
      continue;
    }
    if (f.size() != header.size())
      throw io_error(where() + std::to_string(f.size()) + " values, the header names " + std::to_string(header.size()));
    // row counts data rows only. Without a name column it is the station index, so no station can
    // come up twice and the duplicate check is needed for named rows alone.
    std::size_t station = row++;
    if (col_name >= 0) {
      const std::string& name = f[static_cast<std::size_t>(col_name)];
      int k = 0;
      // Names are 1-based and indices 0-based: with 3 stations, "3" fills index 2, while "0" and
      // "4" are refused. Refusing k < 1 here keeps k - 1 from becoming negative.
      if (!parse_int(name, k) || k < 1 || static_cast<std::size_t>(k) > stations)
        throw io_error(where() + "no station is named '" + name + "' (the stations are 1 to " +
                       std::to_string(stations) + ")");
      station = static_cast<std::size_t>(k - 1);
      if (line_of[station])
        throw io_error(where() + "station '" + name + "' has a receiver already, on line " +
                       std::to_string(line_of[station]));
    } else if (station >= stations) {
      throw io_error(where() + "a receiver beyond the " + std::to_string(stations) + " stations");
    }
    line_of[station] = number;
    auto value = [&](int col, const char* name) {
      double v = 0;
      const std::string& text = f[static_cast<std::size_t>(col)];
      if (!parse_real(text, v) || !std::isfinite(v))
        throw io_error(where() + name + " is '" + text + "', not a finite number");
      return v;
    };
    r.strike[station] = value(col_strike, "strike");
    r.dip[station] = value(col_dip, "dip");
    r.rake[station] = value(col_rake, "rake");
    if (col_friction >= 0) {
      r.friction[station] = value(col_friction, "friction");
      if (r.friction[station] < 0) throw io_error(where() + "friction must not be negative");
    }
  }
  if (header.empty()) throw io_error(path + ": no header line (strike, dip, rake[, friction][, name])");
  // Rows may be fewer than the stations, or named in any order, so gaps show only after the last
  // line has been read.
  for (std::size_t k = 0; k < stations; ++k)
    if (!line_of[k]) throw io_error(path + ": station '" + std::to_string(k + 1) + "' has no receiver");
  return r;
}

coulomb_table receivers_table(const stress_field& f, const receiver_set& r, std::optional<double> friction,
                              double skempton, const std::string& path) {
  coulomb_table t;
  t.table.input_name = f.input_name;
  t.table.title = "# Coulomb stress on receiver planes calculated with korva-coulomb: each station's own receiver "
                  "from " +
                  path + "; Skempton " + real_text(skempton, 6) + "; " + f.source;
  t.table.labels = {"Shear_Pa", "Normal_Pa", "CFS_Pa"};
  for (std::size_t i = 0; i < f.x.size(); ++i) {
    // The station's own friction wins over the argument: 0.4 in the file and 0.6 from the caller
    // gives 0.4. NaN stands for "neither given" and is refused next.
    const double mu = r.friction.empty() || std::isnan(r.friction[i]) ? friction.value_or(NAN) : r.friction[i];
    if (std::isnan(mu))
      throw io_error(path + ": station '" + std::to_string(i + 1) + "' has no friction (give --friction)");
    // One call per station, because coulomb takes a single friction and that may differ between
    // stations. The second station (i = 1) reads stress entries 6 to 11, and its only result is at
    // index 0.
    const coulomb_result c = coulomb(std::span(f.stress).subspan(6 * i, 6),
                                     {{&r.strike[i], 1}, {&r.dip[i], 1}, {&r.rake[i], 1}}, mu, skempton);
    t.values.insert(t.values.end(), {c.shear[0], c.normal[0], c.cfs[0]});
  }
  return t;
}

} // namespace korva
