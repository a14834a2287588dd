#pragma once
// The reader of problem files (TOML, format = 1): the whole file read and
// checked into a scene, every relative path joined with the file's
// directory, every position turned into korva's local frame and every
// azimuth into a grid azimuth.
//
// Failures name the file, the line and (for reading errors) the column:
// io_error "FILE, line L, column C: ..." for what cannot be read as a
// problem (TOML syntax, an unknown key with the nearest known one, a missing
// or contradictory key, a value of the wrong type, a bad station file);
// stop_error "FILE, line L: ..." for a value no physical problem has (moduli
// in the wrong units or of no elastic solid, a longitude or latitude out of
// range, a source above the surface, a negative depth, per-station depths in
// a layered model, the classic tables asked for with more than one depth or
// in geographic coordinates). Notes (the flat model's length error in
// geographic runs) go to notes.

#include <string>

#include "base/diagnostics.hpp"
#include "scene/scene.hpp"

namespace korva {

// Without toml++ in the build: io_error saying so.
scene read_scene(const std::string& path, diagnostics_sink& notes);

} // namespace korva
