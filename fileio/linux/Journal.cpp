// The journal of a write through an existing file on Linux: written, trusted, applied, set aside.
#include "Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "applyJournal.h"
#include "hiddenName.h"

namespace fileio {

namespace {

// Writes all of bytes from `offset` on; false when a write fails.
bool writeAt(int descriptor, std::string_view bytes, off_t offset) {
    // pwrite may take fewer bytes than it was given, so the loop goes on with the rest: after 4 of
    // 10 bytes, the other 6 go to offset + 4. A return of zero counts as a failure, or the loop
    // could spin without progress.
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

std::string errorText() { return std::strerror(errno); }

// Renames the journal to a name of its own beside it and says so; `why` tells what became of the file.
void setAside(const ResolvedPath& file, const std::string& name, const std::string& why) {
    const int directory = file.directory.get();
    const std::string journalPath = file.pathOf(name);
    const std::string filePath = file.pathOf(file.name);
    // renameat silently replaces a file that already has the new name, so a name found in use is
    // skipped and another suffix is tried. A failed rename ends the attempts, and the notice then
    // says that the journal stayed where it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string kept = hiddenName(file.name, "abx-kept-" + uniqueSuffix(), NameKept::PREFIX);
        struct stat taken {};
        if (::fstatat(directory, kept.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (::renameat(directory, name.c_str(), directory, kept.c_str()) != 0) break;
        file.flushDirectory();
        noticeSetAside(journalPath, file.pathOf(kept), filePath, why);
        return;
    }
    noticeLeftInPlace(journalPath, filePath, why, errorText());
}

// applyJournal's steps on a file of this platform.
struct FileSteps {
    const ResolvedPath& file;
    const std::string& name;  // the journal's
    const JournalRecord& record;
    int writer;
    // Both paths are built from `file` and `name`, so those members must stay declared above them.
    // The struct holds references, so what they refer to must outlive it.
    std::string journalPath = file.pathOf(name);
    std::string filePath = file.pathOf(file.name);

    bool writable() const { return writer >= 0; }
    // The fileio:: qualifier is needed: inside the struct, the plain name would find this member
    // and not the function of the namespace.
    bool putBack(std::string_view content) { return fileio::putBack(writer, record, content); }
    bool removeJournal() { return fileio::removeJournal(file); }
    void setAside(const std::string& why) { fileio::setAside(file, name, why); }
    std::string error() const { return errorText(); }
};

}  // namespace

std::string journalName(const ResolvedPath& file) { return hiddenName(file.name, "abx-journal", NameKept::WHOLE); }

// Device and inode identify the file itself, whatever name it has, so a file renamed over the old
// one gets a different id.
FileId fileIdOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Reads by explicit offset, so the position of the descriptor does not matter and the same file
// can be read again. Bytes are appended to what the string already holds, and a failure may leave
// a part of the file in it.
bool readAll(int descriptor, std::string& bytes) {
    char block[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(descriptor, block, sizeof block, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        bytes.append(block, static_cast<std::size_t>(got));
        offset += got;
    }
}

bool writeBlocks(int target, std::string_view bytes, const std::vector<Block>& blocks, std::size_t length) {
    // An offset counts both in `bytes` and in the file: with "abcdef", a block at 2 of length 3
    // puts "cde" at file offset 2. The final truncation sets the exact length, and the fsync comes
    // last so that it covers both the data and the new size.
    for (const Block& block : blocks)
        if (!writeAt(target, bytes.substr(block.offset, block.length), static_cast<off_t>(block.offset))) return false;
    return ::ftruncate(target, static_cast<off_t>(length)) == 0 && ::fsync(target) == 0;
}

bool putBack(int target, const JournalRecord& record, std::string_view content) {
    const std::string& old = record.oldBytes();
    // With 100 old bytes and a content of 150, the file is cut to 100 before anything is written.
    // With a content of 60 this cut is skipped, and the truncation in writeBlocks settles the
    // length at 100.
    if (content.size() > old.size() && ::ftruncate(target, static_cast<off_t>(old.size())) != 0) return false;
    return writeBlocks(target, old, record.blocksToRestore(content), old.size());
}

JournalStep writeJournal(const ResolvedPath& file, const JournalRecord& record, std::string_view tool) {
    std::string temporaryName;
    Descriptor journal = file.createTemporary(tool, temporaryName);
    // The caller goes on without a journal after REFUSED but gives up before touching the file
    // after FAILED, so errno must still be the one createTemporary left.
    if (!journal.valid()) return directoryRefuses(errno) ? JournalStep::REFUSED : JournalStep::FAILED;
    const int directory = file.directory.get();
    const std::string header = record.header();
    // The old bytes start right after the header. Flushing and closing come before the rename, so
    // the journal's name is not given to content that failed to reach the disk.
    if (writeAt(journal.get(), header, 0) &&
        writeAt(journal.get(), record.oldBytes(), static_cast<off_t>(header.size())) && ::fsync(journal.get()) == 0 &&
        journal.close()) {
        if (::renameat(directory, temporaryName.c_str(), directory, journalName(file).c_str()) == 0) {
            if (file.flushDirectory()) return JournalStep::DONE;
            // The rename has already used up the temporary name, so the unlink below must be aimed
            // at the journal itself to leave none behind.
            temporaryName = journalName(file);
        } else if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST || directoryRefuses(errno)) {
            // Something that is no journal of this run holds the name: the old bytes stay in memory.
            ::unlinkat(directory, temporaryName.c_str(), 0);
            return JournalStep::REFUSED;
        }
    }
    ::unlinkat(directory, temporaryName.c_str(), 0);
    return JournalStep::FAILED;
}

// Returns NONE when there is no journal or it is passed over, so the caller's own write can go on.
// FAILED comes with a reason and stops that write; for a journal that passes the checks,
// applyJournal decides.
Recovery recoverJournal(const ResolvedPath& file, int reader, int writer, const struct stat& opened,
                        std::string& reason) {
    const std::string name = journalName(file);
    const auto ignore = [&](const std::string& why) {
        noticeIgnored(file.pathOf(name), file.pathOf(file.name), why);
        return Recovery::NONE;
    };
    // The text comes from errno, so this has to be called before another system call can change
    // it.
    const auto failed = [&](const std::string& why) {
        reason = why + " (" + errorText() + ")";
        return Recovery::FAILED;
    };
    const Descriptor journal(
        ::openat(file.directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!journal.valid()) {
        if (errno == ENOENT) return Recovery::NONE;
        if (errno == ELOOP) return ignore("it is a symbolic link");
        if (errno == EACCES || errno == EPERM || errno == ENXIO) return ignore("this user may not read it");
        return failed("the journal cannot be opened");
    }
    struct stat kept {};
    // The checks use the open descriptor and not the name, so they hold for the very file that is
    // read below, even if the name is given to another one meanwhile.
    if (::fstat(journal.get(), &kept) != 0) return failed("the journal cannot be examined");
    if (!S_ISREG(kept.st_mode)) return ignore("it is not a regular file");
    if (kept.st_nlink != 1) return ignore("it has other hard links");
    if (kept.st_uid != ::geteuid() && kept.st_uid != opened.st_uid) return ignore("it belongs to another user");
    std::string head(JournalRecord::HEAD_SIZE, '\0');
    std::string why;
    const ssize_t got = ::pread(journal.get(), head.data(), head.size(), 0);
    if (got < 0) return failed("the journal cannot be read");
    // A file shorter than a header yields fewer bytes; trimming the padding keeps sizeFrom from
    // taking the zeros for file content.
    head.resize(static_cast<std::size_t>(got));
    const std::size_t size = JournalRecord::sizeFrom(head, why);
    if (size == 0) return ignore(why);
    // The size the header calls for is compared before the rest is loaded, so a file of the wrong
    // length is not read into memory.
    if (static_cast<std::uintmax_t>(kept.st_size) != size) return ignore("it is cut short or has grown");
    std::string bytes;
    if (!readAll(journal.get(), bytes)) return failed("the journal cannot be read");
    const std::optional<JournalRecord> record = JournalRecord::decode(bytes, why);
    if (!record) return ignore(why);
    if (record->name() != file.name) return ignore("it records another file");

    std::string content;
    // An unreadable file is a failure only here, once a valid journal for it exists; without a
    // journal the function has already returned NONE.
    if (reader < 0 || !readAll(reader, content)) return failed("the file cannot be read");
    FileSteps steps{file, name, *record, writer};
    return applyJournal(*record, fileIdOf(opened), content, steps, reason);
}

bool removeJournal(const ResolvedPath& file) {
    // False also covers a name that is already gone. commitThroughExisting answers false by
    // putting the old bytes back, so a failed directory flush must not be reported this way.
    if (::unlinkat(file.directory.get(), journalName(file).c_str(), 0) != 0) return false;
    file.flushDirectory();  // the journal is gone: a directory that cannot be flushed is no failure
    return true;
}

bool lockWithin(int descriptor, const std::string& path) {
    constexpr auto LONGEST_WAIT = std::chrono::seconds(30);
    constexpr auto STEP = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    // The lock is polled without blocking so that the wait can end: one try about every 50 ms for
    // 30 seconds, some 600 in all. An interrupted call is retried at once, and `told` limits the
    // notice to one.
    for (bool told = false;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() - start > LONGEST_WAIT) return false;
        if (!told) notice("Waiting for another run to finish writing '" + path + "'");
        told = true;
        std::this_thread::sleep_for(STEP);
    }
}

}  // namespace fileio
