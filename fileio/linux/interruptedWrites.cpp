// The repair, at the start of a run, of a file whose write through it was interrupted (Linux).
#include "interruptedWrites.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Journal.h"
#include "ResolvedPath.h"

namespace fileio {

namespace {

[[noreturn]] void cannotRestore(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Could not restore '" + path + "' from its journal: " + reason);
}

}  // namespace

std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string> paths) {
    std::vector<std::string> restored;
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        if (std::find(paths.begin(), path, *path) != path) continue;  // named twice
        const std::optional<ResolvedPath> file = resolvePath(*path);
        // A path that leads nowhere is left to the open that follows, which reports it; any other
        // failure to look could pass over a journal.
        if (!file && errno != ENOENT && errno != ENOTDIR && errno != EISDIR && errno != EACCES && errno != ELOOP &&
            errno != ENAMETOOLONG)
            cannotRestore(*path, std::string("it cannot be examined (") + std::strerror(errno) + ")");
        struct stat journal {};
        if (!file || !file->exists || !S_ISREG(file->entry.st_mode) ||
            (::fstatat(file->directory.get(), journalName(*file).c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0 &&
             errno == ENOENT))
            continue;
        // Opened without waiting: what is a regular file now may be something else a moment later.
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor target(::openat(file->directory.get(), file->name.c_str(), O_RDWR | flags));
        const bool writable = target.valid();
        if (!writable && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
            target = Descriptor(::openat(file->directory.get(), file->name.c_str(), O_RDONLY | flags));
        if (!target.valid() && errno == ENOENT) continue;  // removed meanwhile
        struct stat opened {};
        if (!target.valid() || ::fstat(target.get(), &opened) != 0)
            cannotRestore(*path, std::string("the file cannot be opened (") + std::strerror(errno) + ")");
        if (opened.st_dev != file->entry.st_dev || opened.st_ino != file->entry.st_ino || !S_ISREG(opened.st_mode) ||
            !file->linksTrustedFor(opened.st_uid))
            continue;  // replaced meanwhile, or reached through another user's link: the open that follows sees it
        // The lock waits for a run that is writing the file now: its journal is not a leftover.
        if (!lockWithin(target.get(), *path))
            cannotRestore(*path, errno == EWOULDBLOCK ? "another run is still writing it" : std::strerror(errno));
        std::string reason;
        const Recovery recovery = recoverJournal(*file, target.get(), writable ? target.get() : -1, opened, reason);
        if (recovery == Recovery::FAILED) cannotRestore(*path, reason);
        if (recovery == Recovery::RESTORED) restored.push_back(*path);
    }
    return restored;
}

}  // namespace fileio
