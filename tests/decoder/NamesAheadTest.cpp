// The cursor that reads ahead of the writing pass: it must pass over every token as the pass
// reads it, so that it counts the same start tags, and must never read past the bytes, whatever
// they hold; and a document with enough names for it to run converts as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AbxFormat.h"
#include "DecoderTestSupport.h"
#include "NamesAhead.h"

namespace namesAheadTest {

using abx::DataType;
using abx::TokenKind;
using pelorin::NamesAhead;

std::string token(TokenKind kind, DataType type) { return std::string(1, static_cast<char>(abx::tokenByte(kind, type))); }
std::string u16(unsigned value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }
std::string counted(const std::string& bytes) { return u16(static_cast<unsigned>(bytes.size())) + bytes; }
std::string indexed(unsigned index) { return u16(index); }
std::string defined(const std::string& bytes) { return u16(abx::NEW_STRING_MARKER) + counted(bytes); }

// The names' indices that the walk gives, up to where it stops (or meets `limit`, then goes on).
struct Walk {
    std::vector<std::uint16_t> startTags;
    bool stopped = false;
};
Walk walkAll(const std::string& stream, std::size_t limitEvery = 0) {
    // Held in a buffer of its exact size, so that a sanitizer sees any read past its end.
    const std::unique_ptr<unsigned char[]> held(new unsigned char[stream.size()]);
    std::copy(stream.begin(), stream.end(), held.get());
    const unsigned char* at = held.get();
    const unsigned char* const end = held.get() + stream.size();
    Walk walk;
    for (std::uint16_t index;;) {
        const unsigned char* limit = limitEvery == 0 || static_cast<std::size_t>(end - at) <= limitEvery ? end : at + limitEvery;
        const NamesAhead::Walked walked = NamesAhead::walk(at, end, limit, index);
        if (walked == NamesAhead::Walked::STOPPED) break;
        if (at > end || (walked == NamesAhead::Walked::LIMIT && at <= limit)) {
            ADD_FAILURE() << "the walk went past the end of the bytes or stopped short of its limit";
            break;
        }
        if (walked == NamesAhead::Walked::START_TAG) walk.startTags.push_back(index);
    }
    walk.stopped = true;
    return walk;
}

// Every kind of token and payload the writing pass reads.
std::string everyToken() {
    std::string s = token(TokenKind::START_DOCUMENT, DataType::NULL_VALUE);
    s += token(TokenKind::START_TAG, DataType::INTERNED_STRING) + indexed(5);
    s += token(TokenKind::ATTRIBUTE, DataType::NULL_VALUE) + indexed(1);
    s += token(TokenKind::ATTRIBUTE, DataType::STRING) + indexed(2) + counted("ab");
    s += token(TokenKind::ATTRIBUTE, DataType::INTERNED_STRING) + indexed(3) + indexed(7);
    s += token(TokenKind::ATTRIBUTE, DataType::INTERNED_STRING) + defined("at") + defined("xyz");
    s += token(TokenKind::ATTRIBUTE, DataType::HEX_BYTES) + indexed(4) + counted("\x01\x02\x03");
    s += token(TokenKind::ATTRIBUTE, DataType::BASE64_BYTES) + indexed(4) + counted(std::string("\x32\x00", 2));
    s += token(TokenKind::ATTRIBUTE, DataType::INT) + indexed(4) + "\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::HEX_INT) + indexed(4) + "\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::FLOAT) + indexed(4) + "\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::LONG) + indexed(4) + "\x32\x32\x32\x32\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::HEX_LONG) + indexed(4) + "\x32\x32\x32\x32\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::DOUBLE) + indexed(4) + "\x32\x32\x32\x32\x32\x32\x32\x32";
    s += token(TokenKind::ATTRIBUTE, DataType::TRUE_VALUE) + indexed(4);
    s += token(TokenKind::ATTRIBUTE, DataType::FALSE_VALUE) + indexed(4);
    s += token(TokenKind::TEXT, DataType::STRING) + counted("\x32\x32 text");
    s += token(TokenKind::START_TAG, DataType::INTERNED_STRING) + defined("n\x32");
    s += token(static_cast<TokenKind>(9), DataType::STRING) + counted("comment");              // a comment
    s += token(static_cast<TokenKind>(5), DataType::INTERNED_STRING) + counted("cdata");       // not an index here
    s += token(static_cast<TokenKind>(7), DataType::NO_TYPE);
    s += token(static_cast<TokenKind>(8), DataType::HEX_BYTES) + counted("pi");
    s += token(TokenKind::END_TAG, DataType::INTERNED_STRING) + indexed(0xFFFE);
    s += token(TokenKind::START_TAG, DataType::INTERNED_STRING) + indexed(300);
    s += token(TokenKind::END_TAG, DataType::INTERNED_STRING) + defined("end");
    s += token(TokenKind::END_DOCUMENT, DataType::NULL_VALUE);
    s += token(TokenKind::START_TAG, DataType::INTERNED_STRING) + indexed(9);  // after the end: not read
    return s;
}

