#pragma once
// The start-up and closing banners.

namespace korva {

// 28 lines in list style: a 54-column frame with the program's name in block
// capitals and the credit lines.
void startup_banner();

// The summary: success when no warning was raised, otherwise the warning count
// and a caution that results may be inaccurate.
void closing_banner(long long nwarn);

} // namespace korva
