// What OutputFile does alike on every platform; the platform's own parts are in linux/ and windows/.
#include "OutputFile.h"

#include <utility>

#include "OutputError.h"
#include "Replacement.h"
#include "processGuard.h"

namespace fileio {

OutputFile::OutputFile(std::string path, std::unique_ptr<Replacement> opened)
    : givenPath(std::move(path)), replacement(std::move(opened)) {}

OutputFile::OutputFile(const std::string& path, std::string_view tool, unsigned newFileMode) : givenPath(path) {
    // Called before anything is opened, so that the guard is in place by the time an output can be
    // half written.
    guardProcess();
    replacement = Replacement::open(path, tool, newFileMode);
    if (!replacement) throw OutputError(OutputError::OPEN, givenPath);
}

OutputFile OutputFile::standardOutput() {
    guardProcess();
    return OutputFile("", Replacement::standardOutput());
}

// Defaulted here because destroying the unique_ptr needs Replacement as a complete type, which the
// header only declares.
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile::~OutputFile() = default;

// A moved-from object has a null replacement, so this, holdsUntilCommit and commit need the object
// that now owns it.
void OutputFile::write(std::string_view bytes) {
    if (!replacement->write(bytes)) throw OutputError(OutputError::WRITE, givenPath);
}

bool OutputFile::holdsUntilCommit() const { return replacement->holdsUntilCommit(); }

void OutputFile::commit() {
    if (!replacement->commit()) throw OutputError(OutputError::WRITE, givenPath);
}

}  // namespace fileio
