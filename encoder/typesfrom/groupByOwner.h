// Puts records in the order of the records that own them, for ranges of each owner's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {

// Reorders items so that each owner's items stand together, in order of owner, keeping their
// order within each owner (a stable counting sort); owners[i] owns items[i] and is below
// ownerCount. Returns where each owner's items start, with one more entry for the end.
template <typename Item>
std::vector<std::uint32_t> groupByOwner(std::vector<Item>& items, const std::vector<std::uint32_t>& owners, std::size_t ownerCount) {
    std::vector<std::uint32_t> starts(ownerCount + 1, 0);
    for (const std::uint32_t owner : owners) ++starts[owner + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    std::vector<Item> grouped(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) grouped[next[owners[i]]++] = std::move(items[i]);
    items = std::move(grouped);
    return starts;
}

}  // namespace vantrel
