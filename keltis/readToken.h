// One token of a stream read whole, with the place of each of its interned fields, so that a
// token can be copied as it stands or with a field written anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AbxFormat.h"
#include "ByteSpanReader.h"

namespace keltis {

// An interned field: an index into the table, or the new-string marker and the string it defines.
struct InternedField {
    std::size_t offset = 0;  // of its first byte in the stream
    std::size_t size = 0;    // 2, or 4 and the string's length for a definition
    bool defines = false;
    std::uint16_t index = 0;   // when it does not define
    std::string_view defined;  // when it does
};

struct Token {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint8_t byte = 0;
    abx::TokenKind kind() const { return abx::tokenKind(byte); }
    abx::DataType type() const { return abx::dataType(byte); }
    // START_TAG and END_TAG: the name; ATTRIBUTE: the name, and the value when it is interned.
    InternedField fields[2];
    unsigned fieldCount = 0;
    std::string_view payload;  // an attribute's value not interned, a TEXT's string, an unnamed kind's
};

// Reads the token at the reader's position in `stream`, the bytes the reader reads, which start
// at offset 0. Throws abx::DecodeError for bytes that end before the token does or an unknown type.
inline Token readToken(abx::ByteSpanReader& reader) {
    using abx::DataType;
    using abx::TokenKind;
    Token token;
    token.start = reader.position();
    token.byte = reader.readByte();
    const auto field = [&] {
        InternedField& f = token.fields[token.fieldCount++];
        f.offset = reader.position();
        f.index = reader.readShort();
        f.defines = f.index == abx::NEW_STRING_MARKER;
        if (f.defines) f.defined = reader.readString();
        f.size = reader.position() - f.offset;
    };
    switch (token.kind()) {
    case TokenKind::START_DOCUMENT:
    case TokenKind::END_DOCUMENT: break;
    case TokenKind::START_TAG:
    case TokenKind::END_TAG: field(); break;
    case TokenKind::TEXT: token.payload = reader.readString(); break;
    case TokenKind::ATTRIBUTE:
        field();
        if (token.type() == DataType::INTERNED_STRING)
            field();
        else
            token.payload = reader.readPayload(token.type());
        break;
    default: token.payload = reader.readPayload(token.type());
    }
    token.end = reader.position();
    return token;
}

// Passes over a token ahead of the first START_DOCUMENT as the decoder does: by its data type
// alone, whatever its kind.
inline void passOverLeadingToken(abx::ByteSpanReader& reader) { reader.readPayload(abx::dataType(reader.readByte())); }

}  // namespace keltis
