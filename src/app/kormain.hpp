#pragma once
// kormain: the whole life of a run, from the prompt to the closing banner.
// Failures leave as stop_error or io_error (run/errors.hpp); main maps them to
// the exit status.

namespace korva {

void kormain();

} // namespace korva