const std::vector<std::uint16_t> EVERY_TOKEN_START_TAGS = {5, abx::NEW_STRING_MARKER, 300};

TEST(NamesAhead, PassesOverEveryTokenAsTheWritingPassReadsIt) {
    EXPECT_EQ(walkAll(everyToken()).startTags, EVERY_TOKEN_START_TAGS);
    for (const std::size_t every : {1, 2, 3, 7, 20})  // stopped at a limit and walked on
        EXPECT_EQ(walkAll(everyToken(), every).startTags, EVERY_TOKEN_START_TAGS) << every;
}

TEST(NamesAhead, StopsWhereTheBytesEndOrHoldAnUnknownType) {
    const std::string stream = everyToken();
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        const std::vector<std::uint16_t> found = walkAll(stream.substr(0, cut)).startTags;
        ASSERT_LE(found.size(), EVERY_TOKEN_START_TAGS.size()) << cut;
        EXPECT_TRUE(std::equal(found.begin(), found.end(), EVERY_TOKEN_START_TAGS.begin())) << cut;
    }
    const std::string tag = token(TokenKind::START_TAG, DataType::INTERNED_STRING) + indexed(1);
    for (const std::string& unknown : {token(TokenKind::ATTRIBUTE, static_cast<DataType>(14)) + indexed(1),
                                       token(TokenKind::ATTRIBUTE, DataType::NO_TYPE) + indexed(1),
                                       token(static_cast<TokenKind>(6), static_cast<DataType>(15))})
        EXPECT_EQ(walkAll(tag + unknown + tag).startTags, std::vector<std::uint16_t>{1});
}

// Enough distinct names for the cursor to run, each used twice, the second time in shuffled order,
// some with an attribute.
TEST(NamesAhead, ADocumentOfManyNamesConvertsAsWritten) {
    constexpr unsigned NAMES = 6000;
    const std::string value("\x00\x00\x00\x2a", 4);
    // "r" has index 0, "v" 1, name i (defined at its first use, in order) i + 1.
    std::string stream = std::string("ABX\0", 4) + token(TokenKind::START_DOCUMENT, DataType::NULL_VALUE) +
                         token(TokenKind::START_TAG, DataType::INTERNED_STRING) + defined("r") +
                         token(TokenKind::ATTRIBUTE, DataType::INT) + defined("v") + value;
    std::string expected = "<r v=\"42\">\n";
    std::vector<unsigned> order;
    for (unsigned i = 1; i <= NAMES; ++i) order.push_back(i);
    std::vector<unsigned> again = order;
    std::shuffle(again.begin(), again.end(), std::mt19937(25));
    order.insert(order.end(), again.begin(), again.end());
    std::vector<bool> seen(NAMES + 1);
    for (const unsigned i : order) {
        const std::string name = "name.number." + std::to_string(i);
        stream += token(TokenKind::START_TAG, DataType::INTERNED_STRING) + (seen[i] ? indexed(i + 1) : defined(name));
        if (i % 3 == 0) stream += token(TokenKind::ATTRIBUTE, DataType::INT) + indexed(1) + value;
        stream += token(TokenKind::END_TAG, DataType::INTERNED_STRING) + indexed(i + 1);
        expected += "  <" + name + (i % 3 == 0 ? " v=\"42\"" : "") + "/>\n";
        seen[i] = true;
    }
    stream += token(TokenKind::END_TAG, DataType::INTERNED_STRING) + indexed(0) + token(TokenKind::END_DOCUMENT, DataType::NULL_VALUE);
    expected += "</r>\n";
    EXPECT_EQ(decodeToXml(stream), expected);
}

}  // namespace namesAheadTest
