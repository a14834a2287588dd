#include "sequence/convert.hpp"

#include <string_view>

#include "base/names.hpp"
#include "base/shortest.hpp"
#include "output/paths.hpp"
#include "sequence/earth.hpp"

namespace korva {

namespace {

// A TOML float: the shortest text that reads back to the same double, with a
// decimal point when it would otherwise read as an integer (and lose the sign
// of a negative zero).
std::string real(double v) {
  std::string t = shortest(v);
  if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
  return t;
}

// A TOML basic string.
std::string quoted(std::string_view s) {
  std::string t = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      t += '\\';
      t += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      static const char hex[] = "0123456789ABCDEF";
      t += "\\u00";
      t += hex[(c >> 4) & 0xf];
      t += hex[c & 0xf];
    } else {
      t += c;
    }
  }
  return t + "\"";
}

// A path as the input file joins it: the directory text followed directly by
// the file name. Written as the file name in the directory "." unless the
// directory text ends with a separator, so that the problem file names the
// same file however the directory text ends.
void split_path(const std::string& joined, std::string_view directory, std::string& dir, std::string& file) {
  if (!directory.empty() && directory.back() == '/') {
    dir = std::string(directory);
    file = joined.substr(directory.size());
  } else {
    dir.assign(1, '.');
    file = joined;
  }
}

void earth_section(const problem& p, std::string& t) {
  t += "\n[earth]\n";
  if (p.iearth != 1) {
    t += "model = \"homogeneous\"\n";
    t += "lambda = " + real(p.elastic.lambda) + " # Pa\n";
    t += "mu = " + real(p.elastic.mu) + " # Pa\n";
    return;
  }
  const auto path = green_table_paths(p);
  std::string dir = ".";
  std::string_view directory;
  if (p.grndir.front() != ' ') directory = trimmed(p.grndir);
  std::string names[3];
  for (std::size_t k = 0; k < 3; ++k) split_path(path[k], directory, dir, names[k]);
  t += "model = \"layered\"\n";
  t += "tables = " + quoted(dir) + "\n";
  t += "files = { strike_slip = " + quoted(names[0]) + ", dip_slip = " + quoted(names[1]) +
       ", clvd = " + quoted(names[2]) + " }\n";
}

void rectangles_section(const problem& p, std::string& t) {
  for (std::size_t k = 0; k < p.rects.size(); ++k) {
    const rectangle& r = p.rects[k];
    t += "\n[[rectangles]]\n";
    t += "name = \"" + std::to_string(k + 1) + "\"\n";
    t += "corner = [" + real(r.xs) + ", " + real(r.ys) + "] # m, the upper corner at the start of the strike\n";
    t += "depth = " + real(r.zs) + " # m\n";
    t += "length = " + real(r.length) + "\n";
    t += "width = " + real(r.width) + "\n";
    t += "strike = " + real(r.strike) + "\n";
    t += "dip = " + real(r.dip) + "\n";
    t += "slip = " + real(r.slip) + "\n";
    t += "rake = " + real(r.rake) + "\n";
  }
}

// In the layered model the stations take the tables' observation depth.
void stations_section(const problem& p, std::string& t) {
  t += "\n[[stations]]\n";
  t += "name = \"stations\"\n";
  if (p.iearth != 1) t += "depth = " + real(p.zrec0) + " # m\n";
  if (p.ixyrec == 2) {
    t += "grid = { x = [" + real(p.xrec1) + ", " + real(p.xrec2) + ", " + std::to_string(p.nxrec) + "], y = [" +
         real(p.yrec1) + ", " + real(p.yrec2) + ", " + std::to_string(p.nyrec) + "] }\n";
    return;
  }
  // A profile's points as the list of them: the same doubles, whatever the
  // rounding of its end point.
  t += p.ixyrec == 1 ? "list = [ # the points of the profile\n" : "list = [\n";
  for (std::size_t i = 0; i < p.x.size(); ++i) t += "  [" + real(p.x[i]) + ", " + real(p.y[i]) + "],\n";
  t += "]\n";
}

void output_section(const problem& p, const std::string& input_name, std::string& t) {
  static const char* field[4] = {"displacement", "strain", "stress", "tilt"};
  const std::string_view directory = output_directory(p.outdir);
  std::string dir = ".", files;
  for (std::size_t k = 0; k < 4; ++k) {
    if (p.iout[k] != 1) continue;
    std::string d, f;
    split_path(table_path(directory, p.outfile[k]), directory, d, f);
    dir = d;
    if (!files.empty()) files += ", ";
    files += std::string(field[k]) + " = " + quoted(f);
  }
  t += "\n[output]\n";
  t += "directory = " + quoted(dir) + "\n";
  t += "formats = [\"tables\"]\n";
  t += "\n[output.tables]\n";
  t += "files = { " + files + " }\n";
  t += "input_name = " + quoted(input_name) + "\n";
}

} // namespace

std::string problem_file_text(const problem& p, const std::string& input_name) {
  std::string t = "# The problem of the input file " + input_name +
                  ", converted by korva --convert.\n"
                  "# Paths are the input file's, relative to the directory korva ran in: keep this\n"
                  "# file there, or make them relative to where it is kept.\n"
                  "format = 1\n";
  earth_section(p, t);
  rectangles_section(p, t);
  stations_section(p, t);
  output_section(p, input_name.substr(0, input_name.find(' ')), t);
  return t;
}

} // namespace korva
