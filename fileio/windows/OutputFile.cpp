#include "Replacement.h"

#include <windows.h>  // before aclapi.h, which needs its types

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <utility>

#include "Journal.h"
#include "processGuard.h"
#include "windowsPath.h"

namespace fileio {

// Descriptors here are those of the C runtime, each holding a Windows handle; every byte goes
// through the handle, so nothing is translated.

namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

int adopt(HANDLE file) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (descriptor < 0) ::CloseHandle(file);
    return descriptor;
}

// Gives `to` the attributes (hidden, system, archive...) and the access control list of `from`;
// `readOnly` tells whether `from` is read-only, which `to` can only be made once it is written.
bool copyAttributes(HANDLE from, HANDLE to, bool& readOnly) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) return false;
    FILE_BASIC_INFO kept{};  // the times stay those of the new file
    readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    kept.FileAttributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
    if (kept.FileAttributes != 0 && !::SetFileInformationByHandle(to, FileBasicInfo, &kept, sizeof kept)) return false;

    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A list that inherits from the directory goes on inheriting; a protected one stays protected.
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                                        ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const bool given =
        list == nullptr || ::SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
    ::LocalFree(descriptor);
    return given;
}

}  // namespace

std::unique_ptr<OutputFile::Replacement> OutputFile::Replacement::standardOutput() {
    auto replacement = std::make_unique<Replacement>();
    replacement->descriptor = 1;
    replacement->ownsDescriptor = false;
    return replacement;
}

// A regular file is replaced by a rename (MoveFileExW), the one step that leaves no moment without
// a whole file (ReplaceFileW, under Wine at least, removes the old file first); the new file has
// been given the old one's attributes and access control list. A file marked read-only cannot be
// opened for writing and so is refused, as a file without write permission is on POSIX (except,
// under Wine, for root, who keeps the attribute like the rest).
std::unique_ptr<OutputFile::Replacement> OutputFile::Replacement::open(const std::string& path, std::string_view tool,
                                                                      unsigned newFileMode) {
    auto replacement = std::make_unique<Replacement>();
    const HANDLE existing = ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND || !replacement->startAtomic(path, tool, -1, newFileMode))
            return nullptr;
        return replacement;
    }
    const int opened = adopt(existing);
    if (opened < 0) return nullptr;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(existing) == FILE_TYPE_DISK && ::GetFileInformationByHandle(existing, &information)) {
        if (information.nNumberOfLinks == 1 && replacement->startAtomic(path, tool, opened, 0)) {
            ::_close(opened);
            return replacement;
        }
        replacement->mode = Mode::THROUGH_EXISTING;
        replacement->finalPath = path;
        replacement->originalKept = readAll(path, replacement->original);
    }
    replacement->descriptor = opened;  // DIRECT for a console, a pipe or a device such as NUL
    return replacement;
}

// Creates the temporary file beside the final one and gives it the attributes of the file it
// replaces (`existing`, or -1 for a new file); false when either cannot be done. A replaced file
// that was read-only, or a new file whose mode has no write permission, is marked read-only when
// it is committed.
bool ReplacementState::startAtomic(const std::string& path, std::string_view tool, int existing, unsigned newFileMode) {
    const std::string stem = hiddenPathOf(path, std::string(tool) + "-", NameKept::PREFIX);
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath = stem + uniqueSuffix();
        setTemporaryFile(temporaryPath.c_str());
        const HANDLE file = ::CreateFileW(widePath(temporaryPath).c_str(), GENERIC_WRITE | WRITE_DAC,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            setTemporaryFile(nullptr);
            if (::GetLastError() != ERROR_FILE_EXISTS) break;
            continue;
        }
        descriptor = adopt(file);
    }
    if (descriptor < 0) {
        temporaryPath.clear();
        return false;
    }
    mode = Mode::ATOMIC;
    finalPath = path;
    readOnlyWhenCommitted = existing < 0 && (newFileMode & 0222) == 0;
    if (existing >= 0 && !copyAttributes(handleOf(existing), handleOf(descriptor), readOnlyWhenCommitted)) {
        dropTemporary();
        mode = Mode::DIRECT;
        return false;
    }
    return true;
}

