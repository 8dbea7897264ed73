#include "InputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "windowsPath.h"

namespace fileio {

// Windows refuses to delete, rename over or cut short a file while a view of it is mapped, which
// would keep "-i" from replacing its input; so every input is read into memory and closed.

namespace {

// Closes a C runtime descriptor (and the handle it holds) when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (value >= 0) ::_close(value);
    }
    int get() const { return value; }

private:
    int value;
};

// The file opened for reading as a descriptor; -1 when it cannot be opened. Others may go on
// reading, writing or renaming it, as on POSIX.
int openForReading(const std::string& path) {
    const HANDLE file = ::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) ::CloseHandle(file);
    return descriptor;
}

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// The size of a file on a disk (not a directory, console, pipe or device); -1 for anything else.
long long regularFileSize(int descriptor) {
    const HANDLE file = handleOf(descriptor);
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
    return static_cast<long long>(ULARGE_INTEGER{{information.nFileSizeLow, information.nFileSizeHigh}}.QuadPart);
}

}  // namespace

InputFile::~InputFile() {
    if (unread >= 0) ::_close(unread);
}

// The input is always read into memory here.
void InputFile::releaseBefore(std::size_t) {}

// An empty regular file is an input like any other here; reading it again by name would go
// through the ANSI code page.
std::optional<InputFile> InputFile::map(const std::string& path) {
    const Descriptor file(openForReading(path));
    if (file.get() < 0) return std::nullopt;
    const long long length = regularFileSize(file.get());
    if (length < 0) return std::nullopt;
    if (static_cast<unsigned long long>(length) >= largestInput()) throw std::runtime_error("Input file too large");
    InputFile input;
    input.readDescriptor(file.get(), static_cast<std::size_t>(length));
    return input;
}

// A directory cannot be opened for reading there; on POSIX it opens and its read fails.
std::optional<InputFile> InputFile::load(const std::string& path) {
    const Descriptor file(openForReading(path));
    if (file.get() < 0) {
        const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw std::runtime_error("Could not read input file");
        return std::nullopt;
    }
    const long long length = regularFileSize(file.get());
    if (length >= 0 && static_cast<unsigned long long>(length) >= largestInput())
        throw std::runtime_error("Input file too large");
    InputFile input;
    input.readDescriptor(file.get(), length > 0 ? static_cast<std::size_t>(length) : 0);
    return input;
}

std::optional<InputFile> InputFile::open(const std::string& path) {
    if (std::optional<InputFile> whole = map(path)) return whole;
    const int descriptor = openForReading(path);
    if (descriptor < 0) return std::nullopt;
    InputFile input;
    input.unread = descriptor;
    return input;
}

InputFile InputFile::standardInput() {
    InputFile input;
    input.readDescriptor(0, 0);
    return input;
}

// Through the handle itself, so that no newline or Ctrl-Z is translated.
std::size_t InputFile::readSome(int descriptor, char* into, std::size_t room) {
    constexpr std::size_t PIECE = std::size_t{1} << 20;
    DWORD got = 0;
    if (::ReadFile(handleOf(descriptor), into, static_cast<DWORD>(std::min(room, PIECE)), &got, nullptr)) return got;
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer has closed its end
    throw std::runtime_error("Could not read input file");
}

}  // namespace fileio
