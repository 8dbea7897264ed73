// What a path names, as far as replacing it is concerned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fileio {

// What tells a file from every other file at one moment: its device and inode (on Windows the
// volume's serial number and the file's index on it).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileId&) const = default;
};

// The identity of the file that `path` leads to; nullopt when it cannot be examined.
std::optional<FileId> fileIdAt(const std::string& path);

// Throws "Cannot replace an input that is not a regular file" when the output names the input
// (the same path, or the same device and inode) and the input is a FIFO or a device: one would
// be read and then written into, the other overwritten. Nothing is opened.
void requireReplaceableInput(const std::string& inputPath, const std::string& outputPath);

// Whether `path` names the file that standard output (or standard error) is open on: by one of
// the names that always mean it ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1" and their
// counterparts for standard error), or by being the same file (same device and inode). The tools
// keep their report line out of an output that is one of their standard streams.
bool namesStandardOutput(const std::string& path);
bool namesStandardError(const std::string& path);

// The permission bits that a new output takes from its input, as cp gives them: those of a
// regular file, 0666 for anything else (both less the umask when the output is created), 0600
// when the input cannot be examined.
unsigned permissionsFor(const std::string& inputPath);

}  // namespace fileio
