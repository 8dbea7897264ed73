/*
 * Stores each value under its name, finding an existing entry by scan or by hash index depending
 * on how many are held.
 */
#include "AttributeMap.h"

namespace pelorin {

namespace {

// Up to this many entries a linear scan beats hashing the name.
constexpr std::size_t SCAN_LIMIT = 16;

}  // namespace

void AttributeMap::set(std::string_view name, std::string value) {
    if (entries.size() < SCAN_LIMIT) {
        for (Entry& entry : entries) {
            if (entry.first == name) {
                entry.second = std::move(value);
                return;
            }
        }
        entries.emplace_back(std::string(name), std::move(value));
        // The 16th entry puts positions 0 to 15 into the index at once, since later calls no
        // longer scan.
        if (entries.size() == SCAN_LIMIT)
            for (std::size_t i = 0; i < entries.size(); ++i) positionOf.emplace(entries[i].first, i);
        return;
    }
    // The current size is the position a new entry will take.
    auto [slot, isNew] = positionOf.try_emplace(std::string(name), entries.size());
    if (isNew) entries.emplace_back(slot->first, std::move(value));
    else entries[slot->second].second = std::move(value);
}

}  // namespace pelorin
