// The journal of a write through an existing file: its old bytes, kept until the new ones last.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JournalRecord.h"
#include "applyJournal.h"
#include "ResolvedPath.h"

namespace fileio {

// ".NAME.abx-journal", with the whole name (or a digest of it): one name for both tools, so that
// either finds what the other left, and one that no other file shares.
std::string journalName(const ResolvedPath& file);

FileId fileIdOf(const struct stat& status);

enum class JournalStep { DONE, REFUSED, FAILED };

// Writes the journal of `file`: a temporary file beside it, flushed, then renamed to the
// journal's name, and the directory flushed, so that a journal exists only whole. DONE; REFUSED
// when the directory takes no journal from this user (directoryRefuses, or a directory or
// another user's file at the journal's name); FAILED otherwise, with no journal left.
JournalStep writeJournal(const ResolvedPath& file, const JournalRecord& record, std::string_view tool);

// Acts on the journal of `file`, whose status is `opened`, open for reading as `reader` and for
// writing as `writer` (-1 where it is not), and locked. A journal is trusted only when it is a
// regular file with one link, of the user running the tool or of the file's owner, opened
// without following a link or waiting, whose header reads and names this file: anything else
// is passed over with a notice and never read further. A file as an interrupted write left it
// gets its old bytes back; one that holds the new bytes keeps them; one that has changed since,
// or was replaced, is left alone and the journal set aside (".NAME.abx-kept-XXXXXX"), with a
// notice naming both (applyJournal).
Recovery recoverJournal(const ResolvedPath& file, int reader, int writer, const struct stat& opened,
                        std::string& reason);

// Removes the journal (once the new bytes are flushed) and flushes the directory; false when the
// journal stays.
bool removeJournal(const ResolvedPath& file);

// Takes the lock that runs writing the same file hold; when another run holds it, says so and
// waits for it a while. False when it is not released in time (errno EWOULDBLOCK), or cannot be
// taken.
bool lockWithin(int descriptor, const std::string& path);

// Writes `blocks` of `bytes` at their offsets, cuts the file to `length` and flushes it.
bool writeBlocks(int target, std::string_view bytes, const std::vector<Block>& blocks, std::size_t length);
// Puts the old bytes of `record` back into `target`, whose content is `content`: a longer file is
// cut first, then the blocks that differ are written back, the last first.
bool putBack(int target, const JournalRecord& record, std::string_view content);

// Reads the whole file into `bytes`; false when it cannot.
bool readAll(int descriptor, std::string& bytes);

}  // namespace fileio
