// The format's limits and large documents: the longest strings, a million levels, a hundred
// thousand attributes and a hundred megabytes of text in one element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "AbxReader.h"
#include "DecoderTestSupport.h"
#include "TestSupport.h"

namespace limitsTest {

namespace fs = std::filesystem;
using testsupport::hex;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

// A 16-bit big-endian count.
std::string count16(std::size_t n) { return {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)}; }

// vantrel then pelorin through the built tools; returns pelorin's text.
std::string roundTrip(const std::string& xml) {
    TempDir dir;
    return testsupport::roundTrip(dir, xml);
}

TEST(Limits, StringsOf65535BytesTravelThroughBothTools) {
    const std::string name(65535, 'n');
    const std::string attribute(65535, 'a');
    const std::string value(65535, 'v');
    const std::string text(65535, 't');
    EXPECT_EQ(roundTrip("<" + name + " " + attribute + "='" + value + "'>" + text + "</" + name + ">"),
              "<" + name + " " + attribute + "=\"" + value + "\">" + text + "</" + name + ">\n");
}

TEST(Limits, TheDecoderReadsEveryValueKindAtFullLength) {
    std::string bytes(65535, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61") +                    //
                               hex("2F FF FF 00 01 73 FF FF") + bytes +                       // s: STRING
                               hex("4F FF FF 00 01 68 FF FF") + bytes +                       // h: HEX_BYTES
                               hex("5F FF FF 00 01 62 FF FF") + bytes +                       // b: BASE64_BYTES
                               hex("3F FF FF 00 01 69 FF FF FF FF") + bytes +                 // i: new interned
                               hex("24 FF FF") + bytes + hex("33 00 00 11");
    const DecodedElement a = decodeElements(stream).at(0);
    EXPECT_EQ(a.text, bytes);
    ASSERT_EQ(a.attributes.size(), 4u);
    std::string values[4];
    for (int i = 0; i < 4; ++i) values[i] = a.attributes[i].second;
    EXPECT_EQ(values[0], bytes);
    EXPECT_EQ(values[1].size(), 2u * 65535u);
    EXPECT_EQ(values[1].substr(0, 6), "00070e");
    EXPECT_EQ(values[2].size(), 4u * 21845u);
    EXPECT_EQ(values[2].substr(0, 4), "AAcO");
    EXPECT_EQ(values[3], bytes);
}

// The tool decodes a million open levels and releases them on its error path.
TEST(Limits, AMillionLevelsLeftOpenFailCleanly) {
    constexpr std::size_t depth = 1'000'000;
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61");
    stream.reserve(stream.size() + 6 * depth);
    for (std::size_t i = 1; i < depth; ++i) stream += hex("32 00 00");
    for (std::size_t i = 1; i < depth; ++i) stream += hex("33 00 00");  // one level stays open
    stream += hex("11");
    TempDir dir;
    writeFile(dir / "deep.abx", stream);
    testsupport::RunOptions options;
    options.cwd = dir.path();
    for (const char* flag : {"-i", "-mr"}) {
        const auto result = runTool(testsupport::pelorinPath(), {flag, "deep.abx"}, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Error: Unclosed elements at END_DOCUMENT\n");
        EXPECT_FALSE(fs::exists(dir / "deep.xml"));
    }
    EXPECT_EQ(readFile(dir / "deep.abx"), stream);
}

TEST(Limits, AHundredThousandAttributesTravelThroughBothTools) {
    constexpr int count = 100'000;
    std::string xml = "<a";
    std::string text = "<a";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        xml.append(" n").append(number).append("='").append(number).append("'");
        text.append(" n").append(number).append("=\"").append(i == 0 ? "last" : number).append("\"");
    }
    xml += " n0='last'/>";  // a repeated name keeps its first place and takes the last value
    text += "/>\n";
    EXPECT_EQ(roundTrip(xml), text);
}

// 100 MB of character data in pieces of at most 65535 bytes, with child elements and blank
// pieces between them, all joined into the one element's text.
TEST(Limits, AHundredMegabytesOfTextJoinIntoOneElement) {
    constexpr std::size_t total = 100'000'000;
    constexpr std::size_t piece = 65535;
    std::string stream = hex("41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 33 00 01");
    stream.reserve(total + total / piece * 12 + 64);
    std::size_t pieces = 0;
    std::size_t children = 1;
    for (std::size_t written = 0; written < total; written += piece, ++pieces) {
        const std::size_t size = std::min(piece, total - written);
        stream += hex("24") + count16(size);
        stream.append(size, static_cast<char>('a' + pieces % 26));
        if (pieces % 100 == 99) {
            stream += hex("32 00 01 33 00 01 24 00 03 20 0A 09");
            ++children;
        }
    }
    stream += hex("33 00 00 11");

    const std::vector<DecodedElement> elements = decodeElements(stream);
    const DecodedElement& a = elements.at(0);
    ASSERT_EQ(a.text.size(), total);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::string_view part = std::string_view(a.text).substr(i * piece, piece);
        const char expected = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(std::all_of(part.begin(), part.end(), [expected](char c) { return c == expected; })) << i;
    }
    EXPECT_EQ(elements.size(), 1 + children);
}

}  // namespace limitsTest
