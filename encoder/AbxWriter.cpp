#include "AbxWriter.h"

#include "AbxFormat.h"
#include "ByteClasses.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace vantrel {

namespace {

using abx::DataType;
using abx::TokenKind;

constexpr std::uint8_t START_DOCUMENT = abx::tokenByte(TokenKind::START_DOCUMENT, DataType::NULL_VALUE);
constexpr std::uint8_t END_DOCUMENT = abx::tokenByte(TokenKind::END_DOCUMENT, DataType::NULL_VALUE);
constexpr std::uint8_t START_TAG = abx::tokenByte(TokenKind::START_TAG, DataType::INTERNED_STRING);
constexpr std::uint8_t END_TAG = abx::tokenByte(TokenKind::END_TAG, DataType::INTERNED_STRING);
constexpr std::uint8_t TEXT = abx::tokenByte(TokenKind::TEXT, DataType::STRING);
constexpr std::uint8_t ATTRIBUTE = abx::tokenByte(TokenKind::ATTRIBUTE, DataType::STRING);

std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);  // host byte order is fine: the value never leaves the process
    return word;
}

std::uint32_t load32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// Two words that, together with the length, tell names of up to sixteen bytes apart exactly: the
// first eight bytes and the last eight (overlapping for a name shorter than sixteen; built from
// overlapping 4-byte loads, or from single bytes, for one shorter than eight).
struct NameKey {
    std::uint64_t head;
    std::uint64_t tail;
};

NameKey keyOf(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 8) return {load64(p), load64(p + n - 8)};
    if (n >= 4) return {load32(p), load32(p + n - 4)};
    if (n == 0) return {0, 0};
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return {byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16, 0};
}

std::uint64_t hashOf(std::string_view bytes, const NameKey& key) {
    const std::size_t n = bytes.size();
    std::uint64_t h = ((key.head ^ n) * 0xBF58476D1CE4E5B9u ^ key.tail) * 0x94D049BB133111EBu;
    for (std::size_t at = 8; at + 8 < n - 8 && n > 16; at += 8) h = (h ^ load64(bytes.data() + at)) * 0x9E3779B97F4A7C15u;
    return h >> 32 ^ h >> 7;  // the product's well-mixed high bits into the low ones that pick the slot
}

struct Frame {
    const XMLNode* element;
    std::size_t nextChild;
};

}  // namespace

void AbxWriter::writeDocument(const XMLNode& root) {
    startDocument(sizeEstimate(root));
    writeNode(root);
    endDocument();
}

void AbxWriter::startDocument(std::size_t sizeHint) {
    room(abx::MAGIC.size() + 2 + sizeHint);
    next = std::copy(abx::MAGIC.begin(), abx::MAGIC.end(), next);
    writeByte(START_DOCUMENT);
}

void AbxWriter::endDocument() { writeByte(END_DOCUMENT); }

void AbxWriter::grow(std::size_t count) {
    const std::size_t used = static_cast<std::size_t>(next - buffer.get());
    const std::size_t capacity = static_cast<std::size_t>(limit - buffer.get());
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    if (count > most / 2 - used) throw std::bad_alloc();
    const std::size_t larger = std::max({capacity * 2, used + count, std::size_t{256}});
    std::unique_ptr<char[]> moved(new char[larger]);
    if (used > 0) std::memcpy(moved.get(), buffer.get(), used);
    buffer = std::move(moved);
    next = buffer.get() + used;
    limit = buffer.get() + larger;
}

void AbxWriter::writeNode(const XMLNode& node) {
    if (node.kind != XMLNodeKind::Element) {
        writeLeaf(node);
        return;
    }
    writeStartTag(node);
    std::vector<Frame> frames{{&node, 0}};
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild == top.element->children.size()) {
            writeEndTag(top.element->name);
            frames.pop_back();
            continue;
        }
        const XMLNode& child = top.element->children[top.nextChild++];
        if (child.kind != XMLNodeKind::Element) {
            writeLeaf(child);
        } else {
            writeStartTag(child);
            if (child.children.empty())
                writeEndTag(child.name);
            else
                frames.push_back({&child, 0});
        }
    }
}

void AbxWriter::writeStartTag(const XMLNode& element) {
    writeStartTag(element.name);
    for (const XMLAttribute& attribute : element.attributes) writeAttribute(attribute.name, attribute.value);
}

std::uint32_t AbxWriter::writeStartTag(std::string_view name) {
    writeByte(START_TAG);
    return writeInternedString(name);
}

void AbxWriter::writeAttribute(std::string_view name, std::string_view value) {
    writeByte(ATTRIBUTE);
    writeInternedString(name);
    writeString(value);
}

void AbxWriter::writeEndTag(std::string_view name) {
    writeByte(END_TAG);
    writeInternedString(name);
}

void AbxWriter::writeEndTag(std::string_view name, std::uint32_t index) {
    if (index == NOT_IN_TABLE) {
        writeEndTag(name);  // defined again: the table is full and will not take it later either
        return;
    }
    writeByte(END_TAG);
    writeShort(static_cast<std::uint16_t>(index));
}

