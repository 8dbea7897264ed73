// The conversion with the original stream: what it keeps of the original beyond the attributes'
// types, and the original's errors.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "abxErrors.h"
#include "encodeDocument.h"

namespace typesFromTest {

using testsupport::hex;

std::string encoded(const std::string& text, const std::string& original) {
    return vantrel::encodeDocument(text, abx::FromXmlOptions{.xml = false, .typesFrom = original}).joined();
}

// A comment token before the root, an interned value, whitespace-only text, text on both sides of
// a child, a second START_DOCUMENT and whitespace after the root: none of it shows in the text.
const std::string HIDDEN = hex(
    "41 42 58 00 10 29 00 04 6E 6F 74 65 32 FF FF 00 01 61 3F FF FF 00 01 73 FF FF 00 01 76"
    " 24 00 03 0A 20 20 24 00 02 68 69 32 FF FF 00 01 62 33 00 03 24 00 02 79 6F 10 33 00 00 24 00 01 0A 11");

TEST(TypesFrom, KeepsWhatTheTextDoesNotShowWhereItStood) {
    EXPECT_EQ(encoded("<a s=\"v\">hiyo\n  <b/>\n</a>\n", HIDDEN), HIDDEN);
    EXPECT_EQ(vantrel::encodeMatched("<a s=\"v\">hiyo\n  <b/>\n</a>\n", HIDDEN).joined(), HIDDEN);
    // The text changed: it is written where the text has it, and only the original's hidden tokens stay.
    EXPECT_EQ(encoded("<a s=\"w\">hi!\n  <b/>\n</a>\n", HIDDEN),
              hex("41 42 58 00 10 29 00 04 6E 6F 74 65 32 FF FF 00 01 61 3F FF FF 00 01 73 FF FF 00 01 77"
                  " 24 00 03 0A 20 20 24 00 03 68 69 21 32 FF FF 00 01 62 33 00 03 10 33 00 00 24 00 01 0A 11"));
    // A value changed, and the text in other pieces that join as the original's: its pieces stay.
    EXPECT_EQ(encoded("<a s=\"w\">h<b/>iyo</a>", HIDDEN),
              hex("41 42 58 00 10 29 00 04 6E 6F 74 65 32 FF FF 00 01 61 3F FF FF 00 01 73 FF FF 00 01 77"
                  " 24 00 03 0A 20 20 24 00 02 68 69 32 FF FF 00 01 62 33 00 03 24 00 02 79 6F 10 33 00 00 24 00 01 0A 11"));
}

// An unedited text gives back the original's bytes up to the first token that the writer writes
// otherwise, and from there what it writes: the one pass gives what the matching gives.
TEST(TypesFrom, AnUneditedTextGivesWhatTheWriterWritesWhereItDiffersFromTheOriginal) {
    const struct {
        const char* text;
        const char* original;
        const char* expected;
    } cases[] = {
        // A token before START_DOCUMENT.
        {"<a/>", "41 42 58 00 29 00 01 78 10 32 FF FF 00 01 61 33 00 00 11", "41 42 58 00 10 32 FF FF 00 01 61 33 00 00 11"},
        // An end tag that defines its name again.
        {"<a/>", "41 42 58 00 10 32 FF FF 00 01 61 33 FF FF 00 01 61 11", "41 42 58 00 10 32 FF FF 00 01 61 33 00 00 11"},
        // An interned value that defines the attribute's own name again.
        {"<a x=\"x\"/>", "41 42 58 00 10 32 FF FF 00 01 61 3F FF FF 00 01 78 FF FF 00 01 78 33 00 00 11",
         "41 42 58 00 10 32 FF FF 00 01 61 3F FF FF 00 01 78 00 01 33 00 00 11"},
        // A name defined again halfway: what follows is written, typed, with the hidden tokens and
        // the end tag of an element begun before.
        {"<a x=\"1\"><x x=\"5\"/></a>",
         "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 24 00 02 0A 20"
         " 32 FF FF 00 01 78 6F 00 02 00 00 00 05 33 00 02 29 00 01 63 33 00 00 11 11",
         "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 24 00 02 0A 20"
         " 32 00 01 6F 00 01 00 00 00 05 33 00 01 29 00 01 63 33 00 00 11"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.text, hex(c.original)), hex(c.expected)) << c.original;
        EXPECT_EQ(vantrel::encodeMatched(c.text, hex(c.original)).joined(), hex(c.expected)) << c.original;
    }
}

