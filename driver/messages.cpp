/*
 * Words the usage, error and failure messages and sends them through print(), which flushes each
 * one at once.
 */
#include "messages.h"

namespace driver {

void print(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void printError(std::string_view message) { print(stderr, "Error: " + std::string(message) + "\n"); }

int usageError(const Tool& tool, std::string_view message) {
    printError(message);
    print(stderr, tool.usage);
    return 1;
}

std::string outputFailure(const Tool& tool, const fileio::OutputError& error) {
    // An empty path stands for standard output, so here neither the failed step nor
    // messagesNamePath changes the words.
    if (error.path.empty()) return "Could not write to standard output";
    std::string message = error.step == fileio::OutputError::OPEN ? "Could not open output file" : "Could not write output file";
    if (tool.messagesNamePath) message += " '" + error.path + "'";
    return message;
}

}  // namespace driver
