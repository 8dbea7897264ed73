// Every word a tool prints besides its output, through stdio: the usage, "Error: " lines, reports.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "OutputError.h"
#include "Tool.h"

namespace driver {

// The bytes as they are, flushed.
void print(std::FILE* stream, std::string_view bytes);
// "Error: " + message + "\n" on standard error.
void printError(std::string_view message);
// printError, then the usage text on standard error; returns the exit status 1.
int usageError(const Tool& tool, std::string_view message);
// The tool's words for a failed output: "Could not open output file", "Could not write output
// file" (for pelorin followed by " '" + path + "'"), "Could not write to standard output".
std::string outputFailure(const Tool& tool, const fileio::OutputError& error);

}  // namespace driver
