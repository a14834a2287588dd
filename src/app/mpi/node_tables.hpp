#pragma once
// The Green-function tables of a distributed run, kept once per machine: the
// first rank of each machine reads them into memory that every rank on that
// machine maps (an MPI shared-memory window), so that a machine holds one
// copy of the tables however many ranks it runs. The other ranks compute
// from that copy; nothing writes it after it has been handed out.
//
// Both calls are collective over the ranks of one machine and come once per
// run, at the same point of every rank's run; the memory lives until the
// object is destroyed, which all ranks of the machine do last.

#include <mpi.h>

#include <array>
#include <cstddef>
#include <string>

#include "app/failure.hpp"
#include "base/diagnostics.hpp"
#include "tables/prepared_tables.hpp"

namespace korva::mpi {

class node_tables {
public:
  // The ranks of comm on this machine, in the order of comm.
  explicit node_tables(MPI_Comm comm);
  ~node_tables();
  node_tables(const node_tables&) = delete;
  node_tables& operator=(const node_tables&) = delete;

  // The tables at path as read_green_tables reads and prepares them, read by
  // the machine's first rank, whose reader's lines go to lines. Every rank of the machine
  // throws the reader's failure if it failed, and "out of memory" if any of
  // them has no room in its address space for the tables.
  prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines);

  // The part of a rank whose run failed (f) before it could name the tables:
  // if it is the reader, the others learn f and throw it.
  void decline(const failure& f);

private:
  zeroed_doubles share(std::size_t n);
  // A rank's part other than the reader's: the tables, or the reader's
  // failure (or its own, when it had no room for them).
  failure receive(prepared_tables& g);

  MPI_Comm node_ = MPI_COMM_NULL;
  MPI_Win window_ = MPI_WIN_NULL;
};

} // namespace korva::mpi
