/*
 * Turns tags, attributes and text into the bytes of the stream, appended at next in the current
 * block. A write first asks room() for its bytes, which calls nextBlock() when the block cannot
 * hold them; next and limit start out null, so the first write takes that path too. Names go out
 * as 16-bit indices of internedStrings, or as a definition that adds them to it. startDocument()
 * comes first and endDocument() last, and a string found too long in between becomes an exception
 * only there.
 */
#include "AbxWriter.h"

#include "AbxFormat.h"
#include "abxErrors.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantrel {

namespace {

using abx::DataType;
using abx::TokenKind;

constexpr std::uint8_t START_DOCUMENT = abx::tokenByte(TokenKind::START_DOCUMENT, DataType::NULL_VALUE);
constexpr std::uint8_t END_DOCUMENT = abx::tokenByte(TokenKind::END_DOCUMENT, DataType::NULL_VALUE);
constexpr std::uint8_t TEXT = abx::tokenByte(TokenKind::TEXT, DataType::STRING);

}  // namespace

AbxWriter::AbxWriter() : AbxWriter(Destination()) {}

AbxWriter::AbxWriter(Destination blocksTo) : destination(std::move(blocksTo)) {}

void AbxWriter::startDocument() {
    // Room for the magic and the token byte together, since the copy below does no check of its
    // own.
    room(abx::MAGIC.size() + 1);
    next = std::copy(abx::MAGIC.begin(), abx::MAGIC.end(), next);
    writeByte(START_DOCUMENT);
}

void AbxWriter::endDocument() {
    // Thrown before END_DOCUMENT and before the last block goes out, though a destination may
    // already have received earlier blocks.
    if (stringTooLong) throw abx::ParseError("String longer than 65535 bytes");
    writeByte(END_DOCUMENT);
    if (destination) nextBlock();
}

// The first block is made at the first write.
void AbxWriter::nextBlock() {
    if (next != nullptr) {
        // Writes move next without telling the block, so its size is brought up to date before it
        // is handed on or kept.
        block.added(static_cast<std::size_t>(next - block.reserve(0)));
        if (destination) {
            if (block.size() > 0) destination(block.view());
            block.clear();
        } else {
            kept.blocks.push_back(std::move(block));
            block = abx::ByteBuffer();
        }
    }
    // What was left of the block before is given up, so bytes reserved together never straddle two
    // blocks. A string attribute reserves at most 5 + 65535 bytes, well within 262144.
    next = block.reserve(BLOCK_SIZE);
    limit = next + BLOCK_SIZE;
}

EncodedStream AbxWriter::release() {
    if (next != nullptr) block.added(static_cast<std::size_t>(next - block.reserve(0)));
    kept.blocks.push_back(std::move(block));
    block = abx::ByteBuffer();
    // With both null, the next write makes a new block. The table is not cleared, so later tokens
    // may still refer to strings defined in the blocks handed over.
    next = limit = nullptr;
    return std::exchange(kept, {});
}

// The name's index is guessed from the last tag's; a guess that holds (one compare, no
// hash) is written as it is, any other name goes through the table and becomes the next guess.
std::uint32_t AbxWriter::writeStartTag(std::string_view name) {
    // The place depends on the tag before this one, so it is looked up before lastTag changes
    // below. When that tag has no index, this is the spare guess, which holds nothing.
    Guess& guess = guessAt(startTagGuesses, lastTag.index, 2, lastTag.ended ? 1 : 0);
    if (trustsStartTagGuesses() && holds(guess, name)) {
        noteStartTagGuess(true);
        return writeStartTagToken(guess.index);
    }
    writeByte(START_TAG_TOKEN);
    lastElement = writeInternedString(name);
    // Five misses in a row take the trust from 16 to 6, below the 8 it needs; two hits among the
    // occasional checks then bring it back to 8.
    if (checksStartTagGuess()) {
        if (guess.index != NOT_IN_TABLE) noteStartTagGuess(guess.index == lastElement);
        guess = {lastElement};
    }
    lastTag = {lastElement, false};
    attributePlace = 0;
    return lastElement;
}

