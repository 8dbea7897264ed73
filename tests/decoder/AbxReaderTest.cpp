/*
 * Runs AbxReader's single reads and skips on short hex streams and checks the value, the place
 * where the reader then stands and the message of a read that fails. A test lays out its bytes in
 * the order its calls consume them, so one reader carries its position from call to call and a
 * wrong width shows up in the next read. Faults go through failure(), which turns an exception
 * into its text. One test repeats string reads on input that arrives in pieces.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "abxErrors.h"
#include "AbxReader.h"
#include "ByteOrder.h"
#include "DecoderTestSupport.h"
#include "TestSupport.h"

using abx::DataType;
using pelorin::AbxReader;
using testsupport::hex;

namespace abxReaderTest {

// Runs a read on the given bytes and returns the message it fails with.
std::string failure(const std::string& bytes, const std::function<void(AbxReader&)>& read) {
    // A new reader for each call, so position and string table start afresh and no case depends on
    // the one before it.
    AbxReader reader(bytes);
    try {
        read(reader);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Differs from the messages the tests expect, so a read that wrongly succeeds fails the
    // comparison. An exception that is no std::runtime_error passes through and fails the test by
    // itself.
    return "no error";
}

TEST(AbxReader, ReadsBigEndianPrimitives) {
    const std::string bytes = hex("AB  12 34  FF FF FF FE  00 00 00 01 00 00 00 00  80 00 00 00 00 00 00 00"
                                  "3F 80 00 00  C0 49 0F DB  40 09 21 FB 54 44 2D 18");
    AbxReader reader(bytes);
    // readPayload hands back a value's raw bytes, still big-endian. The width is checked here and
    // the caller settles the meaning by a cast, since INT and FLOAT both take four bytes.
    const auto number32 = [&reader](DataType type) {
        const std::string_view payload = reader.readPayload(type);
        EXPECT_EQ(payload.size(), 4u);
        return abx::bigEndian32(payload);
    };
    const auto number64 = [&reader](DataType type) {
        const std::string_view payload = reader.readPayload(type);
        EXPECT_EQ(payload.size(), 8u);
        return abx::bigEndian64(payload);
    };
    EXPECT_EQ(reader.readByte(), 0xAB);
    EXPECT_EQ(reader.readShort(), 0x1234);
    EXPECT_EQ(static_cast<std::int32_t>(number32(DataType::INT)), -2);
    // The two halves differ, so swapped words would show: 00 00 00 01 00 00 00 00 is 2^32, but
    // swapped it would be 1.
    EXPECT_EQ(static_cast<std::int64_t>(number64(DataType::LONG)), 4294967296LL);
    EXPECT_EQ(static_cast<std::int64_t>(number64(DataType::HEX_LONG)), INT64_MIN);
    EXPECT_EQ(std::bit_cast<float>(number32(DataType::FLOAT)), 1.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(number32(DataType::FLOAT)), -3.1415927f);
    EXPECT_EQ(std::bit_cast<double>(number64(DataType::DOUBLE)), 3.141592653589793);
    EXPECT_EQ(failure("", [](AbxReader& r) { r.readByte(); }), "Could not read byte");
}

TEST(AbxReader, PayloadsOfTypesWithoutOneAreEmpty) {
    const std::string bytes = hex("41");
    AbxReader reader(bytes);
    for (const DataType type : {DataType::NO_TYPE, DataType::NULL_VALUE, DataType::TRUE_VALUE, DataType::FALSE_VALUE})
        EXPECT_EQ(reader.readPayload(type), "");
    EXPECT_EQ(reader.readByte(), 0x41) << "nothing may be read";
}

TEST(AbxReader, StringsAndByteArraysKeepEveryByte) {
    // Each length is two big-endian bytes: 00 04 announces four, in which 00 and FF are plain
    // content. The four items use up all 15 bytes, so the last readByte finds nothing.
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
    // The wording tells which piece ran out: a string's length is an "unsigned short", a byte
    // array's length or an interned index a "short". So FF fails in the index, FF FF 00 in the new
    // string's length and FF FF 00 02 41 in its text. An index must lie below the number of
    // definitions: with only index 0 defined, 00 01 is refused.
    const Case cases[] = {
        {"12", [](AbxReader& r) { r.readShort(); }, "Could not read short"},
        {"12 34 56", [](AbxReader& r) { r.readPayload(DataType::INT); }, "Could not read int"},
        {"12 34 56", [](AbxReader& r) { r.readPayload(DataType::HEX_INT); }, "Could not read int"},
        {"12 34 56 78 9A BC DE", [](AbxReader& r) { r.readPayload(DataType::LONG); }, "Could not read long"},
        {"12 34 56 78 9A BC DE", [](AbxReader& r) { r.readPayload(DataType::HEX_LONG); }, "Could not read long"},
        {"3F 80 00", [](AbxReader& r) { r.readPayload(DataType::FLOAT); }, "Could not read float"},
        {"3F F0 00 00 00 00 00", [](AbxReader& r) { r.readPayload(DataType::DOUBLE); }, "Could not read double"},
        {"00 03 41 42", [](AbxReader& r) { r.readPayload(DataType::INTERNED_STRING); }, "Could not read string"},
        {"00 05 01 02", [](AbxReader& r) { r.readPayload(DataType::BASE64_BYTES); }, "Could not read bytes"},
        {"41", [](AbxReader& r) { r.readPayload(static_cast<DataType>(14)); }, "Unexpected XML type"},
        {"41", [](AbxReader& r) { r.readPayload(static_cast<DataType>(15)); }, "Unexpected XML type"},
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
    // In order: define index 0 as "a", define index 1 as "a" again, refer to 1, define index 2 as
    // an empty string, refer to 2.
    const std::string bytes = hex("FF FF 00 01 61  FF FF 00 01 61  00 01  FF FF 00 00  00 02");
    AbxReader reader(bytes);
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "a");
    EXPECT_EQ(reader.readInternedString(), "");
    EXPECT_EQ(reader.readInternedString(), "");
    EXPECT_EQ(reader.position().definitions, 3u);  // every marker defines an index
    EXPECT_EQ(reader.internedStrings.size(), 2u);  // of two distinct strings
}

TEST(AbxReader, HighIndicesAreOrdinaryPositions) {
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        const std::string name = std::to_string(i);
        bytes += hex("FF FF 00") + static_cast<char>(name.size()) + name;
    }
    // 80 00 is 32768, which a signed 16-bit index would turn into -32768. Name i holds the digits
    // of i, so the result tells which position was read.
    bytes += hex("80 00");
    AbxReader reader(bytes);
    for (int i = 0; i < 40000; ++i) reader.readInternedString();
    EXPECT_EQ(reader.readInternedString(), "32768");
}

TEST(AbxReader, StreamedReadsCrossRefills) {
    // Strings of 65535 bytes arrive a few bytes at a time, each time at a new place in memory.
    std::string bytes;
    // FF FF is a length here, 65535, not the marker of an interned string. Neighbouring strings
    // use different letters, so bytes left over from an earlier one would be noticed.
    for (int i = 0; i < 40; ++i) bytes += hex("FF FF") + std::string(65535, static_cast<char>('a' + i % 26));
    bytes += hex("7E");
    AbxReader reader = trickledReader(bytes);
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
}

TEST(AbxReader, SkipStopsQuietlyAtTheEnd) {
    const std::string bytes = hex("01 02 03 04");
    AbxReader reader(bytes);
    reader.skip(2);
    EXPECT_EQ(reader.readByte(), 0x03);
    // Only 04 is left, yet asking for 100 raises nothing; the end shows at the next read.
    reader.skip(100);
    EXPECT_THROW(reader.readByte(), std::runtime_error);
}

// Skipping passes over what reading would read, except that a byte array is not read: one that
// runs past the end of the input is no error by itself.
TEST(AbxReader, SkippedPayloadsHaveTheWidthOfReadOnes) {
    // INTERNED_STRING has the same layout as STRING here: as a payload its 00 02 is a length, not
    // an index, which would be refused with an empty table.
    const struct {
        DataType type;
        const char* bytes;
    } cases[] = {
        {DataType::NULL_VALUE, ""},
        {DataType::STRING, "00 02 61 62"},
        {DataType::INTERNED_STRING, "00 02 61 62"},
        {DataType::HEX_BYTES, "00 02 01 02"},
        {DataType::INT, "01 02 03 04"},
        {DataType::HEX_LONG, "01 02 03 04 05 06 07 08"},
        {DataType::FLOAT, "01 02 03 04"},
        {DataType::DOUBLE, "01 02 03 04 05 06 07 08"},
    };
    for (const auto& c : cases) {
        // 7E stands right behind the payload, so a skip or read that is one byte too short or too
        // long doesn't return it.
        const std::string bytes = hex(c.bytes) + hex("7E");
        AbxReader skipping(bytes);
        skipping.skipPayload(c.type);
        EXPECT_EQ(skipping.readByte(), 0x7E) << c.bytes;
        AbxReader reading(bytes);
        reading.readPayload(c.type);
        EXPECT_EQ(reading.readByte(), 0x7E) << c.bytes;
    }
    const std::string cut = hex("00 05 01 02");
    AbxReader reader(cut);
    reader.skipPayload(DataType::BASE64_BYTES);
    EXPECT_THROW(reader.readByte(), std::runtime_error);
    // A fixed-width value, unlike a byte array, must be there in full to be skipped: three of four
    // bytes fail at once.
    EXPECT_EQ(failure(hex("00 05 01"), [](AbxReader& r) { r.skipPayload(DataType::INT); }), "Could not read int");
}

}  // namespace abxReaderTest
