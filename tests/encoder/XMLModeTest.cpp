// vantrel's XML mode on small documents: what it decodes and each form it refuses, with the line
// and column of the fault.
#include "ParsedText.h"
#include "XMLModeParser.h"
#include "encodeDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace xmlModeTest {

using namespace std::string_view_literals;

// The text form of what the XML mode reads, or "error: " and the message.
std::string parse(std::string_view input) {
    try {
        return vantreltest::parsedXmlModeText(input);
    } catch (const abx::ParseError& error) {
        return std::string("error: ") + error.what();
    }
}

// Views of string literals, which live as long as the program. An input with zero bytes needs the
// sv suffix, because a view made from a plain literal ends at the first zero.
struct Case {
    std::string_view input;
    // Raw literals: "\xC3" there is four characters, the escape that the text form prints for one
    // byte, while in the inputs the same spelling is the byte itself.
    std::string_view expected;
};

TEST(XMLMode, ReadsWhatAnXmlParserReads) {
    const Case cases[] = {
        // Declaration, byte-order mark, processing instructions, comments, DOCTYPE: passed over.
        {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<a/>", R"("a")"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", R"("a")"},
        {"<?xml version='1.0' encoding='us-ascii'?><a/>", R"("a")"},
        // UTF-16 with a byte-order mark or a declaration, ISO-8859-1: read as UTF-8.
        {"\xFF\xFE<\0a\0>\0\xE9\0=\xD8\0\xDE<\0/\0a\0>\0"sv, R"("a"{T"\xC3\xA9\xF0\x9F\x98\x80"})"},
        {"\0<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0\x31\0.\0\x30\0'\0?\0>\0<\0a\0 \0b\0=\0'\0\xE9\0'\0/\0>"sv, R"("a"["b"="\xC3\xA9"])"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a b='\xE9'>\xE9\x85\r\n</a>", R"("a"["b"="\xC3\xA9"]{T"\xC3\xA9\xC2\x85\n"})"},
        {"<?pi x?><!-- c --><!DOCTYPE a SYSTEM 'a.dtd'><?pi?><a><?pi <b/> ?></a><!-- e --><?pi?>\n", R"("a")"},
        {"<!DOCTYPE a PUBLIC '-//x//EN' 'http://example.com/a.dtd' [<!ELEMENT a (#PCDATA)><!NOTATION n SYSTEM 'n'>]><a/>", R"("a")"},
        // Names end at any whitespace; attribute values are normalised.
        {"<a\n  b='1'\r\n  c=\"2\"\n/>", R"("a"["b"="1" "c"="2"])"},
        {"<a b=' x\ty\nz\r\nw\rv '/>", R"("a"["b"=" x y z w v "])"},
        {"<a b='&#9;&#10;&#13;&#x20;'/>", R"("a"["b"="\t\n\r "])"},
        {"<a b='&lt;&gt;&amp;&apos;&quot;' c=\"'\" d='\"'/>", R"("a"["b"="<>&'\"" "c"="'" "d"="\""])"},
        {"<a b='&#233;&#xE9;&#x1F600;'/>", R"("a"["b"="\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"])"},
        {"<\xC3\xA9 \xE2\x82\xAC:x='1'/>", R"("\xC3\xA9"["\xE2\x82\xAC:x"="1"])"},
        // Past the first eight bytes: what stops a word scan of names and values.
        {"<element-name.1 attribute_name:x='a \"!#$%) b' second-attribute=\"x 'quoted' \xC3\xA9 and on\"/>",
         R"("element-name.1"["attribute_name:x"="a \"!#$%) b" "second-attribute"="x 'quoted' \xC3\xA9 and on"])"},
        {"<a b='twelve bytes\tthen a tab' c='seventeen bytes &amp; more'/>",
         R"("a"["b"="twelve bytes then a tab" "c"="seventeen bytes & more"])"},
        {"<abcdefgh\xC3\xA9 b='1'/>", R"("abcdefgh\xC3\xA9"["b"="1"])"},
        {"<a>\r\n\t  <b/>  \r\n  x\r\n  <c/>\n</a>", R"("a"{T"\n\t  " "b" T"  \n  x\n  " "c" T"\n"})"},
        // Text: references decoded, CR LF as LF, nothing trimmed; CDATA sections exact, line ends
        // normalised; one run across comments, instructions and sections.
        {"<a> x &amp; y&lt;z&gt; </a>", R"("a"{T" x & y<z> "})"},
        {"<a>&#32;x&#x9;\r\n</a>", R"("a"{T" x\t\n"})"},
        {"<a>x\r\ny\rz</a>", R"("a"{T"x\ny\nz"})"},
        {"<a> \n </a>", R"("a"{T" \n "})"},
        {"<a>x<!-- c -->y<?pi?>z<![CDATA[ <c>\r\n ]]></a>", R"("a"{#" c " T"xyz <c>\n "})"},
        {"<a>]] ]></a>", R"("a"{T"]] ]>"})"},
        {"<a>&#0000000065;&#x000000042;</a>", R"("a"{T"AB"})"},
        // A character that a reference gave is content: a CR is no line end, and in an attribute
        // value only the value's own whitespace and an entity's become spaces.
        {"<!DOCTYPE a [<!ENTITY e '&#13;&#10;'>]><a b='x&e;y' c='&#13;&#10;'>&e;</a>", R"("a"["b"="x  y" "c"="\r\n"]{T"\r\n"})"},
        // Internal entities, also with markup and nested; attribute defaults and types.
        {"<!DOCTYPE a [<!ENTITY e 'v&#233;'>]><a b='[&e;]'>&e;</a>", R"("a"["b"="[v\xC3\xA9]"]{T"v\xC3\xA9"})"},
        {"<!DOCTYPE a [<!ENTITY n '&#10;'><!ENTITY t ' x '>]><a b='&n;' c='&t;'>&n;</a>", R"("a"["b"=" " "c"=" x "]{T"\n"})"},
        {"<!DOCTYPE a [<!ENTITY i '<b c=\"1\">&j;</b>'><!ENTITY j 'J'>]><a>x&i;y</a>", R"("a"{T"x" "b"["c"="1"]{T"J"} T"y"})"},
        {"<!DOCTYPE a [<!ENTITY e 'first'><!ENTITY e 'second'>]><a>&e;</a>", R"("a"{T"first"})"},
        {"<!DOCTYPE a [<!ATTLIST a x CDATA 'd' y CDATA #FIXED 'f' z CDATA #IMPLIED t NMTOKENS ' p  q '>]><a x='given' t=' 1   2 '/>",
         R"("a"["x"="given" "t"="1 2" "y"="f"])"},
        {"<!DOCTYPE a [<!ATTLIST a x (p|q) 'p'><!ATTLIST a x CDATA 'other'>]><a><a x='q'/></a>", R"("a"["x"="p"]{"a"["x"="q"]})"},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.ent'>%p;<!ENTITY late 'x'>]><a/>", R"("a")"},
        {"<!DOCTYPE a [<!ENTITY u SYSTEM 'u.bin' NDATA n>]><a/>", R"("a")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(parse(c.input), c.expected);
    }
}

