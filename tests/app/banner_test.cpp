// The closing banner with warnings: the count right-aligned in 11 columns.
#include <gtest/gtest.h>

#include "app/banner.hpp"

// The captured text is compared whole, so the trailing blanks, both rules and the last line end
// count too. Capturing must start before the banner is printed.
TEST(ClosingBanner, WarningCountLine) {
  testing::internal::CaptureStdout();
  korva::closing_banner(3);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " " + std::string(52, '#') + "\n" +
                     "      Sorry, there have been           3  warnings.      \n"
                     "              Results may be inaccurate!             \n"
                     " " +
                     std::string(52, '#') + "\n");
}
