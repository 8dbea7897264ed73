// What a journal holds: the file it belongs to, its old bytes, and the new bytes' blocks by their checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileIdentity.h"

namespace fileio {

// `length` bytes of a file from `offset` on.
struct Block {
    std::size_t offset;
    std::size_t length;
    std::size_t end() const { return offset + length; }
};

// A write through a file goes block by block from the start, then cuts the file to the new
// length; putting the old bytes back goes block by block from the end. Blocks end at every
// multiple of BLOCK_SIZE and at the old and the new length, so that after every step the file is
// new[0:k] + old[k:] for a block's end k (cut to the longer of k and the old length), and the
// record recognises that state from the old bytes and one checksum per block of the new ones.
class JournalRecord {
public:
    static constexpr std::size_t BLOCK_SIZE = 4096;  // one page: a write of it is not split by a kill
    static constexpr std::size_t HEAD_SIZE = 64;     // the fixed part of the header

    // What a file holds, as far as the write that this record describes is concerned.
    enum class State {
        OLD,      // the old bytes: nothing new reached it, or all of it has been put back
        PARTIAL,  // new bytes up to a block's end, old ones after: an interrupted write
        NEW,      // the whole new bytes: only the journal's removal was missed
        CHANGED,  // anything else: the file was written or replaced by something else
    };

    JournalRecord(FileId identity, std::string name, std::string oldBytes, std::string_view newBytes);

    // The journal's bytes: header(), then the old bytes.
    std::string encoded() const { return header() + old; }
    // The magic, the version, the identity, the name, the lengths and the checksums.
    std::string header() const;
    // The size of the journal whose first HEAD_SIZE bytes are `head`; 0, with `reason` set, when
    // they are no journal header that this version reads.
    static std::size_t sizeFrom(std::string_view head, std::string& reason);
    // The journal in `bytes`; nullopt, with `reason` set, when they are not one whole and undamaged.
    static std::optional<JournalRecord> decode(std::string_view bytes, std::string& reason);

    const FileId& identity() const { return fileId; }
    const std::string& name() const { return fileName; }
    const std::string& oldBytes() const { return old; }

    State stateOf(std::string_view content) const;
    // The blocks of the new bytes, in the order a write through the file writes them.
    std::vector<Block> newBlocks() const { return blocksBefore(newLength); }
    // The blocks of the old bytes that differ from `content`, the last first: what is written back
    // once a longer file has been cut to the old length.
    std::vector<Block> blocksToRestore(std::string_view content) const;

private:
    JournalRecord() = default;
    std::vector<Block> blocksBefore(std::size_t limit) const;

    FileId fileId;
    std::string fileName;  // the file's whole name in its directory
    std::string old;
    std::size_t newLength = 0;
    std::vector<std::uint64_t> newChecksums;  // one for each of newBlocks()
};

}  // namespace fileio
