// The repair, at the start of a run, of a file whose write through it was interrupted (Windows).
#include "interruptedWrites.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "Journal.h"
#include "windowsPath.h"

namespace fileio {

std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string> paths) {
    std::vector<std::string> restored;
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        if (std::find(paths.begin(), path, *path) != path) continue;  // named twice
        if (::GetFileAttributesW(widePath(journalPathOf(*path)).c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        const DWORD attributes = ::GetFileAttributesW(widePath(*path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        // Opened for writing where it may be; a file that this user may only read is still looked at.
        HANDLE target = ::CreateFileW(widePath(*path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (target != INVALID_HANDLE_VALUE && ::GetFileType(target) != FILE_TYPE_DISK) {
            ::CloseHandle(target);
            continue;  // a device: the open that follows sees it
        }
        if (target == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_ACCESS_DENIED) {
            if (::GetLastError() == ERROR_FILE_NOT_FOUND) continue;
            throw std::runtime_error("Could not restore '" + *path + "' from its journal: the file cannot be opened");
        }
        std::string reason;
        const Recovery recovery = recoverJournal(*path, target, reason);
        if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
        if (recovery == Recovery::FAILED)
            throw std::runtime_error("Could not restore '" + *path + "' from its journal: " + reason);
        if (recovery == Recovery::RESTORED) restored.push_back(*path);
    }
    return restored;
}

}  // namespace fileio
