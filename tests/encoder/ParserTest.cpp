#include "ParsedText.h"
#include "XMLParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parserTest {

using namespace std::string_view_literals;
using vantrel::XMLParser;
using vantreltest::parsedText;

// What the conversion does with an input: step over the declaration, read the document.
// Gives the text form of what was read, or "error: " and the message.
std::string parse(std::string_view input) {
    XMLParser parser(input);
    // Without this step a leading declaration would be read as a start tag named ?xml and end in
    // "Invalid attribute format", as the case with a space before the declaration shows. The call
    // stands outside the try block, so an exception from it would fail the test and not become an
    // expected string.
    parser.skipDeclaration();
    try {
        return parsedText(parser);
    } catch (const std::runtime_error& error) {
        return std::string("error: ") + error.what();
    }
}

// Both members are views, which is enough here because the tables are filled from string literals,
// and those live as long as the program. A string built at run time would have to be kept alive by
// the caller.
struct Case {
    std::string_view input;
    std::string_view expected;  // tree text, or "error: " and the message
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The trace names the input in a failure message, since the comparison alone shows just
        // the two results. EXPECT_EQ lets the loop go on, so one run reports all the cases that
        // fail.
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(parse(c.input), c.expected);
    }
}

TEST(XMLParser, ReadsTheDocumentAsItsQuirksSay) {
    check({
        // Nothing that starts a node.
        {"", "error: Expected opening tag"},
        {" \t\r\n\v\f", "error: Expected opening tag"},
        {"x<a/>", "error: Expected opening tag"},
        {"\xEF\xBB\xBF<a/>", "error: Expected opening tag"},
        {"<?xml version='1.0'?>", "error: Expected opening tag"},
        {"<?xml version='1.0'?>  \n", "error: Expected opening tag"},

        // An end tag where a node must begin.
        {"</a>", "error: Unexpected closing tag"},
        {"<a>< /a></a>", "error: Unexpected closing tag"},
        {"<a><b>< /b></a>", "error: Unexpected closing tag"},

        // Empty-element tags.
        {"<a/>", R"("a")"},
        {"<a />", R"("a")"},
        {"< a/>", R"("a")"},
        {"<\n\ta/>", R"("a")"},
        {"<a / >", "error: Expected '>' to close tag"},
        {"<a/x>", "error: Expected '>' to close tag"},
        {"<a", "error: Expected '>' to close tag"},
        {"<a ", "error: Expected '>' to close tag"},
        {"<a b='1'", "error: Expected '>' to close tag"},
        {"<a b='1' /", "error: Expected '>' to close tag"},

        // Whitespace, '/' and '>' end a name; it may be empty.
        {"<a\n/>", R"("a")"},
        {"<a\tb='1'/>", R"("a"["b"="1"])"},
        {"<a\r\n  b='1'\v\fc='2'/>", R"("a"["b"="1" "c"="2"])"},
        {"<a\n>x</a\n>", R"("a"{T"x"})"},
        {"<a\t><b\r\n/></a\r\n\t>", R"("a"{"b"})"},
        {"<a\0b/>"sv, R"("a\x00b")"},
        {"<>", "error: Unclosed element"},
        {"<></>", R"("")"},
        {"<\xC3\xA9 \xC3\xA0='\xE2\x82\xAC'>\xF0\x9F\x98\x80</\xC3\xA9>",
         R"("\xC3\xA9"["\xC3\xA0"="\xE2\x82\xAC"]{T"\xF0\x9F\x98\x80"})"},

        // An element still open at the end of the input, its end tag cut off or missing.
        {"<a>", "error: Unclosed element"},
        {"<a>  \n", "error: Unclosed element"},
        {"<a><b>", "error: Unclosed element"},
        {"<a>text", "error: Unclosed element"},
        {"<a><!-- c -->", "error: Unclosed element"},
        {"<r><a></a", "error: Unclosed element"},
        {"<r><a></a>", "error: Unclosed element"},
        {"<r><a><b>x", "error: Unclosed element"},
        {"<r><a/>", "error: Unclosed element"},
        {"<a></", "error: Unclosed element"},

        // Attributes.
        {"<a b=1/>", "error: Attribute value must be quoted"},
        {"<a b=", "error: Attribute value must be quoted"},
        {"<a b/>", "error: Invalid attribute format"},
        {"<a b='1/>", "error: Unclosed attribute value"},
        {"<a b=\"1'/>", "error: Unclosed attribute value"},
        {"<a b c='1'/>", "error: Invalid attribute format"},
        {"<a ='1'/>", "error: Invalid attribute format"},
        {"<a b='1'c='2'/>", R"("a"["b"="1" "c"="2"])"},
        {"<a b = ' x ' />", R"("a"["b"=" x "])"},
        {"<a\n b\t=\r\n\"1\"\n/>", R"("a"["b"="1"])"},
        {"<a b='1' b='2'/>", R"("a"["b"="1" "b"="2"])"},
        {"<a b=''/>", R"("a"["b"=""])"},
        {"<a b><c d='1'/></a>", "error: Invalid attribute format"},
        {"<a b='x>y'/>", R"("a"["b"="x>y"])"},
        {"<a b=\"it's\" c='say \"hi\"'/>", R"("a"["b"="it's" "c"="say \"hi\""])"},
        {"<a b='line\r\nnext'/>", R"("a"["b"="line\r\nnext"])"},
        {"<a t='&lt;'>&amp;</a>", R"("a"["t"="&lt;"]{T"&amp;"})"},

        // Character data: trimmed, whitespace-only runs dropped, nothing decoded.
        {"<a>  x  <b/>  y  </a>", R"("a"{T"x" "b" T"y"})"},
        {"<a> \r\n\t </a>", R"("a")"},
        {"<a>x\n  y</a>", R"("a"{T"x\n  y"})"},
        {"<a>\x85x\xA0</a>", R"("a"{T"\x85x\xA0"})"},
        {"<a>x<!--c-->y</a>", R"("a"{T"x" #"c" T"y"})"},

        // Comments.
        {"<a><!-- c --></a>", R"("a"{#" c "})"},
        {"<a><!----></a>", R"("a"{#""})"},
        {"<a><!-->--></a>", R"("a"{#">"})"},
        {"<a><!-- -- --></a>", R"("a"{#" -- "})"},
        {"<a><!-- x</a>", "error: Unclosed comment"},

        // CDATA sections.
        {"<a><![CDATA[ <b> ]]></a>", R"("a"{C" <b> "})"},
        {"<a><![CDATA[]]></a>", R"("a"{C""})"},
        {"<a><![CDATA[x</a>", "error: Unclosed CDATA section"},

        // End tags.
        {"<a></b>", "error: Mismatched closing tag"},
        {"<a></A>", "error: Mismatched closing tag"},
        {"<a></a >", R"("a")"},
        {"<a></ a>", R"("a")"},
        {"<a\n></a>", R"("a")"},
        {"<a></a", "error: Unclosed element"},
        {"<a><b></a>", "error: Mismatched closing tag"},
        {"<a><b/><c></c>t</a>", R"("a"{"b" "c" T"t"})"},
        {"<a k='v'><b><c x='1'/>t</b><!--n--><![CDATA[d]]><e/></a>", R"("a"["k"="v"]{"b"{"c"["x"="1"] T"t"} #"n" C"d" "e"})"},

        // After the document element only a second element is refused; the rest is passed over.
        {"<a/><b/>", "error: Multiple root elements found"},
        {"<a></a>\n<b>", "error: Multiple root elements found"},
        {"<a/>< b", "error: Multiple root elements found"},
        {"<a/>text <!-- c --> <![CDATA[<c/>]]> more<b/>", "error: Multiple root elements found"},
        {"<a></a>x", R"("a")"},
        {"<a/></b>", R"("a")"},
        {"<a/><!-- unclosed", R"("a")"},
        {"<a/><!-- <b/>", R"("a")"},
        {"<a/><![CDATA[<b/>", R"("a")"},
        {"<a/><!-- <b/> --> <![CDATA[<c/>]]> x < ", R"("a")"},
        {"<a/><!DOCTYPE b><?pi?></a>", R"("a")"},

        // Markup the parser does not know is read as a start tag.
        {"<!DOCTYPE a><a/>", "error: Invalid attribute format"},
        {" <?xml version='1.0'?><a/>", "error: Invalid attribute format"},
        {"<?XML version='1.0'?><a/>", "error: Invalid attribute format"},
        {"<a><?pi x?></a>", "error: Invalid attribute format"},
    });
}

// Comments ahead of the root produce no event, while one inside it does: the second case gives #"
// in " but no trace of 1 or 2. Input that holds nothing but comments fails like empty input. A
// CDATA section in this place is refused as soon as it starts, so the unclosed one gives the same
// message as the closed ones.
TEST(XMLParser, PassesOverCommentsBeforeTheDocumentElement) {
    check({
        {"<!-- lead -->\n<a/>", R"("a")"},
        {" <!-- 1 --> \n<!-- 2 --><a><!-- in --></a>", R"("a"{#" in "})"},
        {"<?xml version='1.0'?>\n<!-- c -->\n<a/>", R"("a")"},
        {"<!-- only -->", "error: Expected opening tag"},
        {" <!-- a --> \n <!-- b --> ", "error: Expected opening tag"},
        {"<!-- c -->text<a/>", "error: Expected opening tag"},
        {"<!-- unclosed <a/>", "error: Unclosed comment"},
        {"<![CDATA[x]]><a/>", "error: Unexpected CDATA section before the root element"},
        {"<!-- c --> <![CDATA[]]><a/>", "error: Unexpected CDATA section before the root element"},
        {"<![CDATA[x", "error: Unexpected CDATA section before the root element"},
    });
}

TEST(XMLParser, StepsOverALeadingDeclaration) {
    struct DeclarationCase {
        std::string_view input;
        // The offset where reading must begin; 0 means that nothing was stepped over.
        std::size_t start;
    };
    // The declaration must start at the first byte, in lower case, and it ends at the first ?>. So
    // <?xml?>?><a/> gives 7, not 9, and a leading space or byte order mark gives 0. No separator
    // is needed after <?xml, which is why <?xmlfoo ?> is stepped over as well, to 11. Without a ?>
    // the position stays at 0.
    const DeclarationCase cases[] = {
        {"<?xml version='1.0' encoding='utf-8'?><a/>", 38},
        {"<?xml?>", 7},
        {"<?xmlfoo ?><a/>", 11},
        {"<?xml?>?><a/>", 7},
        {"<?xml version='1.0'<a/>", 0},
        {"<?xm?><a/>", 0},
        {" <?xml?><a/>", 0},
        {"\xEF\xBB\xBF<?xml?><a/>", 0},
        {"<?XML?><a/>", 0},
        {"<?xm", 0},
        {"", 0},
    };
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        XMLParser parser(c.input);
        parser.skipDeclaration();
        EXPECT_EQ(parser.position, c.start);
    }
}

