/*
 * Keeps the old bytes of a file that is written in place, and puts them back. The order matters:
 * writeJournal has to succeed before replaceContent touches the file, and removeJournal follows
 * once the new bytes are flushed. Copying uses explicit offsets, so the descriptors' own file
 * positions neither matter nor move.
 */
#include "Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fileio {

namespace {

// Copies the whole content of `from` into `to`, which is cut to its length and flushed.
bool copyContent(int from, int to) {
    char block[1 << 16];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, block, sizeof block, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!writeAt(to, std::string_view(block, static_cast<std::size_t>(got)), offset)) return false;
        offset += got;
    }
    // The cut drops what a longer target held beyond the copy: 10 bytes copied over 25 leave 10.
    return ::ftruncate(to, offset) == 0 && ::fsync(to) == 0;
}

}  // namespace

std::string journalName(const ResolvedPath& file) { return file.besideName("abx-journal"); }

bool writeAt(int descriptor, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written counts as a failure, since retrying without progress could loop
        // forever.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

bool replaceContent(int target, std::string_view bytes) {
    return writeAt(target, bytes, 0) && ::ftruncate(target, static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(target) == 0;
}

JournalStep writeJournal(const ResolvedPath& file, int source, std::string_view tool) {
    std::string temporaryName;
    Descriptor journal = file.createTemporary(tool, temporaryName);
    // errno must still be the one createTemporary left, so no other call may come between.
    if (!journal.valid()) return directoryRefuses(errno) ? JournalStep::REFUSED : JournalStep::FAILED;
    const int directory = file.directory.get();
    // Closing before the rename lets a late write error keep the journal's name from appearing.
    if (copyContent(source, journal.get()) && journal.close() &&
        ::renameat(directory, temporaryName.c_str(), directory, journalName(file).c_str()) == 0) {
        if (file.flushDirectory()) return JournalStep::DONE;
        // The rename has already happened, so the unlink below must remove the journal's name, not
        // the temporary one.
        temporaryName = journalName(file);
    }
    ::unlinkat(directory, temporaryName.c_str(), 0);
    return JournalStep::FAILED;
}

JournalStep restoreJournal(const ResolvedPath& file, int target) {
    const Descriptor journal(
        ::openat(file.directory.get(), journalName(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    // O_NOFOLLOW makes a symbolic link in the journal's place fail to open, which counts as
    // FAILED, not NOTHING.
    if (!journal.valid()) return errno == ENOENT ? JournalStep::NOTHING : JournalStep::FAILED;
    struct stat kept {};
    struct stat replaced {};
    // Only a journal of the user running the tool, or of the file's owner, is trusted with its bytes.
    if (::fstat(journal.get(), &kept) != 0 || !S_ISREG(kept.st_mode) || ::fstat(target, &replaced) != 0 ||
        (kept.st_uid != ::geteuid() && kept.st_uid != replaced.st_uid))
        return JournalStep::FAILED;
    // The journal goes only after the copy is flushed, so an interrupted restore can be repeated
    // from the start.
    return copyContent(journal.get(), target) && removeJournal(file) ? JournalStep::DONE : JournalStep::FAILED;
}

bool removeJournal(const ResolvedPath& file) {
    if (::unlinkat(file.directory.get(), journalName(file).c_str(), 0) != 0) return false;
    file.flushDirectory();  // the journal is gone: a directory that cannot be flushed is no failure
    return true;
}

}  // namespace fileio
