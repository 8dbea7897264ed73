/*
 * Builds the tree piece by piece: addElement() links a record behind its parent's last child,
 * while appendText() and setAttribute() fill in an element. Records are never removed, so an index
 * stays valid once given out. All elements share one attribute store, where an element's own
 * attributes form one adjacent run, plus a list in apart for later arrivals. findAttribute()
 * relies on what setAttribute() leaves in lastUse and attributeIndex.
 */
#include "ElementTree.h"

#include "AbxDecodeError.h"

#include <algorithm>
#include <new>

namespace pelorin {

namespace {

// Up to this many attributes a scan beats a hash lookup.
constexpr RecordIndex SCAN_LIMIT = 16;

template <typename Store>
RecordIndex nextIndex(const Store& store) {
    // The largest index given out is NONE - 1, since NONE itself must stay free to mean no record.
    if (store.size() >= NONE) throw AbxDecodeError("Document too large");
    return static_cast<RecordIndex>(store.size());
}

}  // namespace

RecordIndex ElementTree::addElement(std::uint32_t nameIndex, RecordIndex parent) {
    const RecordIndex index = nextIndex(elements);
    XMLElement added;
    added.name = nameIndex;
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
    if (target.text == NONE) {
        target.text = static_cast<RecordIndex>(texts.size());  // at most one per element
        texts.push_back(piece);
        return;
    }
    std::string_view& text = texts[target.text];
    auto [entry, isNew] = joinedTexts.try_emplace(element);
    JoinedText& joined = entry->second;
    // The first piece is still a view into the reader's bytes, so it is copied in once, ahead of
    // the second; after that the buffer already holds it.
    const std::string_view first = isNew ? text : std::string_view();
    const std::size_t needed = joined.size + first.size() + piece.size();
    if (needed > joined.capacity) {
        // Doubling limits how often the buffer grows: pieces of 10 and 5 bytes take 15, and 3 more
        // raise the capacity to 30, not 18.
        const std::size_t capacity = std::max(needed, joined.capacity * 2);
        char* grown = static_cast<char*>(std::realloc(joined.bytes.get(), capacity));
        if (!grown) throw std::bad_alloc();
        static_cast<void>(joined.bytes.release());  // realloc has taken the old buffer
        joined.bytes.reset(grown);
        joined.capacity = capacity;
    }
    char* end = joined.bytes.get() + joined.size;
    end = std::copy(first.begin(), first.end(), end);
    end = std::copy(piece.begin(), piece.end(), end);
    joined.size = needed;
    // The buffer may have moved, so the view is set anew after each piece.
    text = {joined.bytes.get(), joined.size};
}

// The element's attribute with this name, or NONE.
RecordIndex ElementTree::findAttribute(RecordIndex element, std::uint32_t nameIndex) {
    const XMLElement& target = elements[element];
    if (target.firstChild == NONE) {
        // No element has been added since this one (attributes go to the innermost open element,
        // and any element added after it is its child), so a name that this element holds was
        // last used by it.
        const LastUse& last = lastUse[nameIndex];
        return last.element == element ? last.attribute : NONE;
    }
    RecordIndex found = NONE;
    if (target.attributeCount < SCAN_LIMIT) {
        forEachAttribute(target, element, [&](RecordIndex a) {
            if (attributes[a].name == nameIndex) found = a;
        });
        return found;
    }
    auto& index = attributeIndex[element];
    // Filled on the first lookup that gets here; setAttribute() then adds each new name, or a
    // repeated one would be stored twice.
    if (index.empty()) forEachAttribute(target, element, [&](RecordIndex a) { index.emplace(attributes[a].name, a); });
    const auto hit = index.find(nameIndex);
    return hit == index.end() ? NONE : hit->second;
}

void ElementTree::setAttribute(RecordIndex element, std::uint32_t nameIndex, abx::DataType type,
                               std::string_view value) {
    // Must come before findAttribute(), which reads lastUse without a bounds check.
    if (nameIndex >= lastUse.size()) lastUse.resize(std::max<std::size_t>(nameIndex + 1, lastUse.size() * 2));
    const XMLAttribute record{value.data(), nameIndex, static_cast<std::uint16_t>(value.size()), type};
    const RecordIndex existing = findAttribute(element, nameIndex);
    if (existing != NONE) {
        attributes[existing] = record;
        return;
    }
    XMLElement& target = elements[element];
    const RecordIndex added = nextIndex(attributes);
    attributes.push_back(record);
    if (target.attributeCount == 0) {
        target.firstAttribute = added;
        target.adjacentAttributes = 1;
    } else if (target.adjacentAttributes == target.attributeCount && target.firstAttribute + target.adjacentAttributes == added) {
        ++target.adjacentAttributes;
    } else {
        // With firstAttribute 5 and two adjacent, index 7 would extend the run; if a child's
        // attribute has taken 7, this one is 8 and goes here. From then on the two counts differ,
        // so later ones follow it and order is kept.
        apart[element].push_back(added);
    }
    ++target.attributeCount;
    if (target.firstChild != NONE) {
        const auto index = attributeIndex.find(element);
        if (index != attributeIndex.end() && !index->second.empty()) index->second.emplace(nameIndex, added);
    }
    lastUse[nameIndex] = {element, added};
}

}  // namespace pelorin
