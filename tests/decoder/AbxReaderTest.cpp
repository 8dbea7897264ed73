#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "AbxDecodeError.h"
#include "AbxReader.h"
#include "TestSupport.h"

using pelorin::AbxReader;
using testsupport::hex;

namespace {

// Runs a read on the given bytes and returns the message it fails with.
std::string failure(const std::string& bytes, const std::function<void(AbxReader&)>& read) {
    AbxReader reader(bytes);
    try {
        read(reader);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(AbxReader, ReadsBigEndianPrimitives) {
    const std::string bytes = hex("AB  12 34  FF FF FF FE  00 00 00 01 00 00 00 00  80 00 00 00 00 00 00 00"
                                  "3F 80 00 00  C0 49 0F DB  40 09 21 FB 54 44 2D 18");
    AbxReader reader(bytes);
    EXPECT_EQ(reader.readByte(), 0xAB);
    EXPECT_EQ(reader.readShort(), 0x1234);
    EXPECT_EQ(reader.readInt(), -2);
    EXPECT_EQ(reader.readLong(), 4294967296LL);
    EXPECT_EQ(reader.readLong(), INT64_MIN);
    EXPECT_EQ(reader.readFloat(), 1.0f);
    EXPECT_FLOAT_EQ(reader.readFloat(), -3.1415927f);
    EXPECT_EQ(reader.readDouble(), 3.141592653589793);
    EXPECT_EQ(failure("", [](AbxReader& r) { r.readByte(); }), "Could not read byte");
}

TEST(AbxReader, StringsAndByteArraysKeepEveryByte) {
    const std::string bytes = hex("00 00  00 04 00 80 FF 41  00 00  00 03 01 02 03");
    AbxReader reader(bytes);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.readString(), hex("00 80 FF 41"));
    EXPECT_EQ(reader.readBytes(), "");
    EXPECT_EQ(reader.readBytes(), hex("01 02 03"));
    EXPECT_THROW(reader.readByte(), std::runtime_error);
}

TEST(AbxReader, ShortReadsNameWhatRanShort) {
    struct Case {
        const char* bytes;
        std::function<void(AbxReader&)> read;
        const char* message;
    };
    const Case cases[] = {
        {"12", [](AbxReader& r) { r.readShort(); }, "Could not read short"},
        {"12 34 56", [](AbxReader& r) { r.readInt(); }, "Could not read int"},
        {"12 34 56 78 9A BC DE", [](AbxReader& r) { r.readLong(); }, "Could not read long"},
        {"3F 80 00", [](AbxReader& r) { r.readFloat(); }, "Could not read float"},
        {"3F F0 00 00 00 00 00", [](AbxReader& r) { r.readDouble(); }, "Could not read double"},
        {"00", [](AbxReader& r) { r.readString(); }, "Could not read unsigned short"},
        {"00 03 41 42", [](AbxReader& r) { r.readString(); }, "Could not read string"},
        {"00", [](AbxReader& r) { r.readBytes(); }, "Could not read short"},
        {"00 05 01 02", [](AbxReader& r) { r.readBytes(); }, "Could not read bytes"},
        {"FF", [](AbxReader& r) { r.readInternedString(); }, "Could not read short"},
        {"FF FF 00", [](AbxReader& r) { r.readInternedString(); }, "Could not read unsigned short"},
        {"FF FF 00 02 41", [](AbxReader& r) { r.readInternedString(); }, "Could not read string"},
        {"00 00", [](AbxReader& r) { r.readInternedString(); }, "Invalid interned string index"},
        {"FF FF 00 01 41  00 01", [](AbxReader& r) { r.readInternedString(), r.readInternedString(); },
         "Invalid interned string index"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(hex(c.bytes), c.read), c.message) << c.bytes;
}

TEST(AbxReader, InternedStringsAppendOnEveryMarker) {
    const std::string bytes = hex("FF FF 00 01 61  FF FF 00 01 61  00 01  FF FF 00 00  00 02");
    AbxReader reader(bytes);
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "");
    EXPECT_EQ(reader.readInternedString(), "");
    EXPECT_EQ(reader.internedStrings.size(), 3u);
}

TEST(AbxReader, HighIndicesAreOrdinaryPositions) {
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        const std::string name = std::to_string(i);
        bytes += hex("FF FF 00") + static_cast<char>(name.size()) + name;
    }
    bytes += hex("80 00");
    AbxReader reader(bytes);
    for (int i = 0; i < 40000; ++i) reader.readInternedString();
    EXPECT_EQ(reader.readInternedString(), "32768");
}

TEST(AbxReader, FileReadsCrossBufferRefills) {
    // Strings of 65535 bytes straddle the reader's buffer boundary many times over.
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += hex("FF FF") + std::string(65535, static_cast<char>('a' + i % 26));
    bytes += hex("7E");
    testsupport::writeFile(dir / "long.bin", bytes);
    AbxReader reader = AbxReader::open((dir / "long.bin").string());
    for (int i = 0; i < 40; ++i) {
        const auto text = reader.readString();
        ASSERT_EQ(text.size(), 65535u);
        ASSERT_EQ(text.front(), 'a' + i % 26);
        ASSERT_EQ(text.back(), 'a' + i % 26);
    }
    EXPECT_EQ(reader.readByte(), 0x7E);
    reader.unreadByte();
    EXPECT_EQ(reader.readByte(), 0x7E);
    EXPECT_THROW(reader.readByte(), std::runtime_error);
    EXPECT_THROW(AbxReader::open((dir / "missing").string()), std::runtime_error);
}

TEST(AbxReader, SkipStopsQuietlyAtTheEnd) {
    const std::string bytes = hex("01 02 03 04");
    AbxReader reader(bytes);
    reader.skip(2);
    EXPECT_EQ(reader.readByte(), 0x03);
    reader.skip(100);
    EXPECT_THROW(reader.readByte(), std::runtime_error);
}
