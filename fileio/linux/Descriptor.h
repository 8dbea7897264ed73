// A file descriptor that is closed when it goes out of scope.
#pragma once

#include <unistd.h>

#include <utility>

namespace fileio {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : value(std::exchange(other.value, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (value >= 0) ::close(value);
    }
    int get() const { return value; }
    bool valid() const { return value >= 0; }
    // Closes the descriptor now; false when the close reports an error (for a written file, a
    // write that failed late).
    bool close() { return ::close(std::exchange(value, -1)) == 0; }

private:
    int value = -1;
};

}  // namespace fileio
