/*
 * Has fileio restore the given paths and prints one line on standard error for each path it
 * returns, so nothing restored prints nothing.
 */
#include "restoreInterruptedWrites.h"

#include <cstdio>

#include "interruptedWrites.h"
#include "messages.h"

namespace driver {

void restoreInterruptedWrites(std::initializer_list<std::string> paths) {
    for (const std::string& restored : fileio::restoreInterruptedWrites(paths))
        print(stderr, "Restored the old bytes of '" + restored + "' from its journal, left by an interrupted run\n");
}

}  // namespace driver
