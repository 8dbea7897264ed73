// What a journal holds, written and read back, and the file states it recognises.
#include "JournalRecord.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "checksum.h"

namespace fileio {

namespace {

// Turns the record of a write into journal bytes and back, and judges a file's content against it.
// header() lays out a fixed part, the name, one checksum per new block and a checksum of all
// these; the old bytes follow. decode() has sizeFrom() vet the lengths before it reads past the
// fixed part, and accepts the record once both checksums match. stateOf() and blocksToRestore()
// depend on blocksBefore() cutting the same blocks from the same two lengths as when the record
// was made.
constexpr std::string_view MAGIC = "ABXJRNL\n";
constexpr std::uint32_t VERSION = 1;
constexpr std::uint64_t LONGEST_NAME = 4096;
// Lengths that leave the journal's size well within a size_t.
constexpr std::uint64_t LARGEST_LENGTH = std::min<std::uint64_t>(std::uint64_t{1} << 48, SIZE_MAX / 4);

void put(std::string& out, std::uint64_t value, int bytes) {
    // The highest byte goes first: 4096 in 4 bytes becomes 00 00 10 00. The shift is signed so
    // that it can drop below 0 and end the loop.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

std::uint64_t get(std::string_view in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    // Without the cast, a byte from 0x80 up could be sign-extended over the bytes already read.
    for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]);
    return value;
}

// The number of JournalRecord::newBlocks() for these lengths.
std::uint64_t countBlocks(std::uint64_t oldLength, std::uint64_t newLength) {
    const std::uint64_t size = JournalRecord::BLOCK_SIZE;
    // Pages begun, plus one for an old length that cuts a page of the new bytes: 5000 old and
    // 10000 new bytes give 3 + 1 blocks, ending at 4096, 5000, 8192 and 10000.
    return (newLength + size - 1) / size + (oldLength < newLength && oldLength % size != 0);
}

}  // namespace

JournalRecord::JournalRecord(FileId identity, std::string name, std::string oldBytes, std::string_view newBytes)
    : fileId(identity), fileName(std::move(name)), old(std::move(oldBytes)), newLength(newBytes.size()) {
    for (const Block& block : newBlocks()) newChecksums.push_back(checksum(newBytes.substr(block.offset, block.length)));
}

std::vector<Block> JournalRecord::blocksBefore(std::size_t limit) const {
    std::vector<Block> blocks;
    for (std::size_t offset = 0; offset < limit;) {
        std::size_t end = std::min(limit, (offset / BLOCK_SIZE + 1) * BLOCK_SIZE);
        // A cut at or before the offset would leave an empty block and the loop would stand still.
        for (const std::size_t cut : {old.size(), newLength})
            if (cut > offset && cut < end) end = cut;
        blocks.push_back({offset, end - offset});
        offset = end;
    }
    return blocks;
}

// The order and widths here fix the offsets that sizeFrom() and decode() read by number.
std::string JournalRecord::header() const {
    std::string out(MAGIC);
    put(out, VERSION, 4);
    put(out, BLOCK_SIZE, 4);
    put(out, fileId.device, 8);
    put(out, fileId.file, 8);
    put(out, old.size(), 8);
    put(out, newLength, 8);
    put(out, checksum(old), 8);
    put(out, fileName.size(), 4);
    put(out, newChecksums.size(), 4);
    out += fileName;
    for (const std::uint64_t sum : newChecksums) put(out, sum, 8);
    put(out, checksum(out), 8);
    return out;
}

std::size_t JournalRecord::sizeFrom(std::string_view head, std::string& reason) {
    if (head.size() < HEAD_SIZE || head.substr(0, MAGIC.size()) != MAGIC) {
        reason = "it has no journal header";
        return 0;
    }
    const std::uint64_t oldLength = get(head, 32, 8);
    const std::uint64_t newLength = get(head, 40, 8);
    const std::uint64_t nameLength = get(head, 56, 4);
    if (get(head, 8, 4) != VERSION || get(head, 12, 4) != BLOCK_SIZE) {
        reason = "it was written by another version";
        return 0;
    }
    if (oldLength > LARGEST_LENGTH || newLength > LARGEST_LENGTH || nameLength > LONGEST_NAME ||
        get(head, 60, 4) != countBlocks(oldLength, newLength)) {
        reason = "its header is damaged";
        return 0;
    }
    // With the lengths bounded above, this sum cannot overflow, and it is at least 72, which
    // leaves 0 free to mean failure.
    return HEAD_SIZE + nameLength + 8 * get(head, 60, 4) + 8 + oldLength;
}

std::optional<JournalRecord> JournalRecord::decode(std::string_view bytes, std::string& reason) {
    const std::size_t size = sizeFrom(bytes, reason);
    if (size == 0) return std::nullopt;
    // From here on, the exact size keeps each read below within the bytes.
    if (bytes.size() != size) {
        reason = "it is cut short or has grown";
        return std::nullopt;
    }
    JournalRecord record;
    record.fileId = {get(bytes, 16, 8), get(bytes, 24, 8)};
    record.newLength = get(bytes, 40, 8);
    const std::size_t nameLength = get(bytes, 56, 4);
    const std::size_t count = get(bytes, 60, 4);
    record.fileName = bytes.substr(HEAD_SIZE, nameLength);
    const std::size_t sums = HEAD_SIZE + nameLength;
    for (std::size_t i = 0; i < count; ++i) record.newChecksums.push_back(get(bytes, sums + 8 * i, 8));
    const std::size_t oldStart = sums + 8 * count + 8;
    record.old = bytes.substr(oldStart);
    if (get(bytes, oldStart - 8, 8) != checksum(bytes.substr(0, oldStart - 8)) || checksum(record.old) != get(bytes, 48, 8)) {
        reason = "its checksums do not match";
        return std::nullopt;
    }
    return record;
}

JournalRecord::State JournalRecord::stateOf(std::string_view content) const {
    if (content == old) return State::OLD;
    const std::vector<Block> blocks = newBlocks();
    std::size_t matched = 0;
    while (matched < blocks.size() && blocks[matched].end() <= content.size() &&
           checksum(content.substr(blocks[matched].offset, blocks[matched].length)) == newChecksums[matched])
        ++matched;
    // The size matters too: when 10000 old bytes shrink to 5000, every new block can match before
    // the file is cut, and that is still PARTIAL.
    if (matched == blocks.size() && content.size() == newLength) return State::NEW;
    const std::size_t reached = matched == 0 ? 0 : blocks[matched - 1].end();
    // Past the end of the old bytes nothing old may follow, so the content must stop at the last
    // matched block.
    const std::string_view oldAfter = std::string_view(old).substr(std::min(reached, old.size()));
    return content.substr(reached) == oldAfter ? State::PARTIAL : State::CHANGED;
}

std::vector<Block> JournalRecord::blocksToRestore(std::string_view content) const {
    std::vector<Block> differing;
    // Content that ends early yields a short or empty piece, which differs from the old block and
    // so gets it restored.
    for (const Block& block : blocksBefore(old.size()))
        if (content.substr(std::min(block.offset, content.size()), block.length) != std::string_view(old).substr(block.offset, block.length))
            differing.push_back(block);
    std::reverse(differing.begin(), differing.end());
    return differing;
}

}  // namespace fileio
