#include "output/koroutput.hpp"

namespace korva {

// Placeholders until the writer is built.
void koroutput_check(const name80&, const std::array<int, 4>&, const std::array<name80, 4>&) {}
void koroutput(int, const name80&, const name80&, const std::array<int, 4>&, const std::array<name80, 4>&) {}

} // namespace korva
