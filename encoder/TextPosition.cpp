#include "TextPosition.h"

namespace vantrel {

abx::ParseError parseErrorAt(std::string_view text, std::size_t offset, const std::string& message, bool inMessage) {
    if (offset > text.size()) offset = text.size();
    // A line ends at LF, at CR LF and at a CR alone; a column counts characters, not the
    // continuation bytes of a UTF-8 sequence.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (c & 0xC0) != 0x80) {
            ++column;
        }
    }
    const std::string full =
        inMessage ? message + " at line " + std::to_string(line) + ", column " + std::to_string(column) : message;
    return abx::ParseError(full, line, column, offset);
}

}  // namespace vantrel
