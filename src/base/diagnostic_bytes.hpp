#pragma once
// Diagnostics as bytes, to hand what one process was told to the sink of
// another: a sink that writes each line and (kind, count) report it receives,
// in order, and the replay of those bytes into any sink.

#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/diagnostics.hpp"

namespace korva {

class byte_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override;
  void report(diag kind, std::int64_t count) override;
  const std::string& bytes() const { return out_.bytes(); }

private:
  byte_writer out_;
};

// Tells sink what the bytes of a byte_sink record, in the order it was told.
void replay_bytes(std::string_view bytes, diagnostics_sink& sink);

} // namespace korva
