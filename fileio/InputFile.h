// The whole input of a conversion as one run of bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    std::string_view bytes() const { return {data, size}; }

private:
    InputFile() = default;
    bool mapDescriptor(int descriptor, std::size_t length);
    void readDescriptor(int descriptor, std::size_t sizeHint);
    // Reads up to room bytes; 0 at the end of input. Throws "Could not read input file".
    static std::size_t readSome(int descriptor, char* into, std::size_t room);
    // The largest input that a string (and so the codecs) can hold.
    static std::size_t largestInput() { return std::string().max_size(); }

    std::unique_ptr<char[]> buffer;  // the bytes read, when not mapped
    void* mapping = nullptr;
    const char* data = nullptr;
    std::size_t size = 0;
};

}  // namespace fileio
