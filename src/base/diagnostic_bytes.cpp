#include "base/diagnostic_bytes.hpp"

#include <stdexcept>

namespace korva {

namespace {

// Each event starts with a tag: a line, or the kind of a report.
constexpr unsigned char line_tag = 0xff;

} // namespace

void byte_sink::line(std::string_view text) {
  out_.put(line_tag);
  out_.put_string(text);
}

void byte_sink::report(diag kind, std::int64_t count) {
  out_.put(static_cast<unsigned char>(kind));
  out_.put(count);
}

void replay_bytes(std::string_view bytes, diagnostics_sink& sink) {
  byte_reader in(bytes);
  while (!in.done()) {
    const auto tag = in.get<unsigned char>();
    if (tag == line_tag) {
      sink.line(in.get_string());
    } else {
      if (tag >= diag_kinds) throw std::length_error("replay_bytes: not a kind of diagnostic");
      sink.report(static_cast<diag>(tag), in.get<std::int64_t>());
    }
  }
}

} // namespace korva
