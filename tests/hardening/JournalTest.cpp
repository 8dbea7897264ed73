// The journal of an interrupted write through a file: put back only into the file it was made
// for, in the state that write left; anything else at its name is passed over with a notice.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plantedJournal.h"

namespace journalTest {

namespace fs = std::filesystem;
using testsupport::journalNameOf;
using testsupport::plantJournal;
using testsupport::in;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

// Two streams: the file's old bytes and the content that replaced it; made once.
struct Streams {
    std::string old;
    std::string newer;
};

const Streams& streams() {
    static const Streams made = [] {
        const auto stream = [](int entries) {
            std::string xml = "<map>\n";
            for (int i = 0; i < entries; ++i)
                xml += "  <int name=\"key" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\" />\n";
            TempDir dir;
            writeFile(dir / "in.xml", xml + "</map>\n");
            if (runTool(testsupport::vantrelPath(), {"in.xml", "out.abx"}, in(dir)).exitCode != 0)
                throw std::runtime_error("cannot convert the store");
            return readFile(dir / "out.abx");
        };
        return Streams{stream(600), stream(500)};
    }();
    return made;
}

// What was written over the old bytes when the run was killed: long enough for several blocks.
const std::string interruptedBytes(9000, 'n');

// Where the journal is once a run has looked at it.
enum class Fate { REMOVED, LEFT, SET_ASIDE };

std::vector<std::string> keptAside(const TempDir& dir) {
    std::vector<std::string> kept;
    for (const std::string& name : testsupport::filesIn(dir.path()))
        if (name.find(".abx-kept-") != std::string::npos) kept.push_back(name);
    return kept;
}

struct JournalCase {
    std::string title;
    std::function<void(const TempDir&)> prepare;  // makes in.abx and what lies at its journal's name
    std::function<std::string()> bytesAfter;      // what in.abx must hold after a run that reads it
    std::string notice;                           // a line of standard error that must be there
    Fate fate;
    bool needsRoot = false;
};

const std::string journal = journalNameOf("in.abx");

// A journal of in.abx, interrupted after one block, and in.abx as that write left it.
void interrupted(const TempDir& dir) { plantJournal(dir / "in.abx", streams().old, interruptedBytes, 1); }

std::string partial() {
    return interruptedBytes.substr(0, 4096) + streams().old.substr(4096);
}

std::vector<JournalCase> journalCases() {
    const Streams& s = streams();
    const auto old = [] { return streams().old; };
    const auto newer = [] { return streams().newer; };
    std::vector<JournalCase> cases = {
        {"an interrupted write", interrupted, old, "Restored the old bytes of 'in.abx' from its journal", Fate::REMOVED},
        {"the new bytes written in full",
         [&](const TempDir& dir) { plantJournal(dir / "in.abx", s.old, s.newer, 99); }, newer,
         "' holds all the new bytes of the interrupted run that left it", Fate::REMOVED},
        {"stale after cp",
         [&](const TempDir& dir) {
             interrupted(dir);
             writeFile(dir / "in.abx", s.newer);  // the same file, written again
         },
         newer, "' has changed since the interrupted run that left it", Fate::SET_ASIDE},
        {"stale after rename",
         [&](const TempDir& dir) {
             interrupted(dir);
             writeFile(dir / "saved", s.newer);  // an editor's save: another file renamed over it
             fs::rename(dir / "saved", dir / "in.abx");
         },
         newer, "' has been replaced since the interrupted run that left it", Fate::SET_ASIDE},
        {"hard-linked journal",
         [&](const TempDir& dir) {
             interrupted(dir);
             fs::create_hard_link(dir / journal, dir / "elsewhere");
         },
         partial, "': it has other hard links", Fate::LEFT},
        {"garbage header",
         [&](const TempDir& dir) {
             interrupted(dir);
             writeFile(dir / journal, s.old);  // the old bytes alone, as earlier versions kept them
         },
         partial, "': it has no journal header", Fate::LEFT},
        {"damaged journal",
         [&](const TempDir& dir) {
             interrupted(dir);
             std::string bytes = readFile(dir / journal);
             bytes[bytes.size() - 100] ^= 1;
             writeFile(dir / journal, bytes);
         },
         partial, "': its checksums do not match", Fate::LEFT},
        {"journal of another file",
         [&](const TempDir& dir) {
             plantJournal(dir / "other.abx", s.old, interruptedBytes, 1);
             fs::rename(dir / journalNameOf("other.abx"), dir / journal);
             writeFile(dir / "in.abx", s.newer);
         },
         newer, "': it records another file", Fate::LEFT},
        {"directory",
         [&](const TempDir& dir) {
             writeFile(dir / "in.abx", s.newer);
             fs::create_directory(dir / journal);
         },
         newer, "': it is not a regular file", Fate::LEFT},
    };
#ifndef _WIN32
    cases.push_back({"FIFO",
                     [&](const TempDir& dir) {
                         writeFile(dir / "in.abx", s.newer);
                         ASSERT_EQ(::mkfifo((dir / journal).c_str(), 0600), 0);
                     },
                     newer, "': it is not a regular file", Fate::LEFT});
    cases.push_back({"symbolic link to a journal",
                     [&](const TempDir& dir) {
                         interrupted(dir);
                         fs::rename(dir / journal, dir / "planted");
                         fs::create_symlink("planted", dir / journal);
                     },
                     partial, "': it is a symbolic link", Fate::LEFT});
    cases.push_back({"wrong owner",
                     [&](const TempDir& dir) {
                         interrupted(dir);
                         ASSERT_EQ(::chown((dir / journal).c_str(), 1234, 1234), 0);
                     },
                     partial, "': it belongs to another user", Fate::LEFT, true});
#endif
    return cases;
}

// A run that only reads in.abx looks at its journal first.
TEST(Journal, IsPutBackOnlyIntoTheFileAndStateItWasMadeFor) {
#ifndef _WIN32
    const bool root = ::geteuid() == 0;
#else
    const bool root = false;
#endif
    const Streams& s = streams();
    for (const JournalCase& c : journalCases()) {
        SCOPED_TRACE(c.title);
        if (c.needsRoot && !root) {
            std::cout << "skipped as it needs root: " << c.title << "\n";
            continue;
        }
        TempDir dir;
        c.prepare(dir);
        const bool wasThere = fs::exists(fs::symlink_status(dir / journal));
        const auto result = runTool(testsupport::pelorinPath(), {"in.abx", "-"}, in(dir));
        EXPECT_TRUE(readFile(dir / "in.abx") == c.bytesAfter()) << "in.abx holds other bytes";
        EXPECT_NE(result.err.find(c.notice), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << "one notice and the run's last line";
        if (c.bytesAfter() != partial()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / journal)), c.fate == Fate::LEFT && wasThere);
        EXPECT_EQ(keptAside(dir).size(), c.fate == Fate::SET_ASIDE ? 1u : 0u);
        if (c.fate == Fate::SET_ASIDE) {
            const std::string here = testsupport::onWindows ? "" : "./";  // the directory of a bare name
            EXPECT_NE(result.err.find("Set the journal '" + here + journal + "' aside as '" + here + keptAside(dir)[0] + "'"),
                      std::string::npos)
                << result.err;
        }
        const char* fates[] = {"journal removed", "journal left in place", "journal set aside"};
        std::cout << c.title << ": exit " << result.exitCode << ", file "
                  << (readFile(dir / "in.abx") == s.old ? "holds the old bytes" : readFile(dir / "in.abx") == s.newer ? "holds the newer bytes" : "left as found")
                  << ", " << fates[static_cast<int>(c.fate)] << "\n";
        if (fs::exists(dir / "elsewhere") && !testsupport::onWindows) {  // where the C runtime counts one link
            EXPECT_EQ(fs::hard_link_count(dir / "elsewhere"), 2u);
        }
    }
}

