// The encodings the XML mode reads besides UTF-8, turned into UTF-8: UTF-16 of either byte order
// and ISO-8859-1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

enum class InputEncoding { UTF8, UTF16BE, UTF16LE };

// What the first bytes of a document show: a UTF-16 byte-order mark, or "<?" in UTF-16 without
// one; UTF8 for anything else. `markLength` is the byte-order mark's length (0 without one).
InputEncoding sniffEncoding(std::string_view bytes, std::size_t& markLength);

// Appends the UTF-8 form of the UTF-16 `bytes`; false at the first fault (a surrogate without
// its pair, an odd byte at the end), `out` then holding what came before it.
bool appendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out);

// The UTF-8 form of ISO-8859-1 bytes: each byte is the code point of the same number.
std::string latin1AsUtf8(std::string_view bytes);

}  // namespace vantrel
