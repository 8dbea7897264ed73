// The names of the start tags ahead of the parser, found a few at a time, for a receiver that
// prepares their lookups while the parser is still some tags behind.
#pragma once

#include <cstddef>
#include <string_view>

#include "ByteScan.h"

namespace vantrel {

// Where start tags are not guessed, each waits on memory for its name's slot in the receiver's
// table and then for the entry's bytes. This holds the names of the next FAR start tags, as far
// as they can be told by a look at the text (a '<' and the bytes up to a name's end: a hint, which
// may be no name at all); the receiver is asked for each name's slot as it is found, and for the
// entry of the NEAR-th ahead, whose slot it asked for some tags before.
class TagNamesAhead {
public:
    // After the name of a start tag, which ends at `from` (before `last`, the text's end).
    template <typename Sink>
    void pass(const char* from, const char* last, Sink& sink) {
        while (count > 0 && names[first].data() < from) {
            first = (first + 1) % FAR;
            --count;
        }
        if (searchFrom == nullptr || searchFrom < from) searchFrom = from;
        while (count < FAR) {
            const std::string_view name = next(searchFrom, last);
            if (name.empty()) break;
            names[(first + count++) % FAR] = name;
            sink.expectSlot(name);
        }
        if (count >= NEAR) sink.expectEntry(names[(first + NEAR - 1) % FAR]);
    }

private:
    static constexpr std::size_t NEAR = 4;
    static constexpr std::size_t FAR = 8;
    static constexpr std::ptrdiff_t SPAN = 256;  // looked through per name, at most

    // The name of the next start tag within SPAN bytes of `from`, with `from` moved past it; empty
    // when there is none there, with `from` at the end of what was looked through.
    static std::string_view next(const char*& from, const char* last) {
        const char* const window = last - from > SPAN ? from + SPAN : last;
        for (;;) {
            const char* const open = abx::scan::find(from, window, '<');
            if (open == window || last - open < 2) {
                from = open == window ? window : last;
                return {};
            }
            from = open + 1;
            if (open[1] == '/' || open[1] == '!' || open[1] == '?') continue;
            const char* const bound = last - from > SPAN ? from + SPAN : last;
            const char* const end = abx::scan::nameEnd(from, bound);
            const std::string_view name(from, static_cast<std::size_t>(end - from));
            from = end;
            if (!name.empty()) return name;
        }
    }

    const char* searchFrom = nullptr;  // where the next name is looked for
    std::string_view names[FAR];       // the names held, from `first`, in text order
    std::size_t first = 0;
    std::size_t count = 0;
};

}  // namespace vantrel
