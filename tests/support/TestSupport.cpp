/*
 * Gives tests byte fixtures, file access, scratch directories and a way to run a built tool as a
 * child process and capture its result. A run starts in the RunningTool constructor, which writes
 * the input to a scratch file, forks, redirects the child's streams, applies the requested limits
 * and executes the tool. finish() then drains the pipe if there is one, reaps the child and reads
 * the captured output back from the scratch directory. That directory belongs to the RunningTool,
 * so results are copied into ToolResult before it goes. The process and pipe members drop to -1
 * once consumed, which tells the destructor what is left to clean up.
 */
#include "TestSupport.h"

#ifndef _WIN32  // Windows: TestSupportWindows.cpp starts the tools and makes the scratch directories
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace testsupport {

std::string hex(std::string_view pairs) {
    std::string bytes;
    int high = -1;
    for (char c : pairs) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else continue;
        // Skipped characters leave the pending digit alone, so "4 1" gives the same byte as "41":
        // 4 << 4 | 1 = 0x41.
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

namespace {

// A path as UTF-8, whatever the code page that the narrow conversion of Windows would use.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Opened by its wide name on Windows, where a narrow name goes through the code page.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> openFile(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
    std::FILE* file = ::_wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
    // unique_ptr doesn't call its deleter on null, so a failed open comes back as an empty handle
    // for the caller to test.
    return {file, std::fclose};
}

}  // namespace

std::string readFile(const std::filesystem::path& path) {
    const auto file = openFile(path, false);
    if (!file) throw std::runtime_error("cannot read " + utf8(path));
    std::string bytes;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    if (std::ferror(file.get())) throw std::runtime_error("cannot read " + utf8(path));
    return bytes;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    auto file = openFile(path, true);
    // Buffered bytes may reach the file only at fclose, so its result counts as part of the write.
    // release() hands the file over so that it isn't closed twice; after a short fwrite the handle
    // still closes it.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + utf8(path));
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, which
    // afterwards holds the directory's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "abx-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}
#endif

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken the owner's permissions away from the directory, which would stop its
    // contents being removed. The error_code overloads keep filesystem errors from being thrown
    // out of the destructor.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
}

namespace {

// Splits the setting at semicolons and drops empty words, so "emu;-x" becomes two leading
// arguments and an empty setting means a native run.
std::vector<std::string> emulatorPrefix() {
    std::vector<std::string> words;
    std::stringstream list(ABX_TEST_EMULATOR);
    for (std::string word; std::getline(list, word, ';');)
        if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

#ifndef _WIN32
RunningTool::RunningTool(const std::string& tool, const std::vector<std::string>& args, const RunOptions& given)
    : options(given) {
    const auto inPath = scratch / "stdin";
    const auto outPath = options.stdoutPath.empty() ? (scratch / "stdout").string() : options.stdoutPath;
    const auto errPath = scratch / "stderr";
    writeFile(inPath, options.input);

    std::vector<std::string> command = emulatorPrefix();
    command.push_back(tool);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of command, which must not change from here until execv.
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (options.pipeStdout && pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves by _exit, which skips the exit handlers and stdio buffers copied from
        // the test process. Failed setup shows up as exit code 127.
        if (in < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(err, 2);
        if (options.closeStdout) {
            close(1);
        } else if (options.pipeStdout) {
            dup2(pipeEnds[1], 1);
            // The child drops its copy of the reading end so that the pipe breaks for the tool
            // once the test closes its own.
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        } else {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) _exit(127);
            dup2(out, 1);
        }
        if (options.fileSizeLimit > 0) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            // An ignored signal stays ignored across execv, so the tool sees a failed write
            // instead of being killed.
            std::signal(SIGXFSZ, options.fileSizeSignal ? SIG_DFL : SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        if (options.memoryLimit > 0) {
            const rlimit limit{options.memoryLimit, options.memoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
        // The group goes first, because after setuid the process may no longer have the right to
        // change it. The scratch files are already open by now, so the new user needs no access to
        // their directory.
        if (options.user >= 0 && (setgid(static_cast<gid_t>(options.user)) != 0 ||
                                  setuid(static_cast<uid_t>(options.user)) != 0))
            _exit(127);
        // putenv keeps the pointer, not a copy; the strings live in the child's copy of options
        // until execv. The test's own environment is unaffected.
        for (std::string& entry : options.environment) putenv(entry.data());
        execv(argv[0], argv.data());
        _exit(127);
    }
    process = pid;
    if (options.pipeStdout) {
        // While the test held a writing end, the read loop in finish() would never see the end of
        // the output.
        close(pipeEnds[1]);
        pipeOut = pipeEnds[0];
    }
}

// Handles a run that was never finished: the tool is killed and reaped before the scratch member
// is destroyed.
RunningTool::~RunningTool() {
    if (pipeOut >= 0) close(static_cast<int>(pipeOut));
    if (process > 0) {
        ::kill(static_cast<pid_t>(process), SIGKILL);
        waitpid(static_cast<pid_t>(process), nullptr, 0);
    }
}

// Call this only before finish(), which sets process to -1, a value that POSIX kill takes as a
// broadcast.
void RunningTool::kill(int signal) { ::kill(static_cast<pid_t>(process), signal); }

// Call once. The pipe is drained before waiting, since a tool that fills it would block and never
// exit.
ToolResult RunningTool::finish() {
    ToolResult result;
    if (pipeOut >= 0) {
        char block[1 << 16];
        for (ssize_t got; (got = read(static_cast<int>(pipeOut), block, sizeof block)) != 0;) {
            if (got > 0) result.out.append(block, static_cast<std::size_t>(got));
            else if (errno != EINTR) break;
        }
        close(static_cast<int>(pipeOut));
        pipeOut = -1;
    }
    int status = 0;
    // Cleared before the wait, so the destructor can't signal a process id that has already been
    // reaped.
    const pid_t pid = static_cast<pid_t>(std::exchange(process, -1));
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    // An exit status of 3 gives 3; death by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A run killed before the tool started has opened neither.
    if (options.stdoutPath.empty() && !options.closeStdout && !options.pipeStdout &&
        std::filesystem::exists(scratch / "stdout"))
        result.out = readFile(scratch / "stdout");
    if (std::filesystem::exists(scratch / "stderr")) result.err = readFile(scratch / "stderr");
    return result;
}

#endif

ToolResult runTool(const std::string& tool, const std::vector<std::string>& args, const RunOptions& options) {
    return RunningTool(tool, args, options).finish();
}

bool emulated() { return !emulatorPrefix().empty(); }

bool canLimitMemory() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    // Under an emulator the limit would fall on the emulator's own address space too.
    return !emulated();
}

bool longTests() {
    const char* setting = std::getenv("ABX_LONG_TESTS");
    return setting != nullptr && std::string(setting) == "1";
}

bool othersCanRun(const std::string& program) {
    namespace fs = std::filesystem;
    // For /a/b/tool this checks /a/b/tool, /a/b and /a; the root itself is not checked.
    for (fs::path step = fs::absolute(program); step != step.root_path(); step = step.parent_path())
        if ((fs::status(step).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    return true;
}

std::string roundTrip(const TempDir& dir, const std::string& xml) {
    writeFile(dir / "in.xml", xml);
    RunOptions options;
    options.cwd = dir.path();
    const auto encoded = runTool(vantrelPath(), {"in.xml", "in.abx"}, options);
    EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
    const auto decoded = runTool(pelorinPath(), {"in.abx", "out.xml"}, options);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    // EXPECT_EQ doesn't stop the function, so this point is reached even after a failed run, when
    // out.xml may not exist.
    return std::filesystem::exists(dir / "out.xml") ? readFile(dir / "out.xml") : "";
}

std::string pelorinPath() { return ABX_PELORIN_PATH; }
std::string vantrelPath() { return ABX_VANTREL_PATH; }
std::string keltisPath() { return ABX_KELTIS_PATH; }

}  // namespace testsupport
