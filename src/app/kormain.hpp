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
// with one, the prompt is left out and file is opened whole (the tables'
// line 2 shows its first 80 characters, as for a typed name). A typed name
// longer than 80 characters, and a name with a control character, are
// refused (io_error). Standard output is checked after the start-up banner
// and at the end: io_error when what was written did not arrive. The stations are computed through routes:
// in this process (app/terminal_routes.hpp), or shared out by a distributed
// run, whose first rank calls kormain while the others compute their blocks.
//
// quiet (--quiet) leaves out the banners and the prompt (a name is still read
// from standard input when no file is given), and the terminal shows only
// the warnings (app/terminal_sink.hpp); each table written is named on
// standard error instead, "wrote PATH", for scripts that want to know.
void kormain(const std::optional<std::string>& file, station_routes& routes, bool quiet = false);
void kormain(const std::optional<std::string>& file = std::nullopt);

} // namespace korva
