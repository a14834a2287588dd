// The progress line's logic on a clock of the test's own: when it appears,
// what it says, how often it is redrawn and how it is erased.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/progress.hpp"

namespace korva {
namespace {

// A file the line goes to, read back whole.
struct captured {
  std::FILE* file = std::tmpfile();
  ~captured() { std::fclose(file); }
  std::string text() const {
    std::fflush(file);
    std::string s;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) s += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);
    return s;
  }
};

constexpr long long second = 1'000'000'000;

TEST(Progress, AppearsAfterTheFirstSecondOnlyForRunsWorthShowing) {
  struct Case {
    const char* label;
    long long at_ns; // when the update comes
    long long done;  // of 100
    bool shown;
  };
  const Case cases[] = {
      {"within the first second", second / 2, 10, false},
      {"after a second, set to end within two", 1500'000'000, 90, false},
      {"after a second, set to take longer", 1500'000'000, 10, true},
      {"nothing done yet", 3 * second, 0, false},
      {"all done", 3 * second, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    captured out;
    long long now = 0;
    {
      progress p(100, "korva", "points", {}, {out.file, [&] { return now; }});
      now = c.at_ns;
      p.update(c.done);
      EXPECT_EQ(out.text().find(" korva: ") != std::string::npos, c.shown) << out.text();
    }
    // Erased at the end exactly when it was drawn.
    const std::string all = out.text();
    EXPECT_EQ(all.size() >= 4 && all.compare(all.size() - 4, 4, "\r\033[K") == 0, c.shown) << all;
  }
}

TEST(Progress, SaysHowFarAndHowLongAndIsRedrawnFourTimesASecond) {
  captured out;
  long long now = 0;
  progress p(200, "korva-grn", "places", {}, {out.file, [&] { return now; }});
  now = 2 * second;
  p.update(50); // a quarter in two seconds: six left
  EXPECT_EQ(out.text(), "\r\033[K korva-grn:  25.0% of 200 places, 0:02 elapsed, about 0:06 left");
  const std::size_t once = out.text().size();
  now += 200'000'000; // within a quarter of a second: not redrawn
  p.update(60);
  EXPECT_EQ(out.text().size(), once);
  now += 100'000'000;
  p.update(60);
  EXPECT_GT(out.text().size(), once);
  EXPECT_NE(out.text().find("30.0% of 200 places"), std::string::npos) << out.text();
}

TEST(Progress, AdvanceCountsFromAnyCallAndTimesPassAnHour) {
  captured out;
  long long now = 0;
  progress p(1000, "korva", "points", {}, {out.file, [&] { return now; }});
  p.advance(400); // at once: nothing drawn
  now = 3600 * second;
  p.advance(100); // half in an hour
  EXPECT_NE(out.text().find(" 50.0% of 1000 points, 1:00:00 elapsed, about 1:00:00 left"), std::string::npos)
      << out.text();
}

TEST(Progress, ATimingOfZeroDrawsAtOnce) {
  captured out;
  progress p(10, "korva", "points", {0, 0, 0.0}, {out.file, [] { return 0LL; }});
  p.update(1);
  p.update(2);
  EXPECT_NE(out.text().find(" 10.0% of 10 points"), std::string::npos);
  EXPECT_NE(out.text().find(" 20.0% of 10 points"), std::string::npos);
}

} // namespace
} // namespace korva
