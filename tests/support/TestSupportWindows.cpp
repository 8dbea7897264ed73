// Windows versions of the scratch directory and of starting a tool: the test program runs
// inside Wine (or on Windows) and starts the tools itself, with CreateProcessW.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "TestSupport.h"

namespace testsupport {

namespace {

// One argument as the C runtime and CommandLineToArgvW read it back: quoted when it holds a
// space, a tab or a quote, or is empty; a backslash is doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
    // Backslashes alone need no quoting: C:\dir\tool is returned as it is.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of n backslashes becomes 2n + 1 before a quote, the last one escaping the quote,
        // and stays n before other characters. One backslash and a quote thus become three
        // backslashes and a quote.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    // A run at the end stands before the closing quote, so it is doubled to keep that quote from
    // being escaped.
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

// The text is taken as UTF-8; a path built from a narrow string would go through the code page.
std::wstring wide(const std::string& text) { return std::filesystem::u8path(text).wstring(); }

// The handle is marked inheritable so that the child can use it, and shared fully so that others
// can open or delete the file meanwhile. The caller closes it.
HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return file;
}

}  // namespace

TempDir::TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
        dir = base / ("abx-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                      std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
        // create_directory returns false when the name already exists, which leads to the next
        // attempt; other errors throw, so they do not loop.
        if (std::filesystem::create_directory(dir)) return;
    }
}

RunningTool::RunningTool(const std::string& tool, const std::vector<std::string>& args, const RunOptions& given)
    : options(given) {
    // Refused outright, so that a test cannot pass without the limit it asked for.
    if (options.fileSizeLimit > 0 || options.memoryLimit > 0 || options.user >= 0)
        throw std::runtime_error("resource limits and users are POSIX only");
    writeFile(scratch / "stdin", options.input);
    std::wstring commandLine = quoted(wide(tool));
    for (const std::string& argument : args) commandLine += L" " + quoted(wide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The child takes its three streams from this structure. With closeStdout, hStdOutput keeps
    // the null of the zeroed structure.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(scratch / "stdin", GENERIC_READ, OPEN_EXISTING);
    startup.hStdError = inheritable(scratch / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE pipeWrite = nullptr;
    if (options.pipeStdout) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE pipeRead = nullptr;
        // Both ends are created inheritable, then the read end is made private again: only the
        // write end is meant for the child.
        if (!::CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
        pipeOut = reinterpret_cast<intptr_t>(pipeRead);
        startup.hStdOutput = pipeWrite;
    } else if (!options.closeStdout) {
        // The scratch file starts empty, while a given stdoutPath is opened without cutting off
        // what it already holds.
        startup.hStdOutput = options.stdoutPath.empty()
                                 ? inheritable(scratch / "stdout", GENERIC_WRITE, CREATE_ALWAYS)
                                 : inheritable(std::filesystem::u8path(options.stdoutPath), GENERIC_WRITE, OPEN_ALWAYS);
    }
    PROCESS_INFORMATION started{};
    const std::wstring directory = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
    // Wine may refuse a start for a moment when many processes start at once: a few more tries.
    BOOL created = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !created; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        // With no application name, the program is the first word of the command line. The buffer
        // must be writable, since CreateProcessW may modify it.
        created = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   directory.empty() ? nullptr : directory.c_str(), &startup, &started);
        // Read at once, because later calls such as Sleep or CloseHandle may replace the last
        // error.
        error = ::GetLastError();
    }
    // The child has its own copies. The parent's are closed even after a failed start, and the
    // pipe's write end has to go or finish() would never see the pipe end.
    for (const HANDLE handle : {startup.hStdInput, startup.hStdError, startup.hStdOutput})
        if (handle != nullptr) ::CloseHandle(handle);
    if (!created) throw std::runtime_error("CreateProcessW failed: error " + std::to_string(error));
    ::CloseHandle(started.hThread);
    process = reinterpret_cast<intptr_t>(started.hProcess);
}

// Acts only on what finish() has not already set to -1. TerminateProcess returns before the
// process is gone, so the wait lets its files close before `scratch` is removed. The status 137 is
// 128 + 9, as for SIGKILL.
RunningTool::~RunningTool() {
    if (pipeOut >= 0) ::CloseHandle(reinterpret_cast<HANDLE>(pipeOut));
    if (process >= 0) {
        const HANDLE running = reinterpret_cast<HANDLE>(process);
        ::TerminateProcess(running, 137);
        ::WaitForSingleObject(running, INFINITE);
        ::CloseHandle(running);
    }
}

// Windows has no signals to send: the process ends with the status a killed POSIX tool reports.
void RunningTool::kill(int signal) {
    ::TerminateProcess(reinterpret_cast<HANDLE>(process), static_cast<UINT>(128 + signal));
}

ToolResult RunningTool::finish() {
    ToolResult result;
    if (pipeOut >= 0) {
        const HANDLE pipe = reinterpret_cast<HANDLE>(pipeOut);
        char block[1 << 16];
        // The pipe is emptied before the wait, or a tool blocked on a full pipe would never exit.
        // ReadFile fails once the last write end is closed, which ends the loop.
        DWORD got = 0;
        while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) result.out.append(block, got);
        ::CloseHandle(pipe);
        pipeOut = -1;
    }
    const HANDLE running = reinterpret_cast<HANDLE>(process);
    ::WaitForSingleObject(running, INFINITE);
    // Asked for only after the wait, since a running process would report STILL_ACTIVE instead of
    // its status.
    DWORD status = 1;
    ::GetExitCodeProcess(running, &status);
    ::CloseHandle(running);
    // Keeps the destructor from terminating and closing a handle that is already closed.
    process = -1;
    result.exitCode = static_cast<int>(status);
    if (options.stdoutPath.empty() && !options.closeStdout && !options.pipeStdout)
        result.out = readFile(scratch / "stdout");
    // The constructor created this file before the start, so it exists even if the tool printed
    // nothing.
    result.err = readFile(scratch / "stderr");
    return result;
}

}  // namespace testsupport
