// Converting with one tool and back with the other keeps every byte it promises to keep, and
// every run that cannot keep them fails instead of reporting success.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "AbxWriter.h"
#include "TestSupport.h"

namespace keptExactlyTest {

using testsupport::pelorinPath;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::vantrelPath;
using testsupport::writeFile;

// An element "s" with one attribute "v" and, when not empty, one TEXT token.
std::string streamOf(std::string_view value, std::string_view text) {
    vantrel::AbxWriter writer;
    writer.startDocument();
    const std::uint32_t s = writer.writeStartTag("s");
    writer.writeAttribute("v", value);
    if (!text.empty()) writer.writeText(text);
    writer.writeEndTag("s", s);
    writer.endDocument();
    return writer.release().joined();
}

// Runs a tool in dir; gives the file it wrote, or "error: " and what it printed.
std::string convert(const TempDir& dir, const std::string& tool, const std::string& in, const std::string& out) {
    RunOptions options;
    options.cwd = dir.path();
    const auto result = runTool(tool, {in, out}, options);
    return result.exitCode == 0 ? readFile(dir / out) : "error: " + result.err;
}

TEST(KeptExactly, QuotesAndTextTravelThroughThePair) {
    struct Case {
        const char* title;
        std::string value;
        std::string text;
        std::string xml;    // what pelorin writes
        std::string again;  // what it writes after vantrel has read that back
    };
    const std::string same;  // again: the same text
    const std::vector<Case> cases = {
        {"a value with double quotes takes apostrophes", R"({"a":"b","c":1})", "", R"(<s v='{"a":"b","c":1}'/>)" "\n",
         same},
        {"a value with an apostrophe keeps double quotes", "it's", "", "<s v=\"it's\"/>\n", same},
        {"a value with both quotes cannot be written unescaped", "say \"it's\"", "", "<s v=\"say \"it's\"\"/>\n",
         "error: Error: Invalid attribute format\n"},
        {"text with '<' is a CDATA section", "", "1 < 2", "<s v=\"\"><![CDATA[1 < 2]]></s>\n", same},
        {"text with '<' and \"]]>\" is split between sections", "", "<]]>]]>x",
         "<s v=\"\"><![CDATA[<]]]]><![CDATA[>]]]]><![CDATA[>x]]></s>\n", same},
        {"text with \"]]>\" alone is written as it is", "", "x]]>y", "<s v=\"\">x]]>y</s>\n", same},
        {"text with a leading space is a CDATA section", "", " x", "<s v=\"\"><![CDATA[ x]]></s>\n", same},
        {"text with a trailing line end is a CDATA section", "", "x\n", "<s v=\"\"><![CDATA[x\n]]></s>\n", same},
        {"whitespace inside text is written as it is", "", "a \n\tb", "<s v=\"\">a \n\tb</s>\n", same},
        {"'>' and '&' in text are written as they are", "", "a>b&amp;", "<s v=\"\">a>b&amp;</s>\n", same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        writeFile(dir / "in.abx", streamOf(c.value, c.text));
        const std::string xml = convert(dir, pelorinPath(), "in.abx", "a.xml");
        EXPECT_EQ(xml, c.xml);
        const std::string encoded = convert(dir, vantrelPath(), "a.xml", "b.abx");
        const std::string again =
            encoded.starts_with("error: ") ? encoded : convert(dir, pelorinPath(), "b.abx", "b.xml");
        EXPECT_EQ(again, c.again.empty() ? c.xml : c.again);
    }
}

// Every cut before the end of the document element is refused and writes nothing.
TEST(KeptExactly, VantrelRefusesADocumentCutAtAnyOffset) {
    const std::string xml =
        "<map>\n  <string name=\"a\">x &amp; y</string>\n  <int name=\"b\" value=\"1\"/>\n  <e></e>\n</map>\n";
    const std::size_t end = xml.rfind('>') + 1;
    for (std::size_t cut = 0; cut <= xml.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string prefix = xml.substr(0, cut);
        TempDir dir;
        writeFile(dir / "in.xml", prefix);
        RunOptions options;
        options.cwd = dir.path();
        const auto result = runTool(vantrelPath(), {"in.xml", "out.abx"}, options);
        if (cut >= end) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.abx"));
        // Cut inside a start tag, the tag's own message; anywhere else, the open element's.
        const std::size_t open = prefix.rfind('<');
        if (cut == 0)
            EXPECT_EQ(result.err, "Error: Expected opening tag\n");
        else if (prefix[open + 1] == '/' || prefix.find('>', open) != std::string::npos)
            EXPECT_EQ(result.err, "Error: Unclosed element\n");
        else
            EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
    }
}

// A tool writing to its own standard stream keeps the report line out of the output.
TEST(KeptExactly, OutputOnAStandardStreamStaysIntact) {
    TempDir dir;
    const std::string xml = "<map>\n  <int name=\"n\" value=\"1\"/>\n</map>\n";
    writeFile(dir / "in.xml", xml);
    const std::string abx = convert(dir, vantrelPath(), "in.xml", "in.abx");
    ASSERT_EQ(convert(dir, pelorinPath(), "in.abx", "check.xml"), xml);

    struct Case {
        const char* title;
        std::string tool;
        std::string input;
        std::string output;
        std::string redirected;  // where standard output goes: a file in dir, or "" for a pipe
        std::string written;     // what the output must hold
    };
    const std::vector<Case> cases = {
        {"vantrel to /dev/stdout, a pipe", vantrelPath(), "in.xml", "/dev/stdout", "", abx},
        {"vantrel to /dev/fd/1, a pipe", vantrelPath(), "in.xml", "/dev/fd/1", "", abx},
        {"vantrel to /dev/stdout, a file", vantrelPath(), "in.xml", "/dev/stdout", "out.abx", abx},
        {"vantrel to the file standard output goes to", vantrelPath(), "in.xml", "out.abx", "out.abx", abx},
        {"pelorin to /dev/stderr", pelorinPath(), "in.abx", "/dev/stderr", "out", xml},
        {"pelorin to /dev/fd/2", pelorinPath(), "in.abx", "/dev/fd/2", "out", xml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (testsupport::onWindows && c.output.starts_with("/dev/")) {
            std::cout << "skipped as Windows has no /dev: " << c.title << "\n";
            continue;
        }
        RunOptions options;
        options.cwd = dir.path();
        if (c.redirected.empty())
            options.pipeStdout = true;
        else
            options.stdoutPath = (dir / c.redirected).string();
        const auto result = runTool(c.tool, {c.input, c.output}, options);
        EXPECT_EQ(result.exitCode, 0);
        const std::string report = "Successfully converted " + c.input + " to " + c.output + "\n";
        if (c.tool == vantrelPath()) {
            EXPECT_EQ(result.err, report);
            EXPECT_EQ(c.redirected.empty() ? result.out : readFile(dir / c.redirected), c.written);
        } else {
            EXPECT_EQ(result.err, c.written);
            EXPECT_EQ(readFile(dir / c.redirected), report);
        }
    }
}

TEST(KeptExactly, RunningOutOfMemoryIsReportedAndReplacesNothing) {
    if (!testsupport::canLimitMemory()) GTEST_SKIP() << "the address space cannot be limited here";
    constexpr std::size_t ELEMENTS = 2'000'000;
    // vantrel holds the input and the elements still open: here ELEMENTS levels.
    std::string xml;
    for (std::size_t i = 0; i < ELEMENTS; ++i) xml += "<a>";
    for (std::size_t i = 0; i < ELEMENTS; ++i) xml += "</a>";
    // pelorin holds little of a document but what comes after an element's first child: here
    // ELEMENTS attributes of distinct names.
    std::vector<std::string> names(ELEMENTS);
    for (std::size_t i = 0; i < ELEMENTS; ++i) names[i] = std::string("n").append(std::to_string(i));
    vantrel::AbxWriter writer;
    writer.startDocument();
    const std::uint32_t r = writer.writeStartTag("r");
    writer.writeEndTag("a", writer.writeStartTag("a"));
    for (const std::string& name : names) writer.writeAttribute(name, "");
    writer.writeEndTag("r", r);
    writer.endDocument();
    const std::string abx = writer.release().joined();

    for (const auto& [tool, name, input] : {std::tuple{vantrelPath(), "in.xml", xml}, {pelorinPath(), "in.abx", abx}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / name, input);
        RunOptions options;
        options.cwd = dir.path();
        options.memoryLimit = 24 << 20;
        const auto result = runTool(tool, {"-i", name}, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: Out of memory\n");
        EXPECT_EQ(readFile(dir / name), input);
    }
}

}  // namespace keptExactlyTest
