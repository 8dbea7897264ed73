// One line on standard error about a file that a run found and left alone or put right.
#include "notice.h"

#include <cstdio>

namespace fileio {

void notice(const std::string& line) {
    const std::string whole = line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

}  // namespace fileio
