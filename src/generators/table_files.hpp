#pragma once
// The generators run into the table files: korva-hsgrn's homogeneous
// half-space and korva-grn's layered one, each writing the three tables
// through the one table writer (tables/green_writer.hpp), their comment lines
// saying which generator made them and from what.

#include <array>
#include <string>

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "generators/stack_grn.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// korva-hsgrn: the tables of a homogeneous half-space; the explosion table
// and the source constants too where path names them.
void write_halfspace_table_set(const green_header& h, const green_table_files& path, progress_sink* progress = nullptr);
void write_halfspace_tables(const green_header& h, const std::array<std::string, 3>& path,
                            progress_sink* progress = nullptr);

// korva-grn: the tables of a layered half-space; h holds the grid and zrec0
// (lambda and mu are those of the layer at zrec0, stack_header). The
// explosion table where path names one (settings.explosion is then set), the
// source constants where it names them.
void write_stack_table_set(const earth_model& model, const green_header& h, const stack_settings& settings,
                           const green_table_files& path, progress_sink* progress = nullptr);
void write_stack_tables(const earth_model& model, const green_header& h, const stack_settings& settings,
                        const std::array<std::string, 3>& path, progress_sink* progress = nullptr);

} // namespace korva
