#include "TestSupport.h"
#include "encodeDocument.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace deepNestingTest {

using testsupport::hex;

// With one call frame per level, an 8 MB stack would leave about eight bytes for each, so
// recursion over the depth would show up as a crash.
constexpr std::size_t DEPTH = 1000000;

std::string encode(std::string_view xml) { return vantrel::encodeDocument(xml).joined(); }

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The first START_TAG defines "a"; every later tag refers to index 0.
std::string expectedStream(std::size_t depth) {
    // A depth of 2 gives the opening bytes, one 32 00 00, two 33 00 00 and 11. In general that is
    // 6 * depth + 9 bytes.
    return hex("41 42 58 00 10 32 FF FF 00 01 61") + repeat(hex("32 00 00"), depth - 1) +
           repeat(hex("33 00 00"), depth) + hex("11");
}

TEST(DeepNesting, AMillionLevelsParseAndWrite) {
    EXPECT_EQ(encode(repeat("<a>", DEPTH) + repeat("</a>", DEPTH)), expectedStream(DEPTH));
}

// Every level holds a text and a comment; the input ends with all of them open.
TEST(DeepNesting, AMillionUnclosedLevelsAreRefusedAndReleased) {
    try {
        encode(repeat("<a>t<!---->", DEPTH));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unclosed element");
    }
}

TEST(DeepNesting, AnErrorAtTheBottomDiscardsEverything) {
    // The closing tag meets the innermost a, while every open level already holds a finished b.
    const std::string xml = repeat("<a><b/>", DEPTH) + "</c>";
    EXPECT_THROW(
        {
            try {
                vantrel::encodeDocument(xml);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Mismatched closing tag");
                throw;
            }
        },
        std::runtime_error);
}

TEST(DeepNesting, TheToolConvertsAMillionLevels) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "deep.xml", repeat("<a>", DEPTH) + repeat("</a>", DEPTH));
    testsupport::RunOptions options;
    options.cwd = dir.path();
    const auto result = testsupport::runTool(testsupport::vantrelPath(), {"deep.xml", "deep.abx"}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Successfully converted deep.xml to deep.abx\n");
    EXPECT_EQ(testsupport::readFile(dir / "deep.abx"), expectedStream(DEPTH));
}

}  // namespace deepNestingTest
