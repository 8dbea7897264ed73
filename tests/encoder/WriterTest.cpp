#include "AbxWriter.h"
#include "TestSupport.h"
#include "XMLParser.h"
#include "encodeDocument.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace writerTest {

using namespace std::string_view_literals;
using testsupport::hex;
using vantrel::AbxWriter;

// The stream for a document, in a string of its own.
std::string encode(std::string_view xml) { return vantrel::encodeDocument(xml).joined(); }

TEST(AbxWriter, WritesTheWorkedExampleIn38Bytes) {
    const std::string expected = hex(
        "41 42 58 00  10"
        "  32 FF FF 00 01 61"
        "  2F FF FF 00 01 78 00 01 31"
        "  32 FF FF 00 01 62"
        "  33 00 02"
        "  24 00 02 68 69"
        "  33 00 00"
        "  11");
    EXPECT_EQ(expected.size(), 38u);
    EXPECT_EQ(encode("<a x=\"1\"><b/>hi</a>"), expected);
}

TEST(AbxWriter, InternsNamesAndWritesValuesInFull) {
    const struct {
        std::string_view xml;
        std::string_view tokens;  // between START_DOCUMENT and END_DOCUMENT
    } cases[] = {
        {"<a/>", "32 FF FF 00 01 61  33 00 00"},
        {"<></>", "32 FF FF 00 00  33 00 00"},
        // One table for tags and attribute names.
        {"<a a='v'/>", "32 FF FF 00 01 61  2F 00 00 00 01 76  33 00 00"},
        // Values are never interned.
        {"<a x='v' y='v'/>",
         "32 FF FF 00 01 61  2F FF FF 00 01 78 00 01 76  2F FF FF 00 01 79 00 01 76  33 00 00"},
        // Duplicate attributes are all written.
        {"<a b='1' b='2'/>", "32 FF FF 00 01 61  2F FF FF 00 01 62 00 01 31  2F 00 01 00 01 32  33 00 00"},
        {"<a b=''/>", "32 FF FF 00 01 61  2F FF FF 00 01 62 00 00  33 00 00"},
        // Every distinct name is defined once; END_TAG always refers to it.
        {"<a b='1'><c d='2'/></a>",
         "32 FF FF 00 01 61  2F FF FF 00 01 62 00 01 31"
         "  32 FF FF 00 01 63  2F FF FF 00 01 64 00 01 32  33 00 02  33 00 00"},
        {"<r><i/><i/></r>", "32 FF FF 00 01 72  32 FF FF 00 01 69 33 00 01  32 00 01 33 00 01  33 00 00"},
        // Values are not typed: numbers and booleans stay strings.
        {"<a n='-1' t='true'/>",
         "32 FF FF 00 01 61  2F FF FF 00 01 6E 00 02 2D 31  2F FF FF 00 01 74 00 04 74 72 75 65  33 00 00"},
        // Comments vanish; text around one gives two TEXT tokens.
        {"<a>x<!--c-->y</a>", "32 FF FF 00 01 61  24 00 01 78  24 00 01 79  33 00 00"},
        {"<a><!--c--></a>", "32 FF FF 00 01 61  33 00 00"},
        // CDATA becomes TEXT with its exact bytes; an empty section gives nothing.
        {"<a><![CDATA[ <b> ]]></a>", "32 FF FF 00 01 61  24 00 05 20 3C 62 3E 20  33 00 00"},
        {"<a><![CDATA[ ]]></a>", "32 FF FF 00 01 61  24 00 01 20  33 00 00"},
        {"<a><![CDATA[]]></a>", "32 FF FF 00 01 61  33 00 00"},
        // Bytes travel unchanged, references included.
        {"<a v='\0\xFF'>&amp;\xC3\xA9</a>"sv,
         "32 FF FF 00 01 61  2F FF FF 00 01 76 00 02 00 FF  24 00 07 26 61 6D 70 3B C3 A9  33 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xml));
        EXPECT_EQ(encode(c.xml), hex("41 42 58 00 10") + hex(c.tokens) + hex("11"));
    }
}

// Text is written exactly as read: whitespace inside it stays, and bytes 0x00 and 0x80 and
// above are not whitespace.
TEST(AbxWriter, WritesTextOnlyWhenItHoldsANonWhitespaceByte) {
    const struct {
        std::string_view content;  // of the element, before a comment
        std::string_view tokens;
    } cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"<![CDATA[ x ]]>", "24 00 03 20 78 20"},
        {"\0"sv, "24 00 01 00"},
        {"\x85", "24 00 01 85"},
    };
    for (const auto& c : cases) {
        const std::string xml = "<a>" + std::string(c.content) + "<!--c--></a>";
        EXPECT_EQ(encode(xml), hex("41 42 58 00 10 32 FF FF 00 01 61") + hex(c.tokens) + hex("33 00 00 11"));
    }
}

