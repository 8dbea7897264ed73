// Text read back into typed values: exactly the forms that rendering gives, nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "parseValue.h"
#include "renderValue.h"

namespace parseValueTest {

using abx::DataType;
using testsupport::hex;

// One text offered to parseValue() as `type`. The result is a type of its own because a boolean's
// value lies in its type: "false" offered as TRUE_VALUE comes back as FALSE_VALUE, with no
// payload.
struct Case {
    DataType type;
    std::string text;
    std::optional<DataType> result;  // nullopt: the text is not of that type
    const char* payload = "";        // hex
};

TEST(ParseValue, TakesExactlyTheRenderedForms) {
    // Payloads are big-endian. Many refused texts have an obvious value but are not how it is
    // rendered: "07" and "+7" would come back as "7", and "1.0" as "1.000000". 2147483648 is one
    // more than an INT holds. In "YR==" the R stands for 010001, whose last four bits belong to no
    // byte and must be zero, as they are in the Q (010000) of "YQ==".
    const Case cases[] = {
        {DataType::INT, "7", DataType::INT, "00 00 00 07"},
        {DataType::INT, "-2147483648", DataType::INT, "80 00 00 00"},
        {DataType::INT, "07", std::nullopt},
        {DataType::INT, "+7", std::nullopt},
        {DataType::INT, "-0", std::nullopt},
        {DataType::INT, "2147483648", std::nullopt},
        {DataType::INT, "7 ", std::nullopt},
        {DataType::INT, "", std::nullopt},
        {DataType::HEX_INT, "ff", DataType::HEX_INT, "00 00 00 FF"},
        {DataType::HEX_INT, "ffffffff", DataType::HEX_INT, "FF FF FF FF"},
        {DataType::HEX_INT, "FF", std::nullopt},
        {DataType::HEX_INT, "0f", std::nullopt},
        {DataType::HEX_INT, "100000000", std::nullopt},
        {DataType::LONG, "-9223372036854775808", DataType::LONG, "80 00 00 00 00 00 00 00"},
        {DataType::HEX_LONG, "1000", DataType::HEX_LONG, "00 00 00 00 00 00 10 00"},
        {DataType::FLOAT, "1.000000", DataType::FLOAT, "3F 80 00 00"},
        {DataType::FLOAT, "0.100000", DataType::FLOAT, "3D CC CC CD"},
        {DataType::FLOAT, "inf", DataType::FLOAT, "7F 80 00 00"},
        {DataType::FLOAT, "1.0", std::nullopt},
        {DataType::FLOAT, "1e3", std::nullopt},
        {DataType::FLOAT, "1000000000000000000000000000000000000000.000000", std::nullopt},  // beyond a float
        {DataType::DOUBLE, "3.141593", DataType::DOUBLE, "40 09 21 FB 82 C2 BD 7F"},
        {DataType::DOUBLE, "-0.000000", DataType::DOUBLE, "80 00 00 00 00 00 00 00"},
        {DataType::HEX_BYTES, "00abff", DataType::HEX_BYTES, "00 AB FF"},
        {DataType::HEX_BYTES, "", DataType::HEX_BYTES, ""},
        {DataType::HEX_BYTES, "0A", std::nullopt},
        {DataType::HEX_BYTES, "abc", std::nullopt},
        {DataType::BASE64_BYTES, "YWJj", DataType::BASE64_BYTES, "61 62 63"},
        {DataType::BASE64_BYTES, "YWI=", DataType::BASE64_BYTES, "61 62"},
        {DataType::BASE64_BYTES, "YQ==", DataType::BASE64_BYTES, "61"},
        {DataType::BASE64_BYTES, "+/+/", DataType::BASE64_BYTES, "FB FF BF"},
        {DataType::BASE64_BYTES, "YR==", std::nullopt},  // bits left over by the padding
        {DataType::BASE64_BYTES, "YWJ", std::nullopt},
        {DataType::BASE64_BYTES, "Y===", std::nullopt},
        {DataType::BASE64_BYTES, "YQ==YQ==", std::nullopt},
        {DataType::TRUE_VALUE, "false", DataType::FALSE_VALUE},
        {DataType::FALSE_VALUE, "true", DataType::TRUE_VALUE},
        {DataType::TRUE_VALUE, "True", std::nullopt},
        {DataType::NULL_VALUE, "null", DataType::NULL_VALUE},
        {DataType::NULL_VALUE, "", std::nullopt},
        {DataType::STRING, "a <&", DataType::STRING, "61 20 3C 26"},
        {DataType::INTERNED_STRING, "", DataType::INTERNED_STRING, ""},
    };
    // Shared by all cases, so parseValue() has to replace what the case before left in it. After a
    // refused text its content is not looked at.
    std::string payload;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DataType> result = abx::parseValue(c.type, c.text, payload);
        ASSERT_EQ(result, c.result);
        if (!result) continue;
        EXPECT_EQ(payload, hex(c.payload));
        // The way back uses the type that was returned, not the one asked for: "false" is the
        // rendering of FALSE_VALUE.
        EXPECT_TRUE(abx::rendersAs(*result, payload, c.text));
    }
}

