#pragma once
// The files a problem file's run writes: where each goes, and the writing of
// them all.

#include <array>
#include <string>

#include "model/set_fields.hpp"
#include "model/station_set.hpp"
#include "scene/scene.hpp"
#include "sequence/scene_run.hpp"

namespace korva {

// The outputs of s, in the order they are written, and the files it reads:
// per station set NAME.csv and NAME.nc in the output directory, the sources
// as PROBLEM.geojson (geographic runs), the tables under the names given.
scene_plan planned_files(const scene& s);

// One station set's results as "csv" or "netcdf" at path, the groups of
// fields selected by which (displacement, strain, stress, tilt): the
// program's writers, for the Python module.
void write_station_set(const std::string& format, const std::string& path, const station_set& set, const set_fields& f,
                       const std::array<bool, 4>& which);

} // namespace korva
