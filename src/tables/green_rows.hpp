#pragma once
// What a Green-function generator hands to the writer: the records of whole
// depth rows, in depth order. A generator computes rows on all cores and
// passes them on in order; the writer (tables/green_writer.hpp) formats and
// appends them, so that both generators share one file format.

namespace korva {

// One grid place, each source's record in file order: ten values (uz ur ut
// ezz err ett ezr ert ezt duz/dr) for the strike-slip and dip-slip sources,
// seven (uz ur ezz err ett ezr duz/dr) for the clvd source.
struct green_record {
  double ss[10];
  double ds[10];
  double cl[7];
};

// The explosion's record of one place (uz ur ezz err ett ezr duz/dr), kept
// apart, so that a generator asked for three tables holds no room for it
// (korva-grn holds the rows of every depth of a batch at once).
struct explosion_record {
  double ex[7];
};

class green_row_sink {
public:
  // count depth rows from depth index first on, nr records each, distances
  // increasing, rows one after another; explosion the explosion's records in
  // the same order, or nullptr for three tables. Called from one thread at a
  // time, in increasing depth order. io_error when they cannot be written.
  virtual void rows(int first, int count, const green_record* records, const explosion_record* explosion) = 0;

protected:
  green_row_sink() = default;
  green_row_sink(const green_row_sink&) = default;
  green_row_sink& operator=(const green_row_sink&) = default;
  ~green_row_sink() = default;
};

} // namespace korva
