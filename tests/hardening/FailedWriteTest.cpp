// Outputs that cannot be created: a read-only directory, a read-only file, a directory in place
// of the file. Each tool prints its one error line, exits with 1 and never reports success.
// (/dev/full, a full or closed standard output and a missing directory are covered with each
// tool's command line tests.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace failedWriteTest {

namespace fs = std::filesystem;
using testsupport::hex;

const std::string XML = "<a x=\"1\">hi</a>";
const std::string ABX = hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 24 00 02 68 69 33 00 00 11");

struct Case {
    std::string title;
    std::string tool;
    std::vector<std::string> args;
    std::string err;
    bool readOnly = true;  // depends on file permissions, which root does not meet
};

// The working directory: in.xml and in.abx, a read-only directory ro/ holding a copy of in.abx,
// a read-only file locked.out and an empty directory sub/.
void populate(const fs::path& dir) {
    testsupport::writeFile(dir / "in.xml", XML);
    testsupport::writeFile(dir / "in.abx", ABX);
    fs::create_directory(dir / "ro");
    testsupport::writeFile(dir / "ro" / "in.abx", ABX);
    testsupport::writeFile(dir / "locked.out", "keep");
    fs::permissions(dir / "locked.out", fs::perms::owner_read);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory(dir / "sub");
}

// Root may write anywhere; then there is nothing read-only to test with.
bool permissionsHold(const fs::path& dir) {
    std::ofstream probe(dir / "ro" / "probe");
    std::ofstream locked(dir / "locked.out", std::ios::app);
    return !probe && !locked;
}

TEST(FailedWrite, OutputThatCannotBeCreated) {
    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
    const std::vector<Case> cases = {
        {"pelorin, read-only directory", pelorin, {"in.abx", "ro/out.xml"},
         "Error: Could not open output file 'ro/out.xml'\n"},
        {"pelorin, output derived into a read-only directory", pelorin, {"ro/in.abx"},
         "Error: Could not open output file 'ro/in.xml'\n"},
        {"pelorin, read-only file", pelorin, {"in.abx", "locked.out"}, "Error: Could not open output file 'locked.out'\n"},
        {"pelorin, a directory", pelorin, {"in.abx", "sub"}, "Error: Could not open output file 'sub'\n", false},
        {"vantrel, read-only directory", vantrel, {"in.xml", "ro/out.abx"}, "Error: Could not open output file\n"},
        {"vantrel, read-only file", vantrel, {"in.xml", "locked.out"}, "Error: Could not open output file\n"},
        {"vantrel, a directory", vantrel, {"in.xml", "sub"}, "Error: Could not open output file\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::TempDir dir;
        populate(dir.path());
        if (c.readOnly && !permissionsHold(dir.path())) {
            std::cout << "skipped as file permissions do not hold: " << c.title << "\n";
            continue;
        }
        testsupport::RunOptions options;
        options.cwd = dir.path();
        const auto result = testsupport::runTool(c.tool, c.args, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "ro" / "out.xml"));
        EXPECT_FALSE(fs::exists(dir / "ro" / "in.xml"));
        EXPECT_FALSE(fs::exists(dir / "ro" / "out.abx"));
        EXPECT_EQ(testsupport::readFile(dir / "locked.out"), "keep");
        EXPECT_EQ(testsupport::readFile(dir / "in.abx"), ABX);
        EXPECT_EQ(testsupport::readFile(dir / "in.xml"), XML);
    }
}

// A write cut short once the file is open (here by a file size limit that the input fits in and
// the output does not, as on a nearly full disk): the path keeps its old bytes, whether it is the
// input or another file, and nothing is left beside it.
TEST(FailedWrite, WriteCutShortKeepsTheOldFile) {
    if (testsupport::onWindows) GTEST_SKIP() << "limits the file size with RLIMIT_FSIZE";
    // 100 nested elements: the indented text is far larger than the stream.
    std::string deep = hex("41 42 58 00 10 32 FF FF 00 01 61");
    for (int i = 1; i < 100; ++i) deep += hex("32 00 00");
    for (int i = 0; i < 100; ++i) deep += hex("33 00 00");
    deep += hex("11");
    // 300 attributes with distinct names: each name costs more in the stream than in the text.
    std::string wide = "<a";
    for (int i = 0; i < 300; ++i) wide += " n" + std::to_string(i) + "=\"\"";
    wide += "/>";

    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
    struct WriteCase {
        std::string title;
        std::string tool;
        std::string input;  // in.abx for pelorin, in.xml for vantrel
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<WriteCase> cases = {
        {"pelorin -i", pelorin, deep, {"-i", "in.abx"}, "Error: Could not write output file 'in.abx'\n"},
        {"pelorin, same file twice", pelorin, deep, {"in.abx", "./in.abx"},
         "Error: Could not write output file './in.abx'\n"},
        {"pelorin, another file", pelorin, deep, {"in.abx", "out.xml"}, "Error: Could not write output file 'out.xml'\n"},
        {"pelorin, a new file", pelorin, deep, {"in.abx", "new.xml"}, "Error: Could not write output file 'new.xml'\n"},
        {"vantrel -i", vantrel, wide, {"-i", "in.xml"}, "Error: Could not write output file\n"},
        {"vantrel, another file", vantrel, wide, {"in.xml", "out.abx"}, "Error: Could not write output file\n"},
        {"vantrel, a new file", vantrel, wide, {"in.xml", "new.abx"}, "Error: Could not write output file\n"},
    };
    for (const bool signalAtDefault : {false, true}) {  // SIGXFSZ ignored by the caller, or not
        for (const WriteCase& c : cases) {
            SCOPED_TRACE(c.title + (signalAtDefault ? ", SIGXFSZ at its default" : ", SIGXFSZ ignored"));
            testsupport::TempDir dir;
            const std::string input = c.tool == pelorin ? "in.abx" : "in.xml";
            testsupport::writeFile(dir / input, c.input);
            testsupport::writeFile(dir / "out.xml", "old");
            testsupport::writeFile(dir / "out.abx", "old");
            testsupport::RunOptions options;
            options.cwd = dir.path();
            const auto full = testsupport::runTool(c.tool, {input, "full.out"}, options);
            ASSERT_EQ(full.exitCode, 0) << full.err;
            const std::size_t outputSize = testsupport::readFile(dir / "full.out").size();
            ASSERT_LT(c.input.size(), outputSize) << "the limit must lie between the two";
            fs::remove(dir / "full.out");

            options.fileSizeLimit = (c.input.size() + outputSize) / 2;
            options.fileSizeSignal = signalAtDefault;
            const auto result = testsupport::runTool(c.tool, c.args, options);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(testsupport::readFile(dir / input), c.input);
            EXPECT_EQ(testsupport::readFile(dir / "out.xml"), "old");
            EXPECT_EQ(testsupport::readFile(dir / "out.abx"), "old");
            EXPECT_EQ(testsupport::filesIn(dir.path()).size(), 3u) << "no new file, no temporary file";
        }
    }
}

}  // namespace failedWriteTest
