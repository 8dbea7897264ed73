// What OutputFile does alike on every platform; the platform's own parts are in linux/ and windows/.
#include "OutputFile.h"

#include <stdexcept>
#include <utility>

#include "Replacement.h"
#include "processGuard.h"

namespace fileio {

OutputFile::OutputFile(Messages givenMessages, std::unique_ptr<Replacement> opened)
    : messages(std::move(givenMessages)), replacement(std::move(opened)) {}

OutputFile::OutputFile(const std::string& path, std::string_view tool, unsigned newFileMode, Messages givenMessages)
    : messages(std::move(givenMessages)) {
    guardProcess();
    replacement = Replacement::open(path, tool, newFileMode);
    if (!replacement) throw std::runtime_error(messages.open);
}

OutputFile OutputFile::standardOutput(Messages givenMessages) {
    guardProcess();
    return OutputFile(std::move(givenMessages), Replacement::standardOutput());
}

OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes) {
    if (!replacement->write(bytes)) throw std::runtime_error(messages.write);
}

void OutputFile::commit() {
    if (!replacement->commit()) throw std::runtime_error(messages.write);
}

}  // namespace fileio
