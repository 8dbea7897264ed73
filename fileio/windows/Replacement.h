// How an output is written and committed on Windows: OutputFile's own state on this platform.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OutputFile.h"

namespace fileio {

// Descriptors here are those of the C runtime, each holding a Windows handle.
class OutputFile::Replacement {
public:
    // Null when the output cannot be opened or created.
    static std::unique_ptr<Replacement> open(const std::string& path, std::string_view tool, unsigned newFileMode);
    static std::unique_ptr<Replacement> standardOutput();

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    bool write(std::string_view bytes);
    bool holdsUntilCommit() const { return mode != Mode::DIRECT; }
    bool commit();

private:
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
