// keltis: reads or changes settings of an Android Binary XML store in place, keeping their types.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "InputFile.h"
#include "KeltisCommandLine.h"
#include "Output.h"
#include "Store.h"
#include "applyCommand.h"
#include "checkStore.h"
#include "fileIdentity.h"
#include "restoreInterruptedWrites.h"
#include "runConversion.h"
#include "toolMain.h"
#include "writeStore.h"

namespace {

using keltis::KELTIS;

// What a query prints goes to standard output as the pair write theirs: a failed write is an error.
void printChecked(std::string_view text) {
    driver::Output out(KELTIS);
    out.write(text);
    out.commit();
}

int run(int argc, char** argv) {
    keltis::Invocation invocation;
    if (const std::optional<int> status = keltis::readInvocation(argc, argv, invocation)) return *status;
    const std::string& storePath = invocation.store;
    const bool toStandardOutput = invocation.output == "-";
    const std::string outputPath = invocation.output.empty() || toStandardOutput ? storePath : invocation.output;
    bool nothingMatched = false;

    const int status = driver::runConversion(KELTIS, [&] {
        driver::restoreInterruptedWrites({storePath, outputPath});
        const bool edits = !invocation.check && invocation.commands.front().edits();
        const bool replaces = edits && !invocation.dryRun && !toStandardOutput;
        if (replaces) fileio::requireReplaceableInput(storePath, outputPath);
        // Read whole, so that the store may be replaced by its edited self.
        const std::optional<fileio::InputFile> input = fileio::InputFile::load(storePath);
        if (!input) throw std::runtime_error("Could not open file");
        const std::string_view bytes = input->bytes();
        if (invocation.check) {
            printChecked(keltis::checkStore(bytes));
            return;
        }
        keltis::Store store(bytes);
        std::string printed;
        std::string changes;
        // Every edit is made in memory first: one that fails leaves the file as it was.
        try {
            for (const keltis::Command& command : invocation.commands)
                printed += keltis::applyCommand(store, command, invocation.types, invocation.dryRun ? &changes : nullptr);
        } catch (const keltis::NothingMatches&) {
            nothingMatched = true;
            throw;
        }
        if (!edits) {
            printChecked(printed);
            return;
        }
        if (invocation.dryRun) {
            std::size_t size = 0;
            keltis::writeStore(store, [&size](std::string_view block) { size += block.size(); });
            printChecked(changes + "would write " + std::to_string(size) + " bytes to " +
                                      (toStandardOutput ? std::string("stdout") : outputPath) + " (now " +
                                      std::to_string(bytes.size()) + ")\n");
            return;
        }
        std::optional<driver::Output> output;
        if (toStandardOutput)
            output.emplace(KELTIS);
        else
            output.emplace(KELTIS, outputPath, fileio::permissionsFor(storePath));
        keltis::writeStore(store, [&output](std::string_view block) { output->write(block); });
        output->commit();
    });
    return nothingMatched && status == 1 ? 2 : status;
}

}  // namespace

int main(int argc, char** argv) { return fileio::toolMain(argc, argv, run); }
