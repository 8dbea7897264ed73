#include "NamesAhead.h"

#include "AbxFormat.h"
#include "ByteOrder.h"

namespace pelorin {

using abx::DataType;
using abx::TokenKind;

NamesAhead::NamesAhead(const AbxReader& source)
    : reader(source),
      at(source.unread().data()),
      end(at + source.unread().size()),
      stopped(source.internedStrings.size() < MANY_STRINGS) {}

void NamesAhead::advance() {
    ++read;
    // Start tag i is the reader's i + 1st; the one it has just read is read - 1. A cursor that fell
    // behind the reader (at a run of bytes longer than REACH) walks on until it is past it again.
    const std::span<const unsigned char> unread = reader.unread();
    const unsigned char* const limit = unread.size() > REACH ? unread.data() + REACH : end;
    for (std::uint16_t index; found < read + FAR; ++found) {
        const Walked walked = walk(at, end, limit, index);
        if (walked == Walked::STOPPED) stopped = true;
        if (walked != Walked::START_TAG) break;
        names[found % HELD] = index;
        reader.prefetchDefinition(index);
    }
    if (read - 1 + NEAR < found) reader.prefetchName(names[(read - 1 + NEAR) % HELD]);
}

NamesAhead::Walked NamesAhead::walk(const unsigned char*& at, const unsigned char* end, const unsigned char* limit,
                                    std::uint16_t& index) {
    const auto take = [&](std::size_t count) -> const unsigned char* {
        if (static_cast<std::size_t>(end - at) < count) return nullptr;
        const unsigned char* bytes = at;
        at += count;
        return bytes;
    };
    const auto string = [&] {
        const unsigned char* count = take(2);
        return count != nullptr && take(abx::bigEndian16(count)) != nullptr;
    };
    const auto interned = [&](std::uint16_t& value) {
        const unsigned char* bytes = take(2);
        if (bytes == nullptr) return false;
        value = abx::bigEndian16(bytes);
        return value != abx::NEW_STRING_MARKER || string();
    };
    // The payload after the token byte: an attribute's value (whose interned strings are interned)
    // or another token's (see readPayload and AbxReader::skipPayload).
    const auto payload = [&](DataType type, bool attribute) {
        std::uint16_t unused;
        switch (type) {
        case DataType::NO_TYPE: return !attribute;
        case DataType::NULL_VALUE:
        case DataType::TRUE_VALUE:
        case DataType::FALSE_VALUE: return true;
        case DataType::INTERNED_STRING: return attribute ? interned(unused) : string();
        case DataType::STRING:
        case DataType::HEX_BYTES:
        case DataType::BASE64_BYTES: return string();
        case DataType::INT:
        case DataType::HEX_INT:
        case DataType::FLOAT: return take(4) != nullptr;
        case DataType::LONG:
        case DataType::HEX_LONG:
        case DataType::DOUBLE: return take(8) != nullptr;
        default: return false;
        }
    };
    for (;;) {
        if (at > limit) return Walked::LIMIT;
        const unsigned char* token = take(1);
        if (token == nullptr) return Walked::STOPPED;
        const DataType type = abx::dataType(*token);
        std::uint16_t name;
        bool fits = true;
        switch (abx::tokenKind(*token)) {
        case TokenKind::START_DOCUMENT: break;  // the writing pass reads nothing after it
        case TokenKind::END_DOCUMENT: return Walked::STOPPED;
        case TokenKind::START_TAG:
            if (!interned(index)) return Walked::STOPPED;
            return Walked::START_TAG;
        case TokenKind::END_TAG: fits = interned(name); break;
        case TokenKind::ATTRIBUTE: fits = interned(name) && payload(type, true); break;
        case TokenKind::TEXT: fits = string(); break;
        default: fits = payload(type, false);
        }
        if (!fits) return Walked::STOPPED;
    }
}

}  // namespace pelorin
