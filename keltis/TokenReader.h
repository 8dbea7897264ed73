// The tokens of a checked stream one at a time, each with the place of its interned fields, so that
// a token can be copied as it stands or with a field written anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AbxFormat.h"
#include "ByteSpanReader.h"
#include "TokenWalk.h"
#include "readPayload.h"

namespace keltis {

// keltis has no option that keeps several top-level elements.
inline constexpr const char* MULTIPLE_ROOTS = "Multiple root elements found";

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

// What abx::TokenWalk finds of one token, put into `token`; the stream has been checked, so every
// END_TAG closes its element. Reads the payloads of attributes as abx::readPayload does.
class TokenFields {
public:
    static constexpr const char* MULTIPLE_ROOTS = keltis::MULTIPLE_ROOTS;

    TokenFields(abx::ByteSpanReader& source, Token& into) : reader(source), token(into) {}

    void startDocument() {}
    template <bool CHECKED>
    int readStartTag() {
        readInternedString<CHECKED>();
        return 0;
    }
    void startTag(int) {}
    template <bool CHECKED>
    int readEndTag() {
        readInternedString<CHECKED>();
        return 0;
    }
    bool closes(int) const { return true; }
    void endTag() {}
    void text(std::uint8_t, std::string_view piece, bool) { token.payload = piece; }
    template <bool CHECKED>
    void attribute(abx::DataType type) {
        readInternedString<CHECKED>();
        const std::string_view value = abx::readPayload<CHECKED, abx::PayloadOf::ATTRIBUTE>(*this, type);
        if (type != abx::DataType::INTERNED_STRING) token.payload = value;
    }
    void unnamed(std::uint8_t, std::string_view payload) { token.payload = payload; }

    // What abx::readPayload reads through.
    template <bool CHECKED>
    std::string_view readString() {
        return reader.readString();
    }
    template <bool CHECKED>
    std::string_view readBytes() {
        return reader.readBytes();
    }
    template <bool CHECKED>
    std::string_view readRun(std::size_t count, const char* message) {
        return reader.readRun(count, message);
    }
    // Records the field; what it returns is not looked at.
    template <bool CHECKED>
    std::string_view readInternedString() {
        InternedField& f = token.fields[token.fieldCount++];
        f.offset = reader.position();
        f.index = reader.readShort();
        f.defines = f.index == abx::NEW_STRING_MARKER;
        if (f.defines) f.defined = reader.readString();
        f.size = reader.position() - f.offset;
        return f.defined;
    }

private:
    abx::ByteSpanReader& reader;
    Token& token;
};

// Reads the tokens of a stream that keltis::Store has checked, from a place where a walk of its
// tokens may begin: the first START_DOCUMENT, or an element's START_TAG. It may step over whole
// elements and tokens. Holds references into itself: it is neither copied nor moved.
class TokenReader {
public:
    TokenReader(std::string_view stream, std::size_t offset) : reader(stream), fields(reader, token), walk(reader, fields) {
        reader.readRun(offset, "Could not read byte");
    }
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    std::size_t position() const { return reader.position(); }
    // Whether END_DOCUMENT has been read.
    bool ended() const { return done; }

    // The next token, END_DOCUMENT the last.
    const Token& next() {
        token = Token{};
        token.start = reader.position();
        token.byte = reader.peekByte();
        done = !walk.next();
        token.end = reader.position();
        return token;
    }

    // Passes over the bytes up to `offset`, the end of a whole element or token.
    void skipTo(std::size_t offset) { reader.readRun(offset - reader.position(), "Could not read byte"); }

    // The ATTRIBUTE token at `offset` of `stream` alone.
    static Token attributeAt(std::string_view stream, std::size_t offset) {
        abx::ByteSpanReader reader(stream);
        Token token;
        TokenFields fields(reader, token);
        reader.readRun(offset, "Could not read byte");
        token.start = offset;
        token.byte = reader.readByte();
        fields.attribute<true>(token.type());
        token.end = reader.position();
        return token;
    }

private:
    abx::ByteSpanReader reader;
    Token token;
    TokenFields fields;
    abx::TokenWalk<abx::ByteSpanReader, TokenFields> walk;
    bool done = false;
};

}  // namespace keltis
