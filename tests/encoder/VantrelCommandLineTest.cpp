/*
 * Runs the built vantrel tool as a process and compares what can be seen from outside: exit code,
 * standard output, standard error and the files left in its working directory. Most tests only
 * fill a table of cases and pass it to check, which sets up a directory, runs the tool there and
 * lists the directory again. The tests that need a FIFO or an unusable standard output call
 * runTool themselves. Expected streams are spelled out as bytes or put together here by hand, so
 * the encoder is never used to confirm its own output.
 */
#include "TestSupport.h"
#include "abxVersion.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantrelCommandLineTest {

namespace fs = std::filesystem;
using testsupport::hex;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::vantrelPath;
using testsupport::writeFile;

// Compared byte for byte, so a change to the tool's help text has to be made here as well. It is
// expected on standard output with exit code 0 when asked for, and on standard error with exit
// code 1 after an argument error, there behind the error line. A run without arguments gives the
// usage alone.
const std::string USAGE =
    "usage: vantrel [-i] [--xml] [--types-from ORIGINAL] input [output]\n"
    "\n"
    "Converts between human-readable XML and Android Binary XML.\n\n"
    "When invoked with the '-i' argument, the output of a successful conversion\n"
    "will overwrite the original input file\n"
    "\n"
    "With '--types-from ORIGINAL', attributes keep the types that they have in\n"
    "ORIGINAL, the stream the text was converted from, where their values allow;\n"
    "an unedited text then converts back to the same bytes.\n"
    "\n"
    "Use '-' as input to read from stdin. When reading from stdin,\n"
    "output path must be specified.\n"
    "\n"
    "With '--xml' the input is read as XML 1.0: references and entities are decoded,\n"
    "a DOCTYPE and processing instructions are passed over.\n";

// The child stands before the text, so the stream also shows that document order is kept: b is
// begun and ended before hi is written.
const std::string XML = "<a x=\"1\"><b/>hi</a>";
// FF FF announces a name written out in place, which then takes the next index: a is 0, x is 1 and
// b is 2. The end tags refer back to those, 00 02 for b and 00 00 for a.
const std::string ABX = hex(
    "41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 32 FF FF 00 01 62 33 00 02 24 00 02 68 69 33 00 00 11");
// One byte more than 65535, the largest length that the two length bytes in front of a string can
// hold, so this is the shortest value that has to be refused.
const std::string LONG_VALUE = "<a b='" + std::string(65536, 'v') + "'/>";

// Files of a working directory: name to bytes; a name ending in '/' is a directory.
using Files = std::map<std::string, std::string>;

// One run of the tool. The directory is filled from before, and after is its whole expected
// content, so an input that was changed or a temporary file left behind fails the case just as a
// wrong output does.
struct Case {
    std::string title;
    Files before;
    std::vector<std::string> args;
    std::string input;  // standard input
    int exitCode;
    std::string out;
    std::string err;
    Files after;
};

// Reads one level only: a directory is recorded by name with empty bytes and its contents are not
// looked at. The iteration order of the directory is unspecified, but the map sorts by name, so
// comparing two listings does not depend on it.
Files listFiles(const fs::path& dir) {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Whatever is not a directory is opened and read to its end. A FIFO here could block the
        // test, so the FIFO runs stay outside check.
        if (entry.is_directory())
            files[name + "/"] = "";
        else
            files[name] = readFile(entry.path());
    }
    return files;
}

// Runs each case in a directory of its own. The checks are EXPECT, so one failing case reports all
// of its differences and the cases after it still run.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        for (const auto& [name, bytes] : c.before) {
            if (name.ends_with('/'))
                fs::create_directory(dir / name);
            else
                writeFile(dir / name, bytes);
        }
        testsupport::RunOptions options;
        options.input = c.input;
        // The tool runs inside the case's directory. Arguments can then be bare file names, and
        // the messages that repeat them hold no temporary path.
        options.cwd = dir.path();
        const auto result = runTool(vantrelPath(), c.args, options);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(listFiles(dir.path()), c.after);
    }
}

