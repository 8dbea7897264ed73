// vantrel: converts one XML text document into an Android Binary XML file.
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "InputFile.h"
#include "Output.h"
#include "WriteBehind.h"
#include "encodeDocument.h"
#include "fileIdentity.h"
#include "messages.h"
#include "restoreInterruptedWrites.h"
#include "viewsInto.h"
#include "runConversion.h"
#include "toolMain.h"

namespace {

const driver::Tool VANTREL{"vantrel",
                           "usage: vantrel [-i] [--xml] [--types-from ORIGINAL] input [output]\n"
                           "\n"
                           "Converts between human-readable XML and Android Binary XML.\n\n"
                           "When invoked with the '-i' argument, the output of a successful conversion\n"
                           "will overwrite the original input file\n"
                           "\n"
                           "With '--types-from ORIGINAL', attributes keep the types that they have in\n"
                           "ORIGINAL, the stream the text was converted from, where their values allow;\n"
                           "an unedited text then converts back to the same bytes.\n"
                           "\n"
                           "Use '-' as input to read from stdin. When reading from stdin,\n"
                           "output path must be specified.\n"
                           "\n"
                           "With '--xml' the input is read as XML 1.0: references and entities are decoded,\n"
                           "a DOCTYPE and processing instructions are passed over.\n",
                           driver::ReportTo::STANDARD_OUTPUT, false};

// The stream named by --types-from, read whole; nullopt without the option. Its errors name it.
std::optional<fileio::InputFile> loadOriginal(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        if (std::optional<fileio::InputFile> original = fileio::InputFile::load(path)) return original;
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Original stream: ") + error.what());
    }
    throw std::runtime_error("Original stream: Could not open file");
}

int run(int argc, char** argv) {
    driver::Paths paths;
    bool inPlace = false;
    abx::FromXmlOptions options;
    std::string typesFrom;  // the original stream's path
    if (const std::optional<int> status = driver::readCommandLine(
            VANTREL, argc, argv,
            {driver::flag("-i", inPlace), driver::flag("--xml", options.xml), driver::valued("--types-from", typesFrom)}, paths))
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
        std::optional<fileio::InputFile> input =
            fromStandardInput ? fileio::InputFile::standardInput() : fileio::InputFile::load(inputPath);
        if (!input) throw std::runtime_error("Could not open input file");
        // The original is read whole too, so that it may be the output itself.
        std::optional<fileio::InputFile> original = loadOriginal(typesFrom);
        if (original) options.typesFrom = original->bytes();
        // The stream leaves in blocks as it is written, and the output is opened with the first
        // (a small document is converted whole before). A file's bytes reach its path only at
        // commit(), so a parse error further on leaves the path untouched; an output that takes
        // the bytes as they come (a device, a FIFO, standard output) is given them only once the
        // whole input has converted. A file's blocks, which come as the text is read, are written on
        // a second thread beside the conversion; a write that failed is reported before any error
        // the conversion raised later, as if it had been made at once.
        std::optional<driver::Output> output;
        std::optional<fileio::WriteBehind> behind;
        std::atomic<std::size_t> textPassed{0};  // the text's offset to release up to, once the writing thread runs
        vantrel::EncodedStream held;
        try {
            vantrel::encodeDocument(input->bytes(), options, [&](std::string_view block) {
                if (!output) {
                    output.emplace(VANTREL, outputPath, fromStandardInput ? 0666 : fileio::permissionsFor(inputPath));
                    if (output->holdsUntilCommit())
                        behind.emplace([&output, &original, &input, &textPassed](std::string_view bytes) {
                            output->write(bytes);
                            // The pages that the conversion has read past are let go on this thread, not
                            // on the caller's (a later read maps them again): the original's written out,
                            // and the text's passed.
                            if (original && abx::viewsInto(original->bytes(), bytes))
                                original->releaseBefore(static_cast<std::size_t>(bytes.data() + bytes.size() - original->bytes().data()));
                            input->releaseBefore(textPassed.load(std::memory_order_relaxed));
                        });
                }
                if (behind && original && abx::viewsInto(original->bytes(), block))
                    behind->writeKept(block);  // the original's bytes, taken as they stand
                else if (behind)
                    behind->write(block);
                else if (output->holdsUntilCommit())
                    output->write(block);
                else
                    held.blocks.emplace_back().append(block);
            }, [&] {
                // The stream comes again from its start: a file drops what it was given (its path
                // keeps its old bytes); an output that takes the bytes as they come was given none.
                if (behind) {
                    behind->finish();
                    behind.reset();
                }
                if (output && output->holdsUntilCommit()) output.reset();
                held.blocks.clear();
                textPassed.store(0, std::memory_order_relaxed);  // the text is read again from its start
            }, [&](std::size_t offset) {
                if (behind)
                    textPassed.store(offset, std::memory_order_relaxed);
                else
                    input->releaseBefore(offset);
            });
        } catch (...) {
            if (behind) behind->finish();
            throw;
        }
        if (behind) behind->finish();
        held.forEachBlock([&output](std::string_view block) { output->write(block); });
        output->commit();
        output->report(fromStandardInput ? "stdin" : inputPath, outputPath);
    });
}

}  // namespace

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, run); }
