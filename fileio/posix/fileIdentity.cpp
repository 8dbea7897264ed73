/*
 * Compares files by device and inode, so that links and other spellings of a path are recognised,
 * and derives permission bits from an input. Each check works from a fresh stat and keeps nothing
 * between calls.
 */
#include "fileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace fileio {

void requireReplaceableInput(const std::string& inputPath, const std::string& outputPath) {
    struct stat input {};
    // Only an input that exists and is not regular, such as a device or FIFO, goes on to the
    // comparison.
    if (::stat(inputPath.c_str(), &input) != 0 || S_ISREG(input.st_mode)) return;
    struct stat output {};
    if (outputPath == inputPath ||
        (::stat(outputPath.c_str(), &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino))
        throw std::runtime_error("Cannot replace an input that is not a regular file");
}

bool namesStandardStream(const std::string& path, int descriptor) {
    const std::string number = std::to_string(descriptor);
    if (path == "/dev/fd/" + number || path == "/proc/self/fd/" + number ||
        (descriptor == STDOUT_FILENO && path == "/dev/stdout") || (descriptor == STDERR_FILENO && path == "/dev/stderr"))
        return true;
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

unsigned permissionsFor(const std::string& inputPath) {
    struct stat status {};
    // A regular input with mode 0640 gives 0640; a pipe, or an input that cannot be examined,
    // gives 0666.
    return ::stat(inputPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_mode & 0777 : 0666;
}

}  // namespace fileio
