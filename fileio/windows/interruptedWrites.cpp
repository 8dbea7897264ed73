/*
 * Looks for a journal beside each given path and, where there is one, writes the old bytes back
 * through restoreJournal. The result lists the paths actually restored. A failed restore throws,
 * which ends the loop before later paths are looked at.
 */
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
        // For {a, b, a} the search from the third finds the first, so a is handled once.
        if (std::find(paths.begin(), path, *path) != path) continue;  // named twice
        const std::string journal = journalPathOf(*path);
        if (::GetFileAttributesW(widePath(journal).c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        const HANDLE target = ::CreateFileW(widePath(*path).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (target == INVALID_HANDLE_VALUE) {
            // With its file gone, the journal has nothing to be written into and is left alone.
            if (::GetLastError() == ERROR_FILE_NOT_FOUND) continue;
            throw std::runtime_error("Could not restore '" + *path + "' from its journal");
        }
        const JournalStep step = restoreJournal(*path, target);
        ::CloseHandle(target);
        if (step == JournalStep::FAILED)
            throw std::runtime_error("Could not restore '" + *path + "' from its journal");
        if (step == JournalStep::DONE) restored.push_back(*path);
    }
    return restored;
}

}  // namespace fileio
