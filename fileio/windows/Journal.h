// The journal of a write through an existing file on Windows: its old bytes, kept until the new ones last.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace fileio {

// ".NAME.abx-journal" beside the file at `path`, the name that the Linux build uses too.
std::string journalPathOf(const std::string& path);

enum class JournalStep { DONE, NOTHING, REFUSED, FAILED };

// Writes `oldBytes` to a new file beside the journal's place, flushes it and renames it to the
// journal's name, so that a journal exists only whole. DONE; REFUSED when the directory takes no
// new file from this user; FAILED otherwise, with no journal left.
JournalStep writeJournal(const std::string& path, std::string_view oldBytes);

// Puts the bytes of the journal of `path` back into `target` (the file, open for writing), cut to
// their length and flushed, then removes the journal. NOTHING when there is none.
JournalStep restoreJournal(const std::string& path, HANDLE target);

// Writes all of bytes at the file's position, in modest pieces (a console takes no more).
bool writeAll(HANDLE file, std::string_view bytes);
// Makes `bytes` the whole content of the open file: written from the start, cut, flushed.
bool replaceContent(HANDLE target, std::string_view bytes);

// The whole content of a file; false when it cannot be read.
bool readAll(const std::string& path, std::string& bytes);

// Six letters and digits that no other run picks at the same moment.
std::string uniqueSuffix();

}  // namespace fileio
