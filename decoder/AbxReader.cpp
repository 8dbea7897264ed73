/*
 * Supplies the slow paths behind the reader's inline reads: fetching more input when the held
 * bytes run out, and resolving an index that is not among the definitions passed so far. Input
 * growth may move the whole buffer, so positions are carried across as offsets and the string
 * table's views are shifted with it.
 */
#include "AbxReader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "abxErrors.h"

namespace pelorin {

using abx::DataType;

namespace {

const unsigned char* unsignedBytes(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

}  // namespace

AbxReader::AbxReader(std::string_view bytes, Extend extendWith)
    : extend(std::move(extendWith)),
      start(unsignedBytes(bytes)),
      next(start),
      end(start + bytes.size()) {}

// Asks for the bytes up to count past next; the table's views follow the bytes if they moved.
bool AbxReader::fill(std::size_t count) {
    if (!extend) return false;
    const std::size_t offset = static_cast<std::size_t>(next - start);
    const std::string_view grown = extend(offset + count);
    // Kept as an integer because the old block may be gone once extend returns, and only its
    // address is still needed.
    const auto oldStart = reinterpret_cast<std::uintptr_t>(start);
    start = unsignedBytes(grown);
    if (reinterpret_cast<std::uintptr_t>(start) != oldStart) internedStrings.moveViews(oldStart, grown.data());
    next = start + offset;
    end = start + grown.size();
    return static_cast<std::size_t>(end - next) >= count;
}

void AbxReader::refill(std::size_t count, const char* message) {
    if (!fill(count)) fail(message);
}

void AbxReader::fail(const char* message) { throw abx::DecodeError(message); }

bool AbxReader::readMagic() {
    if (static_cast<std::size_t>(end - next) < abx::MAGIC.size() && !fill(abx::MAGIC.size())) return false;
    const bool matches = abx::startsWithMagic(bytes().substr(offset()));
    // Consumed even on a mismatch, so a false result leaves the position past the four bytes.
    next += abx::MAGIC.size();
    return matches;
}

std::string_view AbxReader::readPayload(DataType type) { return abx::readPayload(*this, type); }

void AbxReader::skipPayload(DataType type) {
    if (type == DataType::HEX_BYTES || type == DataType::BASE64_BYTES)
        skip(readShort());
    else
        readPayload(type);
}

std::uint32_t AbxReader::readUnknownIndex(std::uint16_t index) {
    if (index != abx::NEW_STRING_MARKER) throw abx::DecodeError("Invalid interned string index");
    const std::string_view text = readString();
    // After a seek back, the string's bytes are still consumed but its existing record is reused:
    // with 5 records and definitions at 2, record 2 answers and definitions becomes 3.
    if (definitions < canonical.size()) return canonical[definitions++].first;  // read before
    if (canonical.size() >= UINT32_MAX - 1) throw abx::DecodeError("Document too large");
    const abx::InternedStrings::Probe probe = internedStrings.find(text);
    const std::uint32_t first = probe.index != abx::InternedStrings::NOT_FOUND ? probe.index : internedStrings.add(text, probe);
    // A repeated string still gets its own record, since stream indices count definitions: "a",
    // "b", "a" yields first values 0, 1, 0.
    canonical.push_back({static_cast<std::size_t>(unsignedBytes(text) - start), first, static_cast<std::uint32_t>(text.size())});
    ++definitions;
    return first;
}

void AbxReader::skip(std::size_t count) {
    while (count > 0) {
        if (next == end && !fill(1)) return;
        const std::size_t step = std::min(count, static_cast<std::size_t>(end - next));
        next += step;
        count -= step;
    }
}

}  // namespace pelorin
