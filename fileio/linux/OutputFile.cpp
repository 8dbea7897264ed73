#include "Replacement.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Journal.h"
#include "processGuard.h"

namespace fileio {

namespace {

// Whether a failure to give the new file an owner, mode or attribute (its errno) means that this
// user may not give it, which chooses writing through the existing file.
bool notPermitted(int error) { return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP; }

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

std::unique_ptr<OutputFile::Replacement> OutputFile::Replacement::standardOutput() {
    auto replacement = std::make_unique<Replacement>();
    replacement->descriptor = STDOUT_FILENO;
    return replacement;
}

// The path is opened as it is first (so that a device, a FIFO or /dev/stdout is what the kernel
// makes of it, and a file without write permission is refused); a regular file is then found
// again through its directory, and must be the very file opened.
std::unique_ptr<OutputFile::Replacement> OutputFile::Replacement::open(const std::string& path, std::string_view tool,
                                                                      unsigned newFileMode) {
    // Another run may create or replace the file between the steps that examine it (two runs that
    // write the same output at once): then every step is taken again, a few times at most.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool changed = false;
        std::unique_ptr<Replacement> replacement = openOnce(path, tool, newFileMode, changed);
        if (replacement || !changed) return replacement;
    }
    return nullptr;
}

std::unique_ptr<OutputFile::Replacement> ReplacementState::openOnce(const std::string& path, std::string_view tool,
                                                                          unsigned newFileMode, bool& changed) {
    auto replacement = std::make_unique<OutputFile::Replacement>();
    replacement->toolName = tool;
    Descriptor opened(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!opened.valid()) {
        if (errno != ENOENT) return nullptr;
        // A new file, or the new target of a link that leads nowhere yet: the links must be
        // trusted for the directory's owner, as if they had made the file.
        replacement->file = resolvePath(path);
        changed = replacement->file && replacement->file->exists;  // made meanwhile
        struct stat directory {};
        if (!replacement->file || changed ||
            ::fstat(replacement->file->directory.get(), &directory) != 0 ||
            !replacement->file->linksTrustedFor(directory.st_uid) ||
            replacement->startAtomic(nullptr, newFileMode) != Start::STARTED)
            return nullptr;
        return replacement;
    }
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0) return nullptr;
    if (!S_ISREG(status.st_mode)) {  // written as the bytes come
        replacement->descriptor = opened.get();
        replacement->written = std::move(opened);
        return replacement;
    }
    replacement->file = resolvePath(path);
    if (!replacement->file) return nullptr;
    ResolvedPath& file = *replacement->file;
    changed = !file.exists;  // removed or renamed over meanwhile
    if (changed) return nullptr;
    replacement->existing = Descriptor(
        ::openat(file.directory.get(), file.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat replaced {};
    if (!replacement->existing.valid()) {
        changed = errno == ENOENT;
        return nullptr;
    }
    if (::fstat(replacement->existing.get(), &replaced) != 0) return nullptr;
    changed = !sameFile(replaced, status) || !sameFile(replaced, file.entry);
    if (changed || !file.linksTrustedFor(replaced.st_uid)) return nullptr;
    if (replaced.st_nlink == 1) {
        const Start start = replacement->startAtomic(&replaced, 0);
        if (start == Start::STARTED) return replacement;
        if (start == Start::FAILED) return nullptr;
    }
    replacement->mode = Mode::THROUGH_EXISTING;
    replacement->descriptor = replacement->existing.get();
    return replacement;
}

ReplacementState::Start ReplacementState::startAtomic(const struct stat* replaced, unsigned newFileMode) {
    holdTermination();  // until the signal handler knows the file, to remove it
    written = file->createTemporary(toolName, temporaryName);
    const int error = errno;
    if (written.valid()) {
        temporaryPath = file->pathOf(temporaryName);
        setTemporaryFile(temporaryPath.c_str());
    }
    releaseTermination();
    if (!written.valid()) {
        temporaryName.clear();
        return replaced != nullptr && directoryRefuses(error) ? Start::FALL_BACK : Start::FAILED;
    }
    mode = Mode::ATOMIC;
    descriptor = written.get();
    Start given = Start::STARTED;
    if (replaced == nullptr) {
        if (::fchmod(descriptor, static_cast<mode_t>(newFileMode) & 0777 & ~currentUmask()) != 0) given = Start::FAILED;
    } else if (::fchown(descriptor, replaced->st_uid, replaced->st_gid) != 0) {
        given = notPermitted(errno) ? Start::FALL_BACK : Start::FAILED;
    } else if ((given = copyAttributes(existing.get(), descriptor)) == Start::STARTED &&
               ::fchmod(descriptor, replaced->st_mode & 07777) != 0) {
        given = notPermitted(errno) ? Start::FALL_BACK : Start::FAILED;
    }
    if (given != Start::STARTED) {
        dropTemporary();
        mode = Mode::DIRECT;
        descriptor = -1;
    }
    return given;
}

ReplacementState::Start ReplacementState::copyAttributes(int from, int to) {
    ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length < 0) return errno == ENOTSUP ? Start::STARTED : Start::FAILED;  // the filesystem has none
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::flistxattr(from, names.data(), names.size());
    if (length < 0) return Start::FAILED;
    names.resize(static_cast<std::size_t>(length));
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.c_str() + start;
        start += std::string_view(name).size() + 1;
        ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) return Start::FAILED;
        std::string value(static_cast<std::size_t>(size), '\0');
        size = ::fgetxattr(from, name, value.data(), value.size());
        if (size < 0) return Start::FAILED;
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
            return notPermitted(errno) ? Start::FALL_BACK : Start::FAILED;
    }
    return Start::STARTED;
}

