// The names of the files that belong to a file and lie beside it.
#include "hiddenName.h"

#include <cstdint>

#include "checksum.h"

namespace fileio {

namespace {

// The part of NAME that a hidden name keeps when NAME is too long to be kept whole.
constexpr std::size_t LONGEST_NAME_KEPT = 200;
// The longest name that the usual filesystems take.
constexpr std::size_t LONGEST_NAME = 255;

std::string digestOf(std::string_view name) {
    static const char digits[] = "0123456789abcdef";
    std::uint64_t hash = checksum(name);
    std::string digest(16, '0');
    for (std::size_t i = digest.size(); i-- > 0; hash >>= 4) digest[i] = digits[hash & 15];
    return digest;
}

}  // namespace

std::string hiddenName(std::string_view name, std::string_view suffix, NameKept kept) {
    std::string hidden(1, '.');
    if (kept == NameKept::PREFIX || 2 + name.size() + suffix.size() <= LONGEST_NAME) {
        hidden.append(name.substr(0, kept == NameKept::PREFIX ? LONGEST_NAME_KEPT : name.size()));
    } else {
        hidden.append(name.substr(0, LONGEST_NAME_KEPT)).append(1, '~').append(digestOf(name));
    }
    return hidden.append(1, '.').append(suffix);
}

}  // namespace fileio
