// The names of the files that belong to a file and lie beside it: ".NAME.SUFFIX".
#pragma once

#include <string>
#include <string_view>

namespace fileio {

enum class NameKept {
    PREFIX,  // at most the first bytes of NAME: for a name that its suffix makes unique
    WHOLE,   // a name that no other NAME gives
};

// ".NAME.SUFFIX", kept below the usual limit of 255 bytes for a name. PREFIX cuts NAME after its
// first 200 bytes. WHOLE keeps NAME whole where the result fits, and otherwise its first bytes
// followed by a digest of the whole of it (".FIRST-BYTES~DIGEST.SUFFIX").
std::string hiddenName(std::string_view name, std::string_view suffix, NameKept kept);

}  // namespace fileio
