/*
 * Turns a path into an open directory and a final name, and supplies the operations a writer needs
 * there. resolvePath follows links in the last component one by one and records their owners,
 * which linksTrustedFor later compares with the owner of the target. Temporary files are then
 * created through the held directory, and flushDirectory makes a rename or removal in it last.
 * Failures to open or create are told through errno, so callers must read it at once.
 */
#include "ResolvedPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "hiddenName.h"

namespace fileio {

namespace {

// As many links as the kernel follows in one path.
constexpr int MOST_LINKS = 40;

// A directory to create, rename and flush in; one that may be searched but not read is still
// used, without its flush.
Descriptor openDirectory(const std::string& path, bool& readable) {
    Descriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // O_PATH needs no read permission on the directory, but fsync does not work on such a
    // descriptor; `readable` records that for flushDirectory.
    readable = directory.valid() || errno != EACCES;
    if (!readable) directory = Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory;
}

}  // namespace

std::string uniqueSuffix() {
    static unsigned count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The counter makes two calls at the same clock reading differ, and the process id does so for
    // two processes.
    unsigned long long mixed = (static_cast<unsigned long long>(now.tv_nsec) ^
                                static_cast<unsigned long long>(now.tv_sec) << 30 ^
                                static_cast<unsigned long long>(::getpid()) << 12 ^ ++count) *
                               0x9E3779B97F4A7C15ull;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix;
    // Each turn takes one digit and then divides: 12800 gives 100 % 62 = 38, a "C", then 206 gives
    // "1" and 3 gives "0".
    for (int i = 0; i < 6; ++i, mixed /= 62) suffix.push_back(digits[(mixed >> 7) % 62]);
    return suffix;
}

bool ResolvedPath::linksTrustedFor(uid_t owner) const {
    for (const uid_t link : linkOwners)
        if (link != ::geteuid() && link != owner) return false;
    return true;
}

Descriptor ResolvedPath::createTemporary(std::string_view tool, std::string& temporaryName) const {
    const std::string stem = hiddenName(name, std::string(tool) + "-", NameKept::PREFIX);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName = stem + uniqueSuffix();
        Descriptor created(::openat(directory.get(), temporaryName.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        // Only a name already taken is worth another try; other errors go back at once with errno
        // intact, for directoryRefuses to judge.
        if (created.valid() || errno != EEXIST) return created;
    }
    return Descriptor();
}

bool ResolvedPath::flushDirectory() const {
    return !readable || ::fsync(directory.get()) == 0 || errno == EINVAL;
}

bool directoryRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::optional<ResolvedPath> resolvePath(const std::string& path) {
    ResolvedPath resolved;
    std::string current = path;
    for (int links = 0;; ++links) {
        const std::size_t slash = current.rfind('/');
        // "out.txt" gives the directory ".", "/out.txt" gives "/", and "a/b" gives "a". A path
        // such as "a/" leaves an empty name and is refused below.
        resolved.directoryPath = slash == std::string::npos ? "." : current.substr(0, slash == 0 ? 1 : slash);
        resolved.name = current.substr(slash == std::string::npos ? 0 : slash + 1);
        if (resolved.name.empty() || resolved.name == "." || resolved.name == "..") {
            errno = EISDIR;
            return std::nullopt;
        }
        resolved.directory = openDirectory(resolved.directoryPath, resolved.readable);
        if (!resolved.directory.valid()) return std::nullopt;
        if (::fstatat(resolved.directory.get(), resolved.name.c_str(), &resolved.entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return std::nullopt;
            resolved.exists = false;
            return resolved;
        }
        if (!S_ISLNK(resolved.entry.st_mode)) {
            resolved.exists = true;
            return resolved;
        }
        errno = ELOOP;
        // The fortieth link is still followed; a forty-first ends here with ELOOP, which also
        // stops links that form a circle.
        if (links == MOST_LINKS) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(resolved.directory.get(), resolved.name.c_str(), target, sizeof target);
        // readlinkat cuts a long target without saying so, so a completely filled buffer is
        // treated as too long.
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            if (length >= 0) errno = ENAMETOOLONG;
            return std::nullopt;
        }
        resolved.linkOwners.push_back(resolved.entry.st_uid);
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target counts from the directory of the link: "a/b/link" pointing to "../c"
        // goes on as "a/b/../c".
        current = link[0] == '/' ? link : resolved.directoryPath + "/" + link;
    }
}

}  // namespace fileio
