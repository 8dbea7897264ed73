// Replacing a file while system calls fail: each call of each kind fails once in turn, and every
// run ends with the old bytes (and an error) or the new ones (and success), after the next run
// has put back what a journal kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "plantedJournal.h"

namespace injectedFaultTest {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

#ifdef ABX_FAULT_SHIM
// One run replacing a file, with the file's old and new bytes; `linked` gives it a second name.
struct FaultCase {
    std::string title;
    std::string tool;
    std::vector<std::string> args;
    std::string input;
    std::string inputBytes;
    std::string path;
    std::string oldBytes;
    std::string newBytes;
    bool linked;
    std::string link;  // when set, the output is given as this symbolic link to `path`
    // The other tool, run with a missing input and the path as output: it only puts back a
    // journal, then fails on its input.
    std::vector<std::string> recovery;
    // Whether a run that wrote through the file was killed before: the file holds the first
    // blocks of something else, and its journal the old bytes, which this run puts back first.
    bool interrupted = false;

    void prepare(const TempDir& dir) const {
        writeFile(dir / input, inputBytes);
        if (path != input) writeFile(dir / path, oldBytes);
        if (interrupted) testsupport::plantJournal(dir / path, oldBytes, std::string(9000, 'x'), 2);
        if (linked) fs::create_hard_link(dir / path, dir / "other");
        if (!link.empty()) fs::create_symlink(path, dir / link);
    }
};

RunOptions withShim(const TempDir& dir, const std::string& setting) {
    RunOptions options;
    options.cwd = dir.path();
    options.environment = {std::string("LD_PRELOAD=") + ABX_FAULT_SHIM, setting};
    return options;
}

std::vector<FaultCase> faultCases() {
    std::string xml = "<map>\n";
    for (int i = 0; i < 300; ++i)
        xml += "  <string name=\"key" + std::to_string(i) + "\">value " + std::to_string(i) + "</string>\n";
    xml += "</map>\n";
    TempDir dir;
    writeFile(dir / "store.xml", xml);
    RunOptions options;
    options.cwd = dir.path();
    const std::string pelorin = testsupport::pelorinPath();
    const std::string vantrel = testsupport::vantrelPath();
    if (runTool(vantrel, {"store.xml", "store.abx"}, options).exitCode != 0 ||
        runTool(pelorin, {"store.abx", "store.txt"}, options).exitCode != 0)
        throw std::runtime_error("cannot convert the store");
    const std::string abx = readFile(dir / "store.abx");
    const std::string text = readFile(dir / "store.txt");
    std::vector<FaultCase> cases;
    for (const bool linked : {false, true}) {
        const std::string how = linked ? " (a second hard link)" : "";
        cases.push_back({"pelorin -i" + how, pelorin, {"-i", "in.abx"}, "in.abx", abx, "in.abx", abx, text, linked, "",
                         {vantrel, "missing.xml", "in.abx"}});
        cases.push_back({"pelorin over an existing output" + how, pelorin, {"in.abx", "out"}, "in.abx", abx, "out",
                         "<old/>\n", text, linked, "", {vantrel, "missing.xml", "out"}});
        cases.push_back({"vantrel -i" + how, vantrel, {"-i", "in.xml"}, "in.xml", xml, "in.xml", xml, abx, linked, "",
                         {pelorin, "missing.abx", "in.xml"}});
        cases.push_back({"vantrel over an existing output" + how, vantrel, {"in.xml", "out"}, "in.xml", xml, "out",
                         "old", abx, linked, "", {pelorin, "missing.abx", "out"}});
        cases.push_back({"vantrel over a symbolic link to an existing output" + how, vantrel, {"in.xml", "link"},
                         "in.xml", xml, "out", "old", abx, linked, "link", {pelorin, "missing.abx", "link"}});
    }
    for (FaultCase c : {cases[0], cases[3]}) {
        c.title += " after an interrupted write";
        c.interrupted = true;
        cases.push_back(c);
    }
    return cases;
}

// How many calls of each kind a whole run makes, as the shim counts them.
std::map<std::string, long> callsOf(const FaultCase& c) {
    TempDir dir;
    c.prepare(dir);
    const fs::path counts = dir / "counts";
    const auto result = runTool(c.tool, c.args, withShim(dir, "ABX_FAULT_COUNTS=" + counts.string()));
    if (result.exitCode != 0) throw std::runtime_error(c.title + ": " + result.err);
    std::map<std::string, long> calls;
    std::istringstream lines(readFile(counts));
    std::string kind;
    long count = 0;
    while (lines >> kind >> count) calls[kind] = count;
    return calls;
}

bool temporary(const std::string& name) {
    return name[0] == '.' &&
           (name.find(".pelorin-") != std::string::npos || name.find(".vantrel-") != std::string::npos);
}
#endif

TEST(InjectedFault, EveryFailedCallLeavesTheOldOrTheNewBytes) {
#ifndef ABX_FAULT_SHIM
    GTEST_SKIP() << "the fault shim is loaded with LD_PRELOAD into dynamically linked tools of the build machine; "
                    "this build's tools are static, cross-built, sanitized or Windows programs";
#else
    for (const FaultCase& c : faultCases()) {
        const std::string journal = "." + c.path + ".abx-journal";
        int runs = 0;
        int oldKept = 0;
        int oldRestored = 0;
        int newWritten = 0;
        std::string kinds;
        for (const auto& [kind, count] : callsOf(c)) {
            kinds += " " + kind + " " + std::to_string(count);
            for (long call = 1; call <= count; ++call) {
                SCOPED_TRACE(c.title + ": call " + std::to_string(call) + " of " + kind + " fails");
                TempDir dir;
                c.prepare(dir);
                const std::string fault = "ABX_FAULT=" + kind + ":" + std::to_string(call);
                const auto result = runTool(c.tool, c.args, withShim(dir, fault));
                ++runs;
                const bool journalLeft = fs::exists(dir / journal);
                if (result.exitCode == 0) {
                    EXPECT_TRUE(readFile(dir / c.path) == c.newBytes) << "reported success with other bytes";
                    EXPECT_FALSE(journalLeft);
                    ++newWritten;
                } else {
                    EXPECT_EQ(result.exitCode, 1) << result.err;
                    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
                    if (journalLeft) {
                        RunOptions plain;
                        plain.cwd = dir.path();
                        const auto recovery = runTool(c.recovery[0], {c.recovery[1], c.recovery[2]}, plain);
                        EXPECT_EQ(recovery.err.rfind("Restored the old bytes of '" + c.recovery[2] +
                                                         "' from its journal, left by an interrupted run\n",
                                                     0),
                                  0u)
                            << recovery.err;
                        EXPECT_FALSE(fs::exists(dir / journal));
                        ++oldRestored;
                    }
                    EXPECT_TRUE(readFile(dir / c.path) == c.oldBytes)
                        << "failed (" << result.err << ") without the old bytes; journal left: " << journalLeft;
                    ++oldKept;
                }
                if (c.linked) {
                    EXPECT_TRUE(readFile(dir / "other") == readFile(dir / c.path));
                }
                if (kind != "unlinkat") {  // the one call that removes a temporary file
                    for (const std::string& name : testsupport::filesIn(dir.path()))
                        EXPECT_FALSE(temporary(name)) << name;
                }
            }
        }
        std::cout << c.title << ":" << kinds << "; " << runs << " runs: old bytes " << oldKept << " (" << oldRestored
                  << " of them from a journal by the next run), new bytes " << newWritten << "\n";
    }
#endif
}

// A conversion longer than a block writes the blocks after the first while it reads on: a write
// that fails is the error reported even where the text turns out malformed soon after, as when
// each block was written before the next was made.
TEST(InjectedFault, AFailedWriteComesBeforeALaterParseError) {
#ifndef ABX_FAULT_SHIM
    GTEST_SKIP() << "the fault shim is loaded with LD_PRELOAD into dynamically linked tools of the build machine";
#else
    std::string xml = "<map>\n";
    while (xml.size() < (std::size_t{8} << 20)) xml += "  <string name=\"key" + std::to_string(xml.size()) + "\">v</string>\n";
    xml += "  <unclosed>\n</map>\n";
    const std::string vantrel = testsupport::vantrelPath();
    // The calls of write() in a failed run of `text`: its blocks' and the error line's.
    const auto writesOf = [&](const std::string& text) {
        TempDir dir;
        writeFile(dir / "in.xml", text);
        runTool(vantrel, {"in.xml", "out"}, withShim(dir, "ABX_FAULT_COUNTS=" + (dir / "counts").string()));
        std::istringstream lines(readFile(dir / "counts"));
        std::string kind;
        long count = 0;
        while (lines >> kind >> count && kind != "write") {
        }
        return count;
    };
    const long blocks = writesOf(xml) - writesOf("<a>");
    ASSERT_GE(blocks, 16);  // more than are written before the thread starts
    struct Case {
        long failing;  // the write that fails, 0 for none
        std::string err;
    };
    for (const Case& c : {Case{0, "Error: Mismatched closing tag"}, Case{1, "Error: Could not write output file\n"},
                          Case{blocks - 1, "Error: Could not write output file\n"},
                          Case{blocks, "Error: Could not write output file\n"}}) {
        SCOPED_TRACE(c.failing);
        TempDir dir;
        writeFile(dir / "in.xml", xml);
        writeFile(dir / "out", "old");
        const auto result = runTool(vantrel, {"in.xml", "out"}, withShim(dir, "ABX_FAULT=write:" + std::to_string(c.failing)));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(readFile(dir / "out"), "old");
        for (const std::string& name : testsupport::filesIn(dir.path())) EXPECT_FALSE(temporary(name)) << name;
    }
#endif
}

}  // namespace injectedFaultTest
