// With "-i" the output replaces the input; every kind of failing run must leave the input file
// byte for byte as it was, and create nothing next to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace inPlaceFailureTest {

namespace fs = std::filesystem;
using testsupport::hex;

// One failing run: the bytes the tool is given and the error it must end with. The fields are
// filled by position in the tables below, so their order matters.
struct Case {
    std::string title;
    std::string input;
    // Holds only the text between "Error: " and the newline; checkInPlace adds both.
    std::string message;
};

// Runs the tool once per case and compares everything it leaves behind: exit code, both output
// streams, the file and its directory. The checks are EXPECTs, so one failing case does not stop
// the ones after it.
void checkInPlace(const std::string& tool, const std::string& name, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The cases share the same check lines, so without the title a failure would not tell
        // which input caused it.
        SCOPED_TRACE(c.title);
        // A new directory for each case keeps leftovers of one run out of the listing checked for
        // the next.
        testsupport::TempDir dir;
        testsupport::writeFile(dir / name, c.input);
        testsupport::RunOptions options;
        // The tool gets the bare name, which resolves only from this directory.
        options.cwd = dir.path();
        const auto result = testsupport::runTool(tool, {"-i", name}, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        // Compares the whole stream, so an extra notice or a second error line fails the case too.
        EXPECT_EQ(result.err, "Error: " + c.message + "\n");
        // For the "empty file" case this cannot tell an untouched file from a truncated one; the
        // other cases can.
        EXPECT_EQ(testsupport::readFile(dir / name), c.input);
        // The list must hold this one name exactly: a leftover temporary file or journal would add
        // an entry, and a lost input would empty it.
        EXPECT_EQ(testsupport::filesIn(dir.path()), std::vector<std::string>{name});
    }
}

// <a x="1">hi</a> without its magic.
const std::string BODY = hex("10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 24 00 02 68 69 33 00 00 11");
// Kept apart from BODY so that cases can join either one to other bytes. It ends in a zero byte,
// which a std::string made from a plain literal would lose.
const std::string MAGIC = hex("41 42 58 00");

TEST(InPlaceFailure, PelorinKeepsTheInput) {
    // 29 bytes, and the cuts below count from its start: 7 keeps one byte of the first two-byte
    // name index, 21 stops right after the 24 token and before its count, 23 keeps the count 2 but
    // no character of "hi", and size() - 1 drops only the final 11.
    const std::string whole = MAGIC + BODY;
    checkInPlace(testsupport::pelorinPath(), "in.abx", {
        {"empty file", "", "Invalid magic number"},
        {"shorter than the magic", hex("41 42 58"), "Invalid magic number"},
        {"wrong magic", hex("41 42 58 01") + BODY, "Invalid magic number"},
        {"a text file", "<a x=\"1\">hi</a>\n", "Invalid magic number"},
        {"cut between tokens", whole.substr(0, whole.size() - 1), "Could not read byte"},
        {"cut inside a name index", whole.substr(0, 7), "Could not read short"},
        {"cut inside a string count", whole.substr(0, 21), "Could not read unsigned short"},
        {"cut inside a string", whole.substr(0, 23), "Could not read string"},
        {"cut inside an INT", MAGIC + hex("10 32 FF FF 00 01 61 6F FF FF 00 01 78 00 00"), "Could not read int"},
        {"cut inside a byte array", MAGIC + hex("10 32 FF FF 00 01 61 4F FF FF 00 01 78 00 04 01"),
         "Could not read bytes"},
        {"unknown name index", MAGIC + hex("10 32 FF FF 00 01 61 33 00 01"), "Invalid interned string index"},
        {"END_TAG with nothing open", MAGIC + hex("10 33 00 00"), "Unexpected END_TAG"},
        {"element left open", MAGIC + hex("10 32 FF FF 00 01 61 11"), "Unclosed elements at END_DOCUMENT"},
        {"attribute outside an element", MAGIC + hex("10 2F FF FF 00 01 78 00 00"), "Unexpected ATTRIBUTE"},
        {"attribute of type 14", MAGIC + hex("10 32 FF FF 00 01 61 EF FF FF 00 01 78"),
         "Unexpected attribute data type"},
        {"text outside an element", MAGIC + hex("10 24 00 01 78"), "Unexpected TEXT outside of element"},
        {"unnamed kind of a bad type", MAGIC + hex("10 32 FF FF 00 01 61 A7"), "Unexpected XML type"},
        {"bad START_TAG type", MAGIC + hex("10 22 FF FF 00 01 61"), "Invalid START_TAG data type"},
        {"no element", MAGIC + hex("10 11"), "No root element found"},
        {"two top-level elements", MAGIC + hex("10 32 FF FF 00 01 61 33 00 00 32 00 00 33 00 00 11"),
         "Multiple root elements found (use -mr to keep them all)"},
    });
}

TEST(InPlaceFailure, VantrelKeepsTheInput) {
    // One byte over the 65535 that a two-byte length can hold.
    const std::string tooLong(65536, 'n');
    checkInPlace(testsupport::vantrelPath(), "in.xml", {
        {"empty file", "", "Expected opening tag"},
        {"a binary stream", MAGIC + BODY, "Expected opening tag"},
        {"text before the element", "x<a/>", "Expected opening tag"},
        {"end tag first", "</a>", "Unexpected closing tag"},
        {"attribute without a value", "<a b/>", "Invalid attribute format"},
        {"unquoted value", "<a b=1/>", "Attribute value must be quoted"},
        {"value cut off", "<a b='1", "Unclosed attribute value"},
        {"start tag cut off", "<a b='1'", "Expected '>' to close tag"},
        {"mismatched end tag", "<a><b></a></b>", "Mismatched closing tag"},
        {"comment cut off", "<a><!-- x", "Unclosed comment"},
        {"CDATA cut off", "<a><![CDATA[x", "Unclosed CDATA section"},
        {"element left open", "<a><b/>text", "Unclosed element"},
        {"end tag cut off", "<a></a", "Unclosed element"},
        {"two top-level elements", "<a/><!-- c --><b/>", "Multiple root elements found"},
        {"CDATA before the element", "<![CDATA[x]]><a/>", "Unexpected CDATA section before the root element"},
        {"tag name too long", "<" + tooLong + "/>", "String longer than 65535 bytes"},
        {"attribute name too long", "<a " + tooLong + "='1'/>", "String longer than 65535 bytes"},
        {"text too long", "<a>" + tooLong + "</a>", "String longer than 65535 bytes"},
        {"CDATA too long", "<a><![CDATA[" + tooLong + "]]></a>", "String longer than 65535 bytes"},
    });
}

}  // namespace inPlaceFailureTest
