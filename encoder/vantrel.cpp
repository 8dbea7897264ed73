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
    std::cerr << "usage: vantrel [-i] [--xml] input [output]\n"
              << "\n"
              << "Converts between human-readable XML and Android Binary XML.\n\n"
              << "When invoked with the '-i' argument, the output of a successful conversion\n"
              << "will overwrite the original input file\n"
              << "\n"
              << "Use '-' as input to read from stdin. When reading from stdin,\n"
              << "output path must be specified.\n"
              << "\n"
              << "With '--xml' the input is read as XML 1.0: references and entities are decoded,\n"
              << "a DOCTYPE and processing instructions are passed over.\n";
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
    abx::FromXmlOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-i")
            inPlace = true;
        else if (argument == "--xml")
            options.xml = true;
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
        // The output is opened only once the whole input has been converted, so that a parse
        // error leaves the output path untouched.
        const EncodedStream stream = encodeDocument(input->bytes(), options);
        // When standard output is the output file, the report goes to standard error so that it
        // does not land in the stream; the file is compared before the write and after it (a
        // replaced file is a new one).
        const bool outputIsStdout = fileio::namesStandardOutput(outputPath);
        fileio::OutputFile output(outputPath, "vantrel",
                                  fromStandardInput ? 0666 : fileio::permissionsFor(inputPath),
                                  {"Could not open output file", "Could not write output file"});
        output.write(stream.view());
        output.commit();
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
