// vantrel then pelorin, through the built tools: what is written must come back.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace roundTripTest {

using testsupport::readFile;
using testsupport::roundTrip;
using testsupport::TempDir;

// Expected texts use two spaces per level, a self-closed tag for an element with neither text nor
// children, and a newline at the end. Values stand in double quotes unless they hold one
// themselves, as the attribute q shows.
TEST(RoundTrip, EveryConstructComesBackAsIndentedText) {
    struct Case {
        const char* title;
        std::string xml;
        std::string text;
    };
    // In the trimming case the pieces around b lose their outer whitespace and are joined with
    // nothing between them, so x and y become xy.
    const std::vector<Case> cases = {
        {"empty root", "<a/>", "<a/>\n"},
        {"declaration, leading comment and trailing text",
         "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<!-- saved -->\n<a></a>\nrest",
         "<a/>\n"},
        {"attributes in order, both quote kinds, empty value",
         "<a z=\"1\" b='two words' m=\"\" q='say \"hi\"'/>", "<a z=\"1\" b=\"two words\" m=\"\" q='say \"hi\"'/>\n"},
        {"a repeated name keeps its first place and takes the last value", "<a x='1' y='2' x='3'/>",
         "<a x=\"3\" y=\"2\"/>\n"},
        {"a name used as tag and attribute", "<a a='b'><b a='a'/></a>", "<a a=\"b\">\n  <b a=\"a\"/>\n</a>\n"},
        {"nesting and indentation", "<a><b><c><d/></c></b><e/></a>",
         "<a>\n  <b>\n    <c>\n      <d/>\n    </c>\n  </b>\n  <e/>\n</a>\n"},
        {"text is trimmed, joined and written before the children", "<a>  x  <b>t</b>\n  y\n</a>",
         "<a>xy\n  <b>t</b>\n</a>\n"},
        {"whitespace-only text and comments vanish", "<a>\n\t <!-- c --> \r\n<b/>\n</a>", "<a>\n  <b/>\n</a>\n"},
        {"CDATA content is kept exactly", "<a><![CDATA[ 1 < 2 ]]></a>", "<a><![CDATA[ 1 < 2 ]]></a>\n"},
        {"references and UTF-8 bytes pass through", "<a t='&lt;&#233;'>caf\xC3\xA9 &amp; cr\xC3\xA8me</a>",
         "<a t=\"&lt;&#233;\">caf\xC3\xA9 &amp; cr\xC3\xA8me</a>\n"},
        {"a settings store", "<map>\n    <int name=\"volume\" value=\"7\" />\n    <string name=\"user\">anna</string>\n</map>\n",
         "<map>\n  <int name=\"volume\" value=\"7\"/>\n  <string name=\"user\">anna</string>\n</map>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new directory for each case keeps an earlier case's files from standing in for ones
        // this run did not write.
        TempDir dir;
        EXPECT_EQ(roundTrip(dir, c.xml), c.text);
    }
}

// pelorin's text, converted again, gives the same binary stream: an edit-free cycle is stable.
TEST(RoundTrip, TheDecodedTextEncodesToTheSameStream) {
    // Already in the decoder's own layout, so the round trip must return it unchanged.
    const std::string xml =
        "<packages>\n"
        "  <package name=\"com.example\" codePath=\"/data/app/x\" flags=\"0\">\n"
        "    <sigs count=\"1\">\n"
        "      <cert index=\"0\" key=\"3082\"/>\n"
        "    </sigs>\n"
        "    <perms/>\n"
        "  </package>\n"
        "  <note>keep me</note>\n"
        "</packages>\n";
    TempDir dir;
    ASSERT_EQ(roundTrip(dir, xml), xml);
    // Copied out before the second call, which works in the same directory and so on the same
    // in.abx.
    const std::string first = readFile(dir / "in.abx");
    EXPECT_EQ(roundTrip(dir, xml), xml);
    EXPECT_EQ(readFile(dir / "in.abx"), first);
}

// Past the table's 65535 entries names are defined again at every use; pelorin reads them all.
TEST(RoundTrip, MoreDistinctNamesThanTheTableHolds) {
    std::string xml = "<r>";
    std::string text = "<r>\n";
    // Tag and attribute share one name per element, which makes 66001 distinct names with r. Since
    // r and n0 to n65533 fill the 65535 entries, the last 466 elements use names that have no
    // entry.
    for (int i = 0; i < 66000; ++i) {
        const std::string number = std::to_string(i);
        xml.append("<n").append(number).append(" n").append(number).append("='").append(number).append("'/>");
        text.append("  <n").append(number).append(" n").append(number).append("=\"").append(number).append("\"/>\n");
    }
    xml += "</r>";
    text += "</r>\n";
    TempDir dir;
    // Compared as one string, so a wrong index anywhere past the limit shows up as a wrong name.
    EXPECT_EQ(roundTrip(dir, xml), text);
}

}  // namespace roundTripTest
