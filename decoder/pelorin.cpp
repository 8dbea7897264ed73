// pelorin: converts an Android Binary XML file to indented XML text.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "AbxReader.h"
#include "decodeToText.h"

namespace {

void printError(std::string_view message) {
    const std::string line = "Error: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void printUsage() {
    std::fputs("usage: pelorin [-mr] [-i] input [output]\n\n", stderr);
    std::fputs("Converts between human-readable XML and Android Binary XML.\n\n", stderr);
    std::fputs(" [-mr] : Enable Multi-Root Processing.\n\n", stderr);
    std::fputs("When invoked with the '-i' argument, the output of a successful conversion\n", stderr);
    std::fputs("will overwrite the original input file. output can be '-' to use stdout\n\n", stderr);
}

// Without "-i": the input path up to its last '.', or the whole path, followed by ".xml".
std::string derivedOutputPath(const std::string& input) {
    return input.substr(0, input.rfind('.')) + ".xml";
}

// Whether both paths name one regular file.
bool sameRegularFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && S_ISREG(a.st_mode) && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file mapped into memory whole, its pages read as they are first touched (so bytes
// after END_DOCUMENT are never read); empty when the path is empty or names no regular file, an
// empty file or one that cannot be mapped.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // A pipe is never opened here: opening it would wait for a writer, and closing it again
        // would lose what was written.
        struct stat named {};
        if (path.empty() || ::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) return;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
            static_cast<std::uintmax_t>(status.st_size) <= SIZE_MAX) {
            const std::size_t length = static_cast<std::size_t>(status.st_size);
            void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (mapped != MAP_FAILED) {
                pages = mapped;
                size = length;
            }
        }
        ::close(descriptor);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (pages) ::munmap(pages, size);
    }

    explicit operator bool() const { return pages != nullptr; }
    std::string_view bytes() const { return {static_cast<const char*>(pages), size}; }

private:
    void* pages = nullptr;
    std::size_t size = 0;
};

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::nullopt;
    std::string bytes;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, got);
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

// Puts bytes back into a file that a failed write has cut short, through the same file (same
// inode, owner, mode and security label); best effort, as the write has already failed.
void restoreFile(const std::string& path, const std::string& bytes) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 1;
    }
    std::string inputPath;
    std::string outputPath;
    bool inPlace = false;
    bool multiRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-i") {
            inPlace = true;
        } else if (arg == "-mr") {
            multiRoot = true;
        } else if (inputPath.empty()) {
            inputPath = arg;  // an empty argument leaves the slot empty
        } else if (outputPath.empty()) {
            outputPath = arg;
        } else {
            printError("Too many arguments");
            printUsage();
            return 1;
        }
    }
    if (inputPath.empty()) {
        printError("No input file specified");
        printUsage();
        return 1;
    }
    if (outputPath.empty()) outputPath = inPlace ? inputPath : derivedOutputPath(inputPath);
    const bool toStandardOutput = outputPath == "-";
    if (toStandardOutput) outputPath = inputPath;

    try {
        // An input that the output replaces ("-i", or the same file named twice) is read into
        // memory whole, so that a failed write can put it back (a mapping would not survive the
        // output's truncation); any other regular file is mapped; a pipe or a device is read by
        // the reader itself.
        const bool replacesInput = !toStandardOutput && sameRegularFile(inputPath, outputPath);
        const std::optional<std::string> original = replacesInput ? readWholeFile(inputPath) : std::nullopt;
        const MappedFile mapping(replacesInput ? std::string() : inputPath);
        pelorin::AbxReader reader = original  ? pelorin::AbxReader(*original)
                                    : mapping ? pelorin::AbxReader(mapping.bytes())
                                              : pelorin::AbxReader::open(inputPath);
        // The whole input is decoded before the output is opened, so "-i" cannot lose the input
        // to a bad stream.
        std::FILE* file = nullptr;
        const bool written = pelorin::decodeToText(reader, multiRoot, [&] {
            file = toStandardOutput ? stdout : std::fopen(outputPath.c_str(), "wb");
            if (!file) throw std::runtime_error("Could not open output file '" + outputPath + "'");
            return file;
        });
        if (toStandardOutput) {
            if (!written || std::fflush(stdout) != 0) {
                printError("Could not write to standard output");
                return 1;
            }
        } else if (std::fclose(file) != 0 || !written) {  // a full disk may show only at the close
            if (original) restoreFile(outputPath, *original);
            printError("Could not write output file '" + outputPath + "'");
            return 1;
        }
        const std::string report = "Successfully converted " + inputPath + " to " + outputPath +
                                   (multiRoot ? " (multi-root mode)" : "") + "\n";
        std::fwrite(report.data(), 1, report.size(), stderr);
        std::fflush(stderr);
        return 0;
    } catch (const std::exception& error) {
        printError(error.what());
        return 1;
    }
}
