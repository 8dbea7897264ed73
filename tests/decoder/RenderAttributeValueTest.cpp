/*
 * Decodes single attribute payloads from memory and compares the text they render to, without a
 * surrounding document or a run of the tool. The tables hold payloads as hex digits, and a helper
 * reads one value, renders it and checks that no byte is left over. Further tests compare doubles
 * with the C library, repeat a rendering under a locale with a decimal comma, and check the errors
 * for unassigned types and short payloads.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "abxErrors.h"
#include "AbxReader.h"
#include "DecoderTestSupport.h"
#include "TestSupport.h"

using abx::DataType;
using testsupport::hex;

namespace renderAttributeValueTest {

// The payload is written as hex digits and holds just the bytes of the value, without the token
// byte or the attribute name.
struct Case {
    DataType type;
    const char* payload;
    std::string text;
};

// The extra read has to throw: if it returned a byte, the value would have consumed too little,
// and in a document the next token would be read from the wrong place.
std::string render(DataType type, const std::string& payload) {
    pelorin::AbxReader reader(payload);
    std::string text = renderedValue(type, reader.readAttributeValue(type));
    EXPECT_THROW(reader.readByte(), std::runtime_error) << "payload not consumed exactly";
    return text;
}

TEST(RenderAttributeValue, EveryDataType) {
    // Strings come out unescaped here. Hex bytes keep both digits, so 0A gives 0a, while hex
    // integers drop leading zeros, so 0000000F gives f. The Base64 rows cover no, one and two
    // padding characters, and FB FF BF splits into the six-bit values 62, 63, 62, 63, which are
    // the last two characters of the alphabet. A negative double that rounds to zero keeps its
    // sign.
    const Case cases[] = {
        {DataType::NULL_VALUE, "", "null"},
        {DataType::TRUE_VALUE, "", "true"},
        {DataType::FALSE_VALUE, "", "false"},
        {DataType::STRING, "00 05 3C 26 22 27 3E", "<&\"'>"},
        {DataType::INTERNED_STRING, "FF FF 00 02 68 69", "hi"},
        {DataType::HEX_BYTES, "00 03 00 AB FF", "00abff"},
        {DataType::HEX_BYTES, "00 01 0A", "0a"},
        {DataType::HEX_BYTES, "00 00", ""},
        {DataType::BASE64_BYTES, "00 03 61 62 63", "YWJj"},
        {DataType::BASE64_BYTES, "00 02 61 62", "YWI="},
        {DataType::BASE64_BYTES, "00 01 61", "YQ=="},
        {DataType::BASE64_BYTES, "00 04 00 00 00 00", "AAAAAA=="},
        {DataType::BASE64_BYTES, "00 06 FB FF BF 00 10 83", "+/+/ABCD"},
        {DataType::BASE64_BYTES, "00 00", ""},
        {DataType::INT, "00 00 00 00", "0"},
        {DataType::INT, "FF FF FF FF", "-1"},
        {DataType::INT, "80 00 00 00", "-2147483648"},
        {DataType::INT, "7F FF FF FF", "2147483647"},
        {DataType::HEX_INT, "00 00 00 00", "0"},
        {DataType::HEX_INT, "00 00 00 0F", "f"},
        {DataType::HEX_INT, "00 00 00 FF", "ff"},
        {DataType::HEX_INT, "FF FF FF FF", "ffffffff"},
        {DataType::HEX_INT, "80 00 00 00", "80000000"},
        {DataType::LONG, "80 00 00 00 00 00 00 00", "-9223372036854775808"},
        {DataType::LONG, "00 00 00 01 00 00 00 00", "4294967296"},
        {DataType::HEX_LONG, "00 00 00 00 00 00 00 00", "0"},
        {DataType::HEX_LONG, "00 00 00 00 00 00 10 00", "1000"},
        {DataType::HEX_LONG, "FF FF FF FF FF FF FF FF", "ffffffffffffffff"},
        {DataType::FLOAT, "3F 80 00 00", "1.000000"},
        {DataType::FLOAT, "3D CC CC CD", "0.100000"},
        {DataType::FLOAT, "4B 80 00 00", "16777216.000000"},
        {DataType::FLOAT, "7F 7F FF FF", "340282346638528859811704183484516925440.000000"},
        {DataType::FLOAT, "7F 80 00 00", "inf"},
        {DataType::FLOAT, "FF 80 00 00", "-inf"},
        {DataType::DOUBLE, "3F F0 00 00 00 00 00 00", "1.000000"},
        {DataType::DOUBLE, "40 09 21 FB 54 44 2D 18", "3.141593"},
        {DataType::DOUBLE, "C0 04 00 00 00 00 00 00", "-2.500000"},
        {DataType::DOUBLE, "3E 7A D7 F2 9A BC AF 48", "0.000000"},
        {DataType::DOUBLE, "BE 7A D7 F2 9A BC AF 48", "-0.000000"},
        {DataType::DOUBLE, "44 15 AF 1D 78 B5 8C 40", "100000000000000000000.000000"},
        {DataType::DOUBLE, "3F E0 00 00 00 00 00 00", "0.500000"},
        {DataType::DOUBLE, "3E B0 C6 F7 A0 B5 ED 8D", "0.000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(render(c.type, hex(c.payload)), c.text) << c.payload;
}

TEST(RenderAttributeValue, MatchesPrintfForManyDoubles) {
    // A walk over magnitudes and rounding boundaries, compared with the C library's "%f".
    for (double value : {0.0000005, 0.0000015, 0.0000025, 1.0000005, 2.675, 1e15 + 0.3, 123456.7890125,
                         9.9999995, 1e-300, 5e-7, 4.9999999e-7, 1.7976931348623157e308}) {
        for (double sign : {1.0, -1.0}) {
            // The largest double has 309 digits before the point; with a sign, the point, six
            // decimals and the terminator that is 318 characters, so the buffer holds every value
            // in the list.
            char expected[400];
            std::snprintf(expected, sizeof expected, "%f", sign * value);
            std::string payload(8, '\0');
            std::uint64_t bits;
            const double v = sign * value;
            std::memcpy(&bits, &v, 8);
            // The payload is big-endian: the shift runs from 56 down to 0, so the top byte goes
            // first. Shifting an integer copy of the bits gives the same payload on any host byte
            // order.
            for (int i = 0; i < 8; ++i) payload[i] = static_cast<char>(bits >> (56 - 8 * i));
            EXPECT_EQ(render(DataType::DOUBLE, payload), expected);
        }
    }
}

// Switches to a German locale, whose decimal point is a comma: the installed one, or else one
// compiled into a temporary directory with localedef (from Debian's locales package).
bool useDecimalCommaLocale(const testsupport::TempDir& dir) {
#ifdef _WIN32
    (void)dir;
    return false;  // locale names and localedef are POSIX's
#else
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    // With LOCPATH set, the C library looks for a directory named after the locale, so the
    // compiled output has to carry the very name that is passed to setlocale.
    const std::string compile = "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() +
                                "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) return false;
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    // The call has to come while LOCPATH is set. Its result is kept so that the variable is
    // removed whether or not the locale was found.
    const bool found = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return found;
#endif
}

TEST(RenderAttributeValue, DecimalPointIgnoresTheLocale) {
    testsupport::TempDir dir;
    if (!useDecimalCommaLocale(dir)) GTEST_SKIP() << "no locale with a decimal comma available";
    char printed[16];
    // A plain printf of 2.5 shows whether the comma is really in use; without that proof the test
    // could pass under an ordinary locale.
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    const std::string text = render(DataType::DOUBLE, hex("C0 04 00 00 00 00 00 00"));
    // The locale belongs to the whole process, so it is reset before the assertions: a failed
    // ASSERT leaves the test at once, and the comma would then reach the printf comparisons of
    // other tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_STREQ(printed, "2,5") << "the locale is in effect";
    EXPECT_EQ(text, "-2.500000");
}

TEST(RenderAttributeValue, UnassignedTypesAreErrors) {
    for (int type : {0, 14, 15}) {
        const std::string bytes = hex("41");
        pelorin::AbxReader reader(bytes);
        // The inner handler checks the message and throws the same exception again, so that the
        // outer macro can still check its type.
        EXPECT_THROW(
            {
                try {
                    reader.readAttributeValue(static_cast<DataType>(type));
                } catch (const abx::DecodeError& error) {
                    EXPECT_STREQ(error.what(), "Unexpected attribute data type");
                    throw;
                }
            },
            abx::DecodeError);
        EXPECT_EQ(reader.readByte(), 0x41) << "nothing may be read";
    }
}

TEST(RenderAttributeValue, ShortPayloadsReportTheRead) {
    const std::pair<DataType, const char*> cases[] = {
        {DataType::INT, "Could not read int"},       {DataType::HEX_LONG, "Could not read long"},
        {DataType::FLOAT, "Could not read float"},   {DataType::DOUBLE, "Could not read double"},
        {DataType::HEX_BYTES, "Could not read bytes"}, {DataType::STRING, "Could not read string"},
    };
    for (const auto& [type, message] : cases) {
        // One payload is too short for each listed type. The numbers need four or eight bytes and
        // find three; the string and the byte array read a length of 5 and find one byte after it.
        const std::string bytes = hex("00 05 01");
        pelorin::AbxReader reader(bytes);
        try {
            reader.readAttributeValue(type);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace renderAttributeValueTest
