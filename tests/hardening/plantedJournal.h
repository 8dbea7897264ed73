// A file and its journal as a write through the file, killed after some blocks, leaves them.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "JournalRecord.h"
#include "TestSupport.h"
#include "fileIdentity.h"
#include "hiddenName.h"

namespace testsupport {

// The journal's name beside a file of this name.
inline std::string journalNameOf(const std::string& name) {
    return fileio::hiddenName(name, "abx-journal", fileio::NameKept::WHOLE);
}

// Makes `file` hold the first `blocks` blocks of `newBytes` and `oldBytes` after them (`newBytes`
// alone once every block is written: the file is then cut), and writes beside it the journal of
// that write of `newBytes` over `oldBytes`, as the tools write it.
inline void plantJournal(const std::filesystem::path& file, const std::string& oldBytes, std::string_view newBytes,
                         std::size_t blocks) {
    fileio::JournalRecord record({}, file.filename().string(), oldBytes, newBytes);
    std::size_t reached = 0;
    for (std::size_t i = 0; i < blocks && i < record.newBlocks().size(); ++i) reached = record.newBlocks()[i].end();
    const bool whole = blocks >= record.newBlocks().size();
    writeFile(file, std::string(newBytes.substr(0, reached)) + (whole ? "" : oldBytes.substr(std::min(reached, oldBytes.size()))));
    const std::optional<fileio::FileId> identity = fileio::fileIdAt(file.string());
    if (!identity) throw std::runtime_error("cannot examine " + file.string());
    record = fileio::JournalRecord(*identity, file.filename().string(), oldBytes, newBytes);
    writeFile(file.parent_path() / journalNameOf(file.filename().string()), record.encoded());
}

}  // namespace testsupport