// Long byte arrays are compared piece by piece; every piece counts.
TEST(ParseValue, RendersAsComparesEveryPieceOfALongArray) {
    std::string bytes(4000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    for (const DataType type : {DataType::HEX_BYTES, DataType::BASE64_BYTES}) {
        // renderedSize() gives the room to render into; the pointer that renderValue() returns
        // marks the real end, and the text is cut there.
        std::string text(abx::renderedSize(type, bytes), '\0');
        text.resize(static_cast<std::size_t>(abx::renderValue(type, bytes, text.data()) - text.data()));
        EXPECT_TRUE(abx::rendersAs(type, bytes, text));
        // Start, middle and end. 4000 bytes leave one over after 1333 groups of three, so the last
        // base64 character is padding, and changing that must count too.
        for (const std::size_t at : {std::size_t{0}, text.size() / 2, text.size() - 1}) {
            std::string changed = text;
            changed[at] = changed[at] == 'A' ? 'B' : 'A';
            EXPECT_FALSE(abx::rendersAs(type, bytes, changed)) << at;
        }
        EXPECT_FALSE(abx::rendersAs(type, bytes, text.substr(1)));
    }
}

// A number is compared without being rendered: the answer is still whether its rendering is the text.
TEST(ParseValue, RendersAsAgreesWithTheRenderingOfEveryNumber) {
    std::mt19937_64 random(18);
    // Values where the digit count or the sign changes, up to the smallest number of 20 digits.
    // The loop below takes them by index, so its 13 must stay the length of this array.
    const std::uint64_t edges[] = {0, 1, 9, 10, 15, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFFFFFFFFFF,
                                   0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 10000000000000000000u};
    for (const DataType type : {DataType::INT, DataType::HEX_INT, DataType::LONG, DataType::HEX_LONG}) {
        const std::size_t width = type == DataType::INT || type == DataType::HEX_INT ? 4 : 8;
        for (int i = 0; i < 2000; ++i) {
            // The random shift, 0 to 63, gives numbers of every length; unshifted ones would
            // nearly all have 15 or 16 hex digits.
            const std::uint64_t bits = i < 13 ? edges[i] : random() >> (random() % 64);
            std::string payload(width, '\0');
            // Highest byte first. A four-byte type takes only the low 32 bits: 0x80000000 becomes
            // 80 00 00 00, the INT -2147483648.
            for (std::size_t b = 0; b < width; ++b) payload[b] = static_cast<char>(bits >> (8 * (width - 1 - b)));
            char rendered[abx::WIDEST_NUMBER];
            const std::string text(rendered, abx::renderValue(type, payload, rendered));
            // Near misses in length, sign and leading zeros. Some candidates can still equal the
            // text, such as an upper-case copy of plain digits, so the expected answer is worked
            // out by comparing strings.
            std::vector<std::string> texts = {text, "0" + text, "-" + text, "+" + text, text + "0", text.substr(1),
                                              text.substr(0, text.size() - 1), "-0", ""};
            std::string upper = text, changed = text;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            changed[random() % changed.size()] = "0123456789abcdef-"[random() % 17];
            // A byte just outside the digits, or one whose sum with another carries into its neighbour.
            std::string odd = text;
            // '/' and ':' are the neighbours of '0' and '9', and \xb9 is '9' with the top bit set.
            // The literal is indexed directly, so its zero byte counts as one of the eight.
            odd[random() % odd.size()] = "/:\x80\xb9\xba\xff\x00 "[random() % 8];
            texts.push_back(upper);
            texts.push_back(changed);
            texts.push_back(odd);
            for (const std::string& candidate : texts)
                ASSERT_EQ(abx::rendersAs(type, payload, candidate), candidate == text) << text << " as " << candidate;
        }
    }
}

}  // namespace parseValueTest