TEST(XMLMode, RefusesEachFormThatIsNotWellFormedWithItsOwnMessage) {
    const Case cases[] = {
        // Encodings: others than UTF-8, UTF-16, ISO-8859-1 and US-ASCII, and a declaration that
        // names another encoding than the bytes show.
        {"\xFF\xFE\0\0<\0\0\0"sv, "error: The document is UTF-32. Encoding UTF-32 is not read: convert the document to UTF-8 first (iconv -f UTF-32 -t UTF-8) at line 1, column 1"},
        {"<?xml version='1.0' encoding='windows-1252'?><a/>", "error: Encoding windows-1252 is not read: convert the document to UTF-8 first (iconv -f windows-1252 -t UTF-8) at line 1, column 44"},
        {"<?xml version='1.0' encoding='UTF-16'?><a/>", "error: The declaration names the encoding UTF-16, but the document is not UTF-16 at line 1, column 38"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "error: The declaration names the encoding ISO-8859-1, but the document is UTF-8 (it begins with a UTF-8 byte-order mark) at line 1, column 43"},
        {"\xFF\xFE<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0\x31\0.\0\x30\0'\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0\x38\0'\0?\0>\0<\0a\0/\0>\0"sv,
         "error: The declaration names the encoding UTF-8, but the document is UTF-16 at line 1, column 37"},
        {"\xFE\xFF\0<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0\x31\0.\0\x30\0'\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0\x31\0\x36\0L\0E\0'\0?\0>\0<\0a\0/\0>"sv,
         "error: The declaration names the encoding UTF-16LE, but the document is UTF-16BE at line 1, column 40"},
        {"<?xml version='1.0' encoding='US-ASCII'?><a>\xC3\xA9</a>", "error: Byte that is not US-ASCII, the declared encoding at line 1, column 45"},
        {"\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0"sv, "error: Bytes that are not UTF-16 at line 1, column 4"},
        {"\xFF\xFE\xFF\xFE<\0a\0/\0>\0"sv, "error: Text before the root element at line 1, column 1"},
        {"<?xml encoding='UTF-8'?><a/>", "error: Malformed XML declaration: version at line 1, column 6"},
        {"<a/>\n<?xml version='1.0'?>", "error: XML declaration not at the start of the document at line 2, column 6"},
        {" <?xml version='1.0'?><a/>", "error: XML declaration not at the start of the document at line 1, column 7"},
        // Around the root element.
        {"", "error: No root element at line 1, column 1"},
        {"<!-- c -->\n", "error: No root element at line 2, column 1"},
        {"x<a/>", "error: Text before the root element at line 1, column 1"},
        {"<a/>x", "error: Text after the root element at line 1, column 5"},
        {"<a/>\n<b/>", "error: Multiple root elements found at line 2, column 1"},
        {"<a/>&amp;", "error: Reference after the root element at line 1, column 5"},
        {"<a/><!DOCTYPE a>", "error: DOCTYPE after the root element at line 1, column 5"},
        {"<a/><![CDATA[x]]>", "error: CDATA section after the root element at line 1, column 5"},
        {"<a/></a>", "error: End tag after the root element at line 1, column 5"},
        {"<![CDATA[x]]><a/>", "error: CDATA section before the root element at line 1, column 1"},
        {"</a>", "error: End tag before the root element at line 1, column 1"},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", "error: Second DOCTYPE at line 1, column 13"},
        // Tags and names.
        {"<1a/>", "error: Malformed element name at line 1, column 2"},
        {"< a/>", "error: Malformed element name at line 1, column 2"},
        {"<a 1b='x'/>", "error: Malformed attribute name at line 1, column 4"},
        {"<a b='1'c='2'/>", "error: Missing whitespace before an attribute at line 1, column 9"},
        {"<a b/>", "error: Expected '=' after the attribute name at line 1, column 5"},
        {"<a b=1/>", "error: Attribute value must be quoted at line 1, column 6"},
        {"<a b='1/>", "error: Unclosed attribute value at line 1, column 6"},
        {"<a b='a value longer than a word/>", "error: Unclosed attribute value at line 1, column 6"},
        {"<a b='a longer value \x01'/>", "error: Character that XML does not allow at line 1, column 22"},
        {"<a b='<'/>", "error: '<' in an attribute value at line 1, column 7"},
        {"<a b='1' b='2'/>", "error: Duplicate attribute 'b' at line 1, column 11"},
        {"<a / >", "error: Expected '>' after '/' in a tag at line 1, column 5"},
        {"<a", "error: Unclosed start tag at line 1, column 1"},
        {"<a>\n<b>\n</a>", "error: Mismatched closing tag: 'a' closes 'b' at line 3, column 1"},
        {"<a></a x>", "error: Expected '>' to close the end tag at line 1, column 8"},
        {"<a>\n  <b>", "error: Unclosed element 'b' at line 2, column 6"},
        {"<a><!DOCTYPE a></a>", "error: Markup declaration inside an element at line 1, column 4"},
        // Character data, comments, sections, instructions.
        {"<a>x]]>y</a>", "error: ']]>' in text at line 1, column 5"},
        {"<a>\x01</a>", "error: Character that XML does not allow (byte 0x01) at line 1, column 4"},
        {"<a>\xC3(</a>", "error: Bytes that are not UTF-8 at line 1, column 4"},
        {"<a b='\xEF\xBF\xBE'/>", "error: Character that XML does not allow at line 1, column 7"},
        {"<a><!-- x -- y --></a>", "error: '--' inside a comment at line 1, column 11"},
        {"<a><!-- x", "error: Unclosed comment at line 1, column 4"},
        {"<a><![CDATA[x", "error: Unclosed CDATA section at line 1, column 4"},
        {"<a><?pi x", "error: Unclosed processing instruction at line 1, column 9"},
        {"<a><?1pi?></a>", "error: Malformed processing instruction target at line 1, column 6"},
        // References and entities.
        {"<a>&b;</a>", "error: Entity 'b' is not defined at line 1, column 4"},
        {"<a>&amp</a>", "error: Malformed reference: '&' is written &amp; at line 1, column 4"},
        {"<a>a & b</a>", "error: Malformed reference: '&' is written &amp; at line 1, column 6"},
        {"<a>&#xZ;</a>", "error: Malformed character reference at line 1, column 4"},
        {"<a>&#1;</a>", "error: Character reference to a character that XML does not allow at line 1, column 4"},
        {"<a>&#x0000000110000;</a>", "error: Character reference to a character that XML does not allow at line 1, column 4"},
        {"<a b='&c;'/>", "error: Entity 'c' is not defined at line 1, column 7"},
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a>&nbsp;</a>",
         "error: Entity 'nbsp' is not declared in the document: its declaration would be in an external DTD or parameter entity, which is not read at line 1, column 31"},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.ent'>%p;<!ENTITY late 'x'>]><a>&late;</a>",
         "error: Entity 'late' is not declared in the document: its declaration would be in an external DTD or parameter entity, which is not read at line 1, column 68"},
        {"<!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><a>&x;</a>", "error: External entity 'x' is not read at line 1, column 58"},
        {"<!DOCTYPE a [<!ENTITY u SYSTEM 'u.bin' NDATA n>]><a>&u;</a>", "error: Unparsed entity 'u' referenced at line 1, column 53"},
        {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", "error: Recursive entity 'e' at line 1, column 39"},
        {"<!DOCTYPE a [<!ENTITY e 'x<b>'>]><a>&e;</a>", "error: Entity 'e' ends inside an element it opened at line 1, column 40"},
        {"<!DOCTYPE a [<!ENTITY e '</a>'>]><a>&e;", "error: End tag in entity 'e' closes an element opened outside it at line 1, column 40"},
        {"<!DOCTYPE a [<!ENTITY e '<b/>'>]><a b='&e;'/>", "error: '<' in an attribute value at line 1, column 43"},
        {"<!DOCTYPE a [<!ENTITY e '%p;'>]><a/>", "error: Parameter entity reference inside an entity value at line 1, column 26"},
        {"<!DOCTYPE a [<!ELEMENT a ANY>", "error: Unclosed DOCTYPE at line 1, column 30"},
        {"<!DOCTYPE a [junk]><a/>", "error: Malformed markup declaration in the DOCTYPE at line 1, column 14"},
        {"<!DOCTYPE a [<!ATTLIST a b WORD #IMPLIED>]><a/>", "error: Unknown attribute type 'WORD' at line 1, column 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(parse(c.input), c.expected);
    }
}

