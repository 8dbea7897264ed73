// Whether one view of bytes lies within another.
#pragma once

#include <functional>
#include <string_view>

namespace abx {

// Whether `bytes` is a view into `text` (and not, say, a value that the XML mode decoded or a
// block of a writer's own).
inline bool viewsInto(std::string_view text, std::string_view bytes) {
    const std::less_equal<const char*> notAfter;
    return notAfter(text.data(), bytes.data()) && notAfter(bytes.data() + bytes.size(), text.data() + text.size());
}

}  // namespace abx
