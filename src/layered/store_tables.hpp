#pragma once
// A Green-function store (tables/green_store.hpp) as the superposition takes
// it: per observation node, the layered tables and the remainder tables on
// the regular grid of source depths, in the layout of tables/green_tables.hpp,
// and the nodes sorted by layer (layered/store_superpose.hpp).
//
// The store's source nodes are the regular grid of its --zs plus, at an
// interface, a pair (the limit from above, then the layer below). The
// superposition reads a regular grid: the layered tables take at a grid depth
// on an interface its lower member, as a table file does (a source on an
// interface belongs to the layer below), and leave out an interface added
// between grid depths, so that a node's tables are exactly those korva-grn
// --zrec writes for it. The remainder tables, which matter only for sources
// in the observation node's layer, take at such a depth the member of that
// layer, so that a source just above an interface of its layer is not
// interpolated towards the other layer's zero remainder. Beside them, for
// the exact near field, the tables of the cells on either side of each
// interface pair (layered/store_superpose.hpp, interface_cell), each on the
// two source nodes of its side.

#include <vector>

#include "layered/store_superpose.hpp"
#include "tables/green_store.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

class store_tables {
public:
  // stop_error when the store's source depths, less the interface pairs, are
  // not a regular grid, or it has no observation node.
  explicit store_tables(const green_store& s);
  store_tables(const store_tables&) = delete;
  store_tables& operator=(const store_tables&) = delete;
  store_tables(store_tables&&) = default;
  store_tables& operator=(store_tables&&) = default;

  // The nodes by layer, pointing into this object (valid while it lives and
  // is not moved from).
  const depth_tables& depths() const { return depths_; }
  const green_header& grid() const { return header_; }

private:
  green_header header_;
  std::vector<prepared_tables> full_, remainder_; // per observation node, in the store's order
  // Per observation node, per interface cell (depth_tables::cells).
  std::vector<std::vector<prepared_tables>> cell_full_, cell_remainder_;
  depth_tables depths_;
};

} // namespace korva