// The internal subset as XML's grammar has it: each fault with its message and where it is;
// inside a parameter entity, at the reference that led there.
TEST(XMLMode, ChecksEveryDeclarationOfTheInternalSubset) {
    const Case cases[] = {
        {"<!DOCTYPE a [<!ELEMENT a (b, (c) | d)?>]><a/>", "error: ',' and '|' in one group of a content model at line 1, column 34"},
        {"<!DOCTYPE a [<!ELEMENT a (b c)>]><a/>", "error: Expected ',', '|' or ')' in a content model at line 1, column 29"},
        {"<!DOCTYPE a [<!ELEMENT a (b|#PCDATA)*>]><a/>", "error: #PCDATA other than first in the outermost group of a content model at line 1, column 29"},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", "error: Mixed content with element names ends with ')*' at line 1, column 36"},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b*)*>]><a/>", "error: Expected '|' or ')' in mixed content at line 1, column 36"},
        {"<!DOCTYPE a [<!ELEMENT a\n  empty>]><a/>", "error: Expected EMPTY, ANY or '(' in an element declaration at line 2, column 3"},
        {"<!DOCTYPE a [<!ELEMENT a (b)*+>]><a/>", "error: Expected '>' in the DOCTYPE at line 1, column 30"},
        {"<!DOCTYPE a [<!ATTLIST a b (foo,bar) #IMPLIED>]><a/>", "error: Expected '|' or ')' in an enumeration at line 1, column 32"},
        {"<!DOCTYPE a [<!ATTLIST a b (x|) #IMPLIED>]><a/>", "error: Malformed name token in an enumeration at line 1, column 31"},
        {"<!DOCTYPE a [<!ATTLIST a b NOTATION (1) #IMPLIED>]><a/>", "error: Malformed notation name in an enumeration at line 1, column 38"},
        {"<!DOCTYPE a [<!ATTLIST a b NOTATION x #IMPLIED>]><a/>", "error: Expected '(' after NOTATION at line 1, column 37"},
        {"<!DOCTYPE a [<!ATTLIST a b (x)#IMPLIED>]><a/>", "error: Missing whitespace in the DOCTYPE at line 1, column 31"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA #DEFAULT 'x'>]><a/>", "error: Expected a quoted literal in the DOCTYPE at line 1, column 34"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA 'a&amp'>]><a/>", "error: Malformed reference: '&' is written &amp; at line 1, column 36"},
        {"<!DOCTYPE a PUBLIC '[' 'x'><a/>", "error: Character that a public identifier does not allow at line 1, column 21"},
        {"<!DOCTYPE a [<!NOTATION n PUBLIC 'x'\"y\">]><a/>", "error: Expected '>' in the DOCTYPE at line 1, column 37"},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x'NDATA n>]><a/>", "error: Expected '>' in the DOCTYPE at line 1, column 35"},
        {"<!DOCTYPE a [<!-- \x01 -->]><a/>", "error: Character that XML does not allow at line 1, column 19"},
        {"<!DOCTYPE a [<?XmL x?>]><a/>", "error: XML declaration not at the start of the document at line 1, column 16"},
        {"<!DOCTYPE a [<?pi?x?>]><a/>", "error: Malformed processing instruction at line 1, column 18"},
        {"<!DOCTYPE a [<![INCLUDE[<!ENTITY e 'x'>]]>]><a/>", "error: Conditional section in the internal subset at line 1, column 14"},
        {"<!DOCTYPE a [<!ENTITY % p 'ANY'><!ELEMENT a %p;>]><a/>", "error: Parameter entity reference inside a markup declaration at line 1, column 45"},
        // Parameter entities: whole declarations only, no recursion, no conditional section.
        {"<!DOCTYPE a [<!ENTITY % p 'x'>\n%p;]><a/>", "error: Malformed markup declaration in the DOCTYPE inside parameter entity '%p;' at line 2, column 1"},
        {"<!DOCTYPE a [<!ENTITY % p '<!ELEMENT a ANY'>%p;>]><a/>", "error: Incomplete markup in parameter entity '%p;' at line 1, column 45"},
        {"<!DOCTYPE a [<!ENTITY % p ']'>%p;]><a/>", "error: Incomplete markup in parameter entity '%p;' at line 1, column 31"},
        {"<!DOCTYPE a [<!ENTITY % p '&#37;q;'><!ENTITY % q '&#37;p;'>%p;]><a/>", "error: Recursive parameter entity '%p;' inside parameter entity '%q;' at line 1, column 60"},
        {"<!DOCTYPE a [<!ENTITY % p '<![IGNORE[ x ]]>'>%p;]><a/>", "error: Conditional section in the internal subset inside parameter entity '%p;' at line 1, column 46"},
        {"<?xml version='1.0' standalone='yes'?><!DOCTYPE a [%p;]><a/>", "error: Parameter entity '%p;' is not defined at line 1, column 52"},
        {"<!DOCTYPE a [%p;<!ENTITY e 'x'>]><a>&e;</a>",
         "error: Entity 'e' is not declared in the document: its declaration would be in an external DTD or parameter entity, which is not read at line 1, column 37"},
        // Read: parameter entities expanded, and what comes after one that is not read taken only
        // in a standalone document; a default not taken needs no declared entity.
        {"<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"x\"><!ATTLIST a b CDATA \"&#38;#60;\">'> %p; ]><a>&e;</a>", R"("a"["b"="<"]{T"x"})"},
        {"<!DOCTYPE a [<!ENTITY % q '<!ENTITY e \"z\">'><!ENTITY % p '&#37;q;'>%p;%p;]><a>&e;</a>", R"("a"{T"z"})"},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.ent'>%p;<!ATTLIST a b CDATA 'x' c CDATA '&undeclared;'>]><a/>", R"("a")"},
        {"<?xml version='1.0' standalone='yes'?><!DOCTYPE a [<!ENTITY % p SYSTEM 'p.ent'>%p;<!ATTLIST a b CDATA 'x'>]><a/>", R"("a"["b"="x"])"},
        {"<!DOCTYPE a [<!ELEMENT a ((b,c)|(d|e)*)?><!ATTLIST a b NOTATION ( x ) 'x' c (1|-x) ' -x '>]><a/>", R"("a"["b"="x" "c"="-x"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(parse(c.input), c.expected);
    }
}

// Entities that expand to gigabytes are refused once the bound is passed, long before that.
TEST(XMLMode, RefusesAnEntityBomb) {
    std::string bomb = "<!DOCTYPE a [<!ENTITY l0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 9; ++i) {
        // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly about "..." + std::string on 32-bit ARM.
        bomb.append("<!ENTITY l").append(std::to_string(i)).append(" '");
        for (int j = 0; j < 10; ++j) bomb.append("&l").append(std::to_string(i - 1)).append(";");
        bomb += "'>";
    }
    bomb += "]><a b='&l9;'>&l9;</a>";
    EXPECT_TRUE(parse(bomb).starts_with("error: Entity expansion exceeds ")) << parse(bomb);
    bomb.replace(bomb.find(" b='&l9;'"), 9, "");
    EXPECT_TRUE(parse(bomb).starts_with("error: Entity expansion exceeds ")) << parse(bomb);
    // An attribute default given to many elements adds as much, and counts the same; so does a
    // parameter entity expanded in the internal subset.
    std::string defaults = "<!DOCTYPE a [<!ATTLIST b d CDATA '" + std::string(60000, 'x') + "'>]><a>";
    for (int i = 0; i < 200; ++i) defaults += "<b/>";
    EXPECT_EQ(parse(defaults + "</a>"), "error: Entity expansion exceeds 8631988 bytes at line 1, column 60614");
    std::string parameters = "<!DOCTYPE a [<!ENTITY % p0 '<!-- " + std::string(60000, 'x') + " -->'>";
    for (int i = 1; i <= 9; ++i)
        parameters.append("<!ENTITY % p").append(std::to_string(i)).append(" '&#37;p").append(std::to_string(i - 1))
            .append(";&#37;p").append(std::to_string(i - 1)).append(";'>");
    EXPECT_TRUE(parse(parameters + "%p9;]><a/>").starts_with("error: Entity expansion exceeds ")) << parse(parameters + "%p9;]><a/>");
}

