#pragma once
// The store's file, written one observation node at a time: korva-grn
// computes a node's tables and hands them on, so that a store of any size
// needs the memory of one node. The layout is docs/green-tables.md's (a
// NetCDF file of float64 variables: the node lists with their layers and
// constants, the distances, full(zrec, zs, r, place) and
// remainder(zrec, zs, r, place), the model text and the command as
// attributes), in the classic format with 64-bit offsets, or CDF-5 when a
// table variable exceeds 4 GiB. The file appears only complete: it is
// written beside the target under a temporary name (removed on failure, on
// an ending signal and on exit) and renamed into place by commit().

#include <cstddef>
#include <string>

#include "tables/green_store.hpp"

namespace korva {

// Bytes of the store file of layout s (its values not needed): the two
// tables, 16 nzrec nzs nr place bytes, and the nodes, the distances and the
// attributes, a few kB.
std::size_t store_file_bytes(const green_store& s);

class store_file_writer {
public:
  // Defines the file for the nodes, grid and attributes of layout (its
  // values are not read); io_error naming path when it cannot.
  store_file_writer(const std::string& path, const green_store& layout);
  ~store_file_writer();
  store_file_writer(const store_file_writer&) = delete;
  store_file_writer& operator=(const store_file_writer&) = delete;

  // Observation node k's places, zs.size() x nr x place doubles of each
  // table (layout's node_stride()), source node slowest.
  void node(int k, const double* full, const double* remainder);
  // Closes the file and renames it into place; io_error on failure.
  void commit();

private:
  std::string path_, temp_;
  int id_ = -1;
  int slot_ = -1;
  int full_ = -1, remainder_ = -1;
  std::size_t nzs_ = 0, nr_ = 0, place_ = 0;
};

} // namespace korva
