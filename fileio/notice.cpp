// One line on standard error about a file that a run found and left alone or put right.
#include "notice.h"

#include <cstdio>
#include <set>

namespace fileio {

void notice(const std::string& line) {
    static std::set<std::string> said;  // a file looked at twice in a run (at its start and its commit)
    if (!said.insert(line).second) return;
    const std::string whole = line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

}  // namespace fileio
