#include "XMLParser.h"

namespace vantrel {

std::string_view XMLParser::readDelimited(std::size_t openLength, std::string_view close,
                                          const char* unclosedMessage) {
    position += openLength;
    const std::size_t end = text.find(close, position);
    if (end == NOT_FOUND) fail(unclosedMessage);
    const std::string_view content = text.substr(position, end - position);
    position = end + close.size();
    return content;
}

void XMLParser::skipDeclaration() {
    if (!text.starts_with("<?xml")) return;
    const std::size_t end = text.find("?>", 5);
    if (end != NOT_FOUND) position = end + 2;
}

std::string_view XMLParser::trim(std::string_view bytes) {
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    while (begin < end && isSpace(bytes[begin])) ++begin;
    while (end > begin && isSpace(bytes[end - 1])) --end;
    return bytes.substr(begin, end - begin);
}

}  // namespace vantrel
