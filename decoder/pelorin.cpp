// pelorin: converts an Android Binary XML file to indented XML text.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "AbxReader.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "decodeToText.h"
#include "fileIdentity.h"
#include "toolMain.h"

namespace {

void printError(std::string_view message) {
    const std::string line = "Error: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void printUsage() {
    std::fputs("usage: pelorin [-mr] [-i] input [output]\n\n", stderr);
    std::fputs("Converts between human-readable XML and Android Binary XML.\n\n", stderr);
    std::fputs(" [-mr] : Enable Multi-Root Processing.\n\n", stderr);
    std::fputs("When invoked with the '-i' argument, the output of a successful conversion\n", stderr);
    std::fputs("will overwrite the original input file. output can be '-' to use stdout\n\n", stderr);
}

// Without "-i": the input path up to its last '.', or the whole path, followed by ".xml".
std::string derivedOutputPath(const std::string& input) {
    return input.substr(0, input.rfind('.')) + ".xml";
}

int run(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 1;
    }
    std::string inputPath;
    std::string outputPath;
    bool inPlace = false;
    bool multiRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-i") {
            inPlace = true;
        } else if (arg == "-mr") {
            multiRoot = true;
        } else if (inputPath.empty()) {
            inputPath = arg;  // an empty argument leaves the slot empty
        } else if (outputPath.empty()) {
            outputPath = arg;
        } else {
            printError("Too many arguments");
            printUsage();
            return 1;
        }
    }
    if (inputPath.empty()) {
        printError("No input file specified");
        printUsage();
        return 1;
    }
    if (outputPath.empty()) outputPath = inPlace ? inputPath : derivedOutputPath(inputPath);
    const bool toStandardOutput = outputPath == "-";
    if (toStandardOutput) outputPath = inputPath;

    try {
        if (!toStandardOutput) fileio::requireReplaceableInput(inputPath, outputPath);
        // A regular file is mapped; a pipe or a device is read as the stream is checked, which stops
        // at END_DOCUMENT (and fails early on an endless device).
        std::optional<fileio::InputFile> input = fileio::InputFile::open(inputPath);
        if (!input) throw std::runtime_error("Could not open file");
        pelorin::AbxReader reader(input->bytes(), [&input](std::size_t total) {
            // A read that fails (a directory) ends the input, as a short read does: the stream's
            // own error names what is missing.
            try {
                input->readMore(total);
            } catch (const std::runtime_error&) {
            }
            return input->bytes();
        });
        // When standard error is the output file, the report goes to standard output so that it
        // does not land in the XML; the file is compared before the write and after it (a
        // replaced file is a new one).
        const bool outputIsStderr = !toStandardOutput && fileio::namesStandardError(outputPath);
        // The output is opened only once the whole input has been checked.
        pelorin::CheckedDocument document(reader, multiRoot);
        std::optional<fileio::OutputFile> output;
        if (toStandardOutput) {
            output.emplace(fileio::OutputFile::standardOutput({"", "Could not write to standard output"}));
        } else {
            output.emplace(outputPath, "pelorin", fileio::permissionsFor(inputPath),
                           fileio::OutputFile::Messages{"Could not open output file '" + outputPath + "'",
                                                        "Could not write output file '" + outputPath + "'"});
        }
        pelorin::writeDocument(document, [&output](std::string_view bytes) { output->write(bytes); });
        output->commit();
        const bool reportToStdout = outputIsStderr || (!toStandardOutput && fileio::namesStandardError(outputPath));
        std::FILE* const reportStream = reportToStdout ? stdout : stderr;
        const std::string report = "Successfully converted " + inputPath + " to " + outputPath +
                                   (multiRoot ? " (multi-root mode)" : "") + "\n";
        std::fwrite(report.data(), 1, report.size(), reportStream);
        std::fflush(reportStream);
        return 0;
    } catch (const std::bad_alloc&) {
        printError("Out of memory");
        return 1;
    } catch (const std::exception& error) {
        printError(error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, run); }
