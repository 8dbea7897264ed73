// The walks over typed trees that the module's Element needs besides reading and writing streams:
// keeping an element out of itself, copies, and the elements and texts of a subtree in order.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "TypedDocument.h"

using ElementPtr = std::shared_ptr<abx::TypedElement>;

// True when `child` is `parent` or holds it at any depth: placing it there would close a loop.
bool holds(const abx::TypedElement& child, const abx::TypedElement& parent);

// A new element with the same tag, attributes, text and tail, holding the same children.
ElementPtr shallowCopy(const abx::TypedElement& element);
// A new tree equal to the one below `top`: an element held at several places in it is copied once
// and the copy held at the same places.
ElementPtr deepCopy(const abx::TypedElement& top);

// The elements of the subtree from `top` in document order, top first, one at a time, without
// recursion: each as the shared pointer its parent holds. An element's children are taken when
// the next element is asked for, so that they are those it holds then (as in ElementTree).
class Descendants {
public:
    explicit Descendants(ElementPtr top) : pending{std::move(top)} {}
    // The next element, or null after the last.
    ElementPtr next() {
        if (last) pending.insert(pending.end(), last->children.rbegin(), last->children.rend());
        if (pending.empty()) return last = nullptr;
        last = std::move(pending.back());
        pending.pop_back();
        return last;
    }

private:
    std::vector<ElementPtr> pending;
    ElementPtr last;
};

// The texts below `top` in document order, as ElementTree's itertext gives them: each element's
// text, then its children's texts, each child followed by its tail; empty ones left out.
std::vector<std::string_view> textsBelow(const abx::TypedElement& top);
