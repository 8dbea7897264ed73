// Replacing a file: whatever happens to a run, the path holds exactly its old bytes or exactly
// the new ones, and keeps its owner, group, mode and extended attributes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace replaceFileTest {

namespace fs = std::filesystem;
using testsupport::in;
using testsupport::readFile;
using testsupport::RunningTool;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

// A settings store of `entries` elements, each with two attributes and a text.
std::string storeXml(int entries) {
    std::string xml = "<map>\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        xml += "  <string name=\"key" + n + "\" flags=\"" + n + n + "\">value " + n + "</string>\n";
    }
    return xml + "</map>\n";
}

// The temporary file of an interrupted replacement, ".NAME.TOOL-XXXXXX", or of a journal not yet
// named, ".NAME.abx-journal-XXXXXX" (a run killed outright may leave either).
bool temporary(const std::string& name) {
    return name.size() > 1 && name[0] == '.' &&
           (name.find(".pelorin-") != std::string::npos || name.find(".vantrel-") != std::string::npos ||
            name.find(".keltis-") != std::string::npos ||
            name.find(".abx-journal-") != std::string::npos);
}

std::size_t temporaryFilesIn(const fs::path& dir) {
    std::size_t count = 0;
    for (const std::string& name : testsupport::filesIn(dir)) count += temporary(name);
    return count;
}

const char* const KELTIS_EDIT[] = {"string[2]/@name", "edited"};

// The store as text, as a stream, and the stream's text; made once for the whole file.
struct Store {
    std::string xml;
    std::string abx;
    std::string text;
    std::string edited;  // the stream after keltis's set of one value
};

const Store& store() {
    static const Store made = [] {
        Store s;
        s.xml = storeXml(testsupport::emulated() ? 10000 : 30000);
        TempDir dir;
        writeFile(dir / "store.xml", s.xml);
        if (runTool(testsupport::vantrelPath(), {"store.xml", "store.abx"}, in(dir)).exitCode != 0 ||
            runTool(testsupport::pelorinPath(), {"store.abx", "store.txt"}, in(dir)).exitCode != 0 ||
            runTool(testsupport::keltisPath(), {"store.abx", "-o", "edited.abx", "set", KELTIS_EDIT[0], KELTIS_EDIT[1]}, in(dir)).exitCode != 0)
            throw std::runtime_error("cannot convert the store");
        s.abx = readFile(dir / "store.abx");
        s.text = readFile(dir / "store.txt");
        s.edited = readFile(dir / "edited.abx");
        return s;
    }();
    return made;
}

// How the file replaced is reached, where writing through it is what a rename cannot do.
enum class Reached { DIRECTLY, HARD_LINKED, BIND_MOUNTED };

// One replacement: the tool, its arguments, and the file that it replaces with its old and new bytes.
struct Replacement {
    std::string title;
    std::string tool;
    std::vector<std::string> args;
    std::string input;        // the input's name
    std::string inputBytes;
    std::string path;         // the file replaced: the input, or out
    std::string oldBytes;
    std::string newBytes;
    Reached reached = Reached::DIRECTLY;

    // A second name "other" for the file, or the file bound from "mounted/file" over the path.
    void prepare(const TempDir& dir) const {
        writeFile(dir / input, inputBytes);
        if (path != input) writeFile(dir / path, oldBytes);
        if (reached == Reached::HARD_LINKED) fs::create_hard_link(dir / path, dir / "other");
#ifndef _WIN32
        if (reached == Reached::BIND_MOUNTED) {
            fs::create_directory(dir / "mounted");
            writeFile(dir / "mounted" / "file", oldBytes);
            if (::mount((dir / "mounted" / "file").c_str(), (dir / path).c_str(), nullptr, MS_BIND, nullptr) != 0)
                throw std::runtime_error("cannot bind-mount the output");
        }
#endif
    }
    void release([[maybe_unused]] const TempDir& dir) const {
#ifndef _WIN32
        if (reached == Reached::BIND_MOUNTED) ::umount((dir / path).c_str());
#endif
    }
    std::size_t filesBeside() const { return (path == input ? 1u : 2u) + (reached != Reached::DIRECTLY); }
    // The other tool with a missing input and the file as its output: it puts back what a
    // journal kept, then fails on its input.
    void recover(const TempDir& dir) const {
        const bool byPelorin = tool != testsupport::pelorinPath();
        runTool(byPelorin ? testsupport::pelorinPath() : testsupport::vantrelPath(),
                {byPelorin ? "missing.abx" : "missing.xml", path}, in(dir));
    }
};

