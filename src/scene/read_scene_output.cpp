/*
 * Reads [output] into a scene_output, starting from defaults that stand wherever the table or one
 * of its keys is absent. read_output settles directory, formats and fields itself, with words
 * vetting the lists, then passes the section to los_of and tables_of. tables_of has to run after
 * formats are read, because it holds the tables flag against the presence of [output.tables] in
 * both directions.
 */
#if KORVA_HAVE_TOML

#include <filesystem>

#include "base/errors.hpp"
#include "scene/read_scene_sections.hpp"

namespace korva::scene_reading {

using scene_values::quoted;

namespace {

using scene_values::reading_error;

// The position in this list is the index into both fields and table_files: 2 is stress in each.
// Reordering it changes which entry a word sets.
constexpr const char* table_keys[4] = {"displacement", "strain", "stress", "tilt"};

// The words of a list of choices ("formats", "fields"), each one of known:
// a word that is not is named with the nearest known one.
std::vector<std::string> words(const section& s, const char* key, std::initializer_list<const char*> known) {
  std::vector<std::string> out;
  const toml::array& a = s.array(key);
  for (const toml::node& n : a) {
    if (!n.is_string())
      reading_error(scene_values::place_of(s.file(), n),
                    quoted(key) + " in " + s.title() + " holds " + scene_values::kind_of(n) + "; strings expected");
    // The dereference relies on the string test above. Repeated words are kept, which does no harm
    // because the caller only sets flags from them; an empty list gives an empty result.
    const std::string w = *n.value<std::string>();
    bool ok = false;
    for (const char* k : known) ok = ok || w == k;
    if (!ok)
      reading_error(scene_values::place_of(s.file(), n), "unknown " + std::string(key) + " entry \"" + w + "\" in " +
                                                             s.title() + "; did you mean \"" +
                                                             scene_values::nearest(w, known) + "\"?");
    out.push_back(w);
  }
  return out;
}

scene_los los_of(const section& o) {
  const section l = o.sub("los", {"heading", "incidence", "look"});
  scene_los los;
  los.heading = l.number("heading");
  los.incidence = l.number("incidence");
  // 0 is straight down the vertical and is allowed, 90 is horizontal and is not. The negated form
  // refuses a NaN as well.
  if (!(los.incidence >= 0 && los.incidence < 90))
    l.refuse("incidence", "is " + shown(los.incidence) + " degrees; an angle from the vertical in [0, 90) expected");
  const std::string look = l.text_if("look").value_or("right");
  if (look != "right" && look != "left") l.bad_value("look", "is \"" + look + "\"; \"right\" or \"left\" expected");
  los.left = look == "left";
  return los;
}

void tables_of(const source_file& f, const section& o, scene_output& out) {
  if (!o.has("tables")) {
    // The flag alone is not enough: without the sub-table there are no file names to write to.
    if (out.tables) reading_error(o.at("formats"), "\"tables\" in formats needs [output.tables] with its files");
    return;
  }
  const section t = o.sub("tables", {"files", "input_name"});
  // The reverse case: files are named but the format that would write them is not chosen.
  if (!out.tables) o.contradiction("tables", "formats", "[output.tables] is given but formats lacks \"tables\"");
  const section files = t.sub("files", {table_keys[0], table_keys[1], table_keys[2], table_keys[3]});
  bool any = false;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!files.has(table_keys[k])) continue;
    // A table that is not named keeps its entry as it was, so one name out of four is enough.
    out.table_files[k] = files.text(table_keys[k]);
    if (out.table_files[k].empty()) files.bad_value(table_keys[k], "is empty; a file name expected");
    any = true;
  }
  if (!any) reading_error(files.here(), "[output.tables] files names no table");
  // Without the key this is the bare file name, "a.toml" for "runs/a.toml", the value read_output
  // has already set.
  out.input_name = t.text_if("input_name").value_or(std::filesystem::path(f.path).filename().string());
}

} // namespace

scene_output read_output(const source_file& f) {
  scene_output out;
  // An empty directory means the problem file was named without one, so the current directory is
  // used.
  out.directory = f.directory.empty() ? "." : f.directory;
  out.input_name = std::filesystem::path(f.path).filename().string();
  out.where = {f.path, 0, 0};
  const toml::table* t = table_under(f, "output");
  // Without [output] the defaults are the answer, with a place that names the file but no line.
  if (!t) return out;
  const section o(*t, f.path, "[output]", {"directory", "formats", "fields", "los", "tables"});
  out.where = o.at("formats");
  if (o.has("directory")) {
    const std::string d = o.text("directory");
    if (d.empty()) o.bad_value("directory", "is empty; a directory expected");
    out.directory = joined(f, d);
  }
  if (o.has("formats")) {
    // A given list replaces the default choice instead of adding to it, hence all four go off
    // first: formats = ["csv"] leaves csv as the single true flag, and an empty list leaves none.
    out.csv = out.netcdf = out.geojson = out.tables = false;
    for (const std::string& w : words(o, "formats", {"csv", "netcdf", "geojson", "tables"})) {
      out.csv = out.csv || w == "csv";
      out.netcdf = out.netcdf || w == "netcdf";
      out.geojson = out.geojson || w == "geojson";
      out.tables = out.tables || w == "tables";
    }
  }
  if (o.has("fields")) {
    // Cleared for the same reason as the formats; each word then switches on the entry that shares
    // its index in table_keys.
    out.fields = {};
    for (const std::string& w : words(o, "fields", {table_keys[0], table_keys[1], table_keys[2], table_keys[3]}))
      for (std::size_t k = 0; k < 4; ++k) out.fields[k] = out.fields[k] || w == table_keys[k];
  }
  if (o.has("los")) out.los = los_of(o);
  tables_of(f, o, out);
  return out;
}

} // namespace korva::scene_reading

#endif
