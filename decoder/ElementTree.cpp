#include "ElementTree.h"

#include <stdexcept>

namespace pelorin {

namespace {

// Up to this many attributes a scan beats a hash lookup.
constexpr RecordIndex SCAN_LIMIT = 16;

template <typename Store>
RecordIndex nextIndex(const Store& store) {
    if (store.size() >= NONE) throw std::runtime_error("Document too large");
    return static_cast<RecordIndex>(store.size());
}

}  // namespace

RecordIndex ElementTree::addElement(const std::string& name, RecordIndex parent) {
    const RecordIndex index = nextIndex(elements);
    XMLElement added;
    added.name = &name;
    elements.push_back(added);
    if (parent != NONE) {
        XMLElement& up = elements[parent];
        if (up.lastChild == NONE) up.firstChild = index;
        else elements[up.lastChild].nextSibling = index;
        up.lastChild = index;
    }
    return index;
}

void ElementTree::appendText(RecordIndex element, std::string_view piece) {
    XMLElement& target = elements[element];
    if (target.text.empty()) {
        target.text = arena.copy(piece);
        return;
    }
    auto [joined, isNew] = joinedTexts.try_emplace(element);
    if (isNew) joined->second = target.text;
    joined->second += piece;
    target.text = joined->second;
}

void ElementTree::setAttribute(RecordIndex element, const std::string& name, std::string_view value) {
    XMLElement& target = elements[element];
    if (target.attributeCount < SCAN_LIMIT) {
        for (RecordIndex a = target.firstAttribute; a != NONE; a = attributes[a].next) {
            if (attributes[a].name == &name) {
                attributes[a].value = value;
                return;
            }
        }
    } else {
        auto& index = attributeIndex[element];
        if (index.empty())
            for (RecordIndex a = target.firstAttribute; a != NONE; a = attributes[a].next) index.emplace(attributes[a].name, a);
        auto [slot, isNew] = index.try_emplace(&name, nextIndex(attributes));
        if (!isNew) {
            attributes[slot->second].value = value;
            return;
        }
    }
    const RecordIndex added = nextIndex(attributes);
    attributes.push_back({&name, value, NONE});
    if (target.lastAttribute == NONE) target.firstAttribute = added;
    else attributes[target.lastAttribute].next = added;
    target.lastAttribute = added;
    ++target.attributeCount;
}

}  // namespace pelorin
