// The journal of a write through an existing file: its old bytes, kept until the new ones last.
#pragma once

#include <string>
#include <string_view>

#include "ResolvedPath.h"

namespace fileio {

// ".NAME.abx-journal": one name for both tools, so that either finds what the other left.
std::string journalName(const ResolvedPath& file);

enum class JournalStep { DONE, NOTHING, REFUSED, FAILED };

// Copies the whole content of `source` (read from its start) into a new journal of `file`: a
// temporary file beside it, flushed, then renamed to the journal's name, and the directory
// flushed, so that a journal exists only whole. DONE; REFUSED when the directory takes no new
// file from this user (directoryRefuses); FAILED otherwise, with no journal left.
JournalStep writeJournal(const ResolvedPath& file, int source, std::string_view tool);

// Puts the bytes of the journal of `file` back into `target` (the file, open for writing), cut
// to their length and flushed, then removes the journal and flushes the directory. DONE;
// NOTHING when there is no journal; FAILED when it cannot be applied (the journal stays).
JournalStep restoreJournal(const ResolvedPath& file, int target);

// Removes the journal (once the new bytes are flushed) and flushes the directory; false when the
// journal stays.
bool removeJournal(const ResolvedPath& file);

// Writes all of bytes from `offset` on; false when a write fails.
bool writeAt(int descriptor, std::string_view bytes, off_t offset);
// Makes `bytes` the whole content of the open file `target`, flushed: the new bytes go over the
// old ones before the file is cut, so that the blocks of the old ones stay allocated to be
// written back into.
bool replaceContent(int target, std::string_view bytes);

}  // namespace fileio
