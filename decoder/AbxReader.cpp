#include "AbxReader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "AbxDecodeError.h"
#include "AbxFormat.h"
#include "NameHash.h"

namespace pelorin {

using abx::DataType;

namespace {

// Blocks start small, so that a small file costs little, and double up to a size that keeps the
// number of reads low. A value that does not fit in what is left of a block starts the next one.
constexpr std::size_t FIRST_BLOCK_SIZE = std::size_t{1} << 16;
constexpr std::size_t LARGEST_BLOCK_SIZE = std::size_t{1} << 24;

}  // namespace

AbxReader AbxReader::open(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("Could not open file");
    return AbxReader(std::move(file));
}

AbxReader::AbxReader(std::unique_ptr<std::FILE, FileCloser> file)
    : input(std::move(file)), nextBlockSize(FIRST_BLOCK_SIZE) {
    std::setvbuf(input.get(), nullptr, _IONBF, 0);  // the reader buffers by itself
}

AbxReader::AbxReader(std::string_view bytes)
    : nextBlockSize(0),
      blockStart(reinterpret_cast<const unsigned char*>(bytes.data())),
      next(blockStart),
      end(next + bytes.size()) {}

// Makes at least count bytes available at next. The bytes still unread (and the one before
// next, for unreadByte) move to the start of a new block; the blocks before stay as they are.
bool AbxReader::fill(std::size_t count) {
    if (!input) return false;
    const std::size_t keep = next == blockStart ? 0 : 1;
    const std::size_t available = static_cast<std::size_t>(end - next);
    const std::size_t size = std::max(nextBlockSize, keep + std::max(available, count));
    nextBlockSize = std::min(nextBlockSize * 2, LARGEST_BLOCK_SIZE);
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    unsigned char* base = block.get();
    if (available + keep > 0) std::memcpy(base, next - keep, available + keep);
    blocks.push_back(std::move(block));
    blockStart = base;
    next = base + keep;
    unsigned char* last = base + keep + available;
    const unsigned char* limit = base + size;
    while (static_cast<std::size_t>(last - next) < count) {
        const std::size_t got = std::fread(last, 1, static_cast<std::size_t>(limit - last), input.get());
        if (got == 0) break;  // end of input or a read error: both are a short read
        last += got;
    }
    end = last;
    return static_cast<std::size_t>(end - next) >= count;
}

void AbxReader::refill(std::size_t count, const char* message) {
    if (!fill(count)) throw AbxDecodeError(message);
}

bool AbxReader::readMagic() {
    if (static_cast<std::size_t>(end - next) < abx::MAGIC.size() && !fill(abx::MAGIC.size())) return false;
    const bool matches = std::equal(abx::MAGIC.begin(), abx::MAGIC.end(), next);
    next += abx::MAGIC.size();
    return matches;
}

std::string_view AbxReader::readPayload(DataType type) {
    switch (type) {
    case DataType::NO_TYPE:
    case DataType::NULL_VALUE:
    case DataType::TRUE_VALUE:
    case DataType::FALSE_VALUE: return {};
    case DataType::STRING:
    case DataType::INTERNED_STRING: return readString();
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return readBytes();
    case DataType::INT:
    case DataType::HEX_INT: return takeString(4, "Could not read int");
    case DataType::LONG:
    case DataType::HEX_LONG: return takeString(8, "Could not read long");
    case DataType::FLOAT: return takeString(4, "Could not read float");
    case DataType::DOUBLE: return takeString(8, "Could not read double");
    default: throw AbxDecodeError("Unexpected XML type");
    }
}

void AbxReader::skipPayload(DataType type) {
    if (type == DataType::HEX_BYTES || type == DataType::BASE64_BYTES)
        skip(readShort());
    else
        readPayload(type);
}

std::string_view AbxReader::readAttributeValue(DataType type) {
    if (type == DataType::INTERNED_STRING) return readInternedString();
    // 0 names no encoding; 14 and 15 are unassigned.
    if (type == DataType::NO_TYPE || type > DataType::FALSE_VALUE) throw AbxDecodeError("Unexpected attribute data type");
    return readPayload(type);
}

// The index of the first table entry equal to the one just added at `added`.
std::uint32_t AbxReader::firstEqual(std::uint32_t added) {
    if ((distinctCount + 1) * 2 > distinct.size()) {
        std::vector<std::uint64_t> old = std::move(distinct);
        distinct.assign(old.empty() ? 256 : old.size() * 2, 0);
        const std::size_t mask = distinct.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            const std::string_view text = internedStrings[(slot & 0xFFFFFFFFu) - 1];
            std::size_t i = abx::hashOf(text) & mask;
            while (distinct[i] != 0) i = (i + 1) & mask;
            distinct[i] = slot;
        }
    }
    const std::string_view text = internedStrings[added];
    const std::uint64_t hash = abx::hashOf(text);
    const std::uint64_t check = static_cast<std::uint64_t>(hash >> 32) << 32;
    const std::size_t mask = distinct.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = distinct[i];
        if (slot == 0) {
            distinct[i] = check | (std::uint64_t{added} + 1);
            ++distinctCount;
            return added;
        }
        const auto index = static_cast<std::uint32_t>((slot & 0xFFFFFFFFu) - 1);
        if ((slot & ~std::uint64_t{0xFFFFFFFFu}) == check && internedStrings[index] == text) return index;
    }
}

std::uint32_t AbxReader::readUnknownIndex(std::uint16_t index) {
    if (index == abx::NEW_STRING_MARKER) {
        const std::string_view text = readString();
        if (internedStrings.size() >= UINT32_MAX - 1) throw AbxDecodeError("Document too large");
        const auto added = static_cast<std::uint32_t>(internedStrings.size());
        internedStrings.push_back(text);
        const std::uint32_t first = firstEqual(added);
        canonical.push_back(first);
        return first;
    }
    throw AbxDecodeError("Invalid interned string index");
}

std::string_view AbxReader::readInternedString() { return internedStrings[readInternedIndex()]; }

std::string_view AbxReader::readBytes() { return takeString(readShort(), "Could not read bytes"); }

void AbxReader::unreadByte() { --next; }

void AbxReader::skip(std::size_t count) {
    while (count > 0) {
        if (next == end && !fill(1)) return;
        const std::size_t step = std::min(count, static_cast<std::size_t>(end - next));
        next += step;
        count -= step;
    }
}

}  // namespace pelorin
