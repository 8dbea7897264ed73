/*
 * Opens a run's output and prints the success line afterwards, keeping that line out of the
 * converted bytes when the path names the report stream.
 */
#include "Output.h"

#include <cstdio>

#include "fileIdentity.h"
#include "messages.h"

namespace driver {

// namesReportStream() reads tool and path, so both are initialised before wasReportStream, and it
// has to run before file opens the path.
Output::Output(const Tool& runningTool, const std::string& outputPath, unsigned newFileMode)
    : tool(runningTool),
      path(outputPath),
      wasReportStream(namesReportStream()),
      file(outputPath, runningTool.name, newFileMode) {}

Output::Output(const Tool& runningTool)
    : tool(runningTool), path(), wasReportStream(false), file(fileio::OutputFile::standardOutput()) {}

bool Output::namesReportStream() const {
    if (path.empty()) return false;
    return tool.report == ReportTo::STANDARD_ERROR ? fileio::namesStandardError(path) : fileio::namesStandardOutput(path);
}

void Output::report(std::string_view inputName, std::string_view outputName, std::string_view suffix) const {
    // For a tool that reports to standard error and a path naming standard error, true != true is
    // false: the line goes to stdout.
    const bool toStandardError = (tool.report == ReportTo::STANDARD_ERROR) != (wasReportStream || namesReportStream());
    print(toStandardError ? stderr : stdout,
          "Successfully converted " + std::string(inputName) + " to " + std::string(outputName) + std::string(suffix) + "\n");
}

}  // namespace driver
