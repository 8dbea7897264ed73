// OutputFile's Replacement on Windows: what it holds and the steps that open and commit it.
#pragma once

#include <string>
#include <string_view>

namespace fileio {

// Descriptors here are those of the C runtime, each holding a Windows handle.
class ReplacementState {
protected:
    enum class Mode { DIRECT, ATOMIC, THROUGH_EXISTING };

    bool startAtomic(const std::string& path, std::string_view tool, int existing, unsigned newFileMode);
    void dropTemporary();
    bool commitAtomic();
    bool commitThroughExisting();

    Mode mode = Mode::DIRECT;
    int descriptor = -1;        // where the bytes go: the temporary file, the existing file, or a stream
    bool ownsDescriptor = true;
    std::string finalPath;      // the file that the temporary file replaces, or that is written through
    bool readOnlyWhenCommitted = false;  // ATOMIC: the file is marked read-only once written
    std::string temporaryPath;  // ATOMIC: empty once renamed or removed
    std::string pending;        // THROUGH_EXISTING: the new bytes, written by commit()
    std::string original;       // THROUGH_EXISTING: the old bytes, put back when a write fails
    bool originalKept = false;  // THROUGH_EXISTING: whether the old bytes could be read
};

}  // namespace fileio
