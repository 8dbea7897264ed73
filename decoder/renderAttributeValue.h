#pragma once

#include <string_view>

#include "AbxFormat.h"
#include "AbxReader.h"
#include "TextArena.h"

namespace pelorin {

// Reads the value of an ATTRIBUTE token of the given data type and returns it as text, kept in
// the arena (or in the reader's interned table, or a literal, all of which outlive the reader's
// next read).
std::string_view renderAttributeValue(AbxReader& reader, abx::DataType type, TextArena& arena);

}  // namespace pelorin
