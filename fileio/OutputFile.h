// Writes the output of a conversion so that an existing file is never lost.
#pragma once

#include <string>
#include <string_view>

namespace fileio {

// The output of one conversion, opened once the whole input has been converted.
//
// A regular file, new or replaced, is written atomically: the bytes go to a new file in the same
// directory (".NAME.TOOL-XXXXXX", mode 0600), which takes the replaced file's owner, group, mode
// and extended attributes (a new file takes the mode given, less the umask), is flushed to the
// disk and renamed over the path; the directory is flushed after it. Until commit() has
// succeeded the path keeps its old bytes, whatever happens to the process; a symbolic link stays
// a link to the replaced file.
//
// Where a rename would change what the file is, the bytes are written through the existing file
// instead, all at once in commit() with the termination signals held off, and a failed write puts
// the old bytes back: a file with more than one hard link, one whose owner, group, mode or
// attributes the new file cannot be given, or one in a directory where no file can be created.
// Anything else (a device, a FIFO, a terminal, standard output) is written as the bytes come.
//
// Failures throw std::runtime_error with the messages given: `openMessage` when the output cannot
// be opened or created, `writeMessage` when a write, the flush or the rename fails. Whatever has
// not been committed when the object is destroyed is dropped, and the path keeps its old bytes.
class OutputFile {
public:
    struct Messages {
        std::string open;
        std::string write;
    };

    // `tool` names the temporary file; `newFileMode` holds the permission bits of a new file.
    OutputFile(const std::string& path, std::string_view tool, unsigned newFileMode, Messages givenMessages);
    // Standard output, written as the bytes come.
    static OutputFile standardOutput(Messages givenMessages);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    void write(std::string_view bytes);
    // Whether nothing written reaches the path before commit(): true for a temporary file and for
    // bytes kept for an existing file; false for what takes the bytes as they come.
    bool holdsUntilCommit() const { return mode != Mode::DIRECT; }
    // Makes everything written the file's content.
    void commit();

private:
    enum class Mode { DIRECT, ATOMIC, THROUGH_EXISTING };

    // `stream`: a descriptor that is not owned, or -1 for one still to be opened.
    OutputFile(Messages givenMessages, int stream);
    bool startAtomic(const std::string& path, std::string_view tool, int existing, unsigned newFileMode);
    void dropTemporary();
    void commitAtomic();
    void commitThroughExisting();
    [[noreturn]] void failWrite();
    // Writes all of bytes at the descriptor's position; false when a write fails.
    static bool writeAll(int descriptor, std::string_view bytes);

    Messages messages;
    Mode mode = Mode::DIRECT;
    int descriptor = -1;        // where the bytes go: the temporary file, the existing file, or a stream
    bool ownsDescriptor = true;
    std::string finalPath;      // ATOMIC: the file that the temporary file replaces
    std::string finalDirectory; // ATOMIC: its directory, flushed after the rename (POSIX)
    bool readOnlyWhenCommitted = false;  // ATOMIC, Windows: the file is marked read-only once written
    std::string temporaryPath;  // ATOMIC: empty once renamed or removed
    std::string pending;        // THROUGH_EXISTING: the new bytes, written by commit()
    std::string original;       // THROUGH_EXISTING: the old bytes, put back when a write fails
    bool originalKept = false;  // THROUGH_EXISTING: whether the old bytes could be read
};

}  // namespace fileio