std::vector<Replacement> replacements() {
    const Store& s = store();
    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
    return {
        {"pelorin -i", pelorin, {"-i", "in.abx"}, "in.abx", s.abx, "in.abx", s.abx, s.text},
        {"pelorin over an existing output", pelorin, {"in.abx", "out"}, "in.abx", s.abx, "out", "<old/>\n", s.text},
        {"vantrel -i", vantrel, {"-i", "in.xml"}, "in.xml", s.xml, "in.xml", s.xml, s.abx},
        {"vantrel over an existing output", vantrel, {"in.xml", "out"}, "in.xml", s.xml, "out", "old", s.abx},
        {"keltis set", testsupport::keltisPath(), {"in.abx", "set", KELTIS_EDIT[0], KELTIS_EDIT[1]}, "in.abx", s.abx, "in.abx",
         s.abx, s.edited},
    };
}

// Runs killed at moments spread over a whole run. SIGKILL may leave the temporary file; the
// signals that can be caught leave nothing.
#ifdef _WIN32
constexpr int SIGKILL = 9;  // RunningTool::kill ends a process with TerminateProcess, the like of SIGKILL
const std::vector<int> killingSignals = {SIGKILL};  // Windows sends a process no signal it can catch
#else
const std::vector<int> killingSignals = {SIGKILL, SIGTERM, SIGINT};
#endif

// The journals that a run set aside, their file having changed since the write that left them.
std::size_t keptAsideIn(const fs::path& dir) {
    std::size_t count = 0;
    for (const std::string& name : testsupport::filesIn(dir)) count += name.find(".abx-kept-") != std::string::npos;
    return count;
}

// How a file whose write was killed is replaced before the next run, by something else.
enum class Replaced { NOT, WRITTEN_OVER, RENAMED_OVER };

