// What only Windows has: paths in UTF-16, the 260-character limit, CR LF line ends, file
// attributes. The tests skip elsewhere.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace windowsFileTest {

namespace fs = std::filesystem;
using testsupport::in;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string XML = "<map>\r\n  <string name=\"k\">a\r\nb</string>\r\n</map>\r\n";

// Paths outside the ANSI code page and beyond 260 characters, in both tools and both directions.
TEST(WindowsFile, UnicodeAndLongPathsWork) {
    if (!testsupport::onWindows) GTEST_SKIP() << "Windows only";
    TempDir dir;
    const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    fs::create_directories(dir / deep);
    for (const std::string& stem : {std::string("réglages ß 設定 😀"), deep + "/settings"}) {
        SCOPED_TRACE(stem);
        writeFile(dir.path() / fs::u8path(stem + ".xml"), XML);
        const auto encoded = runTool(testsupport::vantrelPath(), {stem + ".xml", stem + ".abx"}, in(dir));
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_EQ(encoded.out, "Successfully converted " + stem + ".xml to " + stem + ".abx\n");
        const auto decoded = runTool(testsupport::pelorinPath(), {"-i", stem + ".abx"}, in(dir));
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_EQ(decoded.err, "Successfully converted " + stem + ".abx to " + stem + ".abx\n");
        EXPECT_EQ(readFile(dir.path() / fs::u8path(stem + ".abx")), "<map>\n  <string name=\"k\">a\r\nb</string>\n</map>\n");
        const auto missing = runTool(testsupport::pelorinPath(), {stem + "-missing.abx", "-"}, in(dir));
        EXPECT_EQ(missing.err, "Error: Could not open file\n");
    }
}

// The text's CR LF bytes reach the stream, the stream's bytes the text, and a Ctrl-Z is a byte
// like any other, through files and the standard streams alike.
TEST(WindowsFile, StreamsAreBinary) {
    if (!testsupport::onWindows) GTEST_SKIP() << "Windows only";
    TempDir dir;
    const std::string text = "<a>x\r\n\x1Ay</a>\r\n";
    RunOptions options = in(dir);
    options.input = text;
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"-", "a.abx"}, options).exitCode, 0);
    const std::string abx = readFile(dir / "a.abx");
    EXPECT_NE(abx.find("x\r\n\x1Ay"), std::string::npos);
    const auto decoded = runTool(testsupport::pelorinPath(), {"a.abx", "-"}, in(dir));
    EXPECT_EQ(decoded.out, "<a>x\r\n\x1Ay</a>\n");
    EXPECT_EQ(decoded.err, "Successfully converted a.abx to a.abx\n");
}

#ifdef _WIN32
DWORD attributesOf(const fs::path& path) { return ::GetFileAttributesW(path.c_str()); }
#endif

// A replaced file keeps its hidden and system attributes; a read-only one is refused and kept
// (or, where read-only does not hold, as for root under Wine, replaced and still read-only); a
// new output from a read-only input is read-only, as cp gives it the input's mode.
TEST(WindowsFile, AttributesSurviveAndReadOnlyHolds) {
    if (!testsupport::onWindows) GTEST_SKIP() << "Windows only";
#ifdef _WIN32
    TempDir dir;
    writeFile(dir / "in.xml", XML);
    writeFile(dir / "out.abx", "old");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(::SetFileAttributesW((dir / "out.abx").c_str(), kept));
    const auto replaced = runTool(testsupport::vantrelPath(), {"in.xml", "out.abx"}, in(dir));
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(attributesOf(dir / "out.abx") & kept, kept);
    EXPECT_EQ(readFile(dir / "out.abx").substr(0, 4), std::string("ABX\0", 4));

    writeFile(dir / "locked.abx", "old");
    ASSERT_TRUE(::SetFileAttributesW((dir / "locked.abx").c_str(), FILE_ATTRIBUTE_READONLY));
    const auto locked = runTool(testsupport::vantrelPath(), {"in.xml", "locked.abx"}, in(dir));
    if (locked.exitCode == 0) {
        std::cout << "read-only does not hold here: the file was replaced\n";
        EXPECT_EQ(readFile(dir / "locked.abx"), readFile(dir / "out.abx"));
    } else {
        EXPECT_EQ(locked.err, "Error: Could not open output file\n");
        EXPECT_EQ(readFile(dir / "locked.abx"), "old");
    }
    EXPECT_NE(attributesOf(dir / "locked.abx") & FILE_ATTRIBUTE_READONLY, 0u);

    ASSERT_TRUE(::SetFileAttributesW((dir / "in.xml").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(runTool(testsupport::vantrelPath(), {"in.xml", "new.abx"}, in(dir)).exitCode, 0);
    EXPECT_NE(attributesOf(dir / "new.abx") & FILE_ATTRIBUTE_READONLY, 0u);
    for (const char* name : {"in.xml", "locked.abx", "new.abx", "out.abx"})
        ::SetFileAttributesW((dir / name).c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the directory can go
    EXPECT_EQ(testsupport::filesIn(dir.path()), (std::vector<std::string>{"in.xml", "locked.abx", "new.abx", "out.abx"}));
#endif
}

}  // namespace windowsFileTest
