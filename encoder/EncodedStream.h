// The bytes of an encoded stream, held in the writer's fixed blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"

namespace vantrel {

// A whole stream in order, block by block; no block is ever copied to make it one run.
class EncodedStream {
public:
    std::vector<abx::ByteBuffer> blocks;

    template <typename Write>
    void forEachBlock(Write write) const {
        for (const abx::ByteBuffer& block : blocks)
            if (block.size() > 0) write(block.view());
    }
    std::string joined() const {
        std::string bytes;
        forEachBlock([&bytes](std::string_view block) { bytes.append(block); });
        return bytes;
    }
};

}  // namespace vantrel
