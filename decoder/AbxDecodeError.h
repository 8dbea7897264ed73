#pragma once

#include <stdexcept>

namespace pelorin {

// A stream whose bytes can be read but whose structure is not a valid document.
class AbxDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pelorin
