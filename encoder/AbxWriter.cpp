#include "AbxWriter.h"

#include "AbxFormat.h"
#include "NameHash.h"
#include "abxErrors.h"

#include <algorithm>
#include <cstring>
#include <new>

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

}  // namespace

void AbxWriter::startDocument(std::size_t sizeHint) {
    // Reserved pages are touched only as they are written (see grow).
    buffer.reserve(std::min(abx::MAGIC.size() + 2 + sizeHint, buffer.max_size()));
    for (const std::uint8_t byte : abx::MAGIC) writeByte(byte);
    writeByte(START_DOCUMENT);
}

// The string's length runs ahead of the bytes written by at most a step: what it covers is zeroed,
// so that the pages of the reserved room are touched only just before they are written.
void AbxWriter::grow(std::size_t count) {
    constexpr std::size_t STEP = std::size_t{1} << 16;
    if (count >= buffer.max_size() - written) throw std::bad_alloc();
    buffer.resize(std::min(written + std::max(count, STEP), buffer.max_size()));
}

void AbxWriter::endDocument() {
    if (stringTooLong) throw abx::ParseError("String longer than 65535 bytes");
    writeByte(END_DOCUMENT);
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

void AbxWriter::writeAttribute(std::string_view name, DataType type, std::string_view payload) {
    writeByte(abx::tokenByte(TokenKind::ATTRIBUTE, type));
    writeInternedString(name);
    switch (type) {
    case DataType::STRING:
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: writeString(payload); break;  // a byte array's count is a string's
    case DataType::INTERNED_STRING: writeInternedString(payload); break;
    default:
        room(payload.size());
        if (!payload.empty()) std::memcpy(buffer.data() + written, payload.data(), payload.size());
        written += payload.size();
    }
}

void AbxWriter::writeEndTag(std::string_view name, std::uint32_t index) {
    writeByte(END_TAG);
    if (index == NOT_IN_TABLE)
        writeInternedString(name);  // defined again: the table is full and will not take it later either
    else
        writeShort(static_cast<std::uint16_t>(index));
}

void AbxWriter::writeText(std::string_view bytes) {
    writeByte(TEXT);
    writeString(bytes);
}

void AbxWriter::writeShort(std::uint16_t value) {
    room(2);
    buffer[written] = static_cast<char>(value >> 8);
    buffer[written + 1] = static_cast<char>(value & 0xFF);
    written += 2;
}

void AbxWriter::writeString(std::string_view bytes) {
    if (bytes.size() > abx::MAX_STRING_LENGTH) {
        stringTooLong = true;
        return;
    }
    room(2 + bytes.size());
    writeShort(static_cast<std::uint16_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(buffer.data() + written, bytes.data(), bytes.size());  // an empty view may hold a null pointer
    written += bytes.size();
}

std::uint32_t AbxWriter::writeInternedString(std::string_view bytes) {
    const abx::NameKey key = abx::keyOf(bytes);
    const std::uint64_t hash = abx::hashOf(bytes, key);
    std::size_t slot = slots.empty() ? 0 : findSlot(bytes, key.head, key.tail, hash);
    if (!slots.empty() && slots[slot].entry != 0) {
        const std::uint32_t index = slots[slot].entry - 1;
        writeShort(static_cast<std::uint16_t>(index));
        return index;
    }
    // A name too long for the format is neither written nor added to the table.
    if (bytes.size() > abx::MAX_STRING_LENGTH) {
        stringTooLong = true;
        return NOT_IN_TABLE;
    }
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
        std::size_t i = abx::hashOf(name, {slot.head, slot.tail}) & mask;
        while (slots[i].entry != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

}  // namespace vantrel
