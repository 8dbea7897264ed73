// The text of the XML mode through both tools: each run of text where it stands, layout dropped
// and added only between elements of element-only content, and the text a fixed point of the pair.
#include "abx/abx.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace xmlModeTextTest {

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string pair(std::string_view text) {
    return abx::toXml(abx::fromXml(text, abx::FromXmlOptions{.xml = true, .typesFrom = {}}), abx::ToXmlOptions{false, true});
}

TEST(XMLModeText, EachRunStandsWhereItIs) {
    const struct {
        std::string_view input;
        std::string_view written;  // after the declaration
    } cases[] = {
        // Mixed content: written inline, nothing added or trimmed.
        {"<p>Hello <b>big</b> world</p>", "<p>Hello <b>big</b> world</p>\n"},
        {"<p>\n  <b>x</b> tail\n</p>", "<p>\n  <b>x</b> tail\n</p>\n"},
        {"<p>t<q> <r/> </q></p>", "<p>t<q><r/></q></p>\n"},
        {"<r>\n  <!-- c -->x<b/></r>", "<r>\n  x<b/></r>\n"},
        {"<xsl:text>Bundle-Name: </xsl:text>", "<xsl:text>Bundle-Name:&#x20;</xsl:text>\n"},
        // An element's only text is kept when it is whitespace.
        {"<r><t>&#10;</t><x> </x><y>&#13;</y></r>", "<r>\n  <t>&#xA;</t>\n  <x>&#x20;</x>\n  <y>&#xD;</y>\n</r>\n"},
        // Layout: the whitespace between elements of element-only content.
        {"<r>\n  <a>\n    <b/>\n  </a>\n\t<c>x</c>  </r>", "<r>\n  <a>\n    <b/>\n  </a>\n  <c>x</c>\n</r>\n"},
        // xml:space.
        {"<r xml:space='preserve'> <a/> <b xml:space='default'> <c/> </b></r>",
         "<r xml:space=\"preserve\"> <a/> <b xml:space=\"default\"><c/></b></r>\n"},
        // References, entities and CDATA sections at the ends of runs, and runs across comments.
        {"<a><![CDATA[ x ]]>&#32;<b/>&amp; <!-- c --> </a>", "<a> x  <b/>&amp;  </a>\n"},
        {"<!DOCTYPE a [<!ENTITY e '&#13;&#10;'>]><a b='x&e;y'>&e;</a>", "<a b=\"x  y\">&#xD;&#xA;</a>\n"},
        {"<!DOCTYPE a [<!ENTITY e '&#13;&#10;'>]><a>&e;<c/>&e;x</a>", "<a>&#xD;\n<c/>&#xD;\nx</a>\n"},
        {"<a>x<?pi?>y<![CDATA[<z>]]></a>", "<a>xy&lt;z&gt;</a>\n"},
        // A document whose only escape is one byte of one value, text or whitespace run.
        {"<a v='&quot;'/>", "<a v=\"&quot;\"/>\n"},
        {"<a v='x&#9;y'/>", "<a v=\"x&#x9;y\"/>\n"},
        {"<a>x&gt;</a>", "<a>x&gt;</a>\n"},
        {"<p>x<b/>&#13;</p>", "<p>x<b/>&#xD;</p>\n"},
        {"<p xml:space='preserve'><b/>&#13;<c/></p>", "<p xml:space=\"preserve\"><b/>&#xD;<c/></p>\n"},
        // What must be escaped in the last bytes of a long value, text or run, or past a whole vector.
        {"<a v='0123456789abcdef0123&amp;' w='0123456789abcdef0123456789abcdef&quot;&#9;x'>0123456789abcdef01&lt;</a>",
         "<a v=\"0123456789abcdef0123&amp;\" w=\"0123456789abcdef0123456789abcdef&quot;&#x9;x\">0123456789abcdef01&lt;</a>\n"},
        {"<p>0123456789abcdef0123&gt;<b/>0123456789\u00e9abcdef0123456789abcdef&amp;</p>",
         "<p>0123456789abcdef0123&gt;<b/>0123456789\u00e9abcdef0123456789abcdef&amp;</p>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        const std::string written = pair(c.input);
        EXPECT_EQ(written, DECLARATION + std::string(c.written));
        EXPECT_EQ(pair(written), written);
    }
}

// The same document in each encoding that the XML mode reads gives the same stream.
TEST(XMLModeText, ReadsUtf16AndLatin1AsUtf8) {
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xC3\xA9\">\xC3\xA9 x</a>";
    std::string utf16le = "\xFF\xFE";
    std::string utf16be;
    for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"\xE9\">\xE9 x</a>")) {
        utf16le += c;
        utf16le += '\0';
        utf16be += '\0';
        utf16be += c;
    }
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xE9\">\xE9 x</a>";
    const abx::FromXmlOptions xml{.xml = true, .typesFrom = {}};
    const std::string expected = abx::fromXml(utf8, xml);
    for (const std::string& text : {utf16le, utf16be, latin1}) EXPECT_EQ(abx::fromXml(text, xml), expected);
}

}  // namespace xmlModeTextTest
