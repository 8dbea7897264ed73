// pelorin: converts an Android Binary XML file to indented XML text.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "AbxReader.h"
#include "CommandLine.h"
#include "InputFile.h"
#include "Output.h"
#include "decodeToText.h"
#include "fileIdentity.h"
#include "messages.h"
#include "restoreInterruptedWrites.h"
#include "runConversion.h"
#include "toolMain.h"

namespace {

const driver::Tool PELORIN{"pelorin",
                           "usage: pelorin [-mr] [-i] [--xml] input [output]\n\n"
                           "Converts between human-readable XML and Android Binary XML.\n\n"
                           " [-mr] : Enable Multi-Root Processing.\n\n"
                           " [--xml] : Write well-formed XML 1.0, escaped, for XML tools and editors.\n\n"
                           "When invoked with the '-i' argument, the output of a successful conversion\n"
                           "will overwrite the original input file. output can be '-' to use stdout\n\n",
                           driver::ReportTo::STANDARD_ERROR, true};

// Without "-i": the input path up to its last '.', or the whole path, followed by ".xml".
std::string derivedOutputPath(const std::string& input) { return input.substr(0, input.rfind('.')) + ".xml"; }

int run(int argc, char** argv) {
    driver::Paths paths;
    bool inPlace = false;
    abx::ToXmlOptions options;
    if (const std::optional<int> status = driver::readCommandLine(
            PELORIN, argc, argv,
            {driver::flag("-i", inPlace), driver::flag("-mr", options.multiRoot), driver::flag("--xml", options.xml)}, paths))
        return *status;
    const std::string& inputPath = paths.input;
    if (inputPath.empty()) return driver::usageError(PELORIN, "No input file specified");
    std::string outputPath = paths.output;
    if (outputPath.empty()) outputPath = inPlace ? inputPath : derivedOutputPath(inputPath);
    const bool toStandardOutput = outputPath == "-";
    if (toStandardOutput) outputPath = inputPath;

    return driver::runConversion(PELORIN, [&] {
        driver::restoreInterruptedWrites({inputPath, outputPath});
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
        // The output is opened only once the whole input has been checked.
        pelorin::CheckedDocument document = pelorin::checkDocument(reader, options);
        std::optional<driver::Output> output;
        if (toStandardOutput)
            output.emplace(PELORIN);
        else
            output.emplace(PELORIN, outputPath, fileio::permissionsFor(inputPath));
        pelorin::writeDocument(document, options, [&output](std::string_view bytes) { output->write(bytes); },
                               [&input](std::size_t offset) { input->releaseBefore(offset); });
        output->commit();
        output->report(inputPath, outputPath, options.multiRoot ? " (multi-root mode)" : "");
    });
}

}  // namespace

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, run); }
