/*
 * Gets the input's bytes either by mapping a regular file or by reading a descriptor into the
 * buffer. The static functions fill an empty object in one of these ways, except that open() may
 * leave a descriptor in unread for readMore to draw on later. The destructor gives back whichever
 * of mapping and descriptor the object still owns.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "Descriptor.h"
#include "processGuard.h"

namespace fileio {

InputFile::~InputFile() {
    if (unread >= 0) ::close(unread);
    if (mapping) {
        // The registered range is cleared before the unmapping, so it never names addresses that
        // are no longer the input's.
        setMappedInput(nullptr, 0);
        ::munmap(mapping, size);
    }
}

bool InputFile::mapDescriptor(int descriptor, std::size_t length) {
    guardProcess();
    // The mapping outlives the descriptor, so callers may close the file as soon as this returns.
    void* pages = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (pages == MAP_FAILED) return false;
    mapping = pages;
    data = static_cast<const char*>(pages);
    size = length;
    setMappedInput(pages, length);
    return true;
}

void InputFile::releaseBefore(std::size_t offset) {
    if (!mapping) return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to whole pages: with 4096-byte pages, offset 10000 gives 8192, and the page
    // that holds the offset stays.
    const std::size_t before = std::min(offset, size) / page * page;
    if (before <= released) return;
    // Only advice: a mapping whose pages stay is as correct, so a failure changes nothing.
    static_cast<void>(::madvise(static_cast<char*>(mapping) + released, before - released, MADV_DONTNEED));
    released = before;
}

std::optional<InputFile> InputFile::map(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
    // Should the path have become a FIFO since the stat, O_NONBLOCK lets the open return at once
    // and the fstat below turns it down.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uintmax_t>(status.st_size) > SIZE_MAX)
        return std::nullopt;
    InputFile input;
    if (!input.mapDescriptor(file.get(), static_cast<std::size_t>(status.st_size))) return std::nullopt;
    return input;
}

std::optional<InputFile> InputFile::load(const std::string& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    InputFile input;
    struct stat status {};
    std::size_t sizeHint = 0;
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        // The limit itself is refused too, which leaves room for the extra byte that
        // readDescriptor reserves.
        if (static_cast<std::uintmax_t>(status.st_size) >= largestInput()) throw std::runtime_error("Input file too large");
        sizeHint = static_cast<std::size_t>(status.st_size);
        // A failed mapping is no error here: the same descriptor is read into memory instead.
        if (sizeHint > 0 && input.mapDescriptor(file.get(), sizeHint)) return input;
    }
    input.readDescriptor(file.get(), sizeHint);
    return input;
}

std::optional<InputFile> InputFile::open(const std::string& path) {
    if (std::optional<InputFile> mapped = map(path)) return mapped;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    InputFile input;
    // Nothing is read yet, so bytes() is empty until readMore is called.
    input.unread = descriptor;
    return input;
}

std::size_t InputFile::readSome(int descriptor, char* into, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, room);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw std::runtime_error("Could not read input file");
    }
}

InputFile InputFile::standardInput() {
    InputFile input;
    input.readDescriptor(STDIN_FILENO, 0);
    return input;
}

}  // namespace fileio
