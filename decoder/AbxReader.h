#pragma once

#include <cstdint>
#include <deque>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelorin {

// Sequential reader of one binary XML stream, from a file or from bytes in memory, with the
// stream's interned-string table. Every read returns a whole value or throws. Views it returns
// stay valid as long as the reader (and, for bytes in memory, as long as those bytes): a file is
// read in large blocks that are all kept, so that a decoded tree can point into them.
class AbxReader {
public:
    // Opens a file (a pipe or device works too: the reader never seeks); throws "Could not open file".
    static AbxReader open(const std::string& path);
    // Reads bytes that the caller keeps alive for the reader's lifetime.
    explicit AbxReader(std::string_view bytes);

    AbxReader(AbxReader&&) noexcept = default;
    AbxReader& operator=(AbxReader&&) noexcept = default;

    // True when the next four bytes exist and are the magic; consumes them.
    bool readMagic();

    std::uint8_t readByte();
    std::uint16_t readShort();
    std::int32_t readInt();
    std::int64_t readLong();
    float readFloat();
    double readDouble();
    std::string_view readString();
    // Equal strings come back as the same object, even when the stream defined one twice.
    const std::string& readInternedString();
    // The same read, giving the table index of the first entry equal to the string.
    std::uint32_t readInternedIndex();
    std::string_view readBytes();
    // Exactly count bytes, as they are; throws message when fewer are left.
    std::string_view readFixed(std::size_t count, const char* message) { return takeString(count, message); }

    // Steps back over the byte just read by readByte.
    void unreadByte();
    // Passes over up to count bytes; stopping early at the end of input is not an error.
    void skip(std::size_t count);

    // A deque, so that references to entries survive later appends.
    std::deque<std::string> internedStrings;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    explicit AbxReader(std::unique_ptr<std::FILE, FileCloser> file);
    const unsigned char* take(std::size_t count, const char* message);
    std::string_view takeString(std::size_t count, const char* message);
    bool fill(std::size_t count);

    std::vector<std::uint32_t> canonical;  // per table index: the index of the first entry equal to it
    std::unordered_map<std::string_view, std::uint32_t> firstEqual;
    std::unique_ptr<std::FILE, FileCloser> input;  // null when reading from memory
    std::vector<std::unique_ptr<unsigned char[]>> blocks;  // every block read so far, the current one last
    std::size_t nextBlockSize;
    const unsigned char* blockStart = nullptr;  // start of the current block
    const unsigned char* next = nullptr;  // next unread byte
    const unsigned char* end = nullptr;   // one past the last buffered byte
};

}  // namespace pelorin
