#include "TextOutput.h"

#include <algorithm>

namespace pelorin {

TextOutput::TextOutput(std::FILE* destination) : file(destination) { buffer.reserve(BLOCK_SIZE + 4096); }

void TextOutput::appendSpaces(std::size_t count) {
    static constexpr std::string_view SPACES =
        "                                                                "
        "                                                                ";
    while (count > 0) {
        const std::size_t step = std::min(count, SPACES.size());
        append(SPACES.substr(0, step));
        count -= step;
    }
}

bool TextOutput::flush() {
    if (good && !buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
        good = false;
    buffer.clear();
    return good;
}

}  // namespace pelorin
