/*
 * Tells whether two paths or handles lead to the same file by asking Windows for the file's
 * identity, so differently spelled paths and hard links still match. Paths are opened briefly and
 * handed to the handle-based lookup, and the public functions build on its answer: ids for other
 * code, a check on the input, matches against the standard streams, and output permissions. No
 * state is kept between calls, so each answer describes the file at that moment only.
 */
#include "fileIdentity.h"

#include <io.h>
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "Journal.h"
#include "windowsPath.h"

namespace fileio {

namespace {

// What tells one file from another: the volume's serial number and the file's index on it.
struct Identity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    DWORD attributes;
    bool onDisk;  // a file or directory, not a console, pipe or device

    // Non-disk handles carry all-zero numbers, so without the onDisk tests a console and a pipe
    // would compare equal.
    bool sameFileAs(const Identity& other) const {
        return onDisk && other.onDisk && volume == other.volume && indexHigh == other.indexHigh &&
               indexLow == other.indexLow;
    }
    bool regular() const { return onDisk && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0; }
};

std::optional<Identity> identityOf(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    // Asked before the file information, so that a device gives a known "not on disk" answer
    // rather than nullopt, which means that nothing could be learned.
    if (::GetFileType(file) != FILE_TYPE_DISK) return Identity{0, 0, 0, 0, false};
    if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
    return Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow,
                    information.dwFileAttributes, true};
}

// Opened for its attributes only, so that neither a reader nor a writer is disturbed; a
// directory opens too.
std::optional<Identity> identityOf(const std::string& path) {
    const HANDLE file = ::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failed open passes through as nullopt, so a missing file and an unreadable one look alike
    // to callers.
    const std::optional<Identity> identity = identityOf(file);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return identity;
}

}  // namespace

std::optional<FileId> fileIdOf(HANDLE file) {
    const std::optional<Identity> identity = identityOf(file);
    if (!identity || !identity->onDisk) return std::nullopt;
    // Widened before the shift, since a DWORD has only 32 bits: high 1 and low 2 give 4294967298.
    return FileId{identity->volume, static_cast<std::uint64_t>(identity->indexHigh) << 32 | identity->indexLow};
}

std::optional<FileId> fileIdAt(const std::string& path) {
    const std::optional<Identity> identity = identityOf(path);
    if (!identity || !identity->onDisk) return std::nullopt;
    return FileId{identity->volume, static_cast<std::uint64_t>(identity->indexHigh) << 32 | identity->indexLow};
}

void requireReplaceableInput(const std::string& inputPath, const std::string& outputPath) {
    const std::optional<Identity> input = identityOf(inputPath);
    if (!input || input->regular()) return;
    // Devices are caught only here, by equal spelling, because sameFileAs never matches them; the
    // comparison below catches a directory under another name.
    if (outputPath == inputPath) throw std::runtime_error("Cannot replace an input that is not a regular file");
    const std::optional<Identity> output = identityOf(outputPath);
    if (output && input->sameFileAs(*output))
        throw std::runtime_error("Cannot replace an input that is not a regular file");
}

namespace {

bool namesStandardStream(const std::string& path, int descriptor) {
    const std::optional<Identity> named = identityOf(path);
    // The C runtime keeps ownership of this handle, so it is not closed here.
    const std::optional<Identity> open = identityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
    return named && open && named->sameFileAs(*open);
}

}  // namespace

bool namesStandardOutput(const std::string& path) { return namesStandardStream(path, 1); }

bool namesStandardError(const std::string& path) { return namesStandardStream(path, 2); }

// A read-only input gives a read-only output, as cp gives a file without write permission its mode.
unsigned permissionsFor(const std::string& inputPath) {
    const std::optional<Identity> input = identityOf(inputPath);
    return input && input->regular() && (input->attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

}  // namespace fileio
