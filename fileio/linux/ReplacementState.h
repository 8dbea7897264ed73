// OutputFile's Replacement on Linux: what it holds and the steps that open and commit it.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Descriptor.h"
#include "OutputFile.h"
#include "ResolvedPath.h"

namespace fileio {

class ReplacementState {
protected:
    enum class Mode { DIRECT, ATOMIC, THROUGH_EXISTING };
    enum class Start { STARTED, FALL_BACK, FAILED };

    // One try of Replacement::open(); `changed` tells that it failed because the path changed as
    // it was examined.
    static std::unique_ptr<OutputFile::Replacement> openOnce(const std::string& path, std::string_view tool,
                                                             unsigned newFileMode, bool& changed);

    // Creates the temporary file and gives it the owner, group, mode and attributes of
    // `replaced` (the file in `existing`), or for a new file `newFileMode` less the umask.
    Start startAtomic(const struct stat* replaced, unsigned newFileMode);
    // Gives `to` every extended attribute of `from` (the SELinux label, ACLs, user attributes):
    // a failure to read them fails, one to set them may fall back.
    static Start copyAttributes(int from, int to);
    void dropTemporary();
    bool commitAtomic();
    bool commitThroughExisting();

    Mode mode = Mode::DIRECT;
    int descriptor = -1;        // where the bytes go
    Descriptor written;         // the temporary file, or the device opened, when this object owns it
    std::optional<ResolvedPath> file;  // ATOMIC and THROUGH_EXISTING: the file replaced or created
    Descriptor existing;        // the file replaced, when there is one
    std::string toolName;       // names the temporary files
    std::string temporaryName;  // ATOMIC: empty once renamed or removed
    std::string temporaryPath;  // the same as a path, for the signal handler
    std::string pending;        // THROUGH_EXISTING: the new bytes, written by commit()
};

}  // namespace fileio
