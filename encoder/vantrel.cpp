// vantrel: converts one XML text document into an Android Binary XML file.
#include <sys/mman.h>

#include "encodeDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrel {
namespace {

void printUsage() {
    std::cerr << "usage: vantrel [-i] input [output]\n"
              << "\n"
              << "Converts between human-readable XML and Android Binary XML.\n\n"
              << "When invoked with the '-i' argument, the output of a successful conversion\n"
              << "will overwrite the original input file\n"
              << "\n"
              << "Use '-' as input to read from stdin. When reading from stdin,\n"
              << "output path must be specified.\n";
}

int usageError(const char* message) {
    std::cerr << "Error: " << message << '\n';
    printUsage();
    return 1;
}

// The bytes of the whole input: a mapping of the input file, or bytes read into memory (left
// uninitialised until they are read).
class InputText {
public:
    InputText() = default;
    InputText(InputText&& other) noexcept
        : bytes(std::move(other.bytes)), size(other.size), room(other.room), mapping(other.mapping) {
        other.mapping = nullptr;
    }
    InputText& operator=(InputText&&) = delete;
    ~InputText() {
        if (mapping) ::munmap(mapping, size);
    }

    std::string_view view() const { return {mapping ? static_cast<const char*>(mapping) : bytes.get(), size}; }
    std::size_t capacity() const { return room; }

    // Keeps the bytes read so far and makes room for `capacity` in all.
    void reserve(std::size_t capacity) {
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        room = capacity;
    }

    // Maps `length` bytes of an open file, read as they are first touched; false when the file
    // cannot be mapped.
    bool map(int descriptor, std::size_t length) {
        void* pages = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (pages == MAP_FAILED) return false;
        mapping = pages;
        size = length;
        return true;
    }

    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;

private:
    std::size_t room = 0;
    void* mapping = nullptr;
};

// The whole input. A regular file is mapped when mayMap allows it, so that its bytes are read
// where they stand in the page cache; otherwise (standard input, a pipe, a device, a file that
// cannot be mapped) it is read in large blocks, a regular file being sized up front so that its
// bytes are read straight into their final place.
InputText readInput(const std::string& path, bool mayMap) {
    const bool fromStdin = path == "-";
    std::FILE* file = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("Could not open input file");

    // With a 32-bit size_t a file can be larger than any string: it is refused before anything is
    // read, and input of unknown size is refused once the string cannot grow any further.
    const auto tooLarge = [&]() {
        if (!fromStdin) std::fclose(file);
        return std::runtime_error("Input file too large");
    };
    const std::size_t maxSize = std::string().max_size();
    InputText text;
    if (!fromStdin) {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(path, ignored);
        if (!ignored && size >= maxSize) throw tooLarge();
        if (!ignored && size > 0 && mayMap && text.map(::fileno(file), static_cast<std::size_t>(size))) {
            std::fclose(file);
            return text;
        }
        if (!ignored) text.reserve(static_cast<std::size_t>(size) + 1);
    }
    constexpr std::size_t BLOCK = std::size_t{1} << 20;
    for (;;) {
        if (text.capacity() == text.size) {
            const std::size_t room = maxSize - text.size;
            if (room == 0) {
                char more = 0;
                if (std::fread(&more, 1, 1, file) == 1) throw tooLarge();
                break;
            }
            text.reserve(text.size + std::min(room, std::max(text.size, BLOCK)));
        }
        const std::size_t got = std::fread(text.bytes.get() + text.size, 1, text.capacity() - text.size, file);
        text.size += got;
        if (got == 0) break;
    }
    const bool failed = std::ferror(file) != 0;
    if (!fromStdin) std::fclose(file);
    if (failed) throw std::runtime_error("Could not read input file");
    return text;
}

// Whether the output path names the input file ("-i", or the same file named twice).
bool replacesInput(const std::string& inputPath, const std::string& outputPath) {
    std::error_code ignored;
    return inputPath != "-" && std::filesystem::is_regular_file(inputPath, ignored) &&
           std::filesystem::equivalent(inputPath, outputPath, ignored);
}

// The output is complete before the file is opened; the write and the close are both checked.
// When the output replaces the input, a failed write puts the input's bytes (`original`) back
// through the same file (same inode, owner, mode and security label).
void writeOutput(const std::string& path, std::string_view bytes, const std::optional<std::string_view>& original) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("Could not open output file");
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file) return;
    if (original) {
        std::ofstream restore(path, std::ios::binary | std::ios::trunc);
        restore.write(original->data(), static_cast<std::streamsize>(original->size()));
    }
    throw std::runtime_error("Could not write output file");
}

int run(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 1;
    }
    std::string inputPath;
    std::string outputPath;
    bool inPlace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-i")
            inPlace = true;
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
        // An input that the output replaces is read into memory rather than mapped: the mapping
        // would not survive the output's truncation, and the bytes are needed to put it back.
        const bool inputReplaced = replacesInput(inputPath, outputPath);
        const InputText input = readInput(inputPath, !inputReplaced);
        const std::string_view text = input.view();
        // The file is opened only once the whole input has been converted, so that a parse error
        // leaves the output path untouched.
        const EncodedStream stream = encodeDocument(text);
        writeOutput(outputPath, stream.view(), inputReplaced ? std::optional(text) : std::nullopt);
        std::cout << "Successfully converted " << (inputPath == "-" ? "stdin" : inputPath) << " to "
                  << outputPath << '\n'
                  << std::flush;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::run(argc, argv); }
