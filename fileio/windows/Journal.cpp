// The journal of a write through an existing file on Windows: written, trusted, applied, set aside.
#include "Journal.h"

#include <algorithm>

#include "windowsPath.h"

namespace fileio {

namespace {

// The index just past the last separator or drive colon: 3 for "C:\a.txt", 2 for "C:a.txt", 0 for
// a bare name.
std::size_t nameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string errorText() {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, ::GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    ::LocalFree(text);
    // System messages end in a full stop and a line break, which would spoil the brackets that
    // recoverJournal puts round the text.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(::GetLastError()) : utf8(message);
}

bool seek(HANDLE file, std::size_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
}

// SetEndOfFile acts at the file position, hence the seek. A length beyond the present end makes
// the file longer.
bool cut(HANDLE file, std::size_t length) { return seek(file, length) && ::SetEndOfFile(file); }

// Reads all of an open file from its start.
bool readHandle(HANDLE file, std::string& bytes) {
    // The position may be anywhere: recoverJournal has already read the header through the same
    // handle. Bytes are appended, so the caller passes an empty string to get the file alone.
    if (!seek(file, 0)) return false;
    char block[1 << 16];
    DWORD got = 0;
    // Holds the result of the last ReadFile: success with no bytes is the end of the file, failure
    // is an error.
    bool read;
    while ((read = ::ReadFile(file, block, sizeof block, &got, nullptr)) && got > 0) bytes.append(block, got);
    return read;
}

// Closes a handle when it goes out of scope.
struct Handle {
    explicit Handle(HANDLE opened) : value(opened) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        // INVALID_HANDLE_VALUE stands for nothing to close, so a failed open can be held as well.
        if (value != INVALID_HANDLE_VALUE) ::CloseHandle(value);
    }
    HANDLE value;
};

// applyJournal's steps on a file of this platform.
struct FileSteps {
    // The path and the record are references and must outlive the steps; recoverJournal keeps both
    // until applyJournal returns.
    const std::string& path;
    const JournalRecord& record;
    HANDLE writer;
    std::string journalPath = journalPathOf(path);
    std::string filePath = path;

    bool writable() const { return writer != INVALID_HANDLE_VALUE; }
    // Qualified, because the plain name would find this one-parameter member instead of the free
    // function.
    bool putBack(std::string_view content) { return fileio::putBack(writer, record, content); }
    bool removeJournal() { return ::DeleteFileW(widePath(journalPath).c_str()); }
    void setAside(const std::string& why) {
        // The move does not replace, so a journal kept earlier is not overwritten. A name already
        // taken draws a new suffix, up to 100 times; another error ends the loop.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string kept = hiddenPathOf(path, "abx-kept-" + uniqueSuffix(), NameKept::PREFIX);
            if (::MoveFileExW(widePath(journalPath).c_str(), widePath(kept).c_str(), MOVEFILE_WRITE_THROUGH)) {
                noticeSetAside(journalPath, kept, filePath, why);
                return;
            }
            if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
        }
        noticeLeftInPlace(journalPath, filePath, why, errorText());
    }
    std::string error() const { return errorText(); }
};

}  // namespace

std::string nameOf(const std::string& path) { return path.substr(nameStart(path)); }

// The directory part stays in front, so the hidden file lies in the same directory and can be
// renamed into place without crossing volumes.
std::string hiddenPathOf(const std::string& path, std::string_view suffix, NameKept kept) {
    return path.substr(0, nameStart(path)) + hiddenName(nameOf(path), suffix, kept);
}

// Depends on the path alone, with no unique part, so that a later run finds the journal an earlier
// one left.
std::string journalPathOf(const std::string& path) { return hiddenPathOf(path, "abx-journal", NameKept::WHOLE); }

bool writeAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t PIECE = std::size_t{1} << 16;
    // A short write goes on where it stopped, and a write of nothing counts as a failure, or the
    // loop might not end. When pieces are taken whole, 70000 bytes go out as 65536 and 4464.
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), PIECE)), &written, nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Offsets are the same in `bytes` and in the file: with "ABCDEFGH", a block of offset 2 and length
// 3 writes "CDE" at offset 2. An offset past the end of `bytes` makes substr throw.
bool writeBlocks(HANDLE target, std::string_view bytes, const std::vector<Block>& blocks, std::size_t length) {
    for (const Block& block : blocks)
        if (!seek(target, block.offset) || !writeAll(target, bytes.substr(block.offset, block.length))) return false;
    // The flush comes last, so that true covers both bytes and length: commitThroughExisting
    // deletes the journal on that answer.
    return cut(target, length) && ::FlushFileBuffers(target);
}

bool putBack(HANDLE target, const JournalRecord& record, std::string_view content) {
    const std::string& old = record.oldBytes();
    // With 100 old bytes and 150 in the file, the tail is cut before any block is written. A
    // shorter file skips this and gets its length from the cut in writeBlocks.
    if (content.size() > old.size() && !cut(target, old.size())) return false;
    return writeBlocks(target, old, record.blocksToRestore(content), old.size());
}

