/*
 * Compares the path's spelling first, and asks the file system only when that settles nothing.
 */
#include "namesStandardStream.h"

#include <sys/stat.h>
#include <unistd.h>

bool namesStandardStream(const std::string& path, int descriptor) {
    const std::string number = std::to_string(descriptor);
    if (path == "/dev/fd/" + number || path == "/proc/self/fd/" + number ||
        (descriptor == STDOUT_FILENO && path == "/dev/stdout") || (descriptor == STDERR_FILENO && path == "/dev/stderr"))
        return true;
    struct stat named {};
    struct stat open {};
    // stat follows symbolic links, so a link to the open file matches; a path that does not exist
    // yet fails here and gives false.
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}
