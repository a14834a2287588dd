/*
 * Writes the Green function tables of a homogeneous or a layered half-space. Each table-set
 * function opens one writer with the comment lines and source constants, lets the generator send
 * its rows through it, and commits last; an exception from the generator skips the commit. The two
 * shorter entry points forward here with only the three main paths.
 */
#include "generators/table_files.hpp"

#include <cstdio>

#include "base/format.hpp"
#include "generators/halfspace.hpp"
#include "generators/wavenumber_grid.hpp"
#include "tables/green_writer.hpp"

namespace korva {

void write_halfspace_table_set(const green_header& h, const green_table_files& path, progress_sink* progress) {
  green_table_writer out(path, h,
                         {"korva-hsgrn: Green functions of a homogeneous half-space (point source of Okada 1992)"},
                         halfspace_sources(h));
  // An explosion path, not a separate option, asks for the explosion rows.
  halfspace_rows(h, out, progress, !path.explosion.empty());
  out.commit();
}

void write_stack_table_set(const earth_model& model, const green_header& h, const stack_settings& settings,
                           const green_table_files& path, progress_sink* progress) {
  // From here on this header replaces h, so the writer, the source constants and the rows share
  // the same lambda and mu.
  const green_header header = stack_header(model, h);
  // An accuracy of zero or below is reported as default_accuracy; stack_rows still gets the
  // caller's value.
  std::vector<std::string> intro = {
      "korva-grn: Green functions of a layered half-space (wavenumber integration, relative accuracy " +
          real_text(settings.accuracy > 0 ? settings.accuracy : default_accuracy) + ")",
      "earth model " + model.name + ", " + std::to_string(model.layers.size()) +
          (model.layers.size() == 1 ? " layer" : " layers") + " (the last is the half-space):",
      "   top_m         vp_m/s      vs_m/s      rho_kg/m3   lambda_Pa       mu_Pa"};
  for (const earth_layer& l : model.layers) {
    // A row at its field widths takes 80 characters.
    char line[200];
    std::snprintf(line, sizeof line, "%11.6g  %11.6g %11.6g %11.6g  %14.8g  %14.8g", l.top, l.vp, l.vs, l.rho,
                  l.elastic.lambda, l.elastic.mu);
    intro.emplace_back(line);
  }
  intro.emplace_back("sources take lambda and mu of their layer; lambda and mu below are those at zrec0 (a depth on "
                     "an interface belongs to the layer below it)");
  green_table_writer out(path, header, intro, stack_sources(model, header));
  // The copy lets the path override the caller's explosion setting, either way.
  stack_settings with = settings;
  with.explosion = !path.explosion.empty();
  stack_rows(model, header, with, out, progress);
  out.commit();
}

void write_halfspace_tables(const green_header& h, const std::array<std::string, 3>& path, progress_sink* progress) {
  write_halfspace_table_set(h, green_table_files{path, {}, {}}, progress);
}

void write_stack_tables(const earth_model& model, const green_header& h, const stack_settings& settings,
                        const std::array<std::string, 3>& path, progress_sink* progress) {
  write_stack_table_set(model, h, settings, green_table_files{path, {}, {}}, progress);
}

} // namespace korva
