// Renders an XMLNode tree as an Android Binary XML token stream into memory.
#pragma once

#include "XMLNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Owns the rendered bytes and the stream's interned-string table. The table holds views of the
// names it was given, so the tree (and the text it views) must outlive the writer.
// No index of 0xFFFF or more is ever written: once the table is full, further new names are
// written as definitions at every occurrence and not added.
class AbxWriter {
public:
    // The whole stream: magic, START_DOCUMENT, the tokens of `root`, END_DOCUMENT.
    void writeDocument(const XMLNode& root);

    // The tokens of one node and, for an element, of its whole subtree.
    void writeNode(const XMLNode& node);

    // A table index, or the new-string marker and the string; the table grows as needed.
    void writeInternedString(std::string_view bytes);

    // A 16-bit big-endian byte count, then the bytes. Throws when the count does not fit.
    void writeString(std::string_view bytes);

    void writeByte(std::uint8_t byte) { output.push_back(static_cast<char>(byte)); }
    void writeShort(std::uint16_t value);

    // Bytes that the tokens of `root` take at most when no name repeats; used to size the buffer.
    static std::size_t sizeEstimate(const XMLNode& root);

    const std::string& bytes() const { return output; }

    std::vector<std::string_view> internedStrings;  // entry i has index i

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // index + 1; 0 marks a free slot
    };

    void writeStartTag(const XMLNode& element);
    void writeEndTag(const XMLNode& element);
    void writeLeaf(const XMLNode& node);
    std::size_t findSlot(std::string_view bytes, std::uint32_t hash) const;
    void growIndex();

    std::string output;
    std::vector<Slot> slots;  // open-addressing hash index over internedStrings; size is a power of two
};

}  // namespace vantrel
