#pragma once
// What a computation has to say while it runs, handed to a sink instead of
// printed: the computations are called from the program, from Python and from
// the workers of a distributed run, and only the caller knows where the lines
// belong. Two sorts:
//   - lines (notes, progress lines), passed on as they arise;
//   - diagnostics of a kind: a warning (a source outside the tables, counted
//     in the closing banner) or a line that every evaluation of a station
//     above the surface repeats. They arrive as (kind, count) runs in the
//     order of the stations, so that a flood of millions costs one run, a
//     summary per kind is easy, and the runs of several workers merge by
//     concatenation.
// A computation calls its sink from one thread at a time.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korva {

enum class diag : unsigned char {
  positive_z_dc3d,   // a station above the surface, finite source (not a warning)
  positive_z_dc3d0,  // a station above the surface, point source (not a warning)
  too_far,           // a point source beyond the last table distance
  too_shallow,       // a point source above the first table depth
  too_deep,          // a point source below the last table depth
  shallower_sources, // a discretised source more than a depth step above the tables
  deeper_sources,    // ... below the tables
  at_point_source,   // a station at a point source, whose field is singular there: zeros (not a warning, not shown)
};
inline constexpr int diag_kinds = 8;

struct diag_info {
  std::string_view text; // the line or lines as printed, '\n' between lines, no final line end
  bool warning;          // counted in the closing banner
  bool shown = true;     // printed by a terminal; a kind that is not is only counted (for the module's warnings)
};
const diag_info& info(diag kind);
// The text of a kind on one line: its lines joined by a blank, without the
// blanks that lead them ("Warning: too large distances ignored!").
std::string one_line_text(diag kind);

class diagnostics_sink {
public:
  // One terminal line as printed, leading blank included, without line end.
  virtual void line(std::string_view text) = 0;
  // count diagnostics of one kind, the next in order.
  virtual void report(diag kind, std::int64_t count) = 0;

protected:
  diagnostics_sink() = default;
  diagnostics_sink(const diagnostics_sink&) = default;
  diagnostics_sink& operator=(const diagnostics_sink&) = default;
  ~diagnostics_sink() = default;
};

// Diagnostics in the order they arose, as (kind, count) runs: the record of
// one block of stations, kept while other blocks are computed and replayed
// into the sink in station order.
class diagnostic_log {
public:
  void add(diag kind, std::int64_t count = 1) {
    if (count <= 0) return;
    if (!runs_.empty() && runs_.back().first == kind)
      runs_.back().second += count;
    else
      runs_.emplace_back(kind, count);
  }
  void clear() { runs_.clear(); }
  void replay(diagnostics_sink& sink) const {
    for (const auto& [kind, count] : runs_) sink.report(kind, count);
  }
  const std::vector<std::pair<diag, std::int64_t>>& runs() const { return runs_; }

private:
  std::vector<std::pair<diag, std::int64_t>> runs_;
};

// How many of each kind of diagnostic a terminal shows; the rest are counted.
inline constexpr std::int64_t shown_per_kind = 10;

// The diagnostics of a part of a run (a block of stations, the rank of a
// distributed run) kept in their order, but no more of each kind than a
// terminal would show of it: the first `cap` of each kind as they arrived,
// lines in between, and per kind a count of the rest. Replayed into a sink
// that shows at most `cap` of a kind, after any other part's diagnostics, it
// shows the same lines and counts the same numbers as the whole stream would:
// the lines it shows of a kind are the first of this part, which are kept,
// and everything past them is only counted. A flood of millions thus costs
// a few dozen entries. The count of each kind held back is replayed last, in
// kind order.
class capped_log final : public diagnostics_sink {
public:
  explicit capped_log(std::int64_t cap = shown_per_kind) : cap_(cap) {}

  void line(std::string_view text) override { entries_.push_back({std::string(text), diag{}, 0}); }
  void report(diag kind, std::int64_t count) override {
    if (count <= 0) return;
    const auto k = static_cast<std::size_t>(kind);
    const std::int64_t keep = std::min(count, std::max<std::int64_t>(cap_ - kept_[k], 0));
    if (keep > 0) {
      kept_[k] += keep;
      if (!entries_.empty() && entries_.back().count > 0 && entries_.back().kind == kind)
        entries_.back().count += keep;
      else
        entries_.push_back({{}, kind, keep});
    }
    held_back_[k] += count - keep;
  }
  void replay(diagnostics_sink& sink) const {
    for (const entry& e : entries_) {
      if (e.count > 0)
        sink.report(e.kind, e.count);
      else
        sink.line(e.text);
    }
    for (std::size_t k = 0; k < held_back_.size(); ++k)
      if (held_back_[k] > 0) sink.report(static_cast<diag>(k), held_back_[k]);
  }
  // Diagnostics of a kind received, kept or not.
  std::int64_t total(diag kind) const {
    const auto k = static_cast<std::size_t>(kind);
    return kept_[k] + held_back_[k];
  }
  // Entries kept: lines and (kind, count) runs.
  std::size_t size() const { return entries_.size(); }

private:
  struct entry {
    std::string text; // a line, when count is 0
    diag kind;
    std::int64_t count;
  };
  std::int64_t cap_;
  std::vector<entry> entries_;
  std::array<std::int64_t, diag_kinds> kept_{}, held_back_{};
};

// A sink that keeps nothing, for callers that want none of it.
class discard_sink final : public diagnostics_sink {
public:
  void line(std::string_view) override {}
  void report(diag, std::int64_t) override {}
};

// The progress of a long computation: stations finished. Called from any
// thread; cheap. It may throw to stop the computation (a caller whose user
// asked to stop): the work not yet begun is skipped and the exception comes
// out of the computation's call.
class progress_sink {
public:
  virtual void advance(std::int64_t stations) = 0;

protected:
  progress_sink() = default;
  progress_sink(const progress_sink&) = default;
  progress_sink& operator=(const progress_sink&) = default;
  ~progress_sink() = default;
};

// For a computation that calls a route many times over the same stations:
// the route's calls keep their chance to stop it, but count nothing (each
// station would count once per call); the computation counts its stations
// itself when all calls on them are done.
class progress_checks final : public progress_sink {
public:
  explicit progress_checks(progress_sink* to) : to_(to) {}
  void advance(std::int64_t) override { to_->advance(0); }
  // What to hand the route: this, or nothing when there is nothing to tell.
  progress_sink* for_route() { return to_ ? this : nullptr; }

private:
  progress_sink* to_;
};

} // namespace korva
