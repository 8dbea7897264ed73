#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChunkedVector.h"
#include "XMLElement.h"

namespace pelorin {

// A decoded document: flat stores of elements and attributes linked by index, and the names they
// point to. Values and text are views into the reader's bytes (text that came in several pieces
// is joined in the tree), so the reader must outlive the tree. Releasing it frees a few large
// blocks, whatever the depth of the document.
class ElementTree {
public:
    // names: the reader's interned table, which names and INTERNED_STRING values point into and
    // which the tree takes over once the stream has been read.
    explicit ElementTree(const std::deque<std::string>& readerNames) : nameTable(&readerNames) {}
    ElementTree(ElementTree&& other) noexcept;
    ElementTree& operator=(ElementTree&&) = delete;

    // Adds an element as the last child of parent, or with no parent when parent is NONE.
    RecordIndex addElement(const std::string& name, RecordIndex parent);
    void appendText(RecordIndex element, std::string_view piece);
    // Stores a value under a name; a name already present keeps its place and takes the value.
    // nameIndex is the reader's index of the first table entry equal to the name, so equal names
    // have equal indices (see AbxReader::readInternedIndex).
    void setAttribute(RecordIndex element, std::uint32_t nameIndex, abx::DataType type, std::string_view value);

    const XMLElement& element(RecordIndex index) const { return elements[index]; }
    const XMLAttribute& attribute(RecordIndex index) const { return attributes[index]; }
    std::string_view attributeName(RecordIndex index) const {
        const std::uint32_t name = attributes[index].name;
        return name < nameViews.size() ? nameViews[name] : std::string_view((*nameTable)[name]);
    }
    std::size_t size() const { return elements.size(); }

    // Calls visit with the index of each attribute of the element, in order of first appearance.
    template <typename Visit>
    void forEachAttribute(const XMLElement& target, RecordIndex element, Visit visit) const {
        for (RecordIndex i = 0; i < target.adjacentAttributes; ++i) visit(target.firstAttribute + i);
        if (target.adjacentAttributes == target.attributeCount) return;
        for (const RecordIndex a : apart.at(element)) visit(a);
    }
    std::vector<RecordIndex> attributesOf(RecordIndex element) const;

    // Takes over the reader's table once the stream has been read.
    // The tree may not be moved before this (a moved tree keeps pointing at the reader's table).
    void takeNames(std::deque<std::string>&& table);

private:
    struct LastUse {
        RecordIndex element = NONE;
        RecordIndex attribute = NONE;
    };

    RecordIndex findAttribute(RecordIndex element, std::uint32_t nameIndex);

    std::deque<std::string> names;
    const std::deque<std::string>* nameTable;  // the reader's table, then `names`
    std::vector<std::string_view> nameViews;   // `names` for quick indexing, once taken over
    ChunkedVector<XMLElement> elements;
    ChunkedVector<XMLAttribute> attributes;
    // Per name index: the attribute that last took a value under that name, and its element.
    std::vector<LastUse> lastUse;
    // Attributes that arrived after other elements' attributes had been stored behind the element's.
    std::unordered_map<RecordIndex, std::vector<RecordIndex>> apart;
    std::unordered_map<RecordIndex, std::string> joinedTexts;  // text that came in several pieces
    std::unordered_map<RecordIndex, std::unordered_map<std::uint32_t, RecordIndex>> attributeIndex;
};

}  // namespace pelorin
