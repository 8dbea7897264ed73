// Reads the values of one Android Binary XML stream and holds its interned-string table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteOrder.h"

namespace pelorin {

// Sequential reader of one binary XML stream, from a file or from bytes in memory, and the owner
// of the stream's interned-string table (a decoded tree refers to it). Every read returns a whole
// value or throws. Views it returns stay valid as long as the reader (and, for bytes in memory, as
// long as those bytes): a file is read in large blocks that are all kept, so that a decoded tree
// can point into them.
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

    std::uint8_t readByte() { return *take(1, "Could not read byte"); }
    std::uint16_t readShort() { return abx::bigEndian16(take(2, "Could not read short")); }
    std::string_view readString() {
        return takeString(abx::bigEndian16(take(2, "Could not read unsigned short")), "Could not read string");
    }
    // Equal strings come back as the same view, even when the stream defined one twice.
    std::string_view readInternedString();
    // The same read, giving the table index of the first entry equal to the string: equal strings
    // give equal indices.
    std::uint32_t readInternedIndex() {
        const std::uint16_t index = readShort();
        // The table may hold more entries than an index can reach: the marker is checked first.
        return index != abx::NEW_STRING_MARKER && index < canonical.size() ? canonical[index]
                                                                          : readUnknownIndex(index);
    }
    std::string_view readBytes();

    // The payload that follows a token byte of this data type, as it stands in the stream: nothing
    // for 0, NULL_VALUE, TRUE_VALUE and FALSE_VALUE; the bytes of a string (INTERNED_STRING
    // included: its index is not interpreted) or of a byte array, without their count; the 4 or 8
    // bytes of a number, big-endian. Throws "Unexpected XML type" for types 14 and 15.
    std::string_view readPayload(abx::DataType type);
    // Passes over the same payload, except that a byte array is not read: one that runs past the
    // end of the input ends there, and the next read fails.
    void skipPayload(abx::DataType type);
    // The payload of an ATTRIBUTE value: that of readPayload, except that an INTERNED_STRING is an
    // interned string (a new one joins the table). Throws "Unexpected attribute data type",
    // reading nothing, for types 0, 14 and 15.
    std::string_view readAttributeValue(abx::DataType type);

    // For a reader of bytes in memory: how many of them have been consumed.
    std::size_t offset() const { return static_cast<std::size_t>(next - blockStart); }

    // Steps back over the byte just read by readByte.
    void unreadByte();
    // Passes over up to count bytes; stopping early at the end of input is not an error.
    void skip(std::size_t count);

    // Views of the strings where they stand in the input.
    std::vector<std::string_view> internedStrings;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    explicit AbxReader(std::unique_ptr<std::FILE, FileCloser> file);
    // The next count bytes, consumed; throws message when fewer are left.
    const unsigned char* take(std::size_t count, const char* message) {
        if (static_cast<std::size_t>(end - next) < count) refill(count, message);
        const unsigned char* bytes = next;
        next += count;
        return bytes;
    }
    std::string_view takeString(std::size_t count, const char* message) {
        return {reinterpret_cast<const char*>(take(count, message)), count};
    }
    // Makes count bytes available at next, or throws message.
    void refill(std::size_t count, const char* message);
    bool fill(std::size_t count);

    // An index beyond the table: the new-string marker, whose string is read and added, or an error.
    std::uint32_t readUnknownIndex(std::uint16_t index);
    std::uint32_t firstEqual(std::uint32_t added);

    std::vector<std::uint32_t> canonical;  // per table index: the index of the first entry equal to it
    // Open-addressing index of the distinct strings: the high half of a slot holds bits of the
    // string's hash, the low half its table index + 1 (0 marks a free slot). Its size is a power of two.
    std::vector<std::uint64_t> distinct;
    std::size_t distinctCount = 0;
    std::unique_ptr<std::FILE, FileCloser> input;  // null when reading from memory
    std::vector<std::unique_ptr<unsigned char[]>> blocks;  // every block read so far, the current one last
    std::size_t nextBlockSize;
    const unsigned char* blockStart = nullptr;  // start of the current block
    const unsigned char* next = nullptr;  // next unread byte
    const unsigned char* end = nullptr;   // one past the last buffered byte
};

}  // namespace pelorin