void AbxWriter::writeText(std::string_view bytes) {
    writeByte(TEXT);
    writeString(bytes);
}

void AbxWriter::writeLeaf(const XMLNode& node) {
    switch (node.kind) {
    case XMLNodeKind::Text:
        // Character data of whitespace only carries nothing.
        if (std::any_of(node.text.begin(), node.text.end(), [](char c) { return !isSpace(c); })) {
            writeText(node.text);
        }
        break;
    case XMLNodeKind::CData:
        // The section's bytes are character data, kept exactly; the format has no CDATA token.
        if (!node.text.empty()) writeText(node.text);
        break;
    case XMLNodeKind::Comment:
    case XMLNodeKind::Element:
        break;
    }
}

void AbxWriter::writeShort(std::uint16_t value) {
    room(2);
    next[0] = static_cast<char>(value >> 8);
    next[1] = static_cast<char>(value & 0xFF);
    next += 2;
}

void AbxWriter::writeString(std::string_view bytes) {
    if (bytes.size() > abx::MAX_STRING_LENGTH) throw std::runtime_error("String longer than 65535 bytes");
    room(2 + bytes.size());
    writeShort(static_cast<std::uint16_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(next, bytes.data(), bytes.size());  // an empty view may hold a null pointer
    next += bytes.size();
}

std::uint32_t AbxWriter::writeInternedString(std::string_view bytes) {
    const NameKey key = keyOf(bytes);
    const std::uint64_t hash = hashOf(bytes, key);
    std::size_t slot = slots.empty() ? 0 : findSlot(bytes, key.head, key.tail, hash);
    if (!slots.empty() && slots[slot].entry != 0) {
        const std::uint32_t index = slots[slot].entry - 1;
        writeShort(static_cast<std::uint16_t>(index));
        return index;
    }
    // Checked before anything is written, so a failure leaves no half token behind.
    if (bytes.size() > abx::MAX_STRING_LENGTH) throw std::runtime_error("String longer than 65535 bytes");
    writeShort(abx::NEW_STRING_MARKER);
    writeString(bytes);
    // Indices 0 to 0xFFFE are usable; a full table takes no more entries.
    if (internedStrings.size() == abx::MAX_INTERNED_STRINGS) return NOT_IN_TABLE;
    if ((internedStrings.size() + 1) * 2 > slots.size()) {
        growIndex();
        slot = findSlot(bytes, key.head, key.tail, hash);
    }
    internedStrings.push_back(bytes);
    slots[slot] = {key.head, key.tail, static_cast<std::uint32_t>(bytes.size()),
                   static_cast<std::uint32_t>(internedStrings.size())};
    return static_cast<std::uint32_t>(internedStrings.size() - 1);
}

// The slot holding `bytes`, or the free slot where it belongs. The index is never full.
std::size_t AbxWriter::findSlot(std::string_view bytes, std::uint64_t head, std::uint64_t tail,
                                std::uint64_t hash) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.entry == 0) return i;
        // Equal keys and lengths settle names of up to sixteen bytes; longer ones compare the rest.
        if (slot.head == head && slot.tail == tail && slot.length == bytes.size() &&
            (bytes.size() <= 16 ||
             std::memcmp(internedStrings[slot.entry - 1].data() + 8, bytes.data() + 8, bytes.size() - 16) == 0))
            return i;
    }
}

void AbxWriter::growIndex() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry == 0) continue;
        const std::string_view name = internedStrings[slot.entry - 1];
        std::size_t i = hashOf(name, {slot.head, slot.tail}) & mask;
        while (slots[i].entry != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

void AbxStreamWriter::finish() {
    if (failure) std::rethrow_exception(failure);
}

std::size_t AbxWriter::sizeEstimate(const XMLNode& root) {
    const auto leafSize = [](const XMLNode& node) -> std::size_t {
        return node.kind == XMLNodeKind::Text || node.kind == XMLNodeKind::CData ? 3 + node.text.size() : 0;
    };
    const auto elementSize = [](const XMLNode& element) {
        std::size_t size = 5 + element.name.size() + 3;  // START_TAG with a definition, END_TAG with an index
        for (const XMLAttribute& attribute : element.attributes)
            size += 5 + attribute.name.size() + 2 + attribute.value.size();
        return size;
    };
    if (root.kind != XMLNodeKind::Element) return leafSize(root);
    std::size_t total = elementSize(root);
    std::vector<Frame> frames{{&root, 0}};
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild == top.element->children.size()) {
            frames.pop_back();
            continue;
        }
        const XMLNode& child = top.element->children[top.nextChild++];
        if (child.kind != XMLNodeKind::Element) {
            total += leafSize(child);
        } else {
            total += elementSize(child);
            if (!child.children.empty()) frames.push_back({&child, 0});
        }
    }
    return total;
}

}  // namespace vantrel