// Kills runs of `r` at moments spread over a whole run and counts what the file holds after the
// next run has put back what a journal kept. Where a journal is left, the file is at times
// replaced first (written over as cp does, or renamed over as an editor saves): the next run
// must leave that content alone.
void killRunsOf(const Replacement& r, int tries) {
    TempDir timed;
    r.prepare(timed);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runTool(r.tool, r.args, in(timed)).exitCode, 0) << r.title;
    const auto length = std::chrono::steady_clock::now() - start;
    r.release(timed);

    for (const int signal : killingSignals) {
        const int count = signal == SIGKILL ? tries : tries / 4;
        int oldIntact = 0;
        int newIntact = 0;
        int damaged = 0;
        int leftBehind = 0;
        int journalsLeft = 0;
        int restored = 0;
        int newKept = 0;
        int replacedKept = 0;
        std::size_t keptAside = 0;
        for (int t = 0; t < count; ++t) {
            SCOPED_TRACE(r.title + ", signal " + std::to_string(signal) + ", try " + std::to_string(t));
            TempDir dir;
            r.prepare(dir);
            RunningTool running(r.tool, r.args, in(dir));
            std::this_thread::sleep_for(length * (t + 0.5) / count);
            running.kill(signal);
            const int status = running.finish().exitCode;
            Replaced replaced = Replaced::NOT;
            const std::string replacement = "written by another program after try " + std::to_string(t) + "\n";
            const bool journalLeft = fs::exists(dir / ("." + r.path + ".abx-journal"));
            if (journalLeft) {
                replaced = static_cast<Replaced>(++journalsLeft % 3);
                if (replaced == Replaced::RENAMED_OVER && r.reached != Reached::BIND_MOUNTED) {
                    writeFile(dir / "saved", replacement);
                    fs::rename(dir / "saved", dir / r.path);
                } else if (replaced != Replaced::NOT) {
                    writeFile(dir / r.path, replacement);
                }
                r.recover(dir);
            }
            const std::string bytes = readFile(dir / r.path);
            if (replaced == Replaced::NOT) {
                oldIntact += bytes == r.oldBytes;
                newIntact += bytes == r.newBytes;
                restored += journalLeft && bytes == r.oldBytes;
                newKept += journalLeft && bytes == r.newBytes;
                damaged += bytes != r.oldBytes && bytes != r.newBytes;
            } else {
                replacedKept += bytes == replacement;
                damaged += bytes != replacement;
            }
            if (r.reached == Reached::HARD_LINKED && replaced != Replaced::RENAMED_OVER) {
                EXPECT_TRUE(readFile(dir / "other") == bytes);
            }
            const std::size_t temporaries = temporaryFilesIn(dir.path());
            const std::size_t aside = keptAsideIn(dir.path());
            keptAside += aside;
            leftBehind += temporaries > 0;
            if (signal != SIGKILL) {
                EXPECT_EQ(temporaries, 0u);
                // A signal that can be held ends no run whose file was replaced: that run succeeds.
                EXPECT_EQ(status == 0, bytes == r.newBytes) << "exit status " << status;
            }
            EXPECT_EQ(testsupport::filesIn(dir.path()).size(), r.filesBeside() + temporaries + aside)
                << testing::PrintToString(testsupport::filesIn(dir.path()));
            r.release(dir);
        }
        std::cout << r.title << ", signal " << signal << ": " << count << " kills, old intact " << oldIntact
                  << ", new intact " << newIntact << ", temporary file left " << leftBehind << ", journals left "
                  << journalsLeft << ": restored " << restored << ", new bytes kept " << newKept << ", replaced and kept " << replacedKept
                  << ", set aside " << keptAside << "; damaged " << damaged << "\n";
        EXPECT_EQ(damaged, 0) << r.title;
    }
}

TEST(ReplaceFile, AKilledRunLeavesTheOldOrTheNewBytes) {
    for (const Replacement& r : replacements()) killRunsOf(r, testsupport::emulated() ? 8 : 24);
}

// The same where the bytes are written through the file, journaled: a file with a second hard
// link, and (as root, in a mount namespace of its own) a file bind-mounted over the path.
TEST(ReplaceFile, AKilledWriteThroughTheFileLeavesTheOldOrTheNewBytes) {
    std::vector<Replacement> cases;
    for (Replacement r : replacements()) {
        r.title += " (a second hard link)";
        r.reached = Reached::HARD_LINKED;
        cases.push_back(r);
    }
#ifdef _WIN32
    std::cout << "skipped the bind-mounted output: Linux mounts\n";
#else
    const bool mountable = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    for (Replacement r : replacements()) {
        if (!mountable) {
            std::cout << "skipped as it needs root and a mount namespace: " << r.title << " (bind-mounted)\n";
            continue;
        }
        if (r.path == r.input) continue;  // the input of -i is a plain file
        r.title += " (bind-mounted)";
        r.reached = Reached::BIND_MOUNTED;
        cases.push_back(r);
    }
#endif
    for (const Replacement& r : cases) killRunsOf(r, testsupport::emulated() ? 4 : 24);
}

#ifndef _WIN32
// Mounts a small tmpfs for the lifetime of the object, where the process may (as root).
class SmallDisk {
public:
    SmallDisk(const fs::path& where, std::size_t bytes) : path(where) {
        fs::create_directory(path);
        const std::string options = "size=" + std::to_string(bytes);
        mounted = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted) ::umount(path.c_str());
    }
    bool mounted = false;

