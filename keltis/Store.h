// A checked stream's elements and attributes as the decoder shows them, each with the place of its
// tokens in the stream, and the edits made to them; a tree that ElementPath can walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"

namespace keltis {

inline constexpr std::uint32_t NONE = UINT32_MAX;
inline constexpr std::size_t ADDED = SIZE_MAX;  // the offset of what the stream does not hold yet

// One interned-string definition of the stream (the new-string marker and the string after it):
// where its marker stands and the string. Definition i is the table's entry i.
struct Definition {
    std::size_t offset;
    std::string_view text;
};

// An attribute as the decoder shows it: the first of its name among its element's tokens gives the
// place, the last one the value (`token`). An edited value is the store's own bytes.
struct StoreAttribute {
    std::string_view name;
    std::string_view payload;  // as abx::renderValue reads it
    abx::DataType type = abx::DataType::STRING;
    std::size_t token = ADDED;  // the ATTRIBUTE token that gives the value
    bool repeats = false;       // more than one token of this name: the earlier ones are hidden
    bool edited = false;
    bool deleted = false;
};

// An element, linked to its parent and siblings; a deleted one is unlinked. An added one holds no
// offsets: it is written from what it holds.
struct StoreElement {
    std::string_view name;
    std::uint32_t parent = NONE;
    std::uint32_t firstChild = NONE;
    std::uint32_t lastChild = NONE;
    std::uint32_t nextSibling = NONE;
    std::uint32_t previousSibling = NONE;
    std::uint32_t firstAttribute = 0;  // its attributes stand together, in order of first appearance
    std::uint32_t attributeCount = 0;
    std::size_t start = ADDED;   // its START_TAG
    std::size_t endTag = ADDED;  // its END_TAG
    std::size_t end = ADDED;     // after its END_TAG
    bool gainsChildren = false;  // an element of the stream with added children
    bool added() const { return start == ADDED; }
};

class Store {
public:
    // Indexes a stream that pelorin's checks have passed; `bytes` must outlive the store.
    explicit Store(std::string_view bytes);

    std::string_view bytes;
    std::size_t body = 0;  // the first START_DOCUMENT
    std::vector<Definition> definitions;
    // Element 0 stands for the document: its one child is the root element.
    std::vector<StoreElement> elements;
    std::vector<StoreAttribute> attributes;
    std::vector<std::size_t> removedTokens;  // single tokens to leave out (deleted attributes)

    std::uint32_t root() const { return elements[0].firstChild; }
    // The element's attribute of that name, NONE when it has none (or it was deleted).
    std::uint32_t findAttribute(std::uint32_t element, std::string_view name) const;

    // Edits, which paths matched afterwards see.
    void setValue(std::uint32_t attribute, abx::DataType type, std::string payload);
    void deleteAttribute(std::uint32_t element, std::uint32_t attribute);
    void deleteElement(std::uint32_t element);
    struct NewAttribute {
        std::string name;
        abx::DataType type;
        std::string payload;
    };
    std::uint32_t addElement(std::uint32_t parent, std::string name, std::vector<NewAttribute> attributes);

    // What ElementPath reads (abx::PathTree).
    using Node = std::uint32_t;
    std::string_view name(Node node) const { return elements[node].name; }
    template <typename Function>
    void forEachChild(Node node, Function&& function) const {
        for (std::uint32_t child = elements[node].firstChild; child != NONE; child = elements[child].nextSibling) function(child);
    }
    bool hasAttribute(Node node, std::string_view attribute) const { return findAttribute(node, attribute) != NONE; }
    bool attributeIs(Node node, std::string_view attribute, std::string_view value) const;

private:
    void index();
    std::string_view keep(std::string text) { return held.emplace_back(std::move(text)); }

    std::deque<std::string> held;  // names and values of the edits; a deque never moves them
};

}  // namespace keltis
