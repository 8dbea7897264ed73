// The interned-string table of one stream: its entries by index, with a hash index over them so
// that the entry equal to a string is found without a scan. The writer looks names up to write
// their index; the reader looks each string it is given up to find the first entry equal to it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "NameHash.h"
#include "prefetch.h"

namespace abx {

// Entries are views: the bytes they view must outlive the table. Every string is at most
// MAX_STRING_LENGTH bytes, as the format's strings are.
class InternedStrings {
public:
    static constexpr std::uint32_t NOT_FOUND = UINT32_MAX;

    // Where a string stands in the table, or where it would go: `index` is NOT_FOUND when absent.
    struct Probe {
        std::uint32_t index;
        std::size_t slot;
        std::uint64_t hash;
    };

    std::size_t size() const { return entries.size(); }
    std::string_view operator[](std::uint32_t index) const { return entries[index]; }

    Probe find(std::string_view bytes) const {
        const std::uint64_t hash = hashOfHead(bytes);
        if (slots.empty()) return {NOT_FOUND, 0, hash};
        const std::size_t slot = slotFor(bytes, hash);
        return {slots[slot].entry == 0 ? NOT_FOUND : slots[slot].entry - 1, slot, hash};
    }

    // For a lookup of `bytes` soon after, hints to the processor: prefetchSlot brings in the first
    // two slots where find() will look (about a third of the strings found are not in the first);
    // prefetchEntry, once they are in, reads them and brings in the bytes of the entry that may be
    // the one.
    void prefetchSlot(std::string_view bytes) const {
        if (slots.empty() || bytes.empty()) return;
        const std::uint64_t hash = hashOfHead(bytes);
        const std::size_t home = homeOf(bytes, hash);
        prefetch(&slots[home]);
        prefetch(&slots[(home + stepOf(hash)) & (slots.size() - 1)]);
    }
    void prefetchEntry(std::string_view bytes) const {
        if (slots.empty() || bytes.empty()) return;
        const std::uint64_t hash = hashOfHead(bytes);
        std::size_t i = homeOf(bytes, hash);
        for (int read = 0; read < 2; ++read, i = (i + stepOf(hash)) & (slots.size() - 1)) {
            const Slot& slot = slots[i];
            if (slot.entry == 0) return;
            if (slot.tag == tagOf(hash) && slot.length == bytes.size()) {
                prefetch(slot.data);
                prefetch(slot.data + slot.length - 1);
                return;
            }
        }
    }

    // Appends a string that find() did not find; returns its index.
    std::uint32_t add(std::string_view bytes, const Probe& probe) {
        std::size_t slot = probe.slot;
        if ((entries.size() + 1) * 2 > slots.size()) {
            growIndex();
            slot = slotFor(bytes, probe.hash);
        }
        entries.push_back(bytes);
        hashes.push_back(probe.hash);
        lastBytes.push_back(lastByteOf(bytes));
        const auto count = static_cast<std::uint32_t>(entries.size());
        slots[slot] = {bytes.data(), count, static_cast<std::uint16_t>(bytes.size()), tagOf(probe.hash)};
        return count - 1;
    }

    // The bytes that the entries view have moved from `oldStart` (an address no longer valid) to
    // `newStart`: an input read into a buffer that grew.
    void moveViews(std::uintptr_t oldStart, const char* newStart) {
        for (std::string_view& entry : entries)
            if (!entry.empty()) entry = {newStart + (reinterpret_cast<std::uintptr_t>(entry.data()) - oldStart), entry.size()};
        for (Slot& slot : slots)
            if (slot.entry != 0) slot.data = entries[slot.entry - 1].data();
    }

private:
    // One slot is a quarter of a cache line and holds what a lookup compares, so that finding a
    // string reads its slot and then its bytes, nothing between.
    struct Slot {
        const char* data = nullptr;  // the entry's bytes
        std::uint32_t entry = 0;     // index + 1; 0 marks a free slot
        std::uint16_t length = 0;
        std::uint16_t tag = 0;       // bits of the hash that the slot's place does not hold
    };

    static std::uint16_t tagOf(std::uint64_t hash) { return static_cast<std::uint16_t>(hash); }

    // A string's place: the hash of its bytes but the last picks a slot, and the last byte's value
    // steps on from there, so that names numbered in order (...7, ...8, ...9) take neighbouring
    // slots, and a run of them defined one after another touches few cache lines.
    static std::uint64_t hashOfHead(std::string_view bytes) { return hashOf(bytes.substr(0, bytes.empty() ? 0 : bytes.size() - 1)); }
    static std::uint8_t lastByteOf(std::string_view bytes) { return bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes.back()); }
    std::size_t homeOf(std::string_view bytes, std::uint64_t hash) const { return homeOf(lastByteOf(bytes), hash); }
    std::size_t homeOf(std::uint8_t last, std::uint64_t hash) const {
        return (static_cast<std::size_t>(hash >> shift) + last) & (slots.size() - 1);
    }
    // From a taken slot, the search steps on by an odd stride of the hash's choosing (which meets
    // every slot of the power-of-two index): runs of neighbouring places, as numbered names take,
    // then do not grow into long clusters.
    std::size_t stepOf(std::uint64_t hash) const { return (static_cast<std::size_t>(hash >> 16) & (slots.size() - 1)) | 1; }

    // The slot holding `bytes`, or the free slot where it belongs. The index is never full.
    std::size_t slotFor(std::string_view bytes, std::uint64_t hash) const {
        const std::size_t mask = slots.size() - 1;
        const std::uint16_t tag = tagOf(hash);
        const std::size_t step = stepOf(hash);
        for (std::size_t i = homeOf(bytes, hash);; i = (i + step) & mask) {
            const Slot& slot = slots[i];
            if (slot.entry == 0) return i;
            if (slot.tag == tag && slot.length == bytes.size() && sameBytes(slot.data, bytes.data(), bytes.size())) return i;
        }
    }

    // Built again from the entries, in their order, from the hash and last byte kept for each, so
    // that no entry's bytes are read again; the slots where they go, far apart once the index
    // outgrows the cache, are asked for a few entries ahead.
    void growIndex() {
        slots.assign(slots.empty() ? 64 : slots.size() * 2, Slot{});
        shift = 64 - std::countr_zero(slots.size());
        const std::size_t mask = slots.size() - 1;
        constexpr std::size_t AHEAD = 8;
        for (std::uint32_t index = 0; index < entries.size(); ++index) {
            if (index + AHEAD < entries.size()) prefetch(&slots[homeOf(lastBytes[index + AHEAD], hashes[index + AHEAD])]);
            const std::uint64_t hash = hashes[index];
            std::size_t i = homeOf(lastBytes[index], hash);
            while (slots[i].entry != 0) i = (i + stepOf(hash)) & mask;
            slots[i] = {entries[index].data(), index + 1, static_cast<std::uint16_t>(entries[index].size()), tagOf(hash)};
        }
    }

    std::vector<std::string_view> entries;  // entry i has index i
    std::vector<std::uint64_t> hashes;      // of entry i's bytes but the last (hashOfHead)
    std::vector<std::uint8_t> lastBytes;    // entry i's last byte, 0 for an empty one
    std::vector<Slot> slots;  // open-addressing hash index over entries; its size is a power of two
    int shift = 64;           // 64 less the number of bits of a slot's place
};

}  // namespace abx
