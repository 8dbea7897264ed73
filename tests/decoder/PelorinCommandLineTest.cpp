/*
 * Runs the built tool as a separate process and compares its exit code, standard output, standard
 * error and files with literal expectations. Each test works in a temporary directory, writes byte
 * streams there, and starts the tool through one helper that makes that directory current, so
 * relative paths in the arguments and messages stay short. The success message is expected on
 * standard error, which leaves standard output free for the converted document.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "abxVersion.h"

using testsupport::hex;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

namespace pelorinCommandLineTest {

const std::string USAGE =
    "usage: pelorin [-mr] [-i] [--xml] input [output]\n\n"
    "Converts between human-readable XML and Android Binary XML.\n\n"
    " [-mr] : Enable Multi-Root Processing.\n\n"
    " [--xml] : Write well-formed XML 1.0, escaped, for XML tools and editors.\n\n"
    "When invoked with the '-i' argument, the output of a successful conversion\n"
    "will overwrite the original input file. output can be '-' to use stdout\n\n";

// <a x="1">hi <b/></a>
const std::string STREAM =
    hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02 24 00 02 68 69 "
        "33 00 00 11");
// The stream closes b before the text arrives, yet the text is expected right after the start tag,
// ahead of the child element.
const std::string XML = "<a x=\"1\">hi\n  <b/>\n</a>\n";
// The first element is a, name index 0, and closes before b, name index 1, opens, so both stand at
// the top level.
const std::string TWO_ROOTS = hex("41 42 58 00 10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11");

// The options are taken by value because the directory is overwritten here; a value that a caller
// puts in cwd has no effect.
testsupport::ToolResult pelorin(const TempDir& dir, const std::vector<std::string>& args,
                                testsupport::RunOptions options = {}) {
    options.cwd = dir.path();
    return runTool(testsupport::pelorinPath(), args, options);
}

TEST(PelorinCommandLine, ArgumentErrorsPrintTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A run without arguments gets the usage alone, while the others get an error line ahead of
    // it. An empty argument leaves the input unset, but after two paths it still counts as a
    // third. Options after the surplus path do not change the error.
    const Case cases[] = {
        {{}, USAGE},
        {{"-mr"}, "Error: No input file specified\n" + USAGE},
        {{"-i", "-mr", "-i"}, "Error: No input file specified\n" + USAGE},
        {{""}, "Error: No input file specified\n" + USAGE},
        {{"a", "b", "c"}, "Error: Too many arguments\n" + USAGE},
        {{"a", "b", ""}, "Error: Too many arguments\n" + USAGE},
        {{"a", "b", "c", "-i"}, "Error: Too many arguments\n" + USAGE},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto result = pelorin(dir, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// -h, --help and --version end the run with 0 wherever they stand before a third path; a file of
// that name is reached through a directory.
TEST(PelorinCommandLine, HelpAndVersionPrintOnStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"-h"}, USAGE},
        {{"--help"}, USAGE},
        {{"in.abx", "-mr", "--help"}, USAGE},
        {{"--version"}, "pelorin " ABX_VERSION "\n"},
        {{"-i", "--version", "in.abx"}, "pelorin " ABX_VERSION "\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto result = pelorin(dir, c.args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The leading ./ keeps the argument from being taken as the option. When the output is a dash,
    // the success message names the input in both places.
    writeFile(dir / "--help", STREAM);
    const auto result = pelorin(dir, {"./--help", "-"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, XML);
    EXPECT_EQ(result.err, "Successfully converted ./--help to ./--help\n");
}

TEST(PelorinCommandLine, OutputPathIsDerivedOrGiven) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string output;
    };
    // The derived name replaces everything from the last dot of the whole path, even a dot in a
    // directory name: maps.d/data becomes maps.xml. Without a dot, .xml is appended. An explicit
    // output wins over -i wherever the option stands, and an unknown option such as -x is taken as
    // a path.
    const Case cases[] = {
        {{"in.abx"}, "in.abx", "in.xml"},
        {{"data"}, "data", "data.xml"},
        {{"maps.d/data"}, "maps.d/data", "maps.xml"},
        {{".settings"}, ".settings", ".xml"},
        {{"in.xml"}, "in.xml", "in.xml"},
        {{"-i", "in.abx"}, "in.abx", "in.abx"},
        {{"in.abx", "-i"}, "in.abx", "in.abx"},
        {{"-i", "in.abx", "out.txt"}, "in.abx", "out.txt"},
        {{"in.abx", "-i", "out.txt"}, "in.abx", "out.txt"},
        {{"in.abx", "out.txt", "-i"}, "in.abx", "out.txt"},
        {{"-x", "out.txt"}, "-x", "out.txt"},
        {{"", "in.abx"}, "in.abx", "in.xml"},
        {{"-mr", "in.abx", "-mr"}, "in.abx", "in.xml"},
    };
    for (const Case& c : cases) {
        // Several cases write in.xml, so each gets a new directory; otherwise a file left by one
        // case could satisfy the next.
        TempDir dir;
        std::filesystem::create_directory(dir / "maps.d");
        writeFile(dir / c.input, STREAM);
        const auto result = pelorin(dir, c.args);
        // Only the first argument is looked at, so a case that turns on multi-root mode has to
        // begin with -mr. The mode adds the root wrapper even around a single element, which
        // indents the document by one more level.
        const bool multiRoot = c.args.front() == "-mr";
        const std::string expected = multiRoot ? "<root>\n  <a x=\"1\">hi\n    <b/>\n  </a>\n</root>\n" : XML;
        EXPECT_EQ(result.exitCode, 0) << c.input;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Successfully converted " + c.input + " to " + c.output +
                                  (multiRoot ? " (multi-root mode)" : "") + "\n");
        EXPECT_EQ(readFile(dir / c.output), expected) << c.output;
        if (c.input != c.output) {
            EXPECT_EQ(readFile(dir / c.input), STREAM) << "input must stay as it was";
        }
    }
}

TEST(PelorinCommandLine, DashWritesToStandardOutput) {
    TempDir dir;
    writeFile(dir / "in.abx", STREAM);
    // With -i as well, the dash still wins and the input is kept. Neither run may create a file,
    // so both can share the directory and the checks after the loop cover them together.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"in.abx", "-"}, {"-i", "in.abx", "-"}}) {
        const auto result = pelorin(dir, args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, XML);
        EXPECT_EQ(result.err, "Successfully converted in.abx to in.abx\n");
    }
    EXPECT_EQ(readFile(dir / "in.abx"), STREAM);
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    EXPECT_FALSE(std::filesystem::exists(dir / "in.xml"));
}

TEST(PelorinCommandLine, FailuresTouchNoOutput) {
    struct Case {
        std::string stream;
        std::vector<std::string> args;
        std::string err;
    };
    // The 19 bytes kept of the stream end just after the length of the value of x, so one byte is
    // announced and none follows. The last case leaves a open at the final token, and nothing may
    // have reached standard output by then.
    const Case cases[] = {
        {STREAM, {"missing.abx"}, "Error: Could not open file\n"},
        {hex("41 42 58"), {"in.abx", "out.xml"}, "Error: Invalid magic number\n"},
        {STREAM.substr(0, 19), {"in.abx", "out.xml"}, "Error: Could not read string\n"},
        {hex("41 42 58 00 10 11"), {"in.abx", "out.xml"}, "Error: No root element found\n"},
        {TWO_ROOTS, {"in.abx", "out.xml"}, "Error: Multiple root elements found (use -mr to keep them all)\n"},
        {STREAM, {"in.abx", "no/such/dir/out.xml"}, "Error: Could not open output file 'no/such/dir/out.xml'\n"},
        {hex("41 42 58 00 10 32 FF FF 00 01 61 11"), {"in.abx", "-"}, "Error: Unclosed elements at END_DOCUMENT\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / "in.abx", c.stream);
        const auto result = pelorin(dir, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile(dir / "in.abx"), c.stream);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
        EXPECT_FALSE(std::filesystem::exists(dir / "missing.xml"));
    }
}

TEST(PelorinCommandLine, FailedDecodeInPlaceKeepsTheInput) {
    // Elements a (index 0) and b (index 1) are open when the end tag names index 0. The innermost
    // open element is b, so the tag does not match.
    const std::string broken = hex("41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00 11");
    // Three ways to make the output the same file as the input: the option, a derived name that
    // equals the input, and the same path given twice. The input must survive a failed decode in
    // each.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", "in.xml"}, {"in.xml"}, {"in.xml", "in.xml"}}) {
        TempDir dir;
        writeFile(dir / "in.xml", broken);
        const auto result = pelorin(dir, args);
        EXPECT_EQ(result.err, "Error: Mismatched END_TAG\n");
        EXPECT_EQ(readFile(dir / "in.xml"), broken);
    }
}

TEST(PelorinCommandLine, MultiRootKeepsEveryTopLevelElement) {
    TempDir dir;
    writeFile(dir / "two.abx", TWO_ROOTS);
    // The same bytes without -mr are an error in the failure cases above; here both elements are
    // kept, in stream order, under one wrapper.
    const auto result = pelorin(dir, {"two.abx", "-", "-mr"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "<root>\n  <a/>\n  <b/>\n</root>\n");
    EXPECT_EQ(result.err, "Successfully converted two.abx to two.abx (multi-root mode)\n");
}

TEST(PelorinCommandLine, FailedWritesAreReported) {
    TempDir dir;
    writeFile(dir / "in.abx", STREAM);
    struct Case {
        std::vector<std::string> args;
        testsupport::RunOptions options;
        std::string err;
    };
    // On Linux /dev/full opens normally and refuses writes for lack of space, so the failure comes
    // from writing, not from opening as with a missing directory. Only the message for a file
    // gives its path.
    const Case cases[] = {
        {{"in.abx", "/dev/full"}, {}, "Error: Could not write output file '/dev/full'\n"},
        {{"in.abx", "-"}, {{}, {}, "/dev/full", false}, "Error: Could not write to standard output\n"},
        {{"in.abx", "-"}, {{}, {}, {}, true}, "Error: Could not write to standard output\n"},
    };
    for (const Case& c : cases) {
        const auto result = pelorin(dir, c.args, c.options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(PelorinCommandLine, ReadsFromAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "makes a FIFO";
#else
    // Junk ahead of START_DOCUMENT makes the reader step back, which must not need a seek.
    TempDir dir;
    const auto fifo = dir / "stream";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string stream = STREAM.substr(0, 4) + hex("11 11") + STREAM.substr(4);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own
    // thread; on this one it would wait before the tool had started. For the same reason the join
    // comes after the run.
    std::thread feeder([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << stream;
    });
    const auto result = pelorin(dir, {fifo.string(), "-"});
    feeder.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, XML);
#endif
}

TEST(PelorinCommandLine, DeepDocumentConvertsEndToEnd) {
    constexpr int depth = 5000;
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    std::string expected;
    // Counting starts at 1 because the header already opens the first element and defines its
    // name; the other 4,999 start tags refer to it by index 0. The end tags need the full count.
    for (int i = 1; i < depth; ++i) stream += hex("32 00 00");
    for (int i = 0; i < depth; ++i) stream += hex("33 00 00");
    stream += hex("11");
    // The innermost element is empty and closes itself, so it takes one line and each of the
    // others two. A depth of 3 would give two opening lines indented by 0 and 2, the self-closed
    // one at 4, then closing lines at 2 and 0.
    for (int i = 0; i < depth - 1; ++i) expected += std::string(2 * i, ' ') + "<a>\n";
    expected += std::string(2 * (depth - 1), ' ') + "<a/>\n";
    for (int i = depth - 2; i >= 0; --i) expected += std::string(2 * i, ' ') + "</a>\n";
    TempDir dir;
    writeFile(dir / "deep.abx", stream);
    const auto result = pelorin(dir, {"deep.abx"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readFile(dir / "deep.xml"), expected);
}

}  // namespace pelorinCommandLineTest
