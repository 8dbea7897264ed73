// The library as a caller sees it: both conversions give the tools' bytes, and every failure
// reaches the caller as the error type of its direction, with the message the tools print.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "abx/abx.h"

using testsupport::hex;

namespace libraryTest {

// Checks the library calls against three references: files made by running the command-line tools,
// hand-written hex streams, and fixed texts with their exact messages. The failure tests walk
// tables of broken inputs, and a case passes only if the expected error type arrives with the
// exact message. The example is loaded once and shared, and each test builds its other inputs
// itself.
const std::string EXAMPLE = testsupport::readFile(ABX_EXAMPLE_PATH);

TEST(Library, ConvertsTheExampleToTheToolsBytes) {
    const testsupport::TempDir dir;
    // ASSERT stops the test here on failure, since the second tool reads the file this one writes
    // and the comparisons below need both.
    ASSERT_EQ(testsupport::runTool(testsupport::vantrelPath(), {ABX_EXAMPLE_PATH, (dir / "a.abx").string()}).exitCode, 0);
    ASSERT_EQ(testsupport::runTool(testsupport::pelorinPath(), {(dir / "a.abx").string(), (dir / "a.xml").string()}).exitCode, 0);
    const std::string stream = abx::fromXml(EXAMPLE);
    EXPECT_EQ(stream, testsupport::readFile(dir / "a.abx"));
    EXPECT_EQ(abx::toXml(stream), testsupport::readFile(dir / "a.xml"));
}

TEST(Library, MultiRootKeepsEveryTopLevelElement) {
    // Two complete elements before the end token 11: a is new and gets index 0, so 33 00 00 closes
    // it; b gets index 1 and is closed by 33 00 01.
    const std::string twoRoots = hex("41 42 58 00 10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11");
    EXPECT_EQ(abx::toXml(twoRoots, true), "<root>\n  <a/>\n  <b/>\n</root>\n");
    EXPECT_THROW(abx::toXml(twoRoots), abx::DecodeError);
}

struct DecodeCase {
    const char* stream;  // hex
    const char* message;
};

TEST(Library, DecodeFailuresAreDecodeErrors) {
    // Each stream breaks at one point: a short magic, no token after the closed root, a length of
    // 1 with no byte behind it, b closed with index 0 (a), a second root, and an attribute token
    // 0F whose type half is 0.
    const DecodeCase cases[] = {
        {"41 42 58", "Invalid magic number"},
        {"41 42 58 00 10 32 FF FF 00 01 61 33 00 00", "Could not read byte"},
        {"41 42 58 00 10 32 FF FF 00 01", "Could not read string"},
        {"41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00", "Mismatched END_TAG"},
        {"41 42 58 00 10 32 FF FF 00 01 61 33 00 00 32 00 00 33 00 00 11",
         "Multiple root elements found (use -mr to keep them all)"},
        {"41 42 58 00 10 32 FF FF 00 01 61 0F FF FF 00 01 78", "Unexpected attribute data type"},
    };
    for (const DecodeCase& c : cases) {
        try {
            abx::toXml(hex(c.stream));
            ADD_FAILURE() << c.message << ": no error";
        } catch (const abx::DecodeError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

struct ParseCase {
    std::string text;
    const char* message;
};

TEST(Library, ParseFailuresAreParseErrors) {
    // The last value is one byte longer than a 16-bit length can state.
    const ParseCase cases[] = {
        {"", "Expected opening tag"},
        {"<a></b>", "Mismatched closing tag"},
        {"<a b=1/>", "Attribute value must be quoted"},
        {"<a><b/>", "Unclosed element"},
        {"<a/><b/>", "Multiple root elements found"},
        {"<a b='" + std::string(65536, 'x') + "'/>", "String longer than 65535 bytes"},
    };
    for (const ParseCase& c : cases) {
        try {
            abx::fromXml(c.text);
            // Does not end the loop, so the remaining cases still run.
            ADD_FAILURE() << c.message << ": no error";
        } catch (const abx::ParseError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The XML mode through the library: the tools' --xml in both directions, and the position of a
// parse error as members in both modes.
TEST(Library, OptionsChooseTheXmlMode) {
    const std::string stream = abx::fromXml("<a v='x&amp;y'>1 &lt; 2</a>", abx::FromXmlOptions{.xml = true, .typesFrom = {}});
    // The default mode takes & literally and needs CDATA for the <, yet both spellings must give
    // the same stream.
    EXPECT_EQ(stream, abx::fromXml("<a v='x&y'><![CDATA[1 < 2]]></a>"));
    const std::string text = abx::toXml(stream, abx::ToXmlOptions{false, true});
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"x&amp;y\">1 &lt; 2</a>\n");
    std::string written;
    abx::toXml(stream, abx::ToXmlOptions{false, true}, [&written](std::string_view bytes) { written += bytes; });
    EXPECT_EQ(written, text);
    EXPECT_EQ(abx::toXml(stream), "<a v=\"x&y\"><![CDATA[1 < 2]]></a>\n");
    // XML 1.0 cannot hold the character U+0001, even escaped, so the stream converts only in the
    // default mode.
    EXPECT_THROW(abx::toXml(abx::fromXml("<a>\x01</a>"), abx::ToXmlOptions{false, true}), abx::DecodeError);
    for (const bool xml : {false, true}) {
        try {
            abx::fromXml("<a>\n<b></a>", abx::FromXmlOptions{.xml = xml, .typesFrom = {}});
            ADD_FAILURE() << "no error";
        } catch (const abx::ParseError& error) {
            EXPECT_EQ(error.line, 2u);
            EXPECT_EQ(error.column, xml ? 4u : 6u);
            EXPECT_EQ(error.offset, xml ? 7u : 9u);
        }
    }
}

}  // namespace libraryTest
