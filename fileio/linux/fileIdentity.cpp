/*
 * Tells files apart by device and inode number rather than by the spelling of a path, and picks
 * permission bits for an output from its input. Paths are looked up with stat, which follows
 * symbolic links, so a link counts as the file it leads to. No state is kept: an answer holds for
 * the moment of the call.
 */
#include "fileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace fileio {

std::optional<FileId> fileIdAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Passes at once for an input that is a regular file or cannot be examined.
void requireReplaceableInput(const std::string& inputPath, const std::string& outputPath) {
    struct stat input {};
    if (::stat(inputPath.c_str(), &input) != 0 || S_ISREG(input.st_mode)) return;
    struct stat output {};
    if (outputPath == inputPath ||
        (::stat(outputPath.c_str(), &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino))
        throw std::runtime_error("Cannot replace an input that is not a regular file");
}

namespace {

// For descriptor 1, "/dev/fd/1" matches by spelling alone, even with the stream closed.
bool namesStandardStream(const std::string& path, int descriptor, const char* name) {
    const std::string number = std::to_string(descriptor);
    if (path == name || path == "/dev/fd/" + number || path == "/proc/self/fd/" + number) return true;
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

}  // namespace

bool namesStandardOutput(const std::string& path) { return namesStandardStream(path, STDOUT_FILENO, "/dev/stdout"); }

bool namesStandardError(const std::string& path) { return namesStandardStream(path, STDERR_FILENO, "/dev/stderr"); }

unsigned permissionsFor(const std::string& inputPath) {
    struct stat status {};
    if (::stat(inputPath.c_str(), &status) != 0) return 0600;  // unknown: the owner's alone
    // A regular input of mode 04755 gives 0755, without its set-user-ID bit.
    return S_ISREG(status.st_mode) ? status.st_mode & 0777 : 0666;
}

}  // namespace fileio
