// vantrel: converts one XML text document into an Android Binary XML file.
#include <optional>
#include <stdexcept>
#include <string>

#include "CommandLine.h"
#include "InputFile.h"
#include "Output.h"
#include "encodeDocument.h"
#include "fileIdentity.h"
#include "messages.h"
#include "restoreInterruptedWrites.h"
#include "runConversion.h"
#include "toolMain.h"

namespace {

const driver::Tool VANTREL{"vantrel",
                           "usage: vantrel [-i] input [output]\n"
                           "\n"
                           "Converts between human-readable XML and Android Binary XML.\n\n"
                           "When invoked with the '-i' argument, the output of a successful conversion\n"
                           "will overwrite the original input file\n"
                           "\n"
                           "Use '-' as input to read from stdin. When reading from stdin,\n"
                           "output path must be specified.\n",
                           driver::ReportTo::STANDARD_OUTPUT, false};

int run(int argc, char** argv) {
    driver::Paths paths;
    bool inPlace = false;
    if (const std::optional<int> status = driver::readCommandLine(VANTREL, argc, argv, {driver::flag("-i", inPlace)}, paths))
        return *status;
    const std::string& inputPath = paths.input;
    std::string outputPath = paths.output;
    if (inputPath.empty()) return driver::usageError(VANTREL, "Input path is required");
    const bool fromStandardInput = inputPath == "-";
    if (outputPath.empty()) {
        if (!inPlace) return driver::usageError(VANTREL, "Output path is required");
        if (fromStandardInput) return driver::usageError(VANTREL, "Cannot overwrite stdin, output path is required");
        outputPath = inputPath;
    }

    return driver::runConversion(VANTREL, [&] {
        driver::restoreInterruptedWrites({fromStandardInput ? outputPath : inputPath, outputPath});
        if (!fromStandardInput) fileio::requireReplaceableInput(inputPath, outputPath);
        const std::optional<fileio::InputFile> input =
            fromStandardInput ? fileio::InputFile::standardInput() : fileio::InputFile::load(inputPath);
        if (!input) throw std::runtime_error("Could not open input file");
        // The output is opened only once the whole input has been converted, so that a parse
        // error leaves the output path untouched.
        const vantrel::EncodedStream stream = vantrel::encodeDocument(input->bytes());
        driver::Output output(VANTREL, outputPath, fromStandardInput ? 0666 : fileio::permissionsFor(inputPath));
        output.write(stream);
        output.commit();
        output.report(fromStandardInput ? "stdin" : inputPath, outputPath);
    });
}

}  // namespace

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, run); }
