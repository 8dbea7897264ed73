// Conversions between the tools' UTF-8 paths and the wide-character paths of the Windows API.
#pragma once

#include <string>

namespace fileio {

// The UTF-16 form of a UTF-8 path. A path whose full form would reach the classic limit of 260
// characters is given as "\\?\" and its full form, which lifts the limit; a shorter one is kept as
// it is, so that device names such as NUL and CON keep their meaning.
std::wstring widePath(const std::string& path);

// The UTF-8 form of UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string utf8(const std::wstring& text);

}  // namespace fileio
