// The failure of an output: which step failed on which path, for the driver to say in its words.
#pragma once

#include <stdexcept>
#include <string>

namespace fileio {

class OutputError : public std::runtime_error {
public:
    enum Step { OPEN, WRITE };  // WRITE: a write, the flush or the rename

    OutputError(Step failedStep, const std::string& outputPath)
        : std::runtime_error(std::string(failedStep == OPEN ? "Could not open output file '" : "Could not write output file '") +
                             outputPath + "'"),
          step(failedStep),
          path(outputPath) {}

    Step step;
    std::string path;  // as given to OutputFile; empty for standard output
};

}  // namespace fileio
