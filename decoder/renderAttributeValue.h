#pragma once

#include <string>

#include "AbxFormat.h"
#include "AbxReader.h"

namespace pelorin {

// Reads the value of an ATTRIBUTE token of the given data type and returns it as text.
std::string renderAttributeValue(AbxReader& reader, abx::DataType type);

}  // namespace pelorin
