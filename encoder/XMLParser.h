// Reads XML text held whole in memory into an XMLNode tree, without recursion.
#pragma once

#include "XMLNode.h"

#include <cstddef>
#include <string_view>

namespace vantrel {

// Holds the text being read and the offset of the next byte; the offset only moves forward
// and never passes the end of the text. Nodes returned by parseNode view the bytes of `text`.
class XMLParser {
public:
    explicit XMLParser(std::string_view input) : text(input) {}

    // Moves past a leading "<?xml ... ?>" (anything starting with those five bytes at offset 0).
    // Without a closing "?>" the position is left at 0 and the parser sees the declaration.
    void skipDeclaration();

    // Reads the document element at the position, passing over comments and whitespace before it.
    // Whatever follows the element is not looked at. Throws std::runtime_error on malformed input.
    XMLNode parseNode();

    // Advances over bytes 0x20 and 0x09 to 0x0D.
    void skipWhitespace();

    // The view without its leading and trailing whitespace bytes.
    static std::string_view trim(std::string_view bytes);

    std::string_view text;
    std::size_t position = 0;
};

}  // namespace vantrel
