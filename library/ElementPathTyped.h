// ElementPath over the typed model: what the module's find, findall and iterfind select from an element.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ElementPath.h"
#include "TypedDocument.h"
#include "parseValue.h"

namespace abx {

// A TypedElement tree as abx::PathTree: elements by address, attribute values compared as their
// text (as pelorin renders them). Reads only names, attributes and children.
struct TypedPathTree {
    using Node = const TypedElement*;
    std::string_view name(Node node) const { return node->name; }
    template <typename Function>
    void forEachChild(Node node, Function&& function) const {
        for (const auto& child : node->children) function(child.get());
    }
    const TypedAttribute* find(Node node, std::string_view attribute) const {
        for (const TypedAttribute& a : node->attributes)
            if (a.name() == attribute) return &a;
        return nullptr;
    }
    bool hasAttribute(Node node, std::string_view attribute) const { return find(node, attribute) != nullptr; }
    bool attributeIs(Node node, std::string_view attribute, std::string_view value) const {
        const TypedAttribute* a = find(node, attribute);
        return a != nullptr && rendersAs(a->type, a->payload(), value);
    }
};

// The elements that a path (no attribute step) selects below `element`, in ElementTree's order;
// findall returns them, find the first, iterfind iterates them. ElementTree refuses an absolute
// path on an element: the caller raises SyntaxError when path.absolute is set.
inline std::vector<const TypedElement*> findAll(const TypedElement& element, const ElementPath& path) {
    return selectElements(path, TypedPathTree{}, &element);
}

}  // namespace abx