TEST(AbxWriter, LimitsEveryStringTo65535Bytes) {
    const std::string fits(65535, 'v');
    const std::string over(65536, 'v');
    AbxWriter writer;
    writer.writeString(fits);
    const std::string written = writer.release().joined();
    EXPECT_EQ(written.substr(0, 3), "\xFF\xFFv");
    EXPECT_EQ(written.size(), 2u + 65535u);

    const std::string tooLong[] = {
        "<" + over + "/>",
        "<a " + over + "='1'/>",
        "<a b='" + over + "'/>",
        "<a>" + over + "</a>",
        "<a><![CDATA[" + over + "]]></a>",
        "<a><b/>" + over + "</a>",
    };
    for (const std::string& xml : tooLong) {
        SCOPED_TRACE(xml.substr(0, 16));
        try {
            encode(xml);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "String longer than 65535 bytes");
        }
    }
    EXPECT_EQ(encode("<a>" + fits + "</a>").size(), 5u + 6u + 3u + 65535u + 3u + 1u);
}

// A text of many MiB is announced as passed every few MiB, in order, and converts to the same stream.
TEST(AbxWriter, TellsHowFarTheTextIsPassed) {
    std::string xml = "<r>";
    while (xml.size() < (std::size_t{13} << 20)) xml += "\n  <item name='n' value='0123456789abcdef'/>";
    xml += "</r>";
    std::vector<std::size_t> passed;
    std::string stream;
    vantrel::encodeDocument(
        xml, {}, [&stream](std::string_view block) { stream.append(block); }, [&stream] { stream.clear(); },
        [&passed](std::size_t offset) { passed.push_back(offset); });
    EXPECT_EQ(stream, encode(xml));
    ASSERT_EQ(passed.size(), 3u);
    std::size_t before = 0;
    for (const std::size_t offset : passed) {
        EXPECT_GE(offset, before + vantrel::XMLParser::PASSED_STEP);
        EXPECT_LT(offset, xml.size());
        before = offset;
    }
}

// The table ends at index 0xFFFE: later new names are defined again at every use, END_TAG included.
TEST(AbxWriter, KeepsTheTableAt65535NamesAndDefinesLaterNamesEveryTime) {
    std::string xml = "<r>";  // r takes index 0; n1 to n65534 take 1 to 0xFFFE
    for (int i = 1; i <= 65534; ++i) xml.append("<n").append(std::to_string(i)).append("/>");
    xml += "<x x='v'/><x x='v'/><n1/><n65534/></r>";

    const std::string bytes = encode(xml);
    EXPECT_EQ(bytes.substr(0, 18), hex("41 42 58 00 10  32 FF FF 00 01 72  32 FF FF 00 02 6E 31"));
    const std::string x2 = "32 FF FF 00 01 78  2F FF FF 00 01 78 00 01 76  33 FF FF 00 01 78";
    const std::string tail = hex("32 FF FF 00 06 6E 36 35 35 33 34  33 FF FE") + hex(x2) + hex(x2) +
                             hex("32 00 01 33 00 01  32 FF FE 33 FF FE  33 00 00  11");
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

}  // namespace writerTest
