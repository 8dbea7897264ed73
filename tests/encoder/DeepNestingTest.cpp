#include "AbxWriter.h"
#include "TestSupport.h"
#include "XMLParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using testsupport::hex;
using vantrel::AbxWriter;
using vantrel::XMLNode;
using vantrel::XMLParser;

constexpr std::size_t DEPTH = 1000000;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::size_t depthOf(const XMLNode& root) {
    std::size_t levels = 0;
    // Follows the last child, which is the nested element on every level but the innermost.
    for (const XMLNode* node = &root; node->kind == vantrel::XMLNodeKind::Element;) {
        ++levels;
        if (node->children.empty()) break;
        node = &node->children.back();
    }
    return levels;
}

// The first START_TAG defines "a"; every later tag refers to index 0.
std::string expectedStream(std::size_t depth) {
    return hex("41 42 58 00 10 32 FF FF 00 01 61") + repeat(hex("32 00 00"), depth - 1) +
           repeat(hex("33 00 00"), depth) + hex("11");
}

TEST(DeepNesting, AMillionLevelsParseWriteAndRelease) {
    const std::string xml = repeat("<a>", DEPTH) + repeat("</a>", DEPTH);
    {
        XMLParser parser(xml);
        const XMLNode root = parser.parseNode();
        EXPECT_EQ(parser.position, xml.size());
        EXPECT_EQ(depthOf(root), DEPTH);
        AbxWriter writer;
        writer.writeDocument(root);
        EXPECT_EQ(writer.bytes(), expectedStream(DEPTH));
    }  // the tree is released here
}

TEST(DeepNesting, AMillionUnclosedLevelsAreRefusedAndReleased) {
    const std::string xml = repeat("<a>t<!---->", DEPTH);
    XMLParser parser(xml);
    try {
        parser.parseNode();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unclosed element");
    }
}

TEST(DeepNesting, AnErrorAtTheBottomDiscardsEverything) {
    const std::string xml = repeat("<a><b/>", DEPTH) + "</c>";
    XMLParser parser(xml);
    EXPECT_THROW(
        {
            try {
                parser.parseNode();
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

}  // namespace
