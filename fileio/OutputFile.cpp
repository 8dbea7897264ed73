// What OutputFile does alike on every platform; the platform's own parts are in linux/ and windows/.
#include "OutputFile.h"

#include <stdexcept>
#include <utility>

#include "processGuard.h"

namespace fileio {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : messages(std::move(other.messages)),
      mode(other.mode),
      descriptor(std::exchange(other.descriptor, -1)),
      ownsDescriptor(other.ownsDescriptor),
      finalPath(std::move(other.finalPath)),
      finalDirectory(std::move(other.finalDirectory)),
      readOnlyWhenCommitted(other.readOnlyWhenCommitted),
      temporaryPath(std::move(other.temporaryPath)),
      pending(std::move(other.pending)),
      original(std::move(other.original)),
      originalKept(other.originalKept) {
    other.temporaryPath.clear();
    if (!temporaryPath.empty()) setTemporaryFile(temporaryPath.c_str());  // the name may have moved
}

void OutputFile::failWrite() {
    if (!temporaryPath.empty()) dropTemporary();
    throw std::runtime_error(messages.write);
}

void OutputFile::write(std::string_view bytes) {
    if (mode == Mode::THROUGH_EXISTING) {
        pending.append(bytes);
    } else if (!writeAll(descriptor, bytes)) {
        failWrite();
    }
}

void OutputFile::commit() {
    if (mode == Mode::ATOMIC) {
        commitAtomic();
    } else if (mode == Mode::THROUGH_EXISTING) {
        commitThroughExisting();
    }
}

}  // namespace fileio