private:
    fs::path path;
};

std::size_t pages(std::size_t bytes) { return (bytes + 4095) / 4096 * 4096; }
#endif

// The disk has room for the input and the old output, and for half the new output: the new bytes
// do not fit beside the old ones.
TEST(ReplaceFile, AFullDiskKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "mounts a small tmpfs";
#else
    const Store& s = store();
    const std::string smallXml = s.xml.substr(0, s.xml.find("  <string name=\"key2000\"")) + "</map>\n";
    TempDir scratch;
    writeFile(scratch / "small.xml", smallXml);
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"small.xml", "small.abx"}, in(scratch)).exitCode, 0);
    const std::string smallAbx = readFile(scratch / "small.abx");
    ASSERT_EQ(runTool(testsupport::pelorinPath(), {"small.abx", "small.txt"}, in(scratch)).exitCode, 0);
    const std::string smallText = readFile(scratch / "small.txt");

    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
    struct DiskCase {
        Replacement replacement;
        std::string err;
    };
    const std::vector<DiskCase> cases = {
        {{"pelorin -i", pelorin, {"-i", "in.abx"}, "in.abx", smallAbx, "in.abx", smallAbx, smallText},
         "Error: Could not write output file 'in.abx'\n"},
        {{"pelorin over an existing output", pelorin, {"in.abx", "out"}, "in.abx", smallAbx, "out", "old", smallText},
         "Error: Could not write output file 'out'\n"},
        {{"vantrel -i", vantrel, {"-i", "in.xml"}, "in.xml", smallXml, "in.xml", smallXml, smallAbx},
         "Error: Could not write output file\n"},
        {{"vantrel over an existing output", vantrel, {"in.xml", "out"}, "in.xml", smallXml, "out", "old", smallAbx},
         "Error: Could not write output file\n"},
    };
    for (const DiskCase& c : cases) {
        const Replacement& r = c.replacement;
        SCOPED_TRACE(r.title);
        TempDir dir;
        const std::size_t old = r.path == r.input ? 0 : pages(r.oldBytes.size());
        SmallDisk disk(dir / "disk", pages(r.inputBytes.size()) + old + pages(r.newBytes.size() / 2));
        if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (needs root); the file size limit cases stand in";
        RunOptions options;
        options.cwd = dir / "disk";
        writeFile(dir / "disk" / r.input, r.inputBytes);
        if (r.path != r.input) writeFile(dir / "disk" / r.path, r.oldBytes);
        const auto result = runTool(r.tool, r.args, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile(dir / "disk" / r.path), r.oldBytes);
        EXPECT_EQ(readFile(dir / "disk" / r.input), r.inputBytes);
        EXPECT_EQ(temporaryFilesIn(dir / "disk"), 0u);
    }
#endif
}

#ifndef _WIN32
std::string attribute(const fs::path& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}
#endif

// Owner, group and mode (as root, a file of another user), and a user attribute, where the
// filesystem keeps one.
TEST(ReplaceFile, OwnerModeAndAttributesSurvive) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX owner, group, mode and extended attributes (WindowsFileTest has the attributes there)";
#else
    const bool root = ::geteuid() == 0;
    for (const Replacement& r : replacements()) {
        SCOPED_TRACE(r.title);
        TempDir dir;
        r.prepare(dir);
        const fs::path path = dir / r.path;
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const bool attributes = ::setxattr(path.c_str(), "user.origin", "device", 6, 0) == 0;
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const auto result = runTool(r.tool, r.args, in(dir));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(path), r.newBytes);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (attributes) {
            EXPECT_EQ(attribute(path, "user.origin"), "device");
        } else {
            std::cout << "skipped the extended attribute: the test filesystem keeps none\n";
        }
    }
#endif
}

