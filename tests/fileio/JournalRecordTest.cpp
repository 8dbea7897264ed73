// The states a journal recognises: every step of a write through a file, and of putting the old
// bytes back, leaves one it knows; anything else is a change by someone else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JournalRecord.h"

namespace journalRecordTest {

using fileio::Block;
using fileio::JournalRecord;
using State = JournalRecord::State;

// Bytes that differ from the other pattern's at every offset.
std::string pattern(std::size_t length, char first, int period) {
    std::string bytes;
    // The offset within the period picks the letter: 'a' with period 7 runs from a to g, 'A' with
    // period 11 from A to K, so an old byte is never mistaken for a new one.
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(first + static_cast<int>(i % period)));
    return bytes;
}

// Grows a shorter file with zero bytes up to the block's end, then copies the block from the same
// offset of `from`. `from` must reach block.end(): replace() takes fewer bytes from a shorter
// source, which would shrink the file and shift what follows.
void writeBlock(std::string& file, const std::string& from, const Block& block) {
    if (file.size() < block.end()) file.resize(block.end());
    file.replace(block.offset, block.length, from, block.offset, block.length);
}

// Puts the old bytes back into `file` as the tools do, checking the state after every step.
void putBack(const JournalRecord& record, std::string file) {
    // The tail beyond the old length goes first: undoing a write of 9000 bytes over 3 cuts the
    // file to 3. A shorter file is left for the blocks to grow. `file` is a copy, so the caller's
    // write goes on from where it stood.
    if (file.size() > record.oldBytes().size()) file.resize(record.oldBytes().size());
    EXPECT_NE(record.stateOf(file), State::CHANGED) << "cut to " << file.size();
    for (const Block& block : record.blocksToRestore(file)) {
        writeBlock(file, record.oldBytes(), block);
        EXPECT_NE(record.stateOf(file), State::CHANGED) << "old block at " << block.offset;
    }
    EXPECT_EQ(record.stateOf(file), State::OLD);
    EXPECT_TRUE(file == record.oldBytes());
}

TEST(JournalRecord, RecognisesEveryStepOfAWriteAndOfItsUndoing) {
    const std::vector<std::pair<std::size_t, std::size_t>> lengths = {
        {0, 5000}, {5000, 0}, {3, 9000}, {9000, 3}, {4096, 8192}, {8192, 4096}, {10000, 10001}, {12345, 6789}};
    for (const auto& [oldLength, newLength] : lengths) {
        SCOPED_TRACE(std::to_string(oldLength) + " old bytes, " + std::to_string(newLength) + " new");
        const std::string old = pattern(oldLength, 'a', 7);
        const std::string written = pattern(newLength, 'A', 11);
        const JournalRecord record({7, 9}, "settings.abx", old, written);
        std::string file = old;
        EXPECT_EQ(record.stateOf(file), State::OLD);
        for (const Block& block : record.newBlocks()) {
            writeBlock(file, written, block);
            // With more old bytes than new ones the old tail is still there after the last block,
            // so 9000 to 3 has to be PARTIAL here and becomes NEW only at the resize after the
            // loop.
            const State state = record.stateOf(file);
            EXPECT_TRUE(state == State::PARTIAL || (state == State::NEW && file.size() == newLength))
                << "new block at " << block.offset;
            putBack(record, file);
            // Anything else written over it is no state of this write.
            std::string edited = file;
            if (!edited.empty()) {
                // Takes the byte out of both patterns: 'a' (0x61) becomes 0x21 and 'A' (0x41)
                // becomes 0x01.
                edited.back() ^= 0x40;
                EXPECT_EQ(record.stateOf(edited), State::CHANGED) << "edited after the block at " << block.offset;
            }
        }
        file.resize(newLength);
        EXPECT_EQ(record.stateOf(file), newLength == 0 && oldLength == 0 ? State::OLD : State::NEW);
        EXPECT_EQ(record.stateOf(file + "x"), State::CHANGED);
    }
}

TEST(JournalRecord, ReadsBackWhatItWroteAndNothingElse) {
    const JournalRecord record({1234, 5678}, "a name", pattern(9000, 'a', 7), pattern(7000, 'A', 11));
    const std::string bytes = record.encoded();
    std::string reason;
    // The head alone must give the full length, so that a reader can learn how much to read before
    // it has the rest.
    ASSERT_EQ(JournalRecord::sizeFrom(bytes.substr(0, JournalRecord::HEAD_SIZE), reason), bytes.size()) << reason;
    const std::optional<JournalRecord> read = JournalRecord::decode(bytes, reason);
    ASSERT_TRUE(read) << reason;
    EXPECT_EQ(read->identity(), record.identity());
    EXPECT_EQ(read->name(), "a name");
    EXPECT_TRUE(read->oldBytes() == record.oldBytes());
    EXPECT_EQ(read->stateOf(pattern(7000, 'A', 11)), State::NEW);

    const auto changed = [&](std::size_t offset, char byte) {
        std::string copy = bytes;
        copy[offset] = byte;
        return copy;
    };
    // Each copy has one fault, and decode() has to name that one: a missing or extra byte is
    // reported as a wrong length, not as a failed checksum.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {bytes.substr(0, 30), "it has no journal header"},
        {changed(0, 'X'), "it has no journal header"},
        {bytes.substr(0, bytes.size() - 1), "it is cut short or has grown"},
        {bytes + "x", "it is cut short or has grown"},
        {changed(11, '\x02'), "it was written by another version"},
        {changed(70, 'b'), "its checksums do not match"},
        {changed(bytes.size() - 1, 'x'), "its checksums do not match"},
    };
    for (const auto& [damaged, why] : broken) {
        SCOPED_TRACE(why);
        std::string given;
        EXPECT_FALSE(JournalRecord::decode(damaged, given));
        EXPECT_EQ(given, why);
    }
}

}  // namespace journalRecordTest
