#include "processGuard.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "windowsPath.h"

namespace fileio {

// Windows has no SIGXFSZ, and an input is read rather than mapped (see InputFile), so the one
// fault left is the end of a run by Ctrl+C, Ctrl+Break or a closed console window. Its handler
// runs on a thread of its own and may call anything.

namespace {

std::atomic<const char*> temporaryFile{nullptr};

BOOL WINAPI onControl(DWORD) {
    if (const char* path = temporaryFile.load()) ::DeleteFileW(widePath(path).c_str());
    return FALSE;  // the next handler, in the end the default one, ends the process
}

}  // namespace

void guardProcess() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

void setMappedInput(const void*, std::size_t) {}

void setTemporaryFile(const char* path) { temporaryFile.store(path); }

}  // namespace fileio

namespace fileio {

void holdTermination() { ::SetConsoleCtrlHandler(nullptr, TRUE); }

void releaseTermination() { ::SetConsoleCtrlHandler(nullptr, FALSE); }

void keepTerminationOff() {}

}  // namespace fileio
