/*
 * Works out a document's encoding from its first bytes and converts UTF-16 or ISO-8859-1 to UTF-8.
 * The converters encode one code point at a time through abx::appendUtf8, and the UTF-16 one stops
 * at malformed input.
 */
#include "InputEncoding.h"

#include "XMLCharacters.h"

namespace vantrel {

using namespace std::string_view_literals;

InputEncoding sniffEncoding(std::string_view bytes, std::size_t& markLength) {
    markLength = 0;
    if (bytes.starts_with("\xFE\xFF"sv)) {
        markLength = 2;
        return InputEncoding::UTF16BE;
    }
    // FF FE 00 00 is also how a UTF-32 little-endian mark begins, so it is not taken as UTF-16 and
    // ends up as UTF8 with a mark length of 0.
    if (bytes.starts_with("\xFF\xFE"sv) && !bytes.starts_with("\xFF\xFE\x00\x00"sv)) {
        markLength = 2;
        return InputEncoding::UTF16LE;
    }
    if (bytes.starts_with("\x00<\x00?"sv)) return InputEncoding::UTF16BE;
    if (bytes.starts_with("<\x00?\x00"sv)) return InputEncoding::UTF16LE;
    return InputEncoding::UTF8;
}

bool appendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
    out.reserve(out.size() + bytes.size());
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes.size() - i < 2) return false;
        char32_t c = unit(i);
        // A low surrogate here has no high one before it, since a valid pair is consumed whole
        // below.
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (bytes.size() - i < 4) return false;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        abx::appendUtf8(out, c);
    }
    return true;
}

std::string latin1AsUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char c : bytes) abx::appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace vantrel
