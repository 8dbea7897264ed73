#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelorin {

// An element's attributes in order of first appearance, one entry per name. A repeated name
// keeps its place and takes the new value. Small maps are scanned; large ones get a hash index.
class AttributeMap {
public:
    using Entry = std::pair<std::string, std::string>;

    void set(std::string_view name, std::string value);

    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

private:
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> positionOf;  // filled once entries outgrow a scan
};

}  // namespace pelorin
