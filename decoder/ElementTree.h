// pelorin's decoded document: elements and attributes in flat stores, linked by index.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChunkedVector.h"
#include "TreeRecords.h"

namespace pelorin {

// The root of a decoded tree is always its first element.
inline constexpr RecordIndex ROOT = 0;

// A decoded document: flat stores of elements and attributes linked by index. Names are indices
// into the reader's interned table, which the tree refers to; values and text are views into the
// reader's bytes (text that came in several pieces is joined in the tree). So the reader must
// outlive the tree and stay where it is. Releasing the tree frees a few large blocks, whatever the
// depth of the document.
class ElementTree {
public:
    // The name index of the element that multi-root mode puts around the document, named "root".
    static constexpr std::uint32_t WRAPPER_NAME = UINT32_MAX;

    // readerNames: the reader's interned table, which grows as the stream is read.
    explicit ElementTree(const std::vector<std::string_view>& readerNames) : names(readerNames) {}

    // Adds an element as the last child of parent, or with no parent when parent is NONE.
    RecordIndex addElement(std::uint32_t nameIndex, RecordIndex parent);
    void appendText(RecordIndex element, std::string_view piece);
    // Stores a value under a name; a name already present keeps its place and takes the value.
    // nameIndex is the reader's index of the first table entry equal to the name, so equal names
    // have equal indices (see AbxReader::readInternedIndex).
    void setAttribute(RecordIndex element, std::uint32_t nameIndex, abx::DataType type, std::string_view value);

    const XMLElement& element(RecordIndex index) const { return elements[index]; }
    // The element's character data; empty for an element without any.
    std::string_view text(const XMLElement& target) const {
        return target.text == NONE ? std::string_view() : texts[target.text];
    }
    const XMLAttribute& attribute(RecordIndex index) const { return attributes[index]; }
    std::string_view name(std::uint32_t nameIndex) const {
        return nameIndex == WRAPPER_NAME ? std::string_view("root") : names[nameIndex];
    }
    std::string_view elementName(const XMLElement& target) const { return name(target.name); }
    std::string_view attributeName(RecordIndex index) const { return names[attributes[index].name]; }
    std::size_t size() const { return elements.size(); }

    // Calls visit with the index of each attribute of the element, in order of first appearance.
    template <typename Visit>
    void forEachAttribute(const XMLElement& target, RecordIndex element, Visit visit) const {
        for (RecordIndex i = 0; i < target.adjacentAttributes; ++i) visit(target.firstAttribute + i);
        if (target.adjacentAttributes == target.attributeCount) return;
        for (const RecordIndex a : apart.at(element)) visit(a);
    }

private:
    struct LastUse {
        RecordIndex element = NONE;
        RecordIndex attribute = NONE;
    };

    RecordIndex findAttribute(RecordIndex element, std::uint32_t nameIndex);

    const std::vector<std::string_view>& names;  // the reader's table
    ChunkedVector<XMLElement> elements;
    ChunkedVector<XMLAttribute> attributes;
    std::vector<std::string_view> texts;  // of the elements that have text, in order of their first piece
    // Per name index: the attribute that last took a value under that name, and its element.
    std::vector<LastUse> lastUse;
    // Attributes that arrived after other elements' attributes had been stored behind the element's.
    std::unordered_map<RecordIndex, std::vector<RecordIndex>> apart;
    // Text that came in several pieces, joined in a buffer that grows with realloc, which can move
    // a large buffer's pages instead of copying its bytes.
    struct JoinedText {
        struct Free {
            void operator()(char* block) const { std::free(block); }
        };
        std::unique_ptr<char, Free> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    std::unordered_map<RecordIndex, JoinedText> joinedTexts;
    std::unordered_map<RecordIndex, std::unordered_map<std::uint32_t, RecordIndex>> attributeIndex;
};

}  // namespace pelorin
