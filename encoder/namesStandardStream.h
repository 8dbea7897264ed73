#pragma once

#include <string>

// Whether `path` names the file that `descriptor` (standard output or standard error) is open
// on: by one of the names that always mean it ("/dev/stdout" or "/dev/stderr", "/dev/fd/N",
// "/proc/self/fd/N"), or by being the same file (same device and inode). Used by both tools to
// keep their report line out of the output they write.
bool namesStandardStream(const std::string& path, int descriptor);
