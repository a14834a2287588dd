#pragma once
// Green-function tables computed into memory instead of files: a row sink
// that puts each record where read_green_tables puts a file's values, so that
// the tables of a generator serve the layered route without being written
// and read back. The values are the generator's own, unrounded (the files
// carry nine significant digits).

#include <utility>

#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

class memory_tables final : public green_row_sink {
public:
  // Storage for the grid of h, checked as the reader checks it
  // (check_green_grid); the steps as the reader forms them. With explosion,
  // the places hold the explosion's columns too (tables/green_tables.hpp).
  explicit memory_tables(const green_header& h, bool explosion = false);
  void rows(int first, int count, const green_record* records, const explosion_record* explosion) override;
  // The elastic constants at the grid depths, which the generator knows.
  void set_sources(source_constants c) { g_.sources = std::move(c); }
  // The tables, ready for the superposition (tables/prepared_tables.hpp).
  prepared_tables take() { return prepared_tables(std::move(g_)); }

private:
  green_tables g_;
};

} // namespace korva
