// The name and release of the tool that runs, "pelorin 1.0.0": each tool compiles its own in.
#pragma once

#include <string_view>

namespace version {

// Defined in the source that abx_embed_version generates for the executable.
std::string_view toolVersion();

}  // namespace version
