/*
 * Copies an encoded stream into one new block, splicing in each text run as a TEXT token at its
 * byte offset in the source; sorted runs need only one forward pass.
 */
#include "insertTexts.h"

#include <algorithm>

#include "AbxFormat.h"

namespace vantrel {

EncodedStream insertTexts(const EncodedStream& stream, std::vector<PlacedText> texts) {
    // Stable, so runs sharing a place keep their given order.
    std::stable_sort(texts.begin(), texts.end(), [](const PlacedText& a, const PlacedText& b) { return a.place < b.place; });
    EncodedStream result;
    abx::ByteBuffer& out = result.blocks.emplace_back();
    auto next = texts.begin();
    std::uint64_t offset = 0;  // of the block being copied
    // Each block with the runs placed within it or at its end; a token never spans two blocks.
    const auto putUpTo = [&](std::uint64_t end, std::string_view block) {
        std::uint64_t copied = offset;
        for (; next != texts.end() && next->place <= end; ++next) {
            // For a block starting at 100, a run placed at 120 follows the block's first 20 bytes.
            out.append(block.substr(copied - offset, next->place - copied));
            copied = next->place;
            // The length goes high byte first: 300 becomes 01 2C.
            const char token[3] = {static_cast<char>(abx::tokenByte(abx::TokenKind::TEXT, abx::DataType::STRING)),
                                   static_cast<char>(next->bytes.size() >> 8), static_cast<char>(next->bytes.size() & 0xFF)};
            out.append(std::string_view(token, 3));
            out.append(next->bytes);
        }
        out.append(block.substr(copied - offset));
    };
    stream.forEachBlock([&](std::string_view block) {
        putUpTo(offset + block.size(), block);
        offset += block.size();
    });
    // Matters only for a stream without blocks, where runs at place 0 are still waiting.
    putUpTo(offset, {});
    return result;
}

}  // namespace vantrel
