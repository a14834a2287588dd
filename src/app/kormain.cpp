#include "app/kormain.hpp"

#include <iostream>
#include <string>

#include "app/banner.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"
#include "app/terminal_routes.hpp"
#include "app/terminal_sink.hpp"
#include "base/errors.hpp"
#include "base/names.hpp"

namespace korva {

namespace {

// The reply to the prompt, or the file of the command line in its place.
std::string input_reply(const std::optional<std::string>& file) {
  if (file) return *file;
  exact_text(" Please type the file name of input data: "); // format (a,$): no line end
  flush_terminal();
  std::string reply;
  if (!std::getline(std::cin, reply))
    throw io_error("standard input ended before the name of the input file was typed");
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  return reply;
}

} // namespace

void kormain(const std::optional<std::string>& file, station_routes& routes) {
  warnings = warnings_t{};
  startup_banner();
  const name80 inputfile = make_name80(input_reply(file));
  terminal_sink sink;
  run_sequence({std::string(trimmed(inputfile)), inputfile, true}, routes, sink);
  sink.close();
  closing_banner(warnings.nwarn);
  flush_terminal();
}

void kormain(const std::optional<std::string>& file) {
  terminal_routes routes;
  kormain(file, routes);
}

} // namespace korva
