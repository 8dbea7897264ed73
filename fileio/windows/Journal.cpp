/*
 * Keeps the old bytes of a file in a journal beside it while new bytes are written over it in
 * place. writeJournal fills a temporary file and renames it to the journal's name; restoreJournal
 * copies the journal back into the target and then deletes it. Both rely on replaceContent, which
 * succeeds only once the bytes are flushed. A journal that exists therefore marks a write that may
 * not have finished.
 */
#include "Journal.h"

#include <algorithm>

#include "windowsPath.h"

namespace fileio {

namespace {

// Counted in UTF-8 bytes. The longest temporary name is 1 + 200 + 12 + 1 + 6 = 220, within the 255
// characters NTFS allows.
constexpr std::size_t LONGEST_NAME_KEPT = 200;

}  // namespace

// The colon counts as a separator, so "C:b.txt" gives "C:.b.txt.abx-journal", still on its drive.
std::string journalPathOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::string journal = path.substr(0, nameStart);
    journal.append(1, '.').append(path, nameStart, LONGEST_NAME_KEPT).append(".abx-journal");
    return journal;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t PIECE = std::size_t{1} << 16;
    while (!bytes.empty()) {
        DWORD written = 0;
        // A write that succeeds with 0 bytes would otherwise loop forever.
        if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), PIECE)), &written, nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// SetEndOfFile cuts at the current position, which writeAll leaves just past the last byte: 10
// bytes over 25 leave 10.
bool replaceContent(HANDLE target, std::string_view bytes) {
    return ::SetFilePointerEx(target, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && writeAll(target, bytes) &&
           ::SetEndOfFile(target) && ::FlushFileBuffers(target);
}

JournalStep writeJournal(const std::string& path, std::string_view oldBytes) {
    const std::string journal = journalPathOf(path);
    const std::string temporary = journal + "-" + uniqueSuffix();
    const HANDLE file = ::CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // REFUSED lets commitThroughExisting go on without a journal; FAILED stops it before the
    // target is touched.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? JournalStep::REFUSED : JournalStep::FAILED;
    const bool written = replaceContent(file, oldBytes);
    ::CloseHandle(file);
    if (written && ::MoveFileExW(widePath(temporary).c_str(), widePath(journal).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return JournalStep::DONE;
    ::DeleteFileW(widePath(temporary).c_str());
    return JournalStep::FAILED;
}

JournalStep restoreJournal(const std::string& path, HANDLE target) {
    const std::string journal = journalPathOf(path);
    if (::GetFileAttributesW(widePath(journal).c_str()) == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? JournalStep::NOTHING : JournalStep::FAILED;
    std::string oldBytes;
    // The journal goes last: if an earlier step fails, it stays for another attempt.
    return readAll(journal, oldBytes) && replaceContent(target, oldBytes) && ::DeleteFileW(widePath(journal).c_str())
               ? JournalStep::DONE
               : JournalStep::FAILED;
}

bool readAll(const std::string& path, std::string& bytes) {
    const HANDLE file = ::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[1 << 16];
    DWORD got = 0;
    bool read;
    while ((read = ::ReadFile(file, block, sizeof block, &got, nullptr)) && got > 0) bytes.append(block, got);
    ::CloseHandle(file);
    return read;
}

std::string uniqueSuffix() {
    static unsigned count = 0;
    LARGE_INTEGER clock{};
    ::QueryPerformanceCounter(&clock);
    // The counter separates two calls that read the same clock value.
    unsigned long long mixed = static_cast<unsigned long long>(clock.QuadPart) * 0x9E3779B97F4A7C15ull ^
                               (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^ ++count;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix;
    for (int i = 0; i < 6; ++i, mixed /= 62) suffix.push_back(digits[mixed % 62]);
    return suffix;
}

}  // namespace fileio