// Where a rename would change what the file is, the bytes go through the existing file.
TEST(ReplaceFile, FallsBackToWritingThroughTheFile) {
    const Store& s = store();
    const std::string pelorin = testsupport::pelorinPath();

    {
        SCOPED_TRACE("two hard links: both names show the new bytes");
        TempDir dir;
        writeFile(dir / "in.abx", s.abx);
        writeFile(dir / "out", "old");
        fs::create_hard_link(dir / "out", dir / "other");
        ASSERT_EQ(runTool(pelorin, {"in.abx", "out"}, in(dir)).exitCode, 0);
        EXPECT_EQ(readFile(dir / "out"), s.text);
        EXPECT_EQ(readFile(dir / "other"), s.text);
        if (!testsupport::onWindows) {  // where the C runtime gives every file one link
            EXPECT_EQ(fs::hard_link_count(dir / "out"), 2u);
        }
    }
    {
        const std::string nullDevice = testsupport::onWindows ? "NUL" : "/dev/null";
        SCOPED_TRACE(nullDevice);
        TempDir dir;
        writeFile(dir / "in.abx", s.abx);
        const auto result = runTool(pelorin, {"in.abx", nullDevice}, in(dir));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "Successfully converted in.abx to " + nullDevice + "\n");
    }
#ifndef _WIN32  // symbolic links need a privilege there, and there are no FIFOs
    {
        SCOPED_TRACE("a symbolic link stays a link to the replaced file");
        TempDir dir;
        writeFile(dir / "in.xml", s.xml);
        fs::create_directory(dir / "real");
        writeFile(dir / "real" / "target", "old");
        fs::create_symlink("real/target", dir / "link");
        ASSERT_EQ(runTool(testsupport::vantrelPath(), {"in.xml", "link"}, in(dir)).exitCode, 0);
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(readFile(dir / "real" / "target"), s.abx);
        EXPECT_EQ(testsupport::filesIn(dir / "real"), std::vector<std::string>{"target"});
    }
    {
        SCOPED_TRACE("a FIFO receives the whole output");
        TempDir dir;
        writeFile(dir / "in.abx", s.abx);
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        auto reader = std::async(std::launch::async, [&] { return readFile(dir / "fifo"); });
        EXPECT_EQ(runTool(pelorin, {"in.abx", "fifo"}, in(dir)).exitCode, 0);
        EXPECT_EQ(reader.get(), s.text);
    }

    // A user who may write the file but may not create files beside it, or may not give a new
    // file its owner: as root the tool runs as nobody; otherwise the directory's permissions
    // must hold for the user running the test.
    struct UserCase {
        std::string title;
        fs::perms directory;
        bool needsRoot;
    };
    const std::vector<UserCase> users = {
        {"a read-only directory with a writable file", fs::perms(0555), false},
        {"a file owned by another user", fs::perms(0777), true},
    };
    const bool root = ::geteuid() == 0;
    for (const UserCase& c : users) {
        SCOPED_TRACE(c.title);
        if (c.needsRoot && !root) {
            std::cout << "skipped as it needs root: " << c.title << "\n";
            continue;
        }
        if (root && !testsupport::othersCanRun(pelorin)) {
            std::cout << "skipped as user nobody cannot reach the built tool: " << c.title << "\n";
            continue;
        }
        TempDir dir;
        fs::permissions(dir.path(), fs::perms(0755));
        writeFile(dir / "in.abx", s.abx);
        fs::create_directory(dir / "d");
        writeFile(dir / "d" / "out", "old");
        fs::permissions(dir / "d" / "out", fs::perms(0666));
        fs::permissions(dir / "d", c.directory);
        struct stat before {};
        ASSERT_EQ(::stat((dir / "d" / "out").c_str(), &before), 0);
        RunOptions options = in(dir);
        if (root) options.user = 65534;
        const auto result = runTool(pelorin, {"in.abx", "d/out"}, options);
        fs::permissions(dir / "d", fs::perms(0755));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(dir / "d" / "out"), s.text);
        struct stat after {};
        ASSERT_EQ(::stat((dir / "d" / "out").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(testsupport::filesIn(dir / "d"), std::vector<std::string>{"out"});
    }
#endif
}

