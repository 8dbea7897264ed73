/*
 * Examines paths with stat, which follows symbolic links, so a link counts as the file it leads
 * to.
 */
#include "fileIdentity.h"

#include <sys/stat.h>

#include <stdexcept>

namespace fileio {

void requireReplaceableInput(const std::string& inputPath, const std::string& outputPath) {
    struct stat input {};
    if (::stat(inputPath.c_str(), &input) != 0 || S_ISREG(input.st_mode)) return;
    struct stat output {};
    // Equal names are refused without a second stat; an output that does not exist yet cannot be
    // the input and passes.
    if (outputPath == inputPath ||
        (::stat(outputPath.c_str(), &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino))
        throw std::runtime_error("Cannot replace an input that is not a regular file");
}

unsigned permissionsFor(const std::string& inputPath) {
    struct stat status {};
    return ::stat(inputPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_mode & 0777 : 0666;
}

}  // namespace fileio