// In these cases the files must be the same afterwards and standard output must stay empty.
TEST(VantrelCommandLine, ReportsArgumentErrorsWithTheUsage) {
    const Files files{{"a.xml", XML}};
    // An empty argument does not count as the input path, so two of them still leave it missing.
    // Once both paths are set, even an empty argument is one too many, and reading stops there:
    // the -i after the third path changes nothing. A lone dash with -i is refused although input
    // is waiting, because there is no file to overwrite.
    check({
        {"no arguments", files, {}, "", 1, "", USAGE, files},
        {"flag alone", files, {"-i"}, "", 1, "", "Error: Input path is required\n" + USAGE, files},
        {"flag twice", files, {"-i", "-i"}, "", 1, "", "Error: Input path is required\n" + USAGE, files},
        {"empty paths", files, {"", ""}, "", 1, "", "Error: Input path is required\n" + USAGE, files},
        {"no output", files, {"a.xml"}, "", 1, "", "Error: Output path is required\n" + USAGE, files},
        {"stdin in place", files, {"-i", "-"}, XML, 1, "",
         "Error: Cannot overwrite stdin, output path is required\n" + USAGE, files},
        {"third path", files, {"a.xml", "b.abx", "c"}, "", 1, "", "Error: Too many arguments\n" + USAGE, files},
        {"empty third path", files, {"a.xml", "b.abx", ""}, "", 1, "", "Error: Too many arguments\n" + USAGE,
         files},
        {"later arguments unread", files, {"a.xml", "b.abx", "c", "-i"}, "", 1, "",
         "Error: Too many arguments\n" + USAGE, files},
    });
}

// -h, --help and --version end the run with 0 wherever they stand before a third path; a file of
// that name is reached through a directory.
TEST(VantrelCommandLine, PrintsHelpAndVersionOnStandardOutput) {
    const Files files{{"a.xml", XML}};
    // With --version between -i and a.xml the file must stay as it is, since the option ends the
    // run before any conversion. ABX_VERSION is joined to the literals beside it and therefore has
    // to be a string literal itself.
    check({
        {"-h", files, {"-h"}, "", 0, USAGE, "", files},
        {"--help after the paths", files, {"a.xml", "b.abx", "--help"}, "", 0, USAGE, "", files},
        {"--version", files, {"-i", "--version", "a.xml"}, "", 0, "vantrel " ABX_VERSION "\n", "", files},
        {"a file named --help", {{"--help", XML}}, {"./--help", "b.abx"}, "", 0,
         "Successfully converted ./--help to b.abx\n", "", {{"--help", XML}, {"b.abx", ABX}}},
        {"--help after a third path", files, {"a.xml", "b.abx", "c", "--help"}, "", 1, "",
         "Error: Too many arguments\n" + USAGE, files},
    });
}