// Looking past the root for a second element must not move the position. In the first case the
// comment and the x are passed over, yet the position stays at 4, the length of <a/>. Leading
// comments do count: 10 bytes of comment and 8 of element give 18.
TEST(XMLParser, StopsJustAfterTheDocumentElement) {
    const struct {
        std::string_view input;
        std::size_t end;
    } cases[] = {
        {"<a/>  <!-- c --> x", 4},
        {"<a></a >\n", 8},
        {"<!-- c --><a>x</a>", 18},
        {"<a>x</a></b>", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        XMLParser parser(c.input);
        // The text is dropped on purpose; the call is made for its effect on the position.
        parsedText(parser);
        EXPECT_EQ(parser.position, c.end);
    }
}

// The vector holds pointers, so the comparison is by address and not by content: a parser that
// handed out equal copies would fail. Attribute names are not recorded, just their values.
TEST(XMLParser, ViewsTheInputInPlace) {
    // Keeps where each name, value and text starts.
    struct Starts {
        std::vector<const char*> seen;
        std::uint32_t startElement(std::string_view name) {
            seen.push_back(name.data());
            return 0;
        }
        void attribute(std::string_view, std::string_view value) { seen.push_back(value.data()); }
        void endElement(std::string_view, std::uint32_t) {}
        void text(std::string_view run) { seen.push_back(run.data()); }
        void cdata(std::string_view content) { seen.push_back(content.data()); }
        void comment(std::string_view content) { seen.push_back(content.data()); }
    };
    const std::string input = "<a b='v'>t<!--c--></a>";
    XMLParser parser(input);
    Starts starts;
    parser.parseInto(starts);
    // Offsets of the element name a, the value v, the text t and the comment content c, in the
    // order of their events.
    const std::vector<const char*> expected{input.data() + 1, input.data() + 6, input.data() + 9, input.data() + 14};
    EXPECT_EQ(starts.seen, expected);
}

// Bytes 0xA0 and 0x85 count as spaces in some character sets and must stay, since they may be part
// of a UTF-8 sequence. Null bytes stay too; the sv suffix keeps them in the literal, so that the
// last case really compares three bytes.
TEST(XMLParser, TrimsTheSixWhitespaceBytesOnly) {
    EXPECT_EQ(XMLParser::trim(""), "");
    EXPECT_EQ(XMLParser::trim(" \t\n\v\f\r"), "");
    EXPECT_EQ(XMLParser::trim("\r\n a b \t"), "a b");
    EXPECT_EQ(XMLParser::trim("\xA0x\x85"), "\xA0x\x85");
    EXPECT_EQ(XMLParser::trim("\0x\0"sv), "\0x\0"sv);
}

}  // namespace parserTest
