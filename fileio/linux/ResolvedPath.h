// Where a path leads: the directory of the file it names, held open, and the file's name in it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Descriptor.h"

namespace fileio {

// Symbolic links in the last component are followed here, one at a time, so that every later
// step (open, create, rename, remove) names the file relative to `directory` and nothing that
// changes the path afterwards picks another file.
struct ResolvedPath {
    Descriptor directory;
    bool readable = true;       // false for a directory opened only to be searched
    std::string directoryPath;  // the directory as a path, for messages and a signal handler
    std::string name;           // the last component, not a symbolic link when it exists
    bool exists = false;
    struct stat entry {};       // when it exists, what `name` was when it was resolved
    std::vector<uid_t> linkOwners;  // the owner of each link followed, in order

    // Whether the links followed may lead to a file of `owner`: each link belongs to the user
    // running the tool or to `owner`. A link that another user planted in a directory they can
    // write would otherwise hand them the file of someone else.
    bool linksTrustedFor(uid_t owner) const;

    // Creates ".NAME.TOOL-XXXXXX" (O_EXCL, mode 0600, read and write) beside the file and sets
    // `temporaryName` to its name; an invalid descriptor with errno set when it cannot.
    Descriptor createTemporary(std::string_view tool, std::string& temporaryName) const;
    // Flushes the directory, so that a rename or a removal in it lasts; a directory that the
    // filesystem cannot flush, or that may be searched but not read, counts as flushed.
    bool flushDirectory() const;
    std::string pathOf(const std::string& entryName) const { return directoryPath + "/" + entryName; }
};

// Six letters and digits that no other run picks at the same moment.
std::string uniqueSuffix();

// Whether a failure to create a file (its errno) means that the directory takes no new file
// from this user, which chooses writing through the existing file; anything else is an error.
bool directoryRefuses(int error);

// Resolves `path`; nullopt, with errno set, when a directory cannot be opened or an entry cannot
// be examined (or the path ends in no name, with EISDIR).
std::optional<ResolvedPath> resolvePath(const std::string& path);

}  // namespace fileio