// XML and ABX are the same document in both forms, so most cases differ only in how the paths are
// given.
TEST(VantrelCommandLine, ConvertsToTheNamedOrTheInputFile) {
    const Files files{{"a.xml", XML}};
    // The -i flag counts only when no output is named. A dash means standard input as the first
    // path but an ordinary file name as the second. The old b.abx holds 100 bytes against the 38
    // of the new stream, so a tail that was not cut off would show. A declaration or a comment
    // outside the root adds nothing to the stream, which is why those cases expect plain ABX too.
    check({
        {"two paths", files, {"a.xml", "b.abx"}, "", 0, "Successfully converted a.xml to b.abx\n", "",
         {{"a.xml", XML}, {"b.abx", ABX}}},
        {"flag ignored with an output", files, {"a.xml", "b.abx", "-i"}, "", 0,
         "Successfully converted a.xml to b.abx\n", "", {{"a.xml", XML}, {"b.abx", ABX}}},
        {"flag first", files, {"-i", "a.xml", "b.abx"}, "", 0, "Successfully converted a.xml to b.abx\n", "",
         {{"a.xml", XML}, {"b.abx", ABX}}},
        {"in place", files, {"a.xml", "-i"}, "", 0, "Successfully converted a.xml to a.xml\n", "",
         {{"a.xml", ABX}}},
        {"same path twice", files, {"a.xml", "a.xml"}, "", 0, "Successfully converted a.xml to a.xml\n", "",
         {{"a.xml", ABX}}},
        {"empty first argument", files, {"", "a.xml", "b.abx"}, "", 0, "Successfully converted a.xml to b.abx\n",
         "", {{"a.xml", XML}, {"b.abx", ABX}}},
        {"standard input", files, {"-", "out.abx"}, XML, 0, "Successfully converted stdin to out.abx\n", "",
         {{"a.xml", XML}, {"out.abx", ABX}}},
        {"output named -", files, {"a.xml", "-"}, "", 0, "Successfully converted a.xml to -\n", "",
         {{"a.xml", XML}, {"-", ABX}}},
        {"existing output truncated", {{"a.xml", XML}, {"b.abx", std::string(100, 'x')}}, {"a.xml", "b.abx"}, "",
         0, "Successfully converted a.xml to b.abx\n", "", {{"a.xml", XML}, {"b.abx", ABX}}},
        {"declaration skipped", {{"d.xml", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n" + XML}},
         {"d.xml", "d.abx"}, "", 0, "Successfully converted d.xml to d.abx\n", "",
         {{"d.xml", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n" + XML}, {"d.abx", ABX}}},
        {"leading comment passed over", {}, {"-", "c.abx"}, "<!-- settings -->\n" + XML + "\n<!-- end -->", 0,
         "Successfully converted stdin to c.abx\n", "", {{"c.abx", ABX}}},
        {"one empty element", {}, {"-", "e.abx"}, "<a/>", 0, "Successfully converted stdin to e.abx\n", "",
         {{"e.abx", hex("41 42 58 00 10 32 FF FF 00 01 61 33 00 00 11")}}},
    });
}

// Files before and after are equal in each case, so neither a partial output nor a helper file may
// remain, even when the error comes late.
TEST(VantrelCommandLine, LeavesTheOutputUntouchedWhenTheInputFails) {
    const std::string bad = "<a>< /a></a>";
    // An error after some megabytes of output, which the tool has begun to write by then.
    std::string late = "<r>";
    // After the first, each element takes 12 bytes in the stream: three each for the start tag,
    // the attribute's type and name, its value with the length, and the end tag. That makes about
    // 2.4 million bytes before the error.
    for (int i = 0; i < 200'000; ++i) late += "<a b='1'/>";
    late += "< /a></r>";
    // An unknown option such as -x is taken for a path, hence the message about opening it. A
    // directory gets the message about reading instead. With /dev/full as output the parse error
    // must be the one reported, not the failure to write.
    check({
        {"parse error after the first blocks, in place", {{"a.xml", late}}, {"-i", "a.xml"}, "", 1, "",
         "Error: Unexpected closing tag\n", {{"a.xml", late}}},
        {"parse error after the first blocks, existing output", {{"a.xml", late}, {"b.abx", "keep"}}, {"a.xml", "b.abx"},
         "", 1, "", "Error: Unexpected closing tag\n", {{"a.xml", late}, {"b.abx", "keep"}}},
        {"parse error after the first blocks, to a device", {{"a.xml", late}}, {"a.xml", "/dev/full"}, "", 1, "",
         "Error: Unexpected closing tag\n", {{"a.xml", late}}},
        {"missing input", {{"out.abx", "keep"}}, {"missing.xml", "out.abx"}, "", 1, "",
         "Error: Could not open input file\n", {{"out.abx", "keep"}}},
        {"dash-led path", {}, {"-x", "out.abx"}, "", 1, "", "Error: Could not open input file\n", {}},
        {"unreadable input", {{"dir/", ""}}, {"dir", "out.abx"}, "", 1, "", "Error: Could not read input file\n",
         {{"dir/", ""}}},
        {"parse error in place", {{"a.xml", bad}}, {"-i", "a.xml"}, "", 1, "", "Error: Unexpected closing tag\n",
         {{"a.xml", bad}}},
        {"parse error, existing output", {{"a.xml", bad}, {"b.abx", "keep"}}, {"a.xml", "b.abx"}, "", 1, "",
         "Error: Unexpected closing tag\n", {{"a.xml", bad}, {"b.abx", "keep"}}},
        {"string too long in place", {{"a.xml", LONG_VALUE}}, {"a.xml", "-i"}, "", 1, "",
         "Error: String longer than 65535 bytes\n", {{"a.xml", LONG_VALUE}}},
        {"string too long, existing output", {{"b.abx", "keep"}}, {"-", "b.abx"}, LONG_VALUE, 1, "",
         "Error: String longer than 65535 bytes\n", {{"b.abx", "keep"}}},
        {"empty file", {{"e.xml", ""}}, {"e.xml", "e.abx"}, "", 1, "", "Error: Expected opening tag\n",
         {{"e.xml", ""}}},
        {"empty standard input", {}, {"-", "e.abx"}, "", 1, "", "Error: Expected opening tag\n", {}},
    });
}

// In the XML mode, whitespace between children that turns out to be text once the first blocks
// of the output are written: every run stands in its place, in a file, in place and in a FIFO.
TEST(VantrelCommandLine, XmlModeWritesLateTextInItsPlace) {
    // A stream of some megabytes, so that a file has been given blocks on the writing thread by
    // the time the text is read again.
    std::string text = "<r>";
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 72");
    // Each further round adds 12 bytes, six for the whitespace text and three for each tag, about
    // 3.6 million in all.
    for (int i = 0; i < 300'000; ++i) {
        text += "\n  <a/>";
        // Only the first a defines its name; it gets index 1, after r, and later rounds refer to
        // it.
        stream += hex(i == 0 ? "24 00 03 0A 20 20 32 FF FF 00 01 61 33 00 01" : "24 00 03 0A 20 20 32 00 01 33 00 01");
    }
    // This x at the very end makes r an element with text, which turns the 300,000 whitespace runs
    // before it into text that has to be written. The last run keeps its newline and is expected
    // as the two bytes 0A 78.
    text += "\nx</r>";
    stream += hex("24 00 02 0A 78 33 00 00 11");
    check({
        {"new file", {{"a.xml", text}}, {"--xml", "a.xml", "b.abx"}, "", 0, "Successfully converted a.xml to b.abx\n", "",
         {{"a.xml", text}, {"b.abx", stream}}},
        {"in place", {{"a.xml", text}}, {"--xml", "-i", "a.xml"}, "", 0, "Successfully converted a.xml to a.xml\n", "",
         {{"a.xml", stream}}},
        {"standard input, existing output", {{"b.abx", "old"}}, {"--xml", "-", "b.abx"}, text, 0,
         "Successfully converted stdin to b.abx\n", "", {{"b.abx", stream}}},
    });
#ifndef _WIN32  // no FIFOs there
    TempDir dir;
    writeFile(dir / "a.xml", text);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Opening a FIFO blocks until its other end is opened too, so the reader has to run on its own
    // thread and be started before the tool.
    auto reader = std::async(std::launch::async, [&] { return readFile(dir / "fifo"); });
    testsupport::RunOptions options;
    options.cwd = dir.path();
    EXPECT_EQ(runTool(vantrelPath(), {"--xml", "a.xml", "fifo"}, options).exitCode, 0);
    // Waits until the writer has closed the FIFO. Bytes sent through it cannot be taken back, so
    // equality also shows that nothing was sent too early and then written again.
    EXPECT_EQ(reader.get(), stream);
#endif
}

// An original of some megabytes, whose bytes the file is given as the text is read in step with
// it: unedited, the file is the original again, also over the original itself; a text that parts
// from it near its end has the stream of the matching, in a file and in a FIFO, though the pages
// of both that the writing thread let go are read again; a parse error near the end leaves the
// old file.
TEST(VantrelCommandLine, TypesFromALongOriginalWrittenAsItIsRead) {
    constexpr int ELEMENTS = 1'100'000;  // a text of more than 4 MiB
    std::string text = "<r>";
    std::string original = hex("41 42 58 00 10 32 FF FF 00 01 72");
    // Text and stream grow in step, without their closing parts for now, because the variants
    // below are cut from these unfinished strings. Each round adds four bytes of text and, after
    // the first, six bytes of stream.
    for (int i = 0; i < ELEMENTS; ++i) {
        text += "<a/>";
        original += hex(i == 0 ? "32 FF FF 00 01 61 33 00 01" : "32 00 01 33 00 01");
    }
    const std::string lastElement = hex("32 00 01 33 00 01");
    // Replaces the last a, four characters long, with b. This has to happen before the end tag of
    // r is appended below, or the cut would fall in the wrong place.
    const std::string parted = text.substr(0, text.size() - 4) + "<b/></r>";
    // The same cut in the stream: the six bytes of the last a go, and b is defined as a new name.
    // It takes index 2 after r and a, which its end tag then uses. The 6,600,008 bytes before that
    // are the same as in the original.
    const std::string partedStream =
        original.substr(0, original.size() - lastElement.size()) + hex("32 FF FF 00 01 62 33 00 02 33 00 00 11");
    const std::string malformed = text.substr(0, text.size() - 4) + "< /a></r>";
    text += "</r>";
    original += hex("33 00 00 11");
    // In the first case t.abx is both the original being read and the output, so it must stay
    // readable until the conversion has finished.
    check({
        {"unedited, over the original", {{"t.abx", original}, {"t.xml", text}}, {"t.xml", "t.abx", "--types-from", "t.abx"}, "",
         0, "Successfully converted t.xml to t.abx\n", "", {{"t.abx", original}, {"t.xml", text}}},
        {"parted near the end", {{"t.abx", original}, {"t.xml", parted}}, {"--types-from", "t.abx", "t.xml", "b.abx"}, "", 0,
         "Successfully converted t.xml to b.abx\n", "", {{"t.abx", original}, {"t.xml", parted}, {"b.abx", partedStream}}},
        {"parse error near the end", {{"t.abx", original}, {"t.xml", malformed}, {"b.abx", "keep"}},
         {"--types-from", "t.abx", "t.xml", "b.abx"}, "", 1, "", "Error: Unexpected closing tag\n",
         {{"t.abx", original}, {"t.xml", malformed}, {"b.abx", "keep"}}},
    });
#ifndef _WIN32  // no FIFOs there
    TempDir dir;
    writeFile(dir / "t.abx", original);
    writeFile(dir / "t.xml", parted);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Started before the tool, as the tool's opening of the FIFO waits for a reader.
    auto reader = std::async(std::launch::async, [&] { return readFile(dir / "fifo"); });
    testsupport::RunOptions options;
    options.cwd = dir.path();
    EXPECT_EQ(runTool(vantrelPath(), {"--types-from", "t.abx", "t.xml", "fifo"}, options).exitCode, 0);
    // The text parts from the original only at its last element, yet the reader must receive a
    // single stream, with no bytes of the original's ending in it.
    EXPECT_EQ(reader.get(), partedStream);
#endif
}

// The original stream holds an INT: with it the text converts back to its bytes, and an edited
// integer stays an INT, also when the original is replaced by the result.
TEST(VantrelCommandLine, TakesTypesFromTheOriginalStream) {
    const std::string typed = hex("41 42 58 00 10 32 FF FF 00 01 61 6F FF FF 00 01 6E 00 00 00 07 33 00 00 11");
    // Differs from typed in one byte, the last of the four that hold the integer. Without the
    // original the value would be written as a string, the way x is in ABX.
    const std::string edited = hex("41 42 58 00 10 32 FF FF 00 01 61 6F FF FF 00 01 6E 00 00 00 08 33 00 00 11");
    const std::string text = "<a n=\"7\"/>\n";
    const std::string editedText = "<a n=\"8\"/>\n";
    const Files files{{"t.abx", typed}, {"t.xml", text}};
    // The option is accepted before or after the paths and takes the next argument as its value.
    // In the failing cases the files stay as they were, also where the output would have replaced
    // the original. An original with another root element is refused, though it is a valid stream.
    check({
        {"unedited", files, {"--types-from", "t.abx", "t.xml", "b.abx"}, "", 0, "Successfully converted t.xml to b.abx\n",
         "", {{"t.abx", typed}, {"t.xml", text}, {"b.abx", typed}}},
        {"after the paths", files, {"t.xml", "b.abx", "--types-from", "t.abx"}, "", 0,
         "Successfully converted t.xml to b.abx\n", "", {{"t.abx", typed}, {"t.xml", text}, {"b.abx", typed}}},
        {"edited, over the original", {{"t.abx", typed}, {"t.xml", editedText}}, {"t.xml", "t.abx", "--types-from", "t.abx"},
         "", 0, "Successfully converted t.xml to t.abx\n", "", {{"t.abx", edited}, {"t.xml", editedText}}},
        {"without a path", files, {"t.xml", "b.abx", "--types-from"}, "", 1, "",
         "Error: Option --types-from needs a value\n" + USAGE, files},
        {"missing original", files, {"--types-from", "none.abx", "t.xml", "t.abx"}, "", 1, "",
         "Error: Original stream: Could not open file\n", files},
        {"invalid original", {{"t.abx", "ABX"}, {"t.xml", text}}, {"--types-from", "t.abx", "t.xml", "t.abx"}, "", 1, "",
         "Error: Original stream: Invalid magic number\n", {{"t.abx", "ABX"}, {"t.xml", text}}},
        {"another store's original", {{"t.abx", typed}, {"t.xml", "<b n=\"7\"/>\n"}}, {"--types-from", "t.abx", "t.xml", "o.abx"},
         "", 1, "", "Error: Original stream: its root element is 'a', the text's is 'b'\n",
         {{"t.abx", typed}, {"t.xml", "<b n=\"7\"/>\n"}}},
    });
}

// Each input is built to reach one message of the conversion. Several inputs share a message where
// different faults lead to it.
TEST(VantrelCommandLine, ReportsEveryParserMessage) {
    const std::pair<std::string, std::string> cases[] = {
        {"  \n", "Expected opening tag"},
        {"<?xml version='1.0'?>", "Expected opening tag"},
        {"<!-- only a comment -->", "Expected opening tag"},
        {"</a>", "Unexpected closing tag"},
        {"<a b/>", "Invalid attribute format"},
        {"<a b=1/>", "Attribute value must be quoted"},
        {"<a b='1/>", "Unclosed attribute value"},
        {"<a/x>", "Expected '>' to close tag"},
        {"<a></b>", "Mismatched closing tag"},
        {"<a><!-- x", "Unclosed comment"},
        {"<a><![CDATA[x", "Unclosed CDATA section"},
        {"<a><b></b>", "Unclosed element"},
        {"<a/>\n<b/>", "Multiple root elements found"},
        {"<![CDATA[x]]><a/>", "Unexpected CDATA section before the root element"},
        {"<" + std::string(70000, 'n') + "/>", "String longer than 65535 bytes"},
        // The whole input is parsed before a string is found too long for the stream.
        {"<a>" + std::string(70000, 't') + "</b>", "Mismatched closing tag"},
        {"<a b='" + std::string(70000, 'v') + "'><c d/></a>", "Invalid attribute format"},
    };
    std::vector<Case> table;
    // The listing afterwards names only in.xml, so the case also fails if out.abx was created.
    for (const auto& [xml, message] : cases)
        table.push_back({message, {{"in.xml", xml}}, {"in.xml", "out.abx"}, "", 1, "", "Error: " + message + "\n",
                         {{"in.xml", xml}}});
    check(table);
}

// The stream of one empty element "a" with these attributes (names interned, values as strings).
std::string streamOfA(const std::vector<std::pair<std::string, std::string>>& attributes) {
    // Puts the length in front as two bytes, high byte first: a value of four bytes such as it's
    // begins with 00 04. Lengths above 65535 would be cut, so it serves short strings only.
    const auto sized = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xFF)} + bytes;
    };
    // Mirrors the name table of the stream. The tag name in the prefix below already holds index
    // 0, so the first new attribute name gets 1.
    std::vector<std::string> table{"a"};
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    // Attributes are a list and not a map, because their order and repeated names matter. For b
    // given twice, the first is written out as a new name and the second as 00 01.
    for (const auto& [name, value] : attributes) {
        stream += '\x2F';
        const auto known = std::find(table.begin(), table.end(), name);
        if (known == table.end()) {
            stream += "\xFF\xFF" + sized(name);
            table.push_back(name);
        } else {
            // The high byte is fixed at zero, which holds as long as the table has at most 256
            // names.
            stream += std::string{'\0', static_cast<char>(known - table.begin())};  // its index
        }
        stream += sized(value);
    }
    return stream + hex("33 00 00 11");
}

// An editing slip inside a start tag is refused, in place or not, and nothing is written; the
// well-formed spellings around it convert to exactly their attributes.
TEST(VantrelCommandLine, RefusesAMalformedAttributeAndConvertsTheWellFormedOnes) {
    // A value ends at the next quote of its own kind. In the second slip it is therefore it, and
    // the s with the stray quote stands where the next attribute should begin.
    const std::string slips[] = {
        R"(<setting value="my "new" phone" package="android"/>)",  // a quote typed inside a value
        R"(<a x='it's' p="q"/>)",
        R"(<a x="1" y z="2"/>)",                                    // a word without a value
        "<a x=\"1\" y\n   z=\"2\"/>",
        R"(<a "x"="1"/>)",                                          // a quoted name
        R"(<a ="1"/>)",                                             // no name
        R"(<a b<c="1"/>)",
        R"(<r><a b><c d="1"/></a></r>)",                            // a '>' before the next '='
        "<a x=\"1\" y\n/>",
    };
    std::vector<Case> table;
    for (const std::string& xml : slips) {
        // The same listing serves as before and after, and out.abx has content of its own, so a
        // refused input must neither replace nor empty it.
        const Files files{{"in.xml", xml}, {"out.abx", "keep"}};
        table.push_back({xml, files, {"in.xml", "out.abx"}, "", 1, "", "Error: Invalid attribute format\n", files});
        table.push_back({xml + ", in place", files, {"-i", "in.xml"}, "", 1, "", "Error: Invalid attribute format\n",
                         files});
    }
    // Whitespace may surround the equals sign, and none is needed between two attributes. A value
    // may hold the other quote, an equals sign or angle brackets. The repeated b is expected twice
    // in the stream; it is the decoded text that shows a repeated name once.
    const std::pair<std::string, std::vector<std::pair<std::string, std::string>>> wellFormed[] = {
        {R"(<a b = "1"/>)", {{"b", "1"}}},
        {"<a\n  b\t=\r\n  '1'\n  c\n=\"2\"/>", {{"b", "1"}, {"c", "2"}}},
        {R"(<a b='1'c="2"/>)", {{"b", "1"}, {"c", "2"}}},
        {R"(<a b="it's" c='say "hi"'/>)", {{"b", "it's"}, {"c", R"(say "hi")"}}},
        {R"(<a b="x>y" c='p=q' d="<=>"/>)", {{"b", "x>y"}, {"c", "p=q"}, {"d", "<=>"}}},
        {R"(<a b="1" b='2'/>)", {{"b", "1"}, {"b", "2"}}},
        {R"(<a b/c="1" d:e="" f.g-h_="3"/>)", {{"b/c", "1"}, {"d:e", ""}, {"f.g-h_", "3"}}},
        {"<a \xC3\xA9=\"\xE2\x82\xAC\"/>", {{"\xC3\xA9", "\xE2\x82\xAC"}}},
    };
    for (const auto& [xml, attributes] : wellFormed)
        table.push_back({xml, {{"in.xml", xml}}, {"in.xml", "out.abx"}, "", 0,
                         "Successfully converted in.xml to out.abx\n", "", {{"in.xml", xml}, {"out.abx", streamOfA(attributes)}}});
    // Both kinds run from one table: nine slips in two ways each and eight accepted spellings, 26
    // runs in all.
    check(table);
}

TEST(VantrelCommandLine, ReportsOutputThatCannotBeWritten) {
    const Files files{{"a.xml", XML}};
    // A missing directory is not created, and a directory cannot be opened as the output file. The
    // full device does open and fails only when bytes are written, hence its different message.
    check({
        {"missing directory", files, {"a.xml", "missing/b.abx"}, "", 1, "", "Error: Could not open output file\n",
         files},
        {"output is a directory", {{"a.xml", XML}, {"sub/", ""}}, {"a.xml", "sub"}, "", 1, "",
         "Error: Could not open output file\n", {{"a.xml", XML}, {"sub/", ""}}},
        {"full device", files, {"a.xml", "/dev/full"}, "", 1, "", "Error: Could not write output file\n", files},
    });
}

// The file is the result; a success line that cannot be printed does not undo it.
TEST(VantrelCommandLine, WritesTheFileWhenStandardOutputIsUnusable) {
    // Two ways for the success line to be lost: no standard output at all, and one that accepts no
    // bytes.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "full");
        TempDir dir;
        writeFile(dir / "a.xml", XML);
        testsupport::RunOptions options;
        options.cwd = dir.path();
        if (closed)
            options.closeStdout = true;
        else
            options.stdoutPath = "/dev/full";
        const auto result = runTool(vantrelPath(), {"a.xml", "b.abx"}, options);
        // The lost line must not turn into a failure: the exit code stays 0, nothing is reported
        // on standard error, and the file has to be complete.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(dir / "b.abx"), ABX);
    }
}

}  // namespace vantrelCommandLineTest
