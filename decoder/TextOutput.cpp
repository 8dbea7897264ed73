/*
 * Holds the slow paths of the output buffer, where order is kept by flushing older bytes before
 * anything bypasses or refills the buffer.
 */
#include "TextOutput.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pelorin {

TextOutput::TextOutput(Destination bytesTo)
    : destination(std::move(bytesTo)), buffer(new char[BUFFER_SIZE]), next(buffer.get()), limit(buffer.get() + BUFFER_SIZE) {}

void TextOutput::appendLarge(std::string_view bytes) {
    flush();
    if (bytes.size() >= BUFFER_SIZE) {
        // The buffer was just emptied, so these bytes can go straight out without overtaking any.
        write(bytes.data(), bytes.size());
    } else {
        std::memcpy(next, bytes.data(), bytes.size());
        next += bytes.size();
    }
}

void TextOutput::appendManySpaces(std::size_t count) {
    if (static_cast<std::size_t>(limit - next) < count) flush();
    while (count > 0) {
        const std::size_t step = std::min(count, static_cast<std::size_t>(limit - next));
        std::memset(next, ' ', step);
        next += step;
        count -= step;
        // A full buffer would make the next step 0 and the loop endless. From an empty buffer,
        // 300000 spaces go as 262144 and then 37856.
        if (next == limit) flush();
    }
}

void TextOutput::write(const char* bytes, std::size_t size) {
    if (size > 0) destination({bytes, size});
}

void TextOutput::flush() {
    write(buffer.get(), static_cast<std::size_t>(next - buffer.get()));
    next = buffer.get();
}

}  // namespace pelorin
