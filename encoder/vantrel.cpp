// vantrel: converts one XML text document into an Android Binary XML file.
#include "InputFile.h"
#include "OutputFile.h"
#include "encodeDocument.h"
#include "fileIdentity.h"
#include "toolMain.h"

#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {
namespace {

void printUsage() {
    std::cerr << "usage: vantrel [-i] input [output]\n"
              << "\n"
              << "Converts between human-readable XML and Android Binary XML.\n\n"
              << "When invoked with the '-i' argument, the output of a successful conversion\n"
              << "will overwrite the original input file\n"
              << "\n"
              << "Use '-' as input to read from stdin. When reading from stdin,\n"
              << "output path must be specified.\n";
}

int usageError(const char* message) {
    std::cerr << "Error: " << message << '\n';
    printUsage();
    return 1;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 1;
    }
    std::string inputPath;
    std::string outputPath;
    bool inPlace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-i")
            inPlace = true;
        else if (inputPath.empty())
            inputPath = argument;  // an empty argument leaves the slot empty
        else if (outputPath.empty())
            outputPath = argument;
        else
            return usageError("Too many arguments");
    }
    if (inputPath.empty()) return usageError("Input path is required");
    if (outputPath.empty()) {
        if (!inPlace) return usageError("Output path is required");
        if (inputPath == "-") return usageError("Cannot overwrite stdin, output path is required");
        outputPath = inputPath;
    }

    try {
        const bool fromStandardInput = inputPath == "-";
        if (!fromStandardInput) fileio::requireReplaceableInput(inputPath, outputPath);
        std::optional<fileio::InputFile> input =
            fromStandardInput ? fileio::InputFile::standardInput() : fileio::InputFile::load(inputPath);
        if (!input) throw std::runtime_error("Could not open input file");
        // When standard output is the output file, the report goes to standard error so that it
        // does not land in the stream; the file is compared before the write and after it (a
        // replaced file is a new one).
        const bool outputIsStdout = fileio::namesStandardOutput(outputPath);
        // The stream leaves in blocks as it is written, and the output is opened with the first
        // (a small document is converted whole before). A file's bytes reach its path only at
        // commit(), so a parse error further on leaves the path untouched; an output that takes
        // the bytes as they come (a device, a FIFO, standard output) is given them only once the
        // whole input has converted.
        std::optional<fileio::OutputFile> output;
        EncodedStream held;
        encodeDocument(input->bytes(), [&](std::string_view block) {
            if (!output)
                output.emplace(outputPath, "vantrel", fromStandardInput ? 0666 : fileio::permissionsFor(inputPath),
                               fileio::OutputFile::Messages{"Could not open output file", "Could not write output file"});
            if (output->holdsUntilCommit())
                output->write(block);
            else
                held.blocks.emplace_back().append(block);
        });
        held.forEachBlock([&output](std::string_view block) { output->write(block); });
        output->commit();
        std::ostream& report =
            outputIsStdout || fileio::namesStandardOutput(outputPath) ? std::cerr : std::cout;
        report << "Successfully converted " << (fromStandardInput ? "stdin" : inputPath) << " to " << outputPath
               << '\n'
               << std::flush;
        return 0;
    } catch (const std::bad_alloc&) {
        std::cerr << "Error: Out of memory\n" << std::flush;
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, vantrel::run); }
