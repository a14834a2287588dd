/*
 * Hands reading to file_tables and computing to korva::compute, with a progress bar that lives for
 * one compute call.
 */
#include "app/terminal_routes.hpp"

#include "sequence/route.hpp"

namespace korva {

prepared_tables terminal_routes::read(const std::array<std::string, 3>& path, diagnostics_sink& lines) {
  return file_tables{}.read(path, lines);
}

void terminal_routes::compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
                              diagnostics_sink& sink) {
  progress bar(n, "korva", "points", timing_);
  // The qualified name reaches the free function; plain compute would find this member.
  korva::compute(e, st, 0, n, out, sink, &bar);
}

} // namespace korva