// An attribute after the element's children comes back in its start tag, with its type.
TEST(TypesFrom, AnAttributeAfterTheChildrenKeepsItsType) {
    const std::string original = hex(
        "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02"
        " 6F FF FF 00 01 79 00 00 00 02 33 00 00 11");
    EXPECT_EQ(encoded("<a x=\"1\" y=\"2\">\n  <b/>\n</a>\n", original),
              hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 6F FF FF 00 01 79 00 00 00 02"
                  " 32 FF FF 00 01 62 33 00 03 33 00 00 11"));
}

// The XML mode decodes values and text into a buffer that each event reuses; with an original the
// text is kept whole before it is written, so every decoded value and text must outlive its event.
TEST(TypesFrom, TheXmlModeKeepsTheTypesOfDecodedValues) {
    // a with x="1&2" (STRING), n=5 (INT), the text "t < u", and b with f=0.5 (FLOAT).
    const std::string original = hex(
        "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 03 31 26 32 6F FF FF 00 01 6E 00 00 00 05"
        " 24 00 05 74 20 3C 20 75 32 FF FF 00 01 62 AF FF FF 00 01 66 3F 00 00 00 33 00 03 33 00 00 11");
    const auto xmlMode = [&](const std::string& text) {
        return vantrel::encodeDocument(text, abx::FromXmlOptions{.xml = true, .typesFrom = original}).joined();
    };
    const std::string text = "<?xml version=\"1.0\"?>\n<a x=\"1&amp;2\" n=\"5\">t &lt; u<b f=\"0.500000\"/></a>\n";
    EXPECT_EQ(xmlMode(text), original);
    std::string edited = original;
    edited[31] = 6;  // n="6" is still an INT
    EXPECT_EQ(xmlMode("<a x='1&#38;2' n='6'>t &lt; u<b f='0.500000'/></a>"), edited);
}

// The XML mode's text shows the whitespace among the children of an element with text: when that
// text is edited, the whitespace is the text's, not written a second time from the original.
TEST(TypesFrom, TheXmlModeKeepsTheWhitespaceOfMixedContentOnce) {
    const abx::FromXmlOptions xml{.xml = true, .typesFrom = {}};
    // The second: whitespace before the first child that turns out to be text, written in its place.
    for (const auto& [before, after] : {std::pair{"<r n='1'><p>a<b/> <c/>x</p></r>", "<r n='2'><p>a<b/> <c/>y</p></r>"},
                                        std::pair{"<r n='1'><p>\n  <b/> x\n</p></r>", "<r n='2'><p>\n  <b/> y\n</p></r>"}}) {
        SCOPED_TRACE(after);
        const std::string original = vantrel::encodeDocument(before, xml).joined();
        EXPECT_EQ(vantrel::encodeDocument(after, abx::FromXmlOptions{.xml = true, .typesFrom = original}).joined(),
                  vantrel::encodeDocument(after, xml).joined());
    }
}

// A name of the original that the parser would not read whole from the text (it holds a byte that
// ends a name, or is empty) does not stand for the text's: the text is read as without an original.
TEST(TypesFrom, NamesThatTheParserWouldEndEarlierAreReadFromTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a b/>", "41 42 58 00 10 32 FF FF 00 03 61 20 62 33 00 00 11"},
        {"<a/ ></a/>", "41 42 58 00 10 32 FF FF 00 02 61 2F 33 00 00 11"},
        {"<a x y=\"1\"/>", "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 03 78 20 79 00 01 31 33 00 00 11"},
        {"<a x=y=\"1\"/>", "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 03 78 3D 79 00 01 31 33 00 00 11"},
        {"<a =\"1\"/>", "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 00 00 01 31 33 00 00 11"},
    };
    for (const auto& [text, original] : cases) {
        std::string plain;
        try {
            vantrel::encodeDocument(text, {});
        } catch (const abx::ParseError& error) {
            plain = error.what();
        }
        ASSERT_FALSE(plain.empty()) << text;
        try {
            encoded(text, hex(original));
            ADD_FAILURE() << text << " was taken";
        } catch (const abx::ParseError& error) {
            EXPECT_EQ(error.what(), plain) << text;
        }
    }
}

// The stream as the tool takes it: blocks handed as they come, dropped at each restart.
struct Handed {
    std::string stream;
    int restarts = 0;
};
Handed handed(const std::string& text, const std::string& original) {
    Handed result;
    const abx::FromXmlOptions options{.xml = false, .typesFrom = original};
    vantrel::encodeDocument(text, options, [&](std::string_view block) { result.stream.append(block); }, [&] {
        result.stream.clear();
        ++result.restarts;
    });
    return result;
}