TEST(ReplaceFile, RefusesToReplaceAnInputThatIsNotARegularFile) {
    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
#ifdef _WIN32
    GTEST_SKIP() << "makes FIFOs";
#else
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {pelorin, {"-i", "fifo.xml"}},
        {pelorin, {"fifo.xml"}},  // the derived output is the input
        {pelorin, {"fifo.xml", "./fifo.xml"}},
        {vantrel, {"-i", "fifo.xml"}},
    };
    for (const auto& [tool, args] : cases) {
        SCOPED_TRACE(tool + " " + args.back());
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
        const auto result = runTool(tool, args, in(dir));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Error: Cannot replace an input that is not a regular file\n");
        EXPECT_EQ(testsupport::filesIn(dir.path()), std::vector<std::string>{"fifo.xml"});
    }
#endif
}

#ifndef _WIN32
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}
#endif

// A new output takes the input's permission bits less the umask, as cp gives them.
TEST(ReplaceFile, ANewOutputTakesTheInputsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and the umask (WindowsFileTest has the read-only attribute)";
#else
    const Store& s = store();
    const mode_t umask = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0644}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        writeFile(dir / "in.xml", s.xml);
        writeFile(dir / "in.abx", s.abx);
        fs::permissions(dir / "in.xml", fs::perms(mode));
        fs::permissions(dir / "in.abx", fs::perms(mode));
        ASSERT_EQ(runTool(testsupport::vantrelPath(), {"in.xml", "new.abx"}, in(dir)).exitCode, 0);
        ASSERT_EQ(runTool(testsupport::pelorinPath(), {"in.abx", "new.xml"}, in(dir)).exitCode, 0);
        EXPECT_EQ(modeOf(dir / "new.abx"), mode);
        EXPECT_EQ(modeOf(dir / "new.xml"), mode);
        // The new target of a link that leads nowhere yet is made like any new output.
        fs::create_symlink("target.xml", dir / "link.xml");
        ASSERT_EQ(runTool(testsupport::pelorinPath(), {"in.abx", "link.xml"}, in(dir)).exitCode, 0);
        EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
        EXPECT_EQ(readFile(dir / "target.xml"), s.text);
        EXPECT_EQ(modeOf(dir / "target.xml"), mode);
    }
    TempDir dir;
    RunOptions options = in(dir);
    options.input = s.xml;
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"-", "new.abx"}, options).exitCode, 0);
    EXPECT_EQ(modeOf(dir / "new.abx"), 0644u) << "from standard input: 0666 less the umask";
    ::umask(umask);
#endif
}

// Two runs that write one output at once: it holds one whole output, never a mix.
TEST(ReplaceFile, TwoRunsAtOnceLeaveOneWholeOutput) {
    const Store& s = store();
    TempDir scratch;
    writeFile(scratch / "b.xml", storeXml(100));
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"b.xml", "b.abx"}, in(scratch)).exitCode, 0);
    const std::string otherAbx = readFile(scratch / "b.abx");
    for (int round = 0; round < (testsupport::emulated() ? 3 : 10); ++round) {
        TempDir dir;
        writeFile(dir / "a.xml", s.xml);
        fs::copy_file(scratch / "b.xml", dir / "b.xml");
        RunningTool first(testsupport::vantrelPath(), {"a.xml", "out"}, in(dir));
        RunningTool second(testsupport::vantrelPath(), {"b.xml", "out"}, in(dir));
        EXPECT_EQ(first.finish().exitCode, 0);
        EXPECT_EQ(second.finish().exitCode, 0);
        const std::string out = readFile(dir / "out");
        EXPECT_TRUE(out == s.abx || out == otherAbx) << "a mix of " << out.size() << " bytes";
        EXPECT_EQ(temporaryFilesIn(dir.path()), 0u);
    }
}

}  // namespace replaceFileTest
