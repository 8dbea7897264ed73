// The decoder's name for the error of a stream that is not a valid document.
#pragma once

#include "abxErrors.h"

namespace pelorin {

// A stream whose structure is not a valid document, or that ends in the middle of a value: the
// library's own error type, so that it reaches the library's callers as it is.
using AbxDecodeError = abx::DecodeError;

}  // namespace pelorin