JournalStep writeJournal(const std::string& path, const JournalRecord& record) {
    const std::string journal = journalPathOf(path);
    const std::string temporary = hiddenPathOf(path, "abx-journal-" + uniqueSuffix(), NameKept::PREFIX);
    // CREATE_NEW fails on a name already taken instead of overwriting it, and share mode 0 keeps
    // other opens out during the write.
    const HANDLE file = ::CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // The difference matters to commitThroughExisting: it goes on without a journal after REFUSED,
    // but gives up after FAILED.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? JournalStep::REFUSED : JournalStep::FAILED;
    // Flushed before the rename, or a power cut could leave the journal's name on a file whose
    // bytes never reached the disk.
    const bool written = writeAll(file, record.header()) && writeAll(file, record.oldBytes()) && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    // The handle had to be closed first: a file opened without FILE_SHARE_DELETE cannot be
    // renamed.
    if (written && ::MoveFileExW(widePath(temporary).c_str(), widePath(journal).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return JournalStep::DONE;
    // Saved now, because DeleteFileW may change the last error.
    const DWORD error = ::GetLastError();
    ::DeleteFileW(widePath(temporary).c_str());
    // A directory, or a file that may not be replaced, holds the journal's name.
    return written && error == ERROR_ACCESS_DENIED ? JournalStep::REFUSED : JournalStep::FAILED;
}

Recovery recoverJournal(const std::string& path, HANDLE writer, std::string& reason) {
    const std::string journalPath = journalPathOf(path);
    // Passing over a journal reports NONE, so the caller carries on as if there were none;
    // `failed` makes it stop.
    const auto ignore = [&](const std::string& why) {
        noticeIgnored(journalPath, path, why);
        return Recovery::NONE;
    };
    const auto failed = [&](const std::string& why) {
        // The last error is read here, so a call placed between the failure and `failed` could
        // change the reported reason.
        reason = why + " (" + errorText() + ")";
        return Recovery::FAILED;
    };
    // This reports on a symbolic link itself, not on its target, which the reparse point test
    // relies on.
    const DWORD attributes = ::GetFileAttributesW(widePath(journalPath).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Recovery::NONE
                                                                                : failed("the journal cannot be examined");
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ignore("it is a symbolic link");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ignore("it is not a regular file");
    // FILE_FLAG_OPEN_REPARSE_POINT keeps a link that took the name since the attributes were read
    // from being followed.
    const Handle journal{::CreateFileW(widePath(journalPath).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (journal.value == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? ignore("this user may not read it")
                                                       : failed("the journal cannot be opened");
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(journal.value) != FILE_TYPE_DISK) return ignore("it is not a regular file");
    if (!::GetFileInformationByHandle(journal.value, &information)) return failed("the journal cannot be examined");
    if (information.nNumberOfLinks != 1) return ignore("it has other hard links");
    std::string head(JournalRecord::HEAD_SIZE, '\0');
    DWORD got = 0;
    if (!::ReadFile(journal.value, head.data(), static_cast<DWORD>(head.size()), &got, nullptr))
        return failed("the journal cannot be read");
    // Lets sizeFrom judge a file shorter than HEAD_SIZE by its real bytes, not by the zeros that
    // filled the buffer.
    head.resize(got);
    std::string why;
    const std::size_t expected = JournalRecord::sizeFrom(head, why);
    if (expected == 0) return ignore(why);
    // Compared before the whole journal is loaded. The halves join into 64 bits: high 1 and low 5
    // make 4294967301.
    if (ULARGE_INTEGER{{information.nFileSizeLow, information.nFileSizeHigh}}.QuadPart != expected)
        return ignore("it is cut short or has grown");
    std::string bytes;
    if (!readHandle(journal.value, bytes)) return failed("the journal cannot be read");
    const std::optional<JournalRecord> record = JournalRecord::decode(bytes, why);
    if (!record) return ignore(why);
    // Names are compared without their directory, so the same file reached by another path still
    // matches.
    if (record->name() != nameOf(path)) return ignore("it records another file");

    std::string content;
    if (!readAll(path, content)) return failed("the file cannot be read");
    // The file as it is known by its path: the handle to write through, or one to examine it.
    const Handle examined{writer != INVALID_HANDLE_VALUE
                              ? INVALID_HANDLE_VALUE
                              : ::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr)};
    const std::optional<FileId> current = fileIdOf(writer != INVALID_HANDLE_VALUE ? writer : examined.value);
    if (!current) return failed("the file cannot be examined");
    // An invalid writer is passed on as it is, and writable() then answers false.
    FileSteps steps{path, *record, writer};
    return applyJournal(*record, *current, content, steps, reason);
}

bool readAll(const std::string& path, std::string& bytes) {
    // FILE_SHARE_WRITE is needed because commitThroughExisting reads the file while holding it
    // open for writing.
    const Handle file{::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    // After a failed read, `bytes` may hold the blocks read before it.
    return file.value != INVALID_HANDLE_VALUE && readHandle(file.value, bytes);
}

std::string uniqueSuffix() {
    static unsigned count = 0;
    LARGE_INTEGER clock{};
    ::QueryPerformanceCounter(&clock);
    // The counter makes two calls at one clock reading differ in the mixed value. It is a plain
    // static, so calls must not overlap between threads.
    unsigned long long mixed = static_cast<unsigned long long>(clock.QuadPart) * 0x9E3779B97F4A7C15ull ^
                               (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^ ++count;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix;
    // Base 62, lowest digit first: 75 would give "d10000". Just the value modulo 62 to the sixth
    // power survives, so a repeat is possible and callers create or move without overwriting.
    for (int i = 0; i < 6; ++i, mixed /= 62) suffix.push_back(digits[mixed % 62]);
    return suffix;
}

}  // namespace fileio
