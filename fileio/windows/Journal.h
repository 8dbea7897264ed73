// The journal of a write through an existing file on Windows: its old bytes, kept until the new ones last.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JournalRecord.h"
#include "applyJournal.h"
#include "hiddenName.h"

namespace fileio {

// ".NAME.abx-journal" beside the file at `path`, the name that the Linux build uses too.
std::string journalPathOf(const std::string& path);
// ".NAME.SUFFIX" beside the file at `path`, as hiddenName makes it.
std::string hiddenPathOf(const std::string& path, std::string_view suffix, NameKept kept);
// The last component of `path`.
std::string nameOf(const std::string& path);

// The identity of an open file (fileIdentity.cpp); nullopt for anything but a file on a disk.
std::optional<FileId> fileIdOf(HANDLE file);

enum class JournalStep { DONE, REFUSED, FAILED };

// Writes the journal of `path` to a new file beside the journal's place, flushes it and renames
// it to the journal's name, so that a journal exists only whole. DONE; REFUSED when the
// directory takes no new file from this user, or something that is no file holds the name;
// FAILED otherwise, with no journal left.
JournalStep writeJournal(const std::string& path, const JournalRecord& record);

// Acts on the journal of `path`, `writer` being the file open for writing (INVALID_HANDLE_VALUE
// when it cannot be), as its Linux counterpart does: only a regular file with one link, not a
// link itself, whose header reads and names this file, is trusted; anything else is passed over
// with a notice (Windows has no owner to check here that the Linux build checks).
Recovery recoverJournal(const std::string& path, HANDLE writer, std::string& reason);

// Writes all of bytes at the file's position, in modest pieces (a console takes no more).
bool writeAll(HANDLE file, std::string_view bytes);
// Writes `blocks` of `bytes` at their offsets, cuts the file to `length` and flushes it.
bool writeBlocks(HANDLE target, std::string_view bytes, const std::vector<Block>& blocks, std::size_t length);
// Puts the old bytes of `record` back into `target`, whose content is `content`.
bool putBack(HANDLE target, const JournalRecord& record, std::string_view content);

// The whole content of a file; false when it cannot be read.
bool readAll(const std::string& path, std::string& bytes);

// Six letters and digits that no other run picks at the same moment.
std::string uniqueSuffix();

}  // namespace fileio
