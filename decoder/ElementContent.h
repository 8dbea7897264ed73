// What pelorin gathers of one element before it writes the element's start tag: its attributes and
// its character data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AbxFormat.h"
#include "ByteBuffer.h"

namespace pelorin {

// One attribute: its name (an index into the reader's table) and its value as it stands in the
// stream, the payload of its data type at `offset` in the input (see AbxReader::bytes), turned
// into text only when it is written (see renderValue.h).
struct Attribute {
    std::size_t offset = 0;
    std::uint32_t name = 0;
    std::uint16_t size = 0;
    abx::DataType type = abx::DataType::STRING;
};

// An element's attributes in order of first appearance: a name met again keeps its place and
// takes the new value.
class AttributeList {
public:
    void set(const Attribute& attribute) {
        if (places.empty()) {
            for (Attribute& held : list) {
                if (held.name == attribute.name) {
                    held = attribute;
                    return;
                }
            }
            list.push_back(attribute);
            if (list.size() == SCAN_LIMIT)
                for (std::uint32_t i = 0; i < list.size(); ++i) places.emplace(list[i].name, i);
            return;
        }
        const auto [place, added] = places.try_emplace(attribute.name, static_cast<std::uint32_t>(list.size()));
        if (added)
            list.push_back(attribute);
        else
            list[place->second] = attribute;
    }
    void clear() {
        list.clear();
        if (!places.empty()) places = {};  // a cleared map would keep its buckets, and clearing them costs
    }
    const std::vector<Attribute>& attributes() const { return list; }

private:
    // Up to this many attributes a scan beats a hash lookup.
    static constexpr std::size_t SCAN_LIMIT = 16;

    std::vector<Attribute> list;
    std::unordered_map<std::uint32_t, std::uint32_t> places;  // name to place in list, past SCAN_LIMIT
};

// The same for one element at a time, in constant time per attribute: each name's place is marked
// with the number of the element that gave it.
class ElementAttributes {
public:
    void set(const Attribute& attribute) {
        if (attribute.name >= places.size()) places.resize(std::max<std::size_t>(attribute.name + 1, places.size() * 2));
        Place& place = places[attribute.name];
        if (place.element == element) {
            list[place.index] = attribute;
            return;
        }
        place = {element, static_cast<std::uint32_t>(list.size())};
        list.push_back(attribute);
    }
    // Starts the next element.
    void clear() {
        list.clear();
        if (++element == 0) {  // after 2^32 elements the marks start again
            places.assign(places.size(), Place{});
            element = 1;
        }
    }
    const std::vector<Attribute>& attributes() const { return list; }

private:
    struct Place {
        std::uint32_t element = 0;  // 0 for none yet
        std::uint32_t index = 0;    // in list
    };

    std::vector<Attribute> list;
    std::vector<Place> places;  // per name index
    std::uint32_t element = 1;
};

// An element's non-blank character data, joined in arrival order: a single piece stays a view.
class JoinedText {
public:
    void add(std::string_view piece) {
        if (first.empty() && joined.size() == 0) {
            first = piece;
            return;
        }
        if (!first.empty()) {
            joined.append(first);
            first = {};
        }
        joined.append(piece);
    }
    std::string_view text() const { return first.empty() ? joined.view() : first; }
    void clear() {
        first = {};
        joined.clear();
    }

private:
    std::string_view first;
    abx::ByteBuffer joined;
};

}  // namespace pelorin
