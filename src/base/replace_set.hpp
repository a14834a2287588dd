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
// flush_to_disk is set, by default when the environment has KORVA_FSYNC=1:
// then each temporary is flushed (fsync) before the renames and each
// directory after them, so that after a crash of the machine itself the
// names show complete files. Without it a file system with delayed
// allocation may show a new name with fewer bytes than were written. On a
// disk that must write the data out the flush costs the time to write the
// whole set to the medium, many times the rest of a typical run, and it
// loads a shared file system: off unless asked for.

#include <span>

#include "base/replacing_file.hpp"

namespace korva {

// Whether KORVA_FSYNC=1 is in the environment.
bool flush_asked_for();

// io_error naming the file that failed. A rename that fails (which checks
// before the writing make all but impossible) stops the renames: the files
// renamed before it are new, the rest keep their earlier contents.
void replace_set(std::span<replacing_file* const> files, bool flush_to_disk = flush_asked_for());

} // namespace korva
