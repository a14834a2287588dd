#pragma once
// The one check of every writer before it computes: each output can be
// written where it is to go, and goes to a file of its own, not to one the
// run reads (which it would destroy) and not to another output's (which would
// keep only the last). "The same file" is the same device and inode (hard
// and symbolic links included) or, for a file not there yet, the same
// resolved path (output/paths.hpp). Devices are written in place and destroy
// nothing: several outputs may go to /dev/null.
//
// One message form for a clash, naming both roles and both paths:
//   cannot write 'out/d.dat' (the strain table): it is the displacement table 'out/d.dat'
//   cannot write './in.inp' (the displacement table): it is the input file 'in.inp'

#include <string>
#include <vector>

namespace korva {

// A file a run reads or writes, with its role in the messages ("the input
// file", "the strain table").
struct named_file {
  std::string what;
  std::string path;
};

// io_error for the first output, in order, that cannot be written (the
// reason as check_writable gives it) or clashes with a file read or an
// earlier output. made_directory, when given, is a directory the writer will
// make (with its parents) once the check has passed: an output directly in
// it is checked for a directory that can be made there instead. Nothing is
// made or written by the check.
void check_outputs(const std::vector<named_file>& outputs, const std::vector<named_file>& reads,
                   const std::string& made_directory = "");

} // namespace korva
