// Renders an XMLNode tree as an Android Binary XML token stream into memory.
#pragma once

#include "XMLNode.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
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

    // The stream's frame, for tokens written piece by piece in between: the magic and
    // START_DOCUMENT, with room reserved for about `sizeHint` bytes; END_DOCUMENT.
    void startDocument(std::size_t sizeHint);
    void endDocument();

    // The tokens of one element, piece by piece: START_TAG, each ATTRIBUTE, later END_TAG.
    // Returns the name's table index, or NOT_IN_TABLE when the full table could not take it.
    std::uint32_t writeStartTag(std::string_view name);
    void writeAttribute(std::string_view name, std::string_view value);
    void writeEndTag(std::string_view name);
    // The same, with the index that writeStartTag returned for the name.
    void writeEndTag(std::string_view name, std::uint32_t index);
    // A TEXT token with the bytes exactly as given.
    void writeText(std::string_view bytes);

    // The tokens of one node and, for an element, of its whole subtree.
    void writeNode(const XMLNode& node);

    // A table index, or the new-string marker and the string; the table grows as needed.
    // Returns the string's index, or NOT_IN_TABLE.
    std::uint32_t writeInternedString(std::string_view bytes);
    static constexpr std::uint32_t NOT_IN_TABLE = UINT32_MAX;

    // A 16-bit big-endian byte count, then the bytes. Throws when the count does not fit.
    void writeString(std::string_view bytes);

    void writeByte(std::uint8_t byte) {
        room(1);
        *next++ = static_cast<char>(byte);
    }
    void writeShort(std::uint16_t value);

    // Bytes that the tokens of `root` take at most when no name repeats; used to size the buffer.
    static std::size_t sizeEstimate(const XMLNode& root);

    // The bytes written so far; the view lasts until the next write.
    std::string_view view() const { return {buffer.get(), static_cast<std::size_t>(next - buffer.get())}; }
    // The same bytes, copied into a string.
    const std::string& bytes() const { return copy.assign(view()); }

    std::vector<std::string_view> internedStrings;  // entry i has index i

private:
    struct Slot {
        std::uint64_t head = 0;    // the name's key (see keyOf in AbxWriter.cpp)
        std::uint64_t tail = 0;
        std::uint32_t length = 0;  // the name's length
        std::uint32_t entry = 0;   // index + 1; 0 marks a free slot
    };

    void writeStartTag(const XMLNode& element);
    void writeLeaf(const XMLNode& node);
    std::size_t findSlot(std::string_view bytes, std::uint64_t head, std::uint64_t tail, std::uint64_t hash) const;
    void growIndex();

    // Makes room for count more bytes at next.
    void room(std::size_t count) {
        if (static_cast<std::size_t>(limit - next) < count) grow(count);
    }
    void grow(std::size_t count);

    std::unique_ptr<char[]> buffer;  // the stream so far, up to next; room up to limit
    char* next = nullptr;
    char* limit = nullptr;
    mutable std::string copy;  // for bytes()
    std::vector<Slot> slots;  // open-addressing hash index over internedStrings; size is a power of two
};

// Writes the tokens of a document as XMLParser::parseInto reads it, so that no tree is built:
// the same bytes as AbxWriter::writeNode on the tree that parseNode would return. A failure of
// the writer (a string too long for the format) is kept until finish(), so that a parse error
// further on is the one reported, as when the whole tree is parsed before anything is written.
class AbxStreamWriter {
public:
    explicit AbxStreamWriter(AbxWriter& destination) : writer(destination) {}

    void startElement(std::string_view name) {
        open.push_back({name, AbxWriter::NOT_IN_TABLE});
        guard([&] { open.back().index = writer.writeStartTag(name); });
    }
    void attribute(std::string_view name, std::string_view value) {
        guard([&] { writer.writeAttribute(name, value); });
    }
    void endElement() {
        guard([&] { writer.writeEndTag(open.back().name, open.back().index); });
        open.pop_back();
    }
    // Trimmed runs are never empty and never all whitespace.
    void text(std::string_view run) {
        guard([&] { writer.writeText(run); });
    }
    void cdata(std::string_view content) {
        if (!content.empty()) guard([&] { writer.writeText(content); });
    }
    void comment(std::string_view) {}

    // Raises the first failure of the writer, if there was one.
    void finish();

private:
    template <typename Write>
    void guard(Write write) {
        if (failure) return;
        try {
            write();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }

    AbxWriter& writer;
    struct OpenElement {
        std::string_view name;
        std::uint32_t index;  // in the writer's table
    };
    std::vector<OpenElement> open;  // the innermost last
    std::exception_ptr failure;
};

}  // namespace vantrel
