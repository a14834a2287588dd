#pragma once
// The run of a problem file, on the one sequence: read the problem (the
// scene), plan and check every output before anything is computed, prepare
// the earth model with the scene's sources, compute every station set
// through the one route, derive what the outputs show, and write them.

#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "model/medium.hpp"
#include "model/set_fields.hpp"
#include "output/output_guard.hpp"
#include "scene/scene.hpp"
#include "sequence/earth.hpp"

namespace korva {

// Every file a run of the scene writes, in the order they are written, and
// the files it reads (which none may replace).
struct scene_plan {
  std::vector<named_file> writes;
  std::vector<named_file> reads;
};

struct scene_solution {
  std::vector<set_fields> sets; // one per station set, in the scene's order
  medium elastic{};             // the constants of the stresses
  double tables_depth = 0;      // the observation depth of the layered tables (0 in the homogeneous model)
};

// The outputs of s and the files it reads; io_error (nothing made, nothing
// written) for an output that cannot be written or would replace a file the
// run reads or another output.
scene_plan plan_scene_outputs(const scene& s);

// The earth model of s with all its sources: the rectangles and the point
// sources as point rectangles in the homogeneous model; the tables (with the
// explosion table and the source constants when the scene names them) and
// the point sources cut from the rectangles and given by the scene in the
// layered one. stop_error naming the problem file's line for a source the
// model cannot represent, or for a station set whose depths differ from the
// layered tables' observation depth.
earth prepare_scene_earth(const scene& s, diagnostics_sink& sink);

// The fields of every station set and what the outputs derive from them.
scene_solution solve_scene(const scene& s, const earth& e, diagnostics_sink& sink);

// Writes the planned outputs, each whole and renamed into place; the path of
// each file written goes to written.
void write_scene_outputs(const scene& s, const scene_plan& plan, const scene_solution& r,
                         std::vector<std::string>& written);

struct scene_run {
  scene problem;
  scene_solution result;
  std::vector<std::string> written;
};

// The whole sequence for the problem file at path; without write, nothing is
// planned or written.
scene_run run_scene_file(const std::string& path, diagnostics_sink& sink, bool write = true);

} // namespace korva
