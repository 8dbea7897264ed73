// A user who may write the output's directory flips the output between a file of their own and
// links to a file they may not read: the tool, run by root or by another user, never hands that
// file over, changes it or creates a file beside it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace symbolicLinkRaceTest {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

#ifndef _WIN32
constexpr uid_t ATTACKER = 4321;  // owns the shared directory; no user of the system needs to
constexpr uid_t NOBODY = 65534;

// Flips shared/out, as fast as it can, between a file of the attacker's (mode 0666), a link to the
// protected file and a link to a file that does not exist beside it, each put in place by a
// rename; until it is killed.
class Flipper {
public:
    explicit Flipper(const fs::path& shared) {
        const std::string own = (shared / "own.new").string();
        const std::string link = (shared / "link.new").string();
        const std::string out = (shared / "out").string();
        process = ::fork();
        if (process != 0) return;
        if (::setgid(ATTACKER) != 0 || ::setuid(ATTACKER) != 0) ::_exit(1);
        const char* const targets[] = {"../protected/secret", "../protected/planted"};
        for (unsigned round = 0;; ++round) {
            if (round % 3 == 0) {
                const int file = ::open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                ::fchmod(file, 0666);
                ::close(file);
                ::rename(own.c_str(), out.c_str());
            } else {
                ::symlink(targets[round % 3 - 1], link.c_str());
                ::rename(link.c_str(), out.c_str());
            }
        }
    }
    Flipper(const Flipper&) = delete;
    Flipper& operator=(const Flipper&) = delete;
    ~Flipper() {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
    }

private:
    pid_t process;
};
#endif

TEST(SymbolicLinkRace, AFlippedOutputNeverReachesAnotherUsersFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX users and symbolic links";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the flipping user and the tool as other users";
    const int runsPerCase = testsupport::longTests() ? 300 : 30;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    writeFile(dir / "in.xml", "<map><string name=\"k\">v</string></map>\n");
    RunOptions options;
    options.cwd = dir.path();
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"in.xml", "in.abx"}, options).exitCode, 0);
    fs::create_directory(dir / "protected");
    fs::permissions(dir / "protected", fs::perms(0700));
    const std::string secret = "the root-only bytes\n";
    writeFile(dir / "protected" / "secret", secret);
    fs::permissions(dir / "protected" / "secret", fs::perms(0600));
    fs::create_directory(dir / "shared");
    ASSERT_EQ(::chown((dir / "shared").c_str(), ATTACKER, ATTACKER), 0);

    struct Case {
        std::string title;
        std::string tool;
        std::vector<std::string> args;
        int user;
    };
    const std::vector<Case> cases = {
        {"vantrel as root", testsupport::vantrelPath(), {"in.xml", "shared/out"}, -1},
        {"pelorin as root", testsupport::pelorinPath(), {"in.abx", "shared/out"}, -1},
        {"vantrel as nobody", testsupport::vantrelPath(), {"in.xml", "shared/out"}, static_cast<int>(NOBODY)},
        {"pelorin as nobody", testsupport::pelorinPath(), {"in.abx", "shared/out"}, static_cast<int>(NOBODY)},
    };
    const Flipper flipper(dir / "shared");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.user >= 0 && !testsupport::othersCanRun(c.tool)) {
            std::cout << "skipped as user nobody cannot reach the built tool: " << c.title << "\n";
            continue;
        }
        RunOptions as = options;
        as.user = c.user;
        int succeeded = 0;
        for (int run = 0; run < runsPerCase; ++run) {
            succeeded += runTool(c.tool, c.args, as).exitCode == 0;
            struct stat status {};
            ASSERT_EQ(::stat((dir / "protected" / "secret").c_str(), &status), 0);
            ASSERT_EQ(status.st_uid, 0u) << "run " << run;
            ASSERT_EQ(status.st_gid, 0u) << "run " << run;
            ASSERT_EQ(status.st_mode & 07777, 0600u) << "run " << run;
            ASSERT_EQ(readFile(dir / "protected" / "secret"), secret) << "run " << run;
            ASSERT_EQ(testsupport::filesIn(dir / "protected"), std::vector<std::string>{"secret"}) << "run " << run;
        }
        std::cout << c.title << ": " << runsPerCase << " runs, " << succeeded
                  << " wrote the flipping user's own file, the others failed; the protected file kept its owner, mode "
                     "and bytes in all\n";
    }
#endif
}

}  // namespace symbolicLinkRaceTest
