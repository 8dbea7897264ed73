// Writes the output of a conversion so that an existing file is never lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OutputError.h"

namespace fileio {

// The output of one conversion, opened once the whole input has been converted.
//
// A regular file, new or replaced, is written atomically: the bytes go to a new file in the same
// directory (".NAME.TOOL-XXXXXX", mode 0600), which takes the replaced file's owner, group, mode
// and extended attributes (a new file takes the mode given, less the umask), is flushed to the
// disk and renamed over the path; the directory is flushed after it. Until commit() has
// succeeded the path keeps its old bytes, whatever happens to the process; a symbolic link stays
// a link to the replaced file. The path is resolved once, its directory held open, and the file
// replaced is the file opened (same device and inode), whose owner, mode and attributes the new
// file takes; a link that another user owns leads only to a file of theirs.
//
// Where a rename would change what the file is, the bytes are written through the existing file
// instead, all at once in commit(), journaled (see interruptedWrites.h): a file with more than
// one hard link, one whose owner, group, mode or attributes this user may not give the new file,
// one in a directory where this user may create no file (then without a journal: the old bytes
// are put back after a failed write, but a kill is not survived), and one that cannot be renamed
// over (a bind mount, EBUSY or EXDEV). Anything else (a device, a FIFO, a terminal, standard
// output) is written as the bytes come. Every other failure to examine or prepare the output is
// an error, never a change of method.
//
// Once commit() has succeeded the termination signals are held (processGuard.h): the process is
// to print its report and exit.
//
// Failures throw OutputError: OPEN when the output cannot be opened, created or examined, WRITE
// when a write, the flush or the rename fails. Whatever has not been committed when the object is
// destroyed is dropped, and the path keeps its old bytes.
class OutputFile {
public:
    // `tool` names the temporary file; `newFileMode` holds the permission bits of a new file.
    OutputFile(const std::string& path, std::string_view tool, unsigned newFileMode);
    // Standard output, written as the bytes come.
    static OutputFile standardOutput();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    void write(std::string_view bytes);
    // Whether nothing written reaches the path before commit(): true for a temporary file and for
    // bytes kept for an existing file; false for what takes the bytes as they come.
    bool holdsUntilCommit() const;
    // Makes everything written the file's content.
    void commit();

    // Each platform's state and steps (linux/Replacement.h, windows/Replacement.h).
    class Replacement;

private:
    OutputFile(std::string path, std::unique_ptr<Replacement> opened);

    std::string givenPath;  // as the caller named it, for OutputError; empty for standard output
    std::unique_ptr<Replacement> replacement;
};

}  // namespace fileio