// An original longer than its longest possible token is read without checks far from its end and
// with them near it: both give the original back for its own text, and the matching's stream for
// an edited one. Handed over in blocks as they come, the stream is the same; where the text parts
// from the original after blocks have left, they are dropped and the matching's stream follows.
TEST(TypesFrom, ALongOriginalGivesTheSameStreamFarFromItsEndAndNearIt) {
    constexpr int CHILDREN = 30'000;  // 11 bytes each: more than twice the longest token, more than a block
    std::string original = hex("41 42 58 00 10 32 FF FF 00 01 61");
    std::string text = "<a>";
    for (int i = 0; i < CHILDREN; ++i) {
        original += i == 0 ? hex("32 FF FF 00 01 62 6F FF FF 00 01 78") : hex("32 00 01 6F 00 02");
        for (int shift = 24; shift >= 0; shift -= 8) original += static_cast<char>(i >> shift & 0xFF);
        original += hex("33 00 01");
        text += "<b x=\"" + std::to_string(i) + "\"/>";
    }
    original += hex("33 00 00 11");
    text += "</a>";
    EXPECT_EQ(encoded(text, original), original);
    EXPECT_EQ(handed(text, original).stream, original);
    const auto edit = [](std::string& changed, int child, const char* value) {
        const std::string was = "x=\"" + std::to_string(child) + "\"";
        changed.replace(changed.find(was), was.size(), std::string("x=\"") + value + "\"");
    };
    // One value changed, near the start or the end: the one pass; two, the second far on: the
    // matching, after blocks were handed; and a value far on that makes the text malformed.
    const struct {
        std::vector<int> children;
        const char* value;
        int restarts;
    } cases[] = {{{1}, "-1", 0}, {{CHILDREN - 1}, "-1", 0}, {{1, CHILDREN - 2}, "-1", 1}, {{CHILDREN - 2}, "\"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children.back());
        std::string changed = text;
        for (const int child : c.children) edit(changed, child, c.value);
        if (c.restarts < 0) {
            EXPECT_THROW(handed(changed, original), abx::ParseError);
            continue;
        }
        const std::string matched = vantrel::encodeMatched(changed, original).joined();
        EXPECT_EQ(encoded(changed, original), matched);
        const Handed stream = handed(changed, original);
        EXPECT_EQ(stream.stream, matched);
        EXPECT_EQ(stream.restarts, c.restarts);
    }
}

TEST(TypesFrom, AnOriginalThatIsNotAValidStreamIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"41 42 58", "Invalid magic number"},
        {"41 42 58 01 10 32 FF FF 00 01 61 33 00 00 11", "Invalid magic number"},
        {"41 42 58 00 20 00 02 41 42", "Invalid START_DOCUMENT data type"},
        {"41 42 58 00 10 11", "No root element found"},
        {"41 42 58 00 10 32 FF FF 00 01 61 33 00 00", "Could not read byte"},
        {"41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00", "Mismatched END_TAG"},
        {"41 42 58 00 10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11", "Multiple root elements found"},
        {"41 42 58 00 10 32 00 05", "Invalid interned string index"},
        {"41 42 58 00 10 32 FF FF 00 01 61 0F 00 00", "Unexpected attribute data type"},
        {"41 42 58 00 10 32 FF FF 00 01 61 6F 00 00 00 00 01", "Could not read int"},
        {"41 42 58 00 10 32 FF FF 00 01 61 89", "Unexpected XML type"},
        {"41 42 58 00 10 24 00 01 78", "Unexpected TEXT outside of element"},
        {"41 42 58 00 10 32 FF FF 00 01 61 33 00 00 33 00 00", "Unexpected END_TAG"},
        {"41 42 58 00 10 32 FF FF 00 01 61 11", "Unclosed elements at END_DOCUMENT"},
        // A valid stream of another document.
        {"41 42 58 00 10 32 FF FF 00 01 62 33 00 00 11", "its root element is 'b', the text's is 'a'"},
    };
    for (const auto& [original, message] : cases) {
        try {
            encoded("<a/>", hex(original));
            ADD_FAILURE() << original << " was taken";
        } catch (const abx::DecodeError& error) {
            EXPECT_EQ(error.what(), "Original stream: " + std::string(message)) << original;
        }
    }
    // The offset is the original's: the bytes read when the fault was found.
    try {
        encoded("<a/>", hex("41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00"));
        ADD_FAILURE() << "was taken";
    } catch (const abx::DecodeError& error) {
        EXPECT_EQ(error.offset, 20u);
    }
    // The text's own errors come first.
    EXPECT_THROW(encoded("<a>", "ABX"), abx::ParseError);
}

}  // namespace typesFromTest
