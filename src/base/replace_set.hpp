#pragma once
// Files replaced as a set: every file of the set has been written to its
// temporary beside its target (base/replacing_file.hpp); replace_set closes
// them all (a write that fails late fails here, and no target is touched),
// then renames them over their targets one after the other:
//
// - under the directory lock of every directory the set replaces files in
//   (base/directory_lock.hpp), taken in the order of the directories' names
//   so that two sets over the same directories cannot wait for each other,
//   so that concurrent runs leave one set whole;
// - in a rename phase (base/temporaries.hpp): a signal that comes during the
//   renames is acted on after the last, so the set is the old one or the new
//   one, whole.
//
// Only a crash that no handler sees (SIGKILL, the power) during the renames
// can leave a mix, and the renames take milliseconds.
//
// The files are not flushed to the disk before they are renamed unless
// flush_to_disk is set: after a crash of the machine itself a file system
// with delayed allocation may show a new name with fewer bytes than were
// written. Flushing costs a multiple of writing into the page cache.

#include <span>

#include "base/replacing_file.hpp"

namespace korva {

// io_error naming the file that failed. A rename that fails (which checks
// before the writing make all but impossible) stops the renames: the files
// renamed before it are new, the rest keep their earlier contents.
void replace_set(std::span<replacing_file* const> files, bool flush_to_disk = false);

} // namespace korva