OutputFile::Replacement::~Replacement() {
    if (!temporaryName.empty()) dropTemporary();
}

void ReplacementState::dropTemporary() {
    written = Descriptor();
    ::unlinkat(file->directory.get(), temporaryName.c_str(), 0);
    setTemporaryFile(nullptr);
    temporaryName.clear();
}

bool OutputFile::Replacement::write(std::string_view bytes) {
    if (mode == Mode::THROUGH_EXISTING) {
        pending.append(bytes);
        return true;
    }
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (!temporaryName.empty()) dropTemporary();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

bool OutputFile::Replacement::commit() {
    if (mode == Mode::ATOMIC) return commitAtomic();
    if (mode == Mode::THROUGH_EXISTING) return commitThroughExisting();
    return true;
}

// The termination signals are held from the rename on: a run whose file is in place reports it.
bool ReplacementState::commitAtomic() {
    if (::fsync(descriptor) != 0) {
        dropTemporary();
        return false;
    }
    descriptor = -1;
    holdTermination();
    const int directory = file->directory.get();
    if (!written.close() || ::renameat(directory, temporaryName.c_str(), directory, file->name.c_str()) != 0) {
        // A file that cannot be renamed over (a bind mount) or across (another filesystem) takes
        // its new bytes through itself, journaled.
        const bool throughExisting = (errno == EBUSY || errno == EXDEV) && existing.valid();
        const Descriptor reread(::openat(directory, temporaryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        const bool kept = throughExisting && reread.valid() && readAll(reread.get(), pending);
        dropTemporary();
        releaseTermination();  // the write through the file waits for its lock first
        if (kept) {
            mode = Mode::THROUGH_EXISTING;
            descriptor = existing.get();
            return commitThroughExisting();
        }
        return false;
    }
    setTemporaryFile(nullptr);
    temporaryName.clear();
    file->flushDirectory();  // the rename has happened: a directory that cannot be flushed is no failure
    return true;
}

// Under a lock that other runs writing the same file wait for (taken before the termination
// signals are held, as is every step that may wait): a journal left by a run interrupted since
// this one started is dealt with first, then the old bytes are journaled, the new ones written
// block by block and flushed, and the journal removed. A directory that takes no journal leaves
// the old bytes in memory instead, which survives a failed write but not a kill.
bool ReplacementState::commitThroughExisting() {
    const Descriptor reader(::openat(file->directory.get(), file->name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat read {};
    struct stat replaced {};
    if ((!reader.valid() && errno != EACCES) || ::fstat(descriptor, &replaced) != 0) return false;
    if (reader.valid() && (::fstat(reader.get(), &read) != 0 || !sameFile(read, replaced))) return false;
    std::string reason;
    if (!lockWithin(descriptor, file->pathOf(file->name)) ||
        recoverJournal(*file, reader.valid() ? reader.get() : -1, descriptor, replaced, reason) == Recovery::FAILED)
        return false;
    // Without read permission the old bytes cannot be kept: the new ones are written all the same.
    std::optional<JournalRecord> record;
    if (reader.valid()) {
        std::string original;
        if (!readAll(reader.get(), original)) return false;
        record.emplace(fileIdOf(replaced), file->name, std::move(original), pending);
    }

    holdTermination();
    const auto failed = [] {
        releaseTermination();
        return false;
    };
    const JournalStep journal = record ? writeJournal(*file, *record, toolName) : JournalStep::REFUSED;
    if (journal == JournalStep::FAILED) return failed();
    if (writeBlocks(descriptor, pending, record ? record->newBlocks() : std::vector<Block>{{0, pending.size()}},
                    pending.size())) {
        if (journal != JournalStep::DONE || removeJournal(*file)) return true;
        // A journal that stays tells the next run of a write that did not end: the old bytes go
        // back, and this run reports a failure.
        putBack(descriptor, *record, pending);
        removeJournal(*file);
        return failed();
    }
    std::string content;
    if (record && readAll(reader.get(), content) && putBack(descriptor, *record, content) &&
        journal == JournalStep::DONE)
        removeJournal(*file);  // where that fails, the journal stays for the next run
    return failed();
}

}  // namespace fileio
