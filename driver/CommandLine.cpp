/*
 * Sorts the words in one pass, storing through the options' pointers and into `paths` as it goes,
 * so an early return leaves earlier words applied. Help and version are tested before the options
 * and win over them.
 */
#include "CommandLine.h"

#include "messages.h"
#include "toolVersion.h"

namespace driver {

std::optional<int> readCommandLine(const Tool& tool, int argc, char** argv, std::initializer_list<Option> options,
                                   Paths& paths) {
    if (argc < 2) {
        print(stderr, tool.usage);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "-h" || word == "--help") {
            print(stdout, tool.usage);
            return 0;
        }
        if (word == "--version") {
            print(stdout, std::string(version::toolVersion()) + "\n");
            return 0;
        }
        const Option* option = nullptr;
        for (const Option& candidate : options)
            if (candidate.name == word) option = &candidate;
        if (option != nullptr && option->flag != nullptr) {
            *option->flag = true;
        } else if (option != nullptr) {
            // Stepping `i` here keeps the value from being read as a word of its own, so even "-h"
            // is taken as a value.
            if (++i == argc) return usageError(tool, "Option " + std::string(word) + " needs a value");
            *option->value = argv[i];
        } else if (paths.input.empty()) {
            // A dashed word that matches no option also lands here, as a path.
            paths.input = word;
        } else if (paths.output.empty()) {
            paths.output = word;
        } else {
            return usageError(tool, "Too many arguments");
        }
    }
    return std::nullopt;
}

}  // namespace driver
