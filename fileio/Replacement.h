// How an output is written and committed: OutputFile's Replacement, its state and steps the platform's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OutputFile.h"
#include "ReplacementState.h"  // linux/ or windows/

namespace fileio {

class OutputFile::Replacement : public ReplacementState {
public:
    // Null when the output cannot be opened, created or examined.
    static std::unique_ptr<Replacement> open(const std::string& path, std::string_view tool, unsigned newFileMode);
    static std::unique_ptr<Replacement> standardOutput();

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();  // drops what has not been committed

    bool write(std::string_view bytes);
    bool holdsUntilCommit() const { return mode != Mode::DIRECT; }
    bool commit();
};

}  // namespace fileio
