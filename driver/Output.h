// Where a conversion's result goes, and the success line that follows it.
#pragma once

#include <string>
#include <string_view>

#include "OutputFile.h"
#include "Tool.h"

namespace driver {

// The output of a run (a file, or standard output) as fileio::OutputFile writes it; its failures
// are fileio::OutputError, which runConversion says in the tool's words.
class Output {
public:
    // The file at `path`; `newFileMode` holds the permission bits of a new file.
    Output(const Tool& tool, const std::string& path, unsigned newFileMode);
    // Standard output.
    explicit Output(const Tool& tool);

    void write(std::string_view bytes) { file.write(bytes); }
    // Whether nothing written reaches the path before commit() (see fileio::OutputFile).
    bool holdsUntilCommit() const { return file.holdsUntilCommit(); }
    void commit() { file.commit(); }

    // Prints "Successfully converted " + inputName + " to " + outputName + suffix + "\n" on the
    // tool's report stream, or on the other standard stream when the output file is the report
    // stream (compared before the output was opened and again now: a replaced file is a new one).
    void report(std::string_view inputName, std::string_view outputName, std::string_view suffix = "") const;

private:
    bool namesReportStream() const;

    const Tool& tool;
    std::string path;  // empty for standard output
    bool wasReportStream;
    fileio::OutputFile file;
};

}  // namespace driver
