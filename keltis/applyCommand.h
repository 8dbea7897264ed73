// Carries out one command of keltis on the store: the queries print, the edits change the store.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "KeltisCommandLine.h"
#include "Store.h"

namespace keltis {

// A path that matches nothing: the run ends with status 2, not 1.
class NothingMatches : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// get, type, list: the text they print. set, add, delete: the store is edited, and each change
// is described in `changes`, when given (for --dry-run), one line each. Throws NothingMatches, or
// std::runtime_error for a path that cannot be read, a value that the type cannot hold, a set of
// several attributes without --all, a delete of the root element.
std::string applyCommand(Store& store, const Command& command, bool types, std::string* changes);

}  // namespace keltis
