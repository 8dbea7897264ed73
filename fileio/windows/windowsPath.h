// Conversions between the tools' UTF-8 paths and the wide-character paths of the Windows API.
#pragma once

#include <string>

namespace fileio {

// The full UTF-16 form of a UTF-8 path (ReplaceFileW needs one under Wine). When it would reach
// the classic limit of 260 characters it is given as "\\?\" and that form, which lifts the
// limit; a shorter one is not, so that device names such as NUL and CON keep their meaning.
std::wstring widePath(const std::string& path);

// The UTF-8 form of UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string utf8(const std::wstring& text);

}  // namespace fileio
