// The diagnostics of a run cut into parts (the blocks of stations of the
// ranks of a distributed run), each kept in a capped log, sent as bytes and
// replayed in order into the terminal, show exactly what the whole stream
// shows fed to the terminal at once: the same lines in the same order, the
// same summary of what was left out and the same warning count.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/records.hpp"
#include "app/terminal.hpp"
#include "app/terminal_sink.hpp"
#include "base/diagnostic_bytes.hpp"
#include "base/diagnostics.hpp"

using namespace korva;

namespace {

struct event {
  bool is_line;
  diag kind;
  std::int64_t count;
  std::string text;
};

void feed(const std::vector<event>& events, std::size_t first, std::size_t last, diagnostics_sink& sink) {
  for (std::size_t i = first; i < last; ++i) {
    if (events[i].is_line)
      sink.line(events[i].text);
    else
      sink.report(events[i].kind, events[i].count);
  }
}

// What the terminal prints for the stream fed by fill, summary included, and
// the warning count.
template <class Fill>
std::pair<std::string, long long> terminal_of(Fill fill) {
  warnings = warnings_t{};
  testing::internal::CaptureStdout();
  terminal_sink sink;
  fill(sink);
  sink.close();
  flush_terminal();
  return {testing::internal::GetCapturedStdout(), warnings.nwarn};
}

// A stream with every kind, runs of one to a few dozen, bursts of single
// reports and lines in between, kinds first cut in no particular order.
std::vector<event> stream(unsigned seed, int length) {
  std::mt19937 rng(seed);
  std::vector<event> ev;
  for (int i = 0; i < length; ++i) {
    const auto r = rng() % 100;
    if (r < 5)
      ev.push_back({true, diag{}, 0, " line " + std::to_string(i)});
    else
      ev.push_back({false, static_cast<diag>(rng() % diag_kinds), r < 60 ? 1 : std::int64_t(rng() % 40), {}});
  }
  return ev;
}

} // namespace

TEST(CappedLog, PartsReplayedInOrderShowWhatTheWholeStreamShows) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (int length : {12, 300}) {
      const std::vector<event> ev = stream(seed, length);
      const auto whole = terminal_of([&](diagnostics_sink& s) { feed(ev, 0, ev.size(), s); });
      for (int parts : {1, 2, 3, 7, 40}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(length) + " events, " +
                     std::to_string(parts) + " parts");
        // Parts of unequal size, empty ones among them.
        std::vector<std::string> sent;
        for (int p = 0; p < parts; ++p) {
          const std::size_t first = ev.size() * p * p / (parts * parts);
          const std::size_t last = ev.size() * (p + 1) * (p + 1) / (parts * parts);
          capped_log log;
          feed(ev, first, last, log);
          byte_sink bytes;
          log.replay(bytes);
          sent.push_back(bytes.bytes());
        }
        const auto merged = terminal_of([&](diagnostics_sink& s) {
          for (const std::string& b : sent) replay_bytes(b, s);
        });
        EXPECT_EQ(merged.first, whole.first);
        EXPECT_EQ(merged.second, whole.second);
      }
    }
  }
}

TEST(CappedLog, AFloodCostsAFewEntriesAndKeepsItsCount) {
  capped_log log;
  log.line(" before");
  for (int i = 0; i < 1000; ++i) {
    log.report(diag::too_far, 1'000'000);
    log.report(diag::too_deep, 1);
  }
  log.line(" after");
  // The lines, ten of one kind in one run, and the ten of the other, whose
  // reports the held-back ones no longer separate.
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log.total(diag::too_far), 1'000'000'000);
  EXPECT_EQ(log.total(diag::too_deep), 1000);
}

TEST(CappedLog, SummaryFollowsTheOrderOfTheKinds) {
  // A point source's line cut before a finite source's: the summary still
  // names the kinds in their order, so that no merge of parts can reorder it.
  const auto out = terminal_of([](diagnostics_sink& s) {
    s.report(diag::too_deep, 12);
    s.report(diag::positive_z_dc3d0, 11);
    s.report(diag::positive_z_dc3d, 13);
  });
  const std::string summary = " ... 3 more: ** POSITIVE Z WAS GIVEN IN SUB-DC3D\n"
                              " ... 1 more: 0** POSITIVE Z WAS GIVEN IN SUB-DC3D0\n"
                              " ... 2 more: Warning: too deep sources ignored!\n";
  ASSERT_GE(out.first.size(), summary.size());
  EXPECT_EQ(out.first.substr(out.first.size() - summary.size()), summary);
  EXPECT_EQ(out.second, 12);
}
