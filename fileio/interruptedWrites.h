// The repair, at the start of a run, of a file whose write through it was interrupted.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace fileio {

// Where OutputFile writes through an existing file, the old bytes are first copied to a journal
// beside it, ".NAME.abx-journal", which is removed once the new bytes are on the disk. A journal
// that is still there tells of a run that was killed while it wrote (or could not finish putting
// the old bytes back): its bytes are the file's last whole content.
//
// Puts the old bytes back into each of `paths` that has such a journal, removes the journal and
// returns the paths restored, in order; paths that are no regular file, or have no journal, are
// passed over. Throws std::runtime_error "Could not restore 'PATH' from its journal"
// when a journal is there but cannot be applied, or the path cannot be examined for one (a path
// that leads nowhere is passed over, for the open that follows to report).
std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string> paths);

}  // namespace fileio
