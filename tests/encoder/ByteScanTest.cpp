// The word-at-a-time scans and the name compare against a byte-at-a-time reading: every byte
// value at every place in a word, and the ends of the text at every length, so that each byte
// order and word size is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "XMLByteClasses.h"
#include "ByteScan.h"
#include "InternedStrings.h"
#include "NameHash.h"

namespace byteScanTest {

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

const char* slowValueStop(const char* p, const char* end, char quote) {
    while (p < end && *p != quote && *p != '<' && *p != '&' && static_cast<unsigned char>(*p) >= 0x20 &&
           static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

// A control byte, with nonAscii one from 0x80 on, or one of `also`.
const char* slowFindMarked(const char* p, const char* end, bool nonAscii, std::string_view also) {
    for (; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || (nonAscii && byte >= 0x80) || also.find(*p) != std::string_view::npos) break;
    }
    return p;
}

TEST(ByteScan, EveryByteAtEveryPlaceAgreesWithABytewiseScan) {
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 36; ++at) {
            for (const char filler : {' ', 'a', '\t'}) {
                std::string text(36, filler);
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
                    for (const char quote : {'"', '\''})
                        ASSERT_EQ(abx::scan::valueStop(begin, end, quote), slowValueStop(begin, end, quote)) << value << " " << at;
                    ASSERT_EQ(abx::scan::findMarked<false>(begin, end, '&', '<', '"', '"'), slowFindMarked(begin, end, false, "&<\""))
                        << value << " " << at;
                    ASSERT_EQ(abx::scan::findMarked<true>(begin, end, 0, 0, 0, 0), slowFindMarked(begin, end, true, ""))
                        << value << " " << at;
                    ASSERT_EQ(abx::scan::findMarked<true>(begin, end, '&', '<', '>', '"'), slowFindMarked(begin, end, true, "&<>\""))
                        << value << " " << at;
                    // Bytes after the run are read and must be left out: they are all marked.
                    const std::string padded = text.substr(0, length) + std::string(16, '&');
                    ASSERT_EQ(abx::scan::holdsMarkup(padded.data(), length),
                              slowFindMarked(begin, end, true, "&<>\"") != end)
                        << value << " " << at << " " << length;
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

// Numbered names that share a long prefix and differ only in their last digits, as settings keys
// often do: their hashes' top bits, which pick a slot, must spread like random ones (a hash whose
// last bytes reached only its low bits gave about one slot in ten here).
TEST(NameHash, NamesThatDifferOnlyAtTheirEndSpreadOverTheTable) {
    for (const char* prefix : {"", "k", "com.example.a.rather.long.common.prefix.n", "setting_"}) {
        std::set<std::uint64_t> slots;
        constexpr int COUNT = 4096;
        for (int i = 0; i < COUNT; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%07d", i);
            slots.insert(abx::hashOf(std::string(prefix) + number) >> 52);  // 4,096 slots
        }
        EXPECT_GT(slots.size(), COUNT * 6 / 10) << prefix;  // random: 63%
    }
}

TEST(InternedStrings, FindsEveryEntryByItsBytesAcrossGrowth) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("name" + std::to_string(i * 7919 % 3000) + std::string(i % 20, 'x'));
    names.push_back("");
    abx::InternedStrings table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const abx::InternedStrings::Probe probe = table.find(names[i]);
        ASSERT_EQ(probe.index, abx::InternedStrings::NOT_FOUND) << names[i];
        ASSERT_EQ(table.add(names[i], probe), i);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(table.find(std::string(names[i])).index, i) << names[i];  // equal bytes elsewhere
        ASSERT_EQ(table[static_cast<std::uint32_t>(i)].data(), names[i].data());
    }
    for (const char* absent : {"name", "name30000", "nam", "name1x", "x"})
        EXPECT_EQ(table.find(absent).index, abx::InternedStrings::NOT_FOUND) << absent;
}

}  // namespace byteScanTest
