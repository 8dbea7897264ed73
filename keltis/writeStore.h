// Writes an edited store back as a stream that differs from the original only where it was edited.
#pragma once

#include <functional>
#include <string_view>

#include "Store.h"

namespace keltis {

// Hands the stream of the edited store to `write` in order, in blocks. Every token that no edit
// touched keeps its bytes, and its place among the others; an edited value's token is written
// again with the same name field; added elements stand after their parent's last child. The
// interned-string table stays consistent: a string that an edit adds is defined where it is first
// used, and while the table's numbering matches the original's, references are copied as they
// stand. Where an edit has moved the numbering (a definition removed or added), each later
// reference names the output's entry of its string, written anew only where its number differs,
// and a string whose definition went with a deleted token is defined again where it is next used.
void writeStore(const Store& store, const std::function<void(std::string_view)>& write);

}  // namespace keltis
