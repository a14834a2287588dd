#include "app/terminal_sink.hpp"

#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

void terminal_sink::line(std::string_view text) { exact_line(text); }

void terminal_sink::report(diag kind, std::int64_t count) {
  const diag_info& d = info(kind);
  for (std::int64_t i = 0; i < count; ++i) exact_line(d.text);
  if (d.warning) warnings.nwarn += count;
}

} // namespace korva