OutputFile::Replacement::~Replacement() {
    if (!temporaryPath.empty()) dropTemporary();
    if (ownsDescriptor && descriptor >= 0) ::_close(descriptor);
}

void ReplacementState::dropTemporary() {
    if (descriptor >= 0) ::_close(descriptor);
    descriptor = -1;
    ::DeleteFileW(widePath(temporaryPath).c_str());
    setTemporaryFile(nullptr);
    temporaryPath.clear();
}

bool OutputFile::Replacement::write(std::string_view bytes) {
    if (mode == Mode::THROUGH_EXISTING) {
        pending.append(bytes);
        return true;
    }
    if (writeAll(handleOf(descriptor), bytes)) return true;
    if (!temporaryPath.empty()) dropTemporary();
    return false;
}

bool OutputFile::Replacement::commit() {
    if (mode == Mode::ATOMIC) return commitAtomic();
    if (mode == Mode::THROUGH_EXISTING) return commitThroughExisting();
    return true;
}

// Ctrl+C is held from the rename on: a run whose file is in place reports it.
bool ReplacementState::commitAtomic() {
    const auto failed = [this] {
        if (!temporaryPath.empty()) dropTemporary();
        return false;
    };
    if (!::FlushFileBuffers(handleOf(descriptor))) return failed();
    const int written = descriptor;
    descriptor = -1;
    if (::_close(written) != 0) return failed();
    const std::wstring temporary = widePath(temporaryPath);
    const std::wstring target = widePath(finalPath);
    if (readOnlyWhenCommitted && !::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_READONLY)) return failed();
    holdTermination();
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        setTemporaryFile(nullptr);
        temporaryPath.clear();
        return true;
    }
    releaseTermination();
    // A file that another handle holds open (a standard stream of this very run, say) cannot be
    // renamed over: its new bytes go through it instead.
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || !readAll(temporaryPath, pending))
        return failed();
    dropTemporary();
    const HANDLE existing = ::CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE || (descriptor = adopt(existing)) < 0) return false;
    mode = Mode::THROUGH_EXISTING;
    originalKept = readAll(finalPath, original);
    return commitThroughExisting();
}

// The new bytes are written block by block over the old ones before the file is cut to their
// length, so that the space of the old bytes stays allocated to be written back into. The old
// bytes are journaled before the first new byte is written, as on Linux; a directory where no
// journal can be made (or old bytes that cannot be read) leaves only the old bytes in memory,
// put back after a failed write. Windows has no lock that another run would wait for.
bool ReplacementState::commitThroughExisting() {
    const HANDLE file = handleOf(descriptor);
    std::string reason;
    const Recovery leftover = recoverJournal(finalPath, file, reason);
    if (leftover == Recovery::FAILED) return false;
    if (leftover == Recovery::RESTORED) {  // the bytes read at the start were those of an interrupted write
        original.clear();
        originalKept = readAll(finalPath, original);
    }
    const std::optional<FileId> identity = fileIdOf(file);
    std::optional<JournalRecord> record;
    if (originalKept && identity) record.emplace(*identity, nameOf(finalPath), original, pending);

    holdTermination();
    const auto failed = [] {
        releaseTermination();
        return false;
    };
    const JournalStep journal = record ? writeJournal(finalPath, *record) : JournalStep::REFUSED;
    if (journal == JournalStep::FAILED) return failed();
    const bool journaled = journal == JournalStep::DONE;
    const std::wstring journalPath = widePath(journalPathOf(finalPath));
    if (writeBlocks(file, pending, record ? record->newBlocks() : std::vector<Block>{{0, pending.size()}},
                    pending.size())) {
        if (!journaled || ::DeleteFileW(journalPath.c_str())) return true;
        // A journal that stays tells the next run of a write that did not end: the old bytes go
        // back, and this run reports a failure.
        putBack(file, *record, pending);
        ::DeleteFileW(journalPath.c_str());
        return failed();
    }
    std::string content;
    if (record && readAll(finalPath, content) && putBack(file, *record, content) && journaled)
        ::DeleteFileW(journalPath.c_str());
    return failed();
}

}  // namespace fileio
