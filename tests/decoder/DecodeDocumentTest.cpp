/*
 * Decodes whole ABX streams and compares the XML text, or the message of the fault, with what is
 * expected. A stream is gone through twice: building a CheckedDocument checks its structure, then
 * writeDocument reads it again and hands the text to a callback in pieces. One table of cases runs
 * both on streams held whole and on streams that trickle in. Further tests cover the XML mode, how
 * far a fault says the stream was read, streams cut short, bytes that change between the passes,
 * and very deep or wide documents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "abxErrors.h"
#include "DecoderTestSupport.h"
#include "TestSupport.h"

using testsupport::hex;

namespace decodeDocumentTest {

// The result is a std::string, not a char pointer, because one expected text contains a zero byte,
// at which a C string would end.
struct Case {
    const char* name;
    const char* stream;  // hex, without the magic
    bool multiRoot;
    std::string result;  // the XML text, or the error message
};

// Takes the stream with its magic. Text and error message share one return value, so a table needs
// a single expected column, and a case that fails where it should decode shows its message in the
// test output.
std::string outcome(const std::string& stream, bool multiRoot) {
    try {
        return decodeToXml(stream, multiRoot);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

// Names a: START_TAG a = 32 FF FF 00 01 61 (index 0); b = 32 FF FF 00 01 62 (index 1).
const Case CASES[] = {
    {"single empty element", "10 32 FF FF 00 01 61 33 00 00 11", false, "<a/>\n"},
    {"worked example",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02 24 00 02 68 69 33 00 00 11",
     false, "<a x=\"1\">hi\n  <b/>\n</a>\n"},
    {"no element", "10 11", false, "No root element found"},
    {"no element, multi-root", "10 11", true, "<root/>\n"},
    {"ends without END_DOCUMENT", "10 32 FF FF 00 01 61 33 00 00", false, "Could not read byte"},
    {"bytes after END_DOCUMENT are never read", "10 32 FF FF 00 01 61 33 00 00 11 FF 00 13", false, "<a/>\n"},
    {"END_DOCUMENT ahead of the document is junk", "11 10 32 FF FF 00 01 61 33 00 00 11", false, "<a/>\n"},
    {"TEXT ahead of the document is junk", "24 00 02 41 42 10 32 FF FF 00 01 61 33 00 00 11", false, "<a/>\n"},
    {"typed junk ahead of the document",
     "76 00 00 00 01 98 00 00 00 00 00 00 00 01 C3 D1 45 00 02 01 02 A7 3F 80 00 00 B7 00 00 00 00 00 00 00 00 "
     "08 10 32 FF FF 00 01 61 33 00 00 11",
     false, "<a/>\n"},
    {"kind 0 with a data type is a bad START_DOCUMENT", "20 00 02 41 42", false, "Invalid START_DOCUMENT data type"},
    {"junk of type 14", "E5 10", false, "Unexpected XML type"},
    {"junk of type 15", "F5 10", false, "Unexpected XML type"},
    {"junk running off the end", "24 00 05 41", false, "Could not read string"},
    {"junk bytes skipped past the end", "45 00 09 41", false, "Could not read byte"},
    {"START_DOCUMENT inside the document is ignored", "10 32 FF FF 00 01 61 10 33 00 00 11", false, "<a/>\n"},
    {"bad END_DOCUMENT type", "10 32 FF FF 00 01 61 33 00 00 21", false, "Invalid END_DOCUMENT data type"},
    {"bad START_TAG type", "10 22 FF FF 00 01 61", false, "Invalid START_TAG data type"},
    {"bad END_TAG type", "10 32 FF FF 00 01 61 23 00 00", false, "Invalid END_TAG data type"},
    {"END_TAG with nothing open", "10 33 00 00", false, "Unexpected END_TAG"},
    {"END_TAG at top level, multi-root", "10 33 00 00", true, "Unexpected END_TAG"},
    {"mismatched END_TAG", "10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00", false, "Mismatched END_TAG"},
    {"END_TAG index out of the table", "10 32 FF FF 00 01 61 33 00 07", false, "Invalid interned string index"},
    {"unclosed element", "10 32 FF FF 00 01 61 11", false, "Unclosed elements at END_DOCUMENT"},
    {"unclosed element, multi-root", "10 32 FF FF 00 01 61 11", true, "Unclosed elements at END_DOCUMENT"},
    {"ATTRIBUTE outside an element", "10 2F FF FF 00 01 78 00 00", false, "Unexpected ATTRIBUTE"},
    {"ATTRIBUTE at top level, multi-root", "10 2F FF FF 00 01 78 00 00", true, "Unexpected ATTRIBUTE"},
    {"ATTRIBUTE of type 0", "10 32 FF FF 00 01 61 0F FF FF 00 01 78", false, "Unexpected attribute data type"},
    {"attributes after a child go to the parent",
     "10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 01 6F FF FF 00 01 78 00 00 00 07 33 00 00 11", false,
     "<a x=\"7\">\n  <b/>\n</a>\n"},
    {"repeated attribute keeps its place and takes the last value",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 79 00 01 31 2F FF FF 00 01 78 00 01 32 "
     "2F 00 01 00 01 33 33 00 00 11",
     false, "<a y=\"3\" x=\"2\"/>\n"},
    {"attributes before and after a child's own, repeated on both sides of it",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 79 00 01 31 32 FF FF 00 01 62 2F FF FF 00 01 7A 00 01 31 33 00 02 "
     "2F FF FF 00 01 78 00 01 34 2F 00 01 00 01 33 2F 00 04 00 01 35 33 00 00 11",
     false, "<a y=\"3\" x=\"5\">\n  <b z=\"1\"/>\n</a>\n"},
    {"a name defined twice is one name: the second value replaces the first",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 2F FF FF 00 01 78 00 01 32 33 00 00 11", false, "<a x=\"2\"/>\n"},
    {"repeated names in a child, none in its parent",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 79 00 01 31 32 FF FF 00 01 62 2F FF FF 00 01 78 00 01 31 "
     "2F 00 03 00 01 32 33 00 02 33 00 00 11",
     false, "<a y=\"1\">\n  <b x=\"2\"/>\n</a>\n"},
    {"empty attribute value", "10 32 FF FF 00 01 61 4F FF FF 00 01 78 00 00 33 00 00 11", false, "<a x=\"\"/>\n"},
    {"text pieces join untrimmed, ahead of the children, in CDATA for the leading space",
     "10 32 FF FF 00 01 61 24 00 03 20 78 20 32 FF FF 00 01 62 33 00 01 24 00 01 79 33 00 00 11", false,
     "<a><![CDATA[ x y]]>\n  <b/>\n</a>\n"},
    {"blank text is dropped everywhere", "10 24 00 03 20 09 0A 32 FF FF 00 01 61 24 00 02 0D 0B 33 00 00 24 00 01 0C 11",
     false, "<a/>\n"},
    {"a zero byte and high bytes are not blank", "10 32 FF FF 00 01 61 24 00 02 00 C3 33 00 00 11", false,
     std::string("<a>\0\xC3</a>\n", 10)},
    {"TEXT with any data type is a string", "10 32 FF FF 00 01 61 B4 00 01 7A 33 00 00 11", false, "<a>z</a>\n"},
    {"text outside the element", "10 24 00 01 78", false, "Unexpected TEXT outside of element"},
    {"top-level text goes to the wrapper", "10 24 00 01 78 32 FF FF 00 01 61 33 00 00 11", true,
     "<root>x\n  <a/>\n</root>\n"},
    {"unnamed kinds are passed over",
     "10 32 FF FF 00 01 61 09 29 00 01 41 39 00 01 41 69 00 00 00 01 33 00 00 11", false, "<a/>\n"},
    {"unnamed kind with NULL_VALUE", "10 19", false, "Unexpected XML type"},
    {"two roots without multi-root",
     "10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11", false,
     "Multiple root elements found (use -mr to keep them all)"},
    {"two roots with multi-root", "10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11", true,
     "<root>\n  <a/>\n  <b/>\n</root>\n"},
    {"an element named root is an ordinary child",
     "10 32 FF FF 00 04 72 6F 6F 74 33 00 00 11", true, "<root>\n  <root/>\n</root>\n"},
    {"interned attribute value names a later element",
     "10 32 FF FF 00 01 61 3F FF FF 00 01 78 FF FF 00 01 62 32 00 02 33 00 02 33 00 00 11", false,
     "<a x=\"b\">\n  <b/>\n</a>\n"},
    {"nothing is escaped: a value with a double quote takes apostrophes, text with '<' is CDATA",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 03 3C 26 22 24 00 02 26 3C 33 00 00 11", false,
     "<a x='<&\"'><![CDATA[&<]]></a>\n"},
    {"text and children, two levels deep",
     "10 32 FF FF 00 01 61 32 FF FF 00 01 62 32 FF FF 00 01 63 32 FF FF 00 01 64 33 00 03 33 00 02 "
     "24 00 01 74 33 00 01 33 00 00 11",
     false, "<a>\n  <b>t\n    <c>\n      <d/>\n    </c>\n  </b>\n</a>\n"},
    {"content after the first child at two levels, each gathered whole",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 24 00 01 74 32 FF FF 00 01 63 33 00 03 "
     "2F FF FF 00 01 79 00 01 32 33 00 02 24 00 01 75 2F 00 04 00 01 33 33 00 00 11",
     false, "<a x=\"1\" y=\"3\">u\n  <b y=\"2\">t\n    <c/>\n  </b>\n</a>\n"},
    {"a name defined before the first child, repeated after it",
     "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02 2F 00 01 00 01 32 33 00 00 11", false,
     "<a x=\"2\">\n  <b/>\n</a>\n"},
    {"top-level text after an element goes to the wrapper too",
     "10 24 00 01 78 32 FF FF 00 01 61 33 00 00 24 00 01 79 11", true, "<root>xy\n  <a/>\n</root>\n"},
    {"text joined across a child before it is written: a \"]]>\" made of two pieces is split",
     "10 32 FF FF 00 01 61 24 00 03 3C 5D 5D 32 FF FF 00 01 62 33 00 01 24 00 01 3E 33 00 00 11", false,
     "<a><![CDATA[<]]]]><![CDATA[>]]>\n  <b/>\n</a>\n"},
};

// In a token byte the low four bits are the kind and the high four the data type: 32 is START_TAG,
// 33 END_TAG, 2F an ATTRIBUTE with a string, 24 TEXT. The worked example opens a (index 0), gives
// it x (index 1) with the value "1", opens b (index 2), closes it by 33 00 02, adds the text "hi"
// to a and closes a by 33 00 00.
TEST(DecodeDocument, Cases) {
    for (const Case& c : CASES) EXPECT_EQ(outcome(hex("41 42 58 00") + hex(c.stream), c.multiRoot), c.result) << c.name;
}

// A stream read as it arrives, into memory that moves, decodes as one held whole.
TEST(DecodeDocument, CasesStreamed) {
    for (const Case& c : CASES) {
        // Each case needs its own reader, since decoding moves it along and fills its table of
        // strings.
        pelorin::AbxReader reader = trickledReader(hex("41 42 58 00") + hex(c.stream));
        std::string result;
        try {
            pelorin::CheckedDocument document(reader, c.multiRoot);
            // The options are the same for each case, so the <root> wrapper has to come from the
            // multiRoot flag given to the document above.
            pelorin::writeDocument(document, abx::ToXmlOptions{}, [&result](std::string_view bytes) { result.append(bytes); });
        } catch (const std::runtime_error& error) {
            // Replaces whatever the callback had already gathered, so a fault never leaves half a
            // document in front of its message.
            result = error.what();
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// The XML mode refuses the first element, in document order, whose name, value or text XML 1.0
// cannot carry, before anything is written; bytes that only join into a character are carried.
TEST(DecodeDocument, XmlModeRefusesTheFirstElementItCannotCarry) {
    // In the first case the stream has b's bad byte before a's, but a is named, since a comes
    // first in the document and its text counts as a whole, wherever it stands. A string such as
    // "1x" is fine as an interned value and is refused only once a later ATTRIBUTE uses it as a
    // name. C3 and A9 from two TEXT tokens join into one character, unless a child between them
    // splits the text into two runs, as with D8 and 8A.
    const Case cases[] = {
        {"text of the parent after a child, both with a control byte",
         "10 32 FF FF 00 01 61 32 FF FF 00 01 62 24 00 01 01 33 00 01 24 00 01 02 33 00 00 11", false,
         "The text of element 'a' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"a child's control byte", "10 32 FF FF 00 01 61 32 FF FF 00 01 62 24 00 01 01 33 00 01 33 00 00 11", false,
         "The text of element 'b' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"an attribute name that is not a name", "10 32 FF FF 00 01 61 2F FF FF 00 02 31 78 00 01 76 33 00 00 11", false,
         "Attribute name '1x' of element 'a' is not an XML name, which XML 1.0 cannot carry (convert without --xml)"},
        {"an attribute name that an interned value defined first",
         "10 32 FF FF 00 01 61 3F FF FF 00 01 78 FF FF 00 02 31 78 32 FF FF 00 01 62 2F 00 02 00 01 76 33 00 03 33 00 00 11",
         false, "Attribute name '1x' of element 'b' is not an XML name, which XML 1.0 cannot carry (convert without --xml)"},
        {"a value that is not UTF-8", "10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 C3 33 00 00 11", false,
         "Attribute 'x' of element 'a' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"a character split over two TEXT tokens", "10 32 FF FF 00 01 61 24 00 01 C3 24 00 01 A9 33 00 00 11", false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC3\xA9</a>\n"},
        // Text among children is written in runs, each of which must be carried.
        {"a character split by a child", "10 32 FF FF 00 01 61 24 00 01 D8 32 FF FF 00 01 62 33 00 01 24 00 01 8A 33 00 00 11",
         false, "The text of element 'a' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"a character split over two TEXT tokens after a child",
         "10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 01 24 00 01 C3 24 00 01 A9 33 00 00 11", false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/>\xC3\xA9</a>\n"},
        // Whitespace with a vertical tab or a form feed, where it would be written and where not.
        {"an element's only text, a vertical tab", "10 32 FF FF 00 01 61 24 00 01 0B 33 00 00 11", false,
         "The text of element 'a' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"a form feed among mixed content",
         "10 32 FF FF 00 01 70 24 00 01 78 32 FF FF 00 01 62 33 00 01 24 00 01 0C 33 00 00 11", false,
         "The text of element 'p' holds a byte, which XML 1.0 cannot carry (convert without --xml)"},
        {"a vertical tab between elements, layout",
         "10 32 FF FF 00 01 72 32 FF FF 00 01 62 33 00 01 24 00 02 0A 0B 32 FF FF 00 01 63 33 00 02 33 00 00 11", false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <b/>\n  <c/>\n</r>\n"},
    };
    for (const Case& c : cases) {
        std::string result;
        try {
            // The third argument turns on the XML mode; the other tests leave it out and get text
            // without a declaration or escapes.
            result = decodeToXml(hex("41 42 58 00") + hex(c.stream), c.multiRoot, true);
        } catch (const std::runtime_error& error) {
            result = error.what();
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Far from the end of the stream, a value is checked in runs of sixteen bytes, reading past it:
// each byte that matters is found at each place of a run, in a string value and an interned one,
// and nothing past the value counts.
TEST(DecodeDocument, XmlModeChecksEveryByteOfAValueFarFromTheEnd) {
    // Puts the two-byte big-endian length before the bytes: 60000 becomes EA 60. More than 65535
    // bytes would lose the upper bits of the length, so longer text has to be split into several
    // tokens.
    const auto counted = [](std::string_view bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xFF)} + std::string(bytes);
    };
    const std::string refused = "Attribute 'x' of element 'b' holds a byte, which XML 1.0 cannot carry (convert without --xml)";
    // A lone C3 is refused because neither a 'v' nor the 33 after the value can continue it, while
    // C3 A9 is a whole character. The tab must come out as a reference, since an XML parser turns
    // a literal tab in an attribute value into a space.
    const struct {
        std::string byte;
        std::string written;  // as the value shows it, or empty where it is refused
    } bytes[] = {{"&", "&amp;"}, {"<", "&lt;"}, {"\"", "&quot;"}, {">", ">"}, {"\t", "&#x9;"},
                 {"\x01", ""}, {"\xC3", ""}, {"\xC3\xA9", "\xC3\xA9"}};
    // One below, at and one above one and two runs of sixteen, plus very short values. The places
    // are the first, middle and last byte; for size 1 all three are 0, for size 2 they are 0, 1
    // and 1.
    for (const std::size_t size : {1, 2, 15, 16, 17, 31, 32, 33}) {
        for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            for (const auto& b : bytes) {
                for (const bool interned : {false, true}) {
                    std::string value(size, 'v');
                    // Replaces one 'v' by one or two bytes, so with C3 A9 a value of size 16
                    // becomes 17 long. The length is therefore taken by counted() afterwards, not
                    // from size.
                    value.replace(at, 1, b.byte);
                    // a (index 0) holds b (1) with x (2), then c, whose text runs on far past the
                    // value. The bytes after the value, b's END_TAG, are control bytes but its first.
                    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62") +
                                         (interned ? hex("3F FF FF 00 01 78 FF FF") : hex("2F FF FF 00 01 78")) +
                                         counted(value) + hex("33 00 01 32 FF FF 00 01 63");
                    // Three texts of 60000 bytes put about 180000 bytes between the value and the
                    // end of the stream.
                    for (int piece = 0; piece < 3; ++piece) stream += hex("24") + counted(std::string(60000, 'p'));
                    // An interned value takes an index of its own, 3, which moves c from 3 to 4;
                    // the END_TAG of c has to follow.
                    stream += hex(interned ? "33 00 04 33 00 00 11" : "33 00 03 33 00 00 11");
                    std::string result;
                    try {
                        result = decodeToXml(stream, false, true);
                    } catch (const std::runtime_error& error) {
                        result = error.what();
                    }
                    std::string expected = refused;
                    if (!b.written.empty()) {
                        std::string shown = value;
                        // The offset still holds because only 'v's stand before it. The whole byte
                        // sequence is replaced by its written form: "&v" becomes "&amp;v".
                        shown.replace(at, b.byte.size(), b.written);
                        expected = "<b x=\"" + shown + "\"/>";
                    }
                    // Searched for rather than compared, as the text of c makes up nearly all of
                    // the output; the failure message shows just its start for the same reason.
                    EXPECT_NE(result.find(expected), std::string::npos) << size << " " << at << " " << interned << " " << result.substr(0, 200);
                }
            }
        }
    }
}

TEST(DecodeDocument, MagicIsChecked) {
    // In multi-root mode 10 11 after a right magic decodes to <root/>, so these streams can fail
    // only for their first four bytes. An empty stream and one of three bytes get the same message
    // as a wrong one.
    for (const char* stream : {"", "41 42 58", "41 42 58 01 10 11", "00 00 00 00 10 11"})
        EXPECT_EQ(outcome(hex(stream), true), "Invalid magic number") << stream;
}

TEST(DecodeDocument, StructuralErrorsAreDecodeErrors) {
    const std::string stream = hex("41 42 58 00 10 33 00 00");
    pelorin::AbxReader reader(stream);
    // Building the document is enough to raise the fault; nothing has to be written. The type
    // matters because the other helpers catch the base class and would accept any
    // std::runtime_error.
    EXPECT_THROW(pelorin::CheckedDocument(reader, false), abx::DecodeError);
}

// Each fault carries how many bytes had been read when it was found, in both modes.
TEST(DecodeDocument, AFaultSaysHowFarTheStreamWasRead) {
    // The offset counts whole reads, including the token that is at fault. The mismatched END_TAG
    // gives 4 for the magic, 1 for START_DOCUMENT, 6 for each START_TAG and 3 for itself, so 20. A
    // read that fails adds nothing: a wrong magic stays at 0, and the last case stops at 14,
    // behind the attribute's name, although two bytes of the int are there.
    const struct {
        const char* stream;
        bool multiRoot;
        const char* message;
        std::size_t offset;
    } cases[] = {
        {"41 42 58 01 10 11", false, "Invalid magic number", 0},
        {"41 42 58 00 20", true, "Invalid START_DOCUMENT data type", 5},
        {"41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 00", false, "Mismatched END_TAG", 20},
        {"41 42 58 00 10 24 00 01 78", false, "Unexpected TEXT outside of element", 9},
        {"41 42 58 00 10 0F", true, "Unexpected ATTRIBUTE", 6},
        {"41 42 58 00 10 32 FF FF 00 01 61 11", true, "Unclosed elements at END_DOCUMENT", 12},
        {"41 42 58 00 10 11", false, "No root element found", 6},
        {"41 42 58 00 10 32 FF FF 00 01 61 6F 00 00 00 00", false, "Could not read int", 14},
    };
    for (const auto& c : cases) {
        try {
            decodeToXml(hex(c.stream), c.multiRoot);
            // Reached only when nothing was thrown; without it, a stream that wrongly decodes
            // would pass unnoticed.
            ADD_FAILURE() << c.stream << " was decoded";
        } catch (const abx::DecodeError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.stream;
            EXPECT_EQ(error.offset, c.offset) << c.stream;
        }
    }
}

TEST(DecodeDocument, TheWritersFourShapes) {
    // a: x="1", text hi, children b (empty) and c (text t).
    const std::string stream = hex(
        "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02 24 00 02 68 69 "
        "32 FF FF 00 01 63 24 00 01 74 33 00 03 33 00 00 11");
    // The text "hi" follows b in the stream but is written ahead of it, as the text of an element
    // is gathered before its children are written. Without the XML mode this holds for text and
    // children mixed in any order.
    EXPECT_EQ(decodeToXml(stream), "<a x=\"1\">hi\n  <b/>\n  <c>t</c>\n</a>\n");
}

// Far from its end a stream is read without a check per read: one cut short there fails with the
// same message as a short one cut at the same token.
TEST(DecodeDocument, CutShortAfterALongStartFailsAsAShortOne) {
    // Adds three attributes, v0 to v2, each with a value of 60000 bytes (EA 60), so a tail starts
    // more than 180000 bytes into the stream.
    std::string longStart = hex("41 42 58 00 10 32 FF FF 00 01 61");
    for (int i = 0; i < 3; ++i) longStart += hex("2F FF FF 00 02 76") + static_cast<char>('0' + i) + hex("EA 60") + std::string(60000, 'v');
    // Leaves the same element open as the long start, so a tail means the same after either and
    // the messages can be compared.
    const std::string shortStart = hex("41 42 58 00 10 32 FF FF 00 01 61");
    // The cuts fall in turn before a token, in the index of a name, in a new name, and in the
    // value of each type. In 2F FF FF 00 01 78 00 05 41 the name x is whole and the value has one
    // of its five bytes.
    const std::pair<const char*, const char*> tails[] = {
        {"", "Could not read byte"},
        {"6F 00", "Could not read short"},
        {"6F FF FF 00 01", "Could not read string"},
        {"6F FF FF 00 01 78 00 00 00", "Could not read int"},
        {"7F FF FF 00 01 78 00 00 00", "Could not read int"},
        {"8F FF FF 00 01 78 00 00 00 00 00 00 00", "Could not read long"},
        {"AF FF FF 00 01 78 00 00 00", "Could not read float"},
        {"BF FF FF 00 01 78 00 00 00 00 00 00 00", "Could not read double"},
        {"2F FF FF 00 01 78 00", "Could not read unsigned short"},
        {"2F FF FF 00 01 78 00 05 41", "Could not read string"},
        {"3F FF FF 00 01 78 FF FF 00 03 41", "Could not read string"},
        {"4F FF FF 00 01 78 00", "Could not read short"},
        {"5F FF FF 00 01 78 00 09 41", "Could not read bytes"},
        {"24 00 04 41", "Could not read string"},
        {"33 00", "Could not read short"},
    };
    for (const auto& [tail, message] : tails) {
        EXPECT_EQ(outcome(shortStart + hex(tail), false), message) << tail;
        EXPECT_EQ(outcome(longStart + hex(tail), false), message) << tail;
    }
    // The longest tokens, one byte short: a string value of the longest length, and a new name
    // with a new interned value, both of the longest length.
    const std::string longest = std::string(65535, 'n');
    // Index 1 is v0, already defined by the long start, so the name is fine and only the value is
    // cut: FF FF announces 65535 bytes and 65534 follow.
    EXPECT_EQ(outcome(longStart + hex("2F 00 01 FF FF") + longest.substr(1), false), "Could not read string");
    // Each FF FF FF FF is the marker of a new string followed by the length 65535. The name is
    // there in full, and the value lacks its last byte.
    EXPECT_EQ(outcome(longStart + hex("3F FF FF FF FF") + longest + hex("FF FF FF FF") + longest.substr(1), false),
              "Could not read string");
}

// The writing pass reads the stream again; bytes changed in between (another process writing to a
// mapped file) make a different document, but never a read out of place.
TEST(DecodeDocument, BytesChangedBetweenThePassesAreReadSafely) {
    for (const bool multiRoot : {false, true}) {
        std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 00 33 00 00 11");
        pelorin::AbxReader reader(stream);
        // The check passes on the unchanged bytes, so what the document knows from here on belongs
        // to a stream that the next line alters.
        pelorin::CheckedDocument document = pelorin::checkDocument(reader, abx::ToXmlOptions{multiRoot, false});
        // Offsets 0 to 3 are the magic and 4 is START_DOCUMENT. The reader sees the change because
        // it reads this very string. The name after the changed byte is still a new interned
        // string of the same length, so the later tokens stay aligned.
        stream[5] = 0x33;  // the START_TAG is now an END_TAG: the ATTRIBUTE and END_TAG after it have no element
        std::string result;
        pelorin::writeDocument(document, abx::ToXmlOptions{multiRoot, false}, [&result](std::string_view bytes) { result.append(bytes); });
        // The wrapper doesn't depend on the stream's elements, so it is still written; without it
        // nothing is left. An exception from the writing pass would fail the test.
        EXPECT_EQ(result, multiRoot ? "<root/>\n" : "") << multiRoot;
    }
}

// The writing pass tells every few MiB where the stream's bytes are no longer needed, in order,
// and writes the same text as without being asked.
TEST(DecodeDocument, WritingReleasesTheStreamBehindIt) {
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    // Each child takes 60014 bytes, about 12 million in all, enough for more than one release.
    // Each START_TAG defines "b" anew under another index, yet 33 00 01 closes them all: an
    // END_TAG is matched by name, not by index. The attribute uses index 1 too, so it is also
    // named b.
    for (int i = 0; i < 200; ++i) stream += hex("32 FF FF 00 01 62") + hex("2F 00 01 EA 60") + std::string(60000, 'v') + hex("33 00 01");
    stream += hex("33 00 00 11");
    std::vector<std::size_t> offsets;
    std::string released;
    {
        pelorin::AbxReader reader(stream);
        pelorin::CheckedDocument document = pelorin::checkDocument(reader, abx::ToXmlOptions{});
        // The last argument is the release callback, called with an offset into the stream; the
        // call in decodeToXml below serves as the run without it.
        pelorin::writeDocument(document, abx::ToXmlOptions{}, [&released](std::string_view bytes) { released.append(bytes); },
                               [&offsets](std::size_t offset) { offsets.push_back(offset); });
    }
    EXPECT_EQ(released, decodeToXml(stream));
    // Has to stop the test on failure, since back() on an empty vector is undefined; two offsets
    // are also the least that can show an order.
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Even the last release leaves the end of the stream alone, which is still to be read when it
    // is made.
    EXPECT_LT(offsets.back(), stream.size());
}

TEST(DecodeDocument, MillionLevelsDecodeAndRelease) {
    constexpr int depth = 1'000'000;
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    // Three bytes to open and three to close each level, so the string grows without being moved.
    stream.reserve(stream.size() + depth * 6);
    // Starts at 1 because the prefix has already opened the outermost element; the closing loop
    // starts at 0 to close that one as well. At a million levels, code that called itself once per
    // level would be likely to run out of stack.
    for (int i = 1; i < depth; ++i) stream += hex("32 00 00");
    for (int i = 0; i < depth; ++i) stream += hex("33 00 00");
    stream += hex("11");
    const std::vector<DecodedElement> elements = decodeElements(stream);
    ASSERT_EQ(elements.size(), static_cast<std::size_t>(depth));
    // Depth counts from 0 and the elements come in document order, so the last one is the
    // innermost, at 999999.
    EXPECT_EQ(elements.back().depth, static_cast<std::size_t>(depth - 1));
    EXPECT_FALSE(elements.back().hasChildren);
}

TEST(DecodeDocument, ManyAttributesStayInFirstAppearanceOrder) {
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    constexpr int count = 100'000;
    const auto nameOf = [](int i) { return std::string("n").append(std::to_string(i)); };
    for (int i = 0; i < count; ++i) {
        const std::string name = nameOf(i);
        stream += hex("6F FF FF 00");
        // One byte is enough for the low half of the length, as the names run from "n0" to
        // "n99999", at most six characters.
        stream += static_cast<char>(name.size());
        stream += name;
        stream += hex("00 00 00 01");
    }
    // Index 0 is the element a, so n0 has index 1. The names defined go well past 65535, the
    // highest number a two-byte index can hold, so the repeat has to be one of the early ones.
    stream += hex("6F 00 01 00 00 00 02") + hex("33 00 00 11");  // n0 again, now 2
    // Takes a copy of the list: at() returns a reference into a vector that is gone at the end of
    // this statement.
    const auto attributes = decodeElements(stream).at(0).attributes;
    ASSERT_EQ(attributes.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(attributes[i].first, nameOf(i));
        // The repeat changes the value of n0 but not its place: it is still first, not behind
        // n99999.
        ASSERT_EQ(attributes[i].second, i == 0 ? "2" : "1");
    }
}

}  // namespace decodeDocumentTest