void AbxWriter::writeEndTagDefined(std::string_view name) {
    writeByte(END_TAG_TOKEN);
    writeInternedString(name);  // defined again: the table is full and will not take it later either
}

void AbxWriter::writeAttribute(std::string_view name, abx::DataType type, std::string_view payload) {
    writeAttribute(name, NOT_IN_TABLE, type, payload);
}

std::uint32_t AbxWriter::writeAttribute(std::string_view name, std::uint32_t nameIndex, abx::DataType type, std::string_view payload) {
    ++attributePlace;  // keeps the guesses of the attributes after it in their places
    writeByte(abx::tokenByte(TokenKind::ATTRIBUTE, type));
    if (nameIndex == NOT_IN_TABLE)
        nameIndex = writeInternedString(name);
    else
        writeShort(static_cast<std::uint16_t>(nameIndex));
    switch (type) {
    case DataType::STRING:
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: writeString(payload); break;  // a byte array's count is a string's
    case DataType::INTERNED_STRING: writeInternedString(payload); break;
    default:
        // These types carry no count, so the payload's length has to be right for the type
        // already.
        room(payload.size());
        if (!payload.empty()) std::memcpy(next, payload.data(), payload.size());
        next += payload.size();
    }
    return nameIndex;
}

void AbxWriter::writeText(std::string_view bytes) {
    writeByte(TEXT);
    writeString(bytes);
}

void AbxWriter::writeShort(std::uint16_t value) {
    room(2);
    next[0] = static_cast<char>(value >> 8);
    next[1] = static_cast<char>(value & 0xFF);
    next += 2;
}

void AbxWriter::writeString(std::string_view bytes) {
    // Not even a count is written, so the token begun before stays unfinished; the flag makes
    // endDocument() throw.
    if (bytes.size() > abx::MAX_STRING_LENGTH) {
        stringTooLong = true;
        return;
    }
    room(2 + bytes.size());
    // A string of 300 bytes gets the count 0x01 0x2C.
    next[0] = static_cast<char>(bytes.size() >> 8);
    next[1] = static_cast<char>(bytes.size() & 0xFF);
    next += 2;
    if (!bytes.empty()) std::memcpy(next, bytes.data(), bytes.size());  // an empty view may hold a null pointer
    next += bytes.size();
}

std::uint32_t AbxWriter::writeInternedString(std::string_view bytes) {
    const abx::InternedStrings::Probe probe = internedStrings.find(bytes);
    if (probe.index != abx::InternedStrings::NOT_FOUND) {
        writeShort(static_cast<std::uint16_t>(probe.index));
        return probe.index;
    }
    return defineString(bytes, probe);
}

std::uint32_t AbxWriter::writeAttributeFromTable(Guess& guess, std::string_view name, std::string_view value) {
    // Nothing may be added to the table between this find() and defineString(), which uses the
    // probe to add the name.
    const abx::InternedStrings::Probe probe = internedStrings.find(name);
    if (probe.index != abx::InternedStrings::NOT_FOUND) {
        guess = {probe.index};
        writeAttributeToken(probe.index, value);
        return probe.index;
    }
    // writeAttributeToken() counts the place itself; on this path it has to be counted here.
    ++attributePlace;
    writeByte(ATTRIBUTE_TOKEN);
    guess = {defineString(name, probe)};
    writeString(value);
    return guess.index;
}

std::uint32_t AbxWriter::defineString(std::string_view bytes, const abx::InternedStrings::Probe& probe) {
    if (bytes.size() > abx::MAX_STRING_LENGTH) {
        stringTooLong = true;
        return NOT_IN_TABLE;
    }
    writeShort(abx::NEW_STRING_MARKER);
    writeString(bytes);
    // Indices 0 to 0xFFFE are usable; a full table takes no more entries.
    if (internedStrings.size() == abx::MAX_INTERNED_STRINGS) return NOT_IN_TABLE;
    return internedStrings.add(bytes, probe);
}

}  // namespace vantrel
