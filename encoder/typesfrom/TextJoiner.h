// Character data of one element that may arrive in several pieces, joined where needed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vantrel {

// The pieces of each element's text, joined in order. An element's text is a view of its only
// piece, which stays where it is, or of the pieces joined here, where they stay for the
// lifetime of this object.
class TextJoiner {
public:
    static constexpr std::uint32_t NOT_JOINED = UINT32_MAX;

    // Appends `piece` to the text that `text` and `joined` (NOT_JOINED at first) hold for one element.
    void append(std::string_view& text, std::uint32_t& joined, std::string_view piece) {
        if (joined == NOT_JOINED) {
            if (text.empty()) {
                text = piece;
                return;
            }
            joined = static_cast<std::uint32_t>(storage.size());
            storage.emplace_back(text);
        }
        std::string& bytes = storage[joined];
        bytes.append(piece);
        text = bytes;
    }

private:
    std::deque<std::string> storage;  // a deque: its strings stay where they are as it grows
};

}  // namespace vantrel
