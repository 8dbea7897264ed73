// What the shared driver knows of a tool: its name, its usage text and how its messages read.
#pragma once

#include <string_view>

namespace driver {

enum class ReportTo { STANDARD_OUTPUT, STANDARD_ERROR };

struct Tool {
    std::string_view name;   // "pelorin": names the temporary output file
    std::string_view usage;  // the whole usage text
    ReportTo report;         // the success line's stream, unless the output file is that stream
    bool messagesNamePath;   // "Could not open output file 'PATH'" (pelorin), or without the path (vantrel)
};

}  // namespace driver
