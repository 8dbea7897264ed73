// Reads a tool's command line: its options, the input and output paths, -h/--help and --version.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "Tool.h"

namespace driver {

// A word of the command line that sets a flag, or that takes the word after it as its value.
struct Option {
    std::string_view name;  // "-i", "--xml", "--types-from"
    bool* flag = nullptr;
    std::string* value = nullptr;
};
inline Option flag(std::string_view name, bool& given) { return {name, &given, nullptr}; }
inline Option valued(std::string_view name, std::string& value) { return {name, nullptr, &value}; }

// The first and the second path of the command line; empty when not given.
struct Paths {
    std::string input;
    std::string output;
};

// Reads the words after the program name, left to right:
// - "-h" or "--help" prints the usage text on standard output, "--version" the tool's name and
//   release ("pelorin 1.0.0"), and the run ends with status 0;
// - a word that names one of `options` sets it; a valued option takes the next word, and is an
//   error when no word follows;
// - any other word is a path, the input's and then the output's (an empty word leaves its slot
//   empty for the next); a third path is "Too many arguments" and nothing after it is read.
// Without any word the usage text alone goes to standard error. Returns the exit status when the
// run ends here, nullopt when it goes on.
std::optional<int> readCommandLine(const Tool& tool, int argc, char** argv, std::initializer_list<Option> options,
                                   Paths& paths);

}  // namespace driver
