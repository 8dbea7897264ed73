// The whole input of a conversion as one run of bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ByteBuffer.h"

namespace fileio {

// A regular file is mapped, its pages read as they are first touched (so bytes that a reader
// never reaches are never read); anything else (standard input, a pipe, a device) is read to its
// end. A mapped file that another process cuts short ends the run with a message (guardProcess).
class InputFile {
public:
    // A regular, non-empty file, mapped; nullopt for anything else or when it cannot be mapped.
    // Nothing but a regular file is ever opened, so a FIFO is never waited on.
    static std::optional<InputFile> map(const std::string& path);
    // The file mapped or read whole; nullopt when it cannot be opened. Throws "Input file too
    // large" when it cannot be held in memory and "Could not read input file" on a read error.
    static std::optional<InputFile> load(const std::string& path);
    // Standard input read to its end; throws as load does.
    static InputFile standardInput();
    // A regular, non-empty file as map() gives it; anything else (a pipe, a device, an empty file)
    // opened and read only as far as readMore asks, so that a reader that stops early, or fails
    // early on an endless device, reads no more. nullopt when it cannot be opened.
    static std::optional<InputFile> open(const std::string& path);
    // Reads on, in large blocks, until at least `total` bytes are held or the input has ended;
    // false when it ended first. bytes() may move. Throws "Could not read input file" on a read
    // error and "Input file too large" when the input cannot be held in memory.
    bool readMore(std::size_t total);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    std::string_view bytes() const { return {data, size}; }
    // Tells the system that the bytes before `offset` will not be read again soon: the pages of a
    // mapping wholly before it are released (they are read back from the file if touched again);
    // nothing happens for bytes read into memory or where the system has no such call.
    void releaseBefore(std::size_t offset);

private:
    InputFile() = default;
    bool mapDescriptor(int descriptor, std::size_t length);
    void readDescriptor(int descriptor, std::size_t sizeHint);
    // Reads from the descriptor in large blocks until `total` bytes are held or it ends.
    bool readFrom(int descriptor, std::size_t total);
    // Reads up to room bytes; 0 at the end of input. Throws "Could not read input file".
    static std::size_t readSome(int descriptor, char* into, std::size_t room);
    // The largest input that a string (and so the codecs) can hold.
    static std::size_t largestInput() { return std::string().max_size(); }

    abx::ByteBuffer buffer;  // the bytes read, when not mapped
    int unread = -1;         // open() of anything but a regular file: the descriptor that readMore reads
    void* mapping = nullptr;
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t released = 0;  // the bytes of the mapping whose pages have been released
};

}  // namespace fileio
