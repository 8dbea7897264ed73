// The word-at-a-time scans and the name compare against a byte-at-a-time reading: every byte
// value at every place in a word, and the ends of the text at every length, so that each byte
// order and word size is checked.
#include <gtest/gtest.h>

#include <string>

#include "XMLByteClasses.h"
#include "ByteScan.h"
#include "NameHash.h"

namespace {

const char* slowSkipSpaces(const char* p, const char* end) {
    while (p < end && abx::isSpace(*p)) ++p;
    return p;
}

const char* slowNameEnd(const char* p, const char* end) {
    while (p < end && !abx::isNameEnd(*p)) ++p;
    return p;
}

const char* slowFind(const char* p, const char* end, char c) {
    while (p < end && *p != c) ++p;
    return p;
}

TEST(ByteScan, EveryByteAtEveryPlaceAgreesWithABytewiseScan) {
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 20; ++at) {
            for (const char filler : {' ', 'a', '\t'}) {
                std::string text(20, filler);
                text[at] = static_cast<char>(value);
                for (std::size_t length = 0; length <= text.size(); ++length) {
                    const char* begin = text.data();
                    const char* end = begin + length;
                    ASSERT_EQ(abx::scan::skipSpaces(begin, end), slowSkipSpaces(begin, end)) << value << " " << at;
                    ASSERT_EQ(abx::scan::skipSpacesNear(begin, end), slowSkipSpaces(begin, end)) << value << " " << at;
                    ASSERT_EQ(abx::scan::nameEnd(begin, end), slowNameEnd(begin, end)) << value << " " << at;
                    ASSERT_EQ(abx::scan::find(begin, end, static_cast<char>(value)),
                              slowFind(begin, end, static_cast<char>(value)))
                        << value << " " << at;
                    ASSERT_EQ(abx::scan::find(begin, end, '"'), slowFind(begin, end, '"')) << value << " " << at;
                }
            }
        }
    }
}

// The compare of names that the scans stop around.
TEST(NameHash, SameBytesTellsEveryDifferenceAtEveryLength) {
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string a(length, 'n');
        ASSERT_TRUE(abx::sameBytes(a, std::string(a))) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char other : {'m', '\x00', '\xEE'}) {
                std::string b = a;
                b[at] = other;
                ASSERT_FALSE(abx::sameBytes(a, b)) << length << " " << at;
            }
        }
    }
}

}  // namespace
