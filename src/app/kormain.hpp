#pragma once
// kormain: the whole life of a run, from the prompt to the closing banner:
// the terminal dialogue around the one run sequence (sequence/sequence.hpp).
// Failures leave as stop_error or io_error (base/errors.hpp); main maps them
// to the exit status.

#include <optional>
#include <string>

#include "sequence/sequence.hpp"

namespace korva {

// With no file the name of the input file is asked for on standard input;
// with one, the prompt is left out and file is taken as the typed reply would
// be (its first 80 characters). The stations are computed through routes:
// in this process (app/terminal_routes.hpp), or shared out by a distributed
// run, whose first rank calls kormain while the others compute their blocks.
void kormain(const std::optional<std::string>& file, station_routes& routes);
void kormain(const std::optional<std::string>& file = std::nullopt);

} // namespace korva
