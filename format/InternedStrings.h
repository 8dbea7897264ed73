// The interned-string table of one stream: its entries by index, with a hash index over them so
// that the entry equal to a string is found without a scan. The writer looks names up to write
// their index; the reader looks each string it is given up to find the first entry equal to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "NameHash.h"

namespace abx {

// Entries are views: the bytes they view must outlive the table.
class InternedStrings {
public:
    static constexpr std::uint32_t NOT_FOUND = UINT32_MAX;

    // Where a string stands in the table, or where it would go: `index` is NOT_FOUND when absent.
    struct Probe {
        std::uint32_t index;
        std::size_t slot;
        NameKey key;
    };

    std::size_t size() const { return entries.size(); }
    std::string_view operator[](std::uint32_t index) const { return entries[index]; }

    Probe find(std::string_view bytes) const {
        const NameKey key = keyOf(bytes);
        if (slots.empty()) return {NOT_FOUND, 0, key};
        const std::size_t slot = slotFor(bytes, key, hashOf(bytes, key));
        return {slots[slot].entry == 0 ? NOT_FOUND : slots[slot].entry - 1, slot, key};
    }

    // Appends a string that find() did not find; returns its index.
    std::uint32_t add(std::string_view bytes, const Probe& probe) {
        std::size_t slot = probe.slot;
        if ((entries.size() + 1) * 2 > slots.size()) {
            growIndex();
            slot = slotFor(bytes, probe.key, hashOf(bytes, probe.key));
        }
        entries.push_back(bytes);
        const auto count = static_cast<std::uint32_t>(entries.size());
        slots[slot] = {probe.key.head, probe.key.tail, static_cast<std::uint32_t>(bytes.size()), count};
        return count - 1;
    }

    // The bytes that the entries view have moved from `oldStart` (an address no longer valid) to
    // `newStart`: an input read into a buffer that grew.
    void moveViews(std::uintptr_t oldStart, const char* newStart) {
        for (std::string_view& entry : entries)
            if (!entry.empty()) entry = {newStart + (reinterpret_cast<std::uintptr_t>(entry.data()) - oldStart), entry.size()};
    }

private:
    struct Slot {
        std::uint64_t head = 0;    // the string's key (see keyOf)
        std::uint64_t tail = 0;
        std::uint32_t length = 0;
        std::uint32_t entry = 0;   // index + 1; 0 marks a free slot
    };

    // The slot holding `bytes`, or the free slot where it belongs. The index is never full.
    std::size_t slotFor(std::string_view bytes, const NameKey& key, std::uint64_t hash) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.entry == 0) return i;
            // Equal keys and lengths settle strings of up to sixteen bytes; longer ones compare the rest.
            if (slot.head == key.head && slot.tail == key.tail && slot.length == bytes.size() &&
                (bytes.size() <= 16 ||
                 std::memcmp(entries[slot.entry - 1].data() + 8, bytes.data() + 8, bytes.size() - 16) == 0))
                return i;
        }
    }

    void growIndex() {
        std::vector<Slot> old = std::move(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.entry == 0) continue;
            std::size_t i = hashOf(entries[slot.entry - 1], {slot.head, slot.tail}) & mask;
            while (slots[i].entry != 0) i = (i + 1) & mask;
            slots[i] = slot;
        }
    }

    std::vector<std::string_view> entries;  // entry i has index i
    std::vector<Slot> slots;  // open-addressing hash index over entries; its size is a power of two
};

}  // namespace abx
