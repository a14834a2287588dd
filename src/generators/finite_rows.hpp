#pragma once
// The check that every value a generator hands on is a number. Grids far
// beyond any earth (distances of 1e308 m, steps of 1e-300 m, an observation
// plane at 1e308 m) pass every rule of the grid and still give infinities or
// NaN, from squares that overflow or quotients by distances that underflow;
// a table of them would poison every run that reads it. The first such value
// stops the generator with the column, the source, the distance and the
// depth, before its row is written or kept.

#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// Passes rows on to out once every value of them is finite; io_error naming
// the first value that is not.
class finite_rows final : public green_row_sink {
public:
  finite_rows(const green_header& h, green_row_sink& out) : h_(h), out_(out) {}
  void rows(int first, int count, const green_record* records, const explosion_record* explosion) override;

private:
  const green_header& h_;
  green_row_sink& out_;
};

} // namespace korva
