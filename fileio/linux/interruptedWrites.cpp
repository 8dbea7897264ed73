#include "interruptedWrites.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "Journal.h"
#include "ResolvedPath.h"

namespace fileio {

std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string> paths) {
    std::vector<std::string> restored;
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        if (std::find(paths.begin(), path, *path) != path) continue;  // named twice
        const std::optional<ResolvedPath> file = resolvePath(*path);
        // A path that leads nowhere is left to the open that follows, which reports it; any other
        // failure to look could pass over a journal.
        if (!file && errno != ENOENT && errno != ENOTDIR && errno != EISDIR && errno != EACCES && errno != ELOOP &&
            errno != ENAMETOOLONG)
            throw std::runtime_error("Could not restore '" + *path + "' from its journal");
        struct stat journal {};
        if (!file || !file->exists || !S_ISREG(file->entry.st_mode) ||
            (::fstatat(file->directory.get(), journalName(*file).c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0 &&
             errno == ENOENT))
            continue;
        // The lock waits for a run that is writing the file now: its journal is not a leftover.
        const Descriptor target(
            ::openat(file->directory.get(), file->name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        JournalStep step = JournalStep::FAILED;
        if (target.valid() && ::fstat(target.get(), &opened) == 0 && opened.st_dev == file->entry.st_dev &&
            opened.st_ino == file->entry.st_ino && file->linksTrustedFor(opened.st_uid) &&
            ::flock(target.get(), LOCK_EX) == 0)
            step = restoreJournal(*file, target.get());
        if (step == JournalStep::FAILED) throw std::runtime_error("Could not restore '" + *path + "' from its journal");
        if (step == JournalStep::DONE) restored.push_back(*path);
    }
    return restored;
}

}  // namespace fileio
