// Helpers shared by the test suites: byte fixtures, scratch directories and running a built tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// "41 42 58 00" -> the four bytes; whitespace between pairs is ignored.
std::string hex(std::string_view pairs);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The names in a directory, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir);

// A fresh directory under the system's temporary directory, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(std::string_view name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

struct ToolResult {
    int exitCode = -1;  // the exit status, or 128 + signal number when the tool was killed
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string input;               // bytes fed to standard input
    std::filesystem::path cwd;       // working directory; empty keeps the current one
    std::string stdoutPath;          // when set, standard output goes to this file (e.g. /dev/full)
    bool closeStdout = false;        // start the tool with standard output closed
    std::size_t fileSizeLimit = 0;   // when set, writes past this size fail (RLIMIT_FSIZE)
    bool fileSizeSignal = false;     // with fileSizeLimit: leave SIGXFSZ at its default instead of ignoring it
    int user = -1;                   // when set (and run as root), the tool runs as this user and group
    std::size_t memoryLimit = 0;     // when set, the tool's address space is limited to it (RLIMIT_AS)
    bool pipeStdout = false;         // standard output is a pipe, read into `out`
    std::vector<std::string> environment{};  // NAME=VALUE entries added to the tool's environment (POSIX)
};

// Options that run a tool in `dir`.
inline RunOptions in(const TempDir& dir) {
    RunOptions options;
    options.cwd = dir.path();
    return options;
}

// Whether a tool runs natively, without a sanitizer's shadow memory, so that memoryLimit applies.
bool canLimitMemory();

// A tool started in the background; finish() waits for it and collects what it printed.
class RunningTool {
public:
    RunningTool(const std::string& tool, const std::vector<std::string>& args, const RunOptions& options = {});
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    ~RunningTool();
    void kill(int signal);
    ToolResult finish();

private:
    TempDir scratch;
    RunOptions options;
    std::intptr_t process = -1;  // the process id, or on Windows the process handle
    std::intptr_t pipeOut = -1;  // with pipeStdout: the end the test reads (on Windows a handle)
};

// Runs a built tool with the given arguments (through the cross-build emulator when there is one).
ToolResult runTool(const std::string& tool, const std::vector<std::string>& args,
                   const RunOptions& options = {});

// Whether the tools are Windows programs, where POSIX permissions, FIFOs, signals, resource
// limits, extended attributes and /dev do not exist.
#ifdef _WIN32
inline constexpr bool onWindows = true;
#else
inline constexpr bool onWindows = false;
#endif

// Whether the tools run under an emulator, where they are many times slower.
bool emulated();

// Whether the long mode is asked for (ABX_LONG_TESTS=1): tests that repeat runs to catch a race
// run many more of them.
bool longTests();

// Whether a user other than the owner may run the program: it and every directory above it let
// others in (a build tree inside a private directory does not).
bool othersCanRun(const std::string& program);

// Converts `xml` to in.abx in `dir` with vantrel, then to out.xml with pelorin, expecting both to
// succeed, and returns out.xml (empty when pelorin wrote none).
std::string roundTrip(const TempDir& dir, const std::string& xml);

// Paths of the built tools, fixed at configure time.
std::string pelorinPath();
std::string vantrelPath();
std::string keltisPath();

}  // namespace testsupport
