// A checked stream's elements as the decoder shows them, each with the place of its tokens in the
// stream, and the edits made to them; a tree that ElementPath can walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "TokenReader.h"

namespace keltis {

inline constexpr std::uint32_t NONE = UINT32_MAX;
inline constexpr std::size_t ADDED = SIZE_MAX;  // the offset of what the stream does not hold

// One interned-string definition of the stream (the new-string marker and the string after it):
// where its marker stands and the string. Definition i is the table's entry i.
struct Definition {
    std::size_t offset;
    std::string_view text;
};

// An attribute as the decoder shows it: the first token of its name among its element's gives the
// place, the last one (`token`) the value. An edited value is the store's own bytes.
struct StoreAttribute {
    std::string_view name;
    std::string_view payload;  // as abx::renderValue reads it
    abx::DataType type = abx::DataType::STRING;
    std::size_t token = ADDED;  // the ATTRIBUTE token that gives the value
    bool repeats = false;       // more than one token of this name: the earlier ones are hidden
    bool edited = false;
    bool deleted = false;
};

// An element, linked to its parent and siblings; a deleted one stays linked, without a parent. An
// added one has no offsets: it is written from what it holds. Attributes are read from the stream
// when asked for, and kept only for an element that is edited or added.
struct StoreElement {
    std::size_t start = ADDED;   // its START_TAG
    std::size_t endTag = ADDED;  // its END_TAG
    std::uint32_t endSize = 0;   // of its END_TAG
    std::uint32_t name = 0;      // into Store::names
    std::uint32_t parent = NONE;
    std::uint32_t firstChild = NONE;
    std::uint32_t nextSibling = NONE;
    std::uint32_t firstAttribute = NONE;  // of its kept attributes, which stand together
    std::uint32_t attributeCount = 0;
    bool gainsChildren = false;  // an element of the stream with added children
    bool added() const { return start == ADDED; }
    bool deleted() const { return parent == NONE; }
    bool kept() const { return firstAttribute != NONE; }
    std::size_t end() const { return endTag + endSize; }
};

class Store {
public:
    // Checks the stream as pelorin does as it indexes it; `bytes` must outlive the store. Throws
    // std::runtime_error for a damaged stream: the message and the offset where the fault was found.
    explicit Store(std::string_view bytes);

    std::string_view bytes;
    std::size_t body = 0;  // the first START_DOCUMENT
    std::vector<Definition> definitions;
    std::vector<std::string_view> names;  // per definition its string; then the names of added elements
    // Element 0 stands for the document: its one child is the root element.
    std::vector<StoreElement> elements;
    std::vector<StoreAttribute> attributes;  // the kept ones
    std::vector<std::size_t> removedTokens;  // single tokens to leave out (of deleted attributes)

    // What the stream holds besides the tree, from the first START_DOCUMENT on.
    struct Passed {
        std::size_t documents = 0;        // START_DOCUMENT tokens
        std::size_t attributeTokens = 0;  // hidden ones too
        std::array<std::size_t, 16> unnamed{};  // tokens per kind
        std::size_t end = 0;              // just after END_DOCUMENT
    } passed;

    std::uint32_t root() const { return elements[0].firstChild; }
    std::string_view textOf(const InternedField& field) const { return field.defines ? field.defined : definitions[field.index].text; }

    // The element's attributes, in order of first appearance, without deleted ones.
    std::vector<StoreAttribute> attributesOf(std::uint32_t element) const;
    // The element's attribute of that name into `found`; false when it has none.
    bool findAttribute(std::uint32_t element, std::string_view name, StoreAttribute& found) const;
    // Keeps the element's attributes; returns the index in `attributes` of the one of that name, NONE without one.
    std::uint32_t keepAttribute(std::uint32_t element, std::string_view name);

    // Calls `function` with each token of an element of the stream between its START_TAG and END_TAG
    // that is its own: its children's (deleted ones too) are passed over.
    template <typename Function>
    void forEachOwnToken(std::uint32_t element, Function&& function) const;

    // Walks the element and everything under it but deleted elements, in document order, without
    // recursion: enter(id, depth) comes before an element's children and says whether to visit
    // them; leave(id, depth) after the children of each element visited so. The top is at depth 0.
    template <typename Enter, typename Leave>
    void walk(std::uint32_t top, Enter&& enter, Leave&& leave) const;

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
    std::string_view name(Node node) const { return names[elements[node].name]; }
    template <typename Function>
    void forEachChild(Node node, Function&& function) const {
        for (std::uint32_t child = elements[node].firstChild; child != NONE; child = elements[child].nextSibling)
            if (!elements[child].deleted()) function(child);
    }
    bool hasChildren(Node node) const {
        bool any = false;
        forEachChild(node, [&any](Node) { any = true; });
        return any;
    }
    bool hasAttribute(Node node, std::string_view attribute) const {
        StoreAttribute found;
        return findAttribute(node, attribute, found);
    }
    bool attributeIs(Node node, std::string_view attribute, std::string_view value) const;

private:
    std::string_view keep(std::string text) { return held.emplace_back(std::move(text)); }

    std::deque<std::string> held;  // names and values of the edits; a deque never moves them
};

template <typename Enter, typename Leave>
void Store::walk(std::uint32_t top, Enter&& enter, Leave&& leave) const {
    struct Frame {
        std::uint32_t element;
        std::uint32_t nextChild;
    };
    std::vector<Frame> frames;
    if (enter(top, std::size_t{0})) frames.push_back({top, elements[top].firstChild});
    while (!frames.empty()) {
        Frame& frame = frames.back();  // invalid once a child is pushed
        if (frame.nextChild != NONE) {
            const std::uint32_t child = frame.nextChild;
            frame.nextChild = elements[child].nextSibling;
            if (!elements[child].deleted() && enter(child, frames.size())) frames.push_back({child, elements[child].firstChild});
            continue;
        }
        leave(frame.element, frames.size() - 1);
        frames.pop_back();
    }
}

template <typename Function>
void Store::forEachOwnToken(std::uint32_t element, Function&& function) const {
    const StoreElement& e = elements[element];
    TokenReader reader(bytes, e.start);
    reader.next();
    std::uint32_t child = e.firstChild;  // the children of the stream come first, in its order
    while (reader.position() < e.endTag) {
        if (child != NONE && reader.position() == elements[child].start) {
            reader.skipTo(elements[child].end());
            child = elements[child].nextSibling;
            continue;
        }
        function(reader.next());
    }
}

}  // namespace keltis