// Nested groups of a content model and a chain of parameter entities are read without recursion,
// however deep.
TEST(XMLMode, ReadsDeepContentModelsAndLongParameterChains) {
    const std::size_t depth = 1000000;
    EXPECT_EQ(parse("<!DOCTYPE a [<!ELEMENT a " + std::string(depth, '(') + "b" + std::string(depth, ')') + "*>]><a/>"), R"("a")");
    std::string chain = "<!DOCTYPE a [<!ENTITY % p0 '<!ENTITY e \"x\">'>";
    const int links = 100000;
    for (int i = 1; i < links; ++i)
        chain.append("<!ENTITY % p").append(std::to_string(i)).append(" '&#37;p").append(std::to_string(i - 1)).append(";'>");
    chain.append("%p").append(std::to_string(links - 1)).append(";]><a b='&e;'>&e;</a>");
    EXPECT_EQ(parse(chain), R"("a"["b"="x"]{T"x"})");
}

// A string too long for the format is found only once the whole text has been read; the error
// then points at the string, or, for one that references made, where the parser read it.
TEST(XMLMode, AStringTooLongSaysWhere) {
    // Longer than the 65535 bytes that a string in the stream can have, by a margin that leaves no
    // doubt about the boundary itself.
    const std::string tooLong(70000, 'v');
    // In the first row the value begins behind <b c=' and so at column 7, where the input holds
    // the string as it is. In the second the reference makes a decoded copy that stands nowhere in
    // the input. The reported place is then where the parser had got to: "&amp;" fills columns 7
    // to 11, the 70000 bytes end at column 70011, the quote is column 70012, and the error names
    // 70013.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"<a>\n<b c='" + tooLong + "'/></a>", "String longer than 65535 bytes at line 2, column 7"},
        {"<a>\n<b c='&amp;" + tooLong + "'/></a>", "String longer than 65535 bytes at line 2, column 70013"},
    };
    // Goes through encodeDocument and not through parse(), because the limit belongs to the
    // stream: the parser alone would accept these values.
    for (const auto& c : cases) {
        try {
            // The empty typesFrom means that there is no original stream to take types from.
            vantrel::encodeDocument(c.text, abx::FromXmlOptions{.xml = true, .typesFrom = {}});
            // Without this line a conversion that wrongly succeeds would pass the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const abx::ParseError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A second attribute of a name, among few attributes or many, of names that look alike (same
// length, first and last bytes) or not, guessed from the element before or not: refused by name,
// and the same tag without it read.
TEST(XMLMode, RefusesEveryDuplicateAttribute) {
    const abx::FromXmlOptions xml{.xml = true, .typesFrom = {}};
    for (const bool alike : {true, false}) {
        for (const std::size_t count : {1, 2, 5, 15, 16, 17, 40}) {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < count; ++i)
                names.push_back(alike ? "a" + std::to_string(100 + i) + "z" : std::string(i + 1, static_cast<char>('a' + i % 26)));
            std::string tag = "<e";
            for (const std::string& name : names) tag += " " + name + "='v'";
            for (std::size_t again = 0; again < count; ++again) {
                for (const bool guessed : {false, true}) {
                    SCOPED_TRACE(std::to_string(count) + (alike ? " alike" : "") + (guessed ? " guessed" : "") + " " + names[again]);
                    const std::string text = "<r>" + (guessed ? tag + "/>" : "") + tag + " " + names[again] + "='w'/></r>";
                    try {
                        vantrel::encodeDocument(text, xml);
                        ADD_FAILURE() << "no error";
                    } catch (const abx::ParseError& error) {
                        EXPECT_TRUE(std::string(error.what()).starts_with("Duplicate attribute '" + names[again] + "' at line 1"))
                            << error.what();
                    }
                }
            }
            EXPECT_NO_THROW(vantrel::encodeDocument("<r>" + tag + "/>" + tag + "/></r>", xml));
        }
    }
}

// A repeated name is the error even where what follows it has another fault, in a tag of guessed
// names or not, and once the writer's table is full (names without an index): the stream writer's
// reading says what the reading into text does, at the end of the second name.
TEST(XMLMode, ADuplicateAttributeComesBeforeTheFaultsAfterIt) {
    const abx::FromXmlOptions xml{.xml = true, .typesFrom = {}};
    std::string fullTable = "<r>";
    for (std::size_t i = 1; i < 0xFFFF; ++i) fullTable += "<n" + std::to_string(i) + "/>";
    const std::string_view tails[] = {"b x='1'/>", "b ='2'/>", "b='&#1;'/>", "b='&undeclared;'/>", "b=2/>", "b='2/>", "b='2'/>"};
    for (const std::string_view tail : tails) {
        for (const std::string prefix : {"<r>", "<r><a b='1'/>", "<!DOCTYPE r [<!ATTLIST a c CDATA 'd'>]><r>", fullTable.c_str()}) {
            const std::string text = prefix + "\n<a b='1' " + std::string(tail) + "</r>";
            SCOPED_TRACE(text.substr(0, 60) + " ... " + std::string(tail));
            EXPECT_EQ(parse(text), "error: Duplicate attribute 'b' at line 2, column 11");
            try {
                vantrel::encodeDocument(text, xml);
                ADD_FAILURE() << "no error";
            } catch (const abx::ParseError& error) {
                EXPECT_EQ(error.what(), std::string("Duplicate attribute 'b' at line 2, column 11"));
            }
        }
    }
    EXPECT_NO_THROW(vantrel::encodeDocument(fullTable + "<a b='1' c='2'/><a c='1' b='2'/></r>", xml));
}

// Where the tags before gave the names, the stream writer's guesses hold and the start tag is read
// on its guessed path: each error there names the same place as where nothing is guessed. In the
// last but one, "b" is the guess at both places of its tag (each tag before put it at one).
TEST(XMLMode, ErrorsInATagOfGuessedNamesSayWhere) {
    const abx::FromXmlOptions xml{.xml = true, .typesFrom = {}};
    const Case cases[] = {
        {"<r><a b='1' c='2'/>\n<a b='1'c='2'/></r>", "Missing whitespace before an attribute at line 2, column 9"},
        {"<r><a b='1'/>\n<a b  x='1'/></r>", "Expected '=' after the attribute name at line 2, column 7"},
        {"<r><a b='1'/>\n<a b=1/></r>", "Attribute value must be quoted at line 2, column 6"},
        {"<r><a b='1'/>\n<a b='1/></r>", "Unclosed attribute value at line 2, column 6"},
        {"<r><a b='x'/>\n<a b='&#1;'/></r>", "Character reference to a character that XML does not allow at line 2, column 7"},
        {"<r><a b='1' c='2'/>\n<a b='1' b='2'/></r>", "Duplicate attribute 'b' at line 2, column 11"},
        {"<r><e a='1' b='2'/><e b='1'/>\n<e b='1' b='2'/></r>", "Duplicate attribute 'b' at line 2, column 11"},
        {"<r><a b='1'/>\n<a b='1'", "Unclosed start tag at line 2, column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            vantrel::encodeDocument(c.input, xml);
            ADD_FAILURE() << "no error";
        } catch (const abx::ParseError& error) {
            EXPECT_EQ(error.what(), std::string(c.expected));
        }
    }
}

// Errors name the line and column in the message and carry them, with the offset, as members;
// the default mode's messages stay as they are and carry the position too.
TEST(XMLMode, ErrorsCarryTheirPosition) {
    const std::string text = "<a>\r\n  <b>\xC3\xA9\xC3\xA9</c>";
    // One text for both modes: each refuses it for the same reason, but they word the error and
    // place it differently.
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml);
        try {
            vantrel::encodeDocument(text, abx::FromXmlOptions{.xml = xml, .typesFrom = {}});
            ADD_FAILURE() << "no error";
        } catch (const abx::ParseError& error) {
            // The XML mode writes the position into the message and names both elements. The
            // default mode keeps its short message, which the command-line tests compare exactly,
            // and gives the position through the members alone.
            EXPECT_EQ(error.what(), std::string(xml ? "Mismatched closing tag: 'c' closes 'b' at line 2, column 8" : "Mismatched closing tag"));
            // Lines count from 1, and both modes agree here because the fault lies within a single
            // line.
            EXPECT_EQ(error.line, 2u);
            // Offsets count bytes from 0. The XML mode points at the '<' of the closing tag; the
            // default mode points two bytes further on, at the name c.
            EXPECT_EQ(error.offset, xml ? 14u : 16u);
            // Columns count characters from 1. Counting bytes would give 10 for the XML mode and
            // 12 for the default mode, so these numbers fail if the multi-byte letters are not
            // taken as one column each.
            EXPECT_EQ(error.column, xml ? 8u : 10u);
        }
    }
}

}  // namespace xmlModeTest
