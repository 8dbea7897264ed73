// The repair, at the start of a run, of a file whose write through it was interrupted.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace fileio {

// Where OutputFile writes through an existing file, the old bytes are first kept in a journal
// beside it, ".NAME.abx-journal", which is removed once the new bytes are on the disk. The
// journal names the file (device and inode, the whole name) and tells the new bytes' blocks by
// their checksums, so that a run that finds one can tell whether the file is as an interrupted
// write left it.
//
// For each of `paths` that is a regular file with a journal: a file as an interrupted write
// left it gets its old bytes back and the journal is removed (such paths are returned, in
// order); a file that holds the whole new bytes keeps them; a file that has changed since, or
// was replaced, is left alone and its journal set aside. Anything at the journal's name that is
// not this file's trusted journal (a link, a FIFO, a directory, a file with other links, of
// another user, or without a journal's header) is passed over. Each of these says so in one line
// on standard error. Throws std::runtime_error "Could not restore 'PATH' from its journal: WHY"
// when a journal of the file tells of an interrupted write that cannot be undone, another run
// goes on writing the file too long, or the path cannot be examined (a path that leads nowhere is
// passed over, for the open that follows to report).
std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string> paths);

}  // namespace fileio