// Two names of more than 200 bytes that share their first 200: each has a journal of its own.
TEST(Journal, LongNamesThatShareTheirStartHaveJournalsOfTheirOwn) {
    const Streams& s = streams();
    const std::string start(200, 'a');
    const std::string first = start + std::string(40, 'b') + ".abx";
    const std::string second = start + std::string(40, 'c') + ".abx";
    ASSERT_NE(journalNameOf(first), journalNameOf(second));
    ASSERT_LE(journalNameOf(first).size(), 255u);
    TempDir dir;
    plantJournal(dir / first, s.old, interruptedBytes, 1);
    writeFile(dir / second, s.newer);
    const auto result = runTool(testsupport::pelorinPath(), {second, "-"}, in(dir));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir / second), s.newer);
    EXPECT_EQ(readFile(dir / first), partial());
    EXPECT_TRUE(fs::exists(dir / journalNameOf(first)));
    const auto repaired = runTool(testsupport::pelorinPath(), {first, "-"}, in(dir));
    EXPECT_EQ(repaired.exitCode, 0) << repaired.err;
    EXPECT_EQ(readFile(dir / first), s.old);
    EXPECT_FALSE(fs::exists(dir / journalNameOf(first)));
}

// A run that writes through the file (it has a second name) finds its journal's name taken by
// something that is no journal: the write goes on, its old bytes kept in memory.
TEST(Journal, AWriteThroughTheFilePassesOverWhatHoldsTheJournalsName) {
    const Streams& s = streams();
    std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> planted = {
        {"directory", [](const fs::path& at) { fs::create_directory(at); }},
        {"regular file of garbage", [](const fs::path& at) { writeFile(at, "garbage"); }},
    };
#ifndef _WIN32
    planted.push_back({"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }});
#endif
    for (const auto& [title, plant] : planted) {
        SCOPED_TRACE(title);
        TempDir dir;
        writeFile(dir / "in.xml", "<map><int name=\"x\" value=\"1\" /></map>\n");
        writeFile(dir / "out.abx", s.old);
        fs::create_hard_link(dir / "out.abx", dir / "other");
        plant(dir / journalNameOf("out.abx"));
        const auto result = runTool(testsupport::vantrelPath(), {"in.xml", "out.abx"}, in(dir));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(dir / "other"), readFile(dir / "out.abx"));
        EXPECT_NE(readFile(dir / "out.abx"), s.old);
    }
}

#ifndef _WIN32
// A run that finds the file locked by another (a run writing it now) says so and waits for it.
TEST(Journal, ARunWaitsForTheLockOfAnotherRun) {
    TempDir dir;
    interrupted(dir);
    const int held = ::open((dir / "in.abx").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testsupport::RunningTool running(testsupport::pelorinPath(), {"in.abx", "-"}, in(dir));
    std::this_thread::sleep_for(std::chrono::milliseconds(testsupport::emulated() ? 3000 : 500));  // it reaches the lock
    ::close(held);
    const auto result = running.finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.rfind("Waiting for another run to finish writing 'in.abx'\n"
                               "Restored the old bytes of 'in.abx' from its journal, left by an interrupted run\n",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(readFile(dir / "in.abx"), streams().old);
}

// A user who may read the file but not write it cannot repair it: the run fails and says why.
TEST(Journal, AReadOnlyRunThatCannotRepairItsInputSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the tool as user nobody";
    if (!testsupport::othersCanRun(testsupport::pelorinPath())) GTEST_SKIP() << "user nobody cannot reach the built tool";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    interrupted(dir);
    fs::permissions(dir / "in.abx", fs::perms(0644));
    RunOptions options = in(dir);
    options.user = 65534;
    const auto result = runTool(testsupport::pelorinPath(), {"in.abx", "-"}, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Error: Could not restore 'in.abx' from its journal: the file cannot be written\n");
    EXPECT_EQ(readFile(dir / "in.abx"), partial());
    EXPECT_TRUE(fs::exists(dir / journal));
}
#endif

}  // namespace journalTest
