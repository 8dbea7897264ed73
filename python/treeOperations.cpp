/*
 * Walks trees with explicit stacks in place of recursion, so that depth is limited by memory and
 * not by the C++ stack. Elements are shared pointers and one may sit at several places, so holds
 * and deepCopy use the reference count to tell which need remembering. The walks expect a tree
 * without loops; holds is the test that keeps one from being closed.
 */
#include "treeOperations.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

using abx::TypedElement;

namespace {

// The text is owned through a pointer, so a copy needs a string of its own; null stays null and an
// empty text stays empty.
abx::OptionalText copied(const abx::OptionalText& text) { return text ? std::make_unique<std::string>(*text) : nullptr; }

void copyContent(const TypedElement& from, TypedElement& to) {
    to.name = from.name;
    to.attributes = from.attributes;
    to.text = copied(from.text);
    to.tail = copied(from.tail);
}

}  // namespace

bool holds(const TypedElement& child, const TypedElement& parent) {
    if (&child == &parent) return true;
    // Leaves are compared, not visited; an element held at several places is visited once.
    std::vector<const TypedElement*> pending{&child};
    std::unordered_set<const TypedElement*> visited;
    while (!pending.empty()) {
        const TypedElement* element = pending.back();
        pending.pop_back();
        for (const ElementPtr& inner : element->children) {
            if (inner.get() == &parent) return true;
            // A count of 1 means that only this parent holds the element, so it cannot be met
            // again and the set is spared the insertion.
            if (!inner->children.empty() && (inner.use_count() == 1 || visited.insert(inner.get()).second))
                pending.push_back(inner.get());
        }
    }
    return false;
}

ElementPtr shallowCopy(const TypedElement& element) {
    auto copy = std::make_shared<TypedElement>();
    copyContent(element, *copy);
    copy->children = element.children;
    return copy;
}

ElementPtr deepCopy(const TypedElement& top) {
    auto root = std::make_shared<TypedElement>();
    copyContent(top, *root);
    std::unordered_map<const TypedElement*, ElementPtr> copies;  // of the elements held more than once
    std::vector<std::pair<const TypedElement*, TypedElement*>> pending{{&top, root.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->children.reserve(from->children.size());
        for (const ElementPtr& child : from->children) {
            if (child.use_count() > 1) {
                // The reference into the map stays valid while further copies are added, as
                // unordered_map never moves its entries.
                const auto [known, added] = copies.try_emplace(child.get());
                if (!added) {
                    // The copy's children are already filled or queued, so it is not queued again;
                    // that would give it its children twice.
                    to->children.push_back(known->second);
                    continue;
                }
                known->second = std::make_shared<TypedElement>();
                copyContent(*child, *known->second);
                to->children.push_back(known->second);
            } else {
                to->children.push_back(std::make_shared<TypedElement>());
                copyContent(*child, *to->children.back());
            }
            pending.emplace_back(child.get(), to->children.back().get());
        }
    }
    return root;
}

// The views point into the elements' own strings, so they last only until a text is changed or its
// element goes.
std::vector<std::string_view> textsBelow(const TypedElement& top) {
    std::vector<std::string_view> texts;
    const auto add = [&texts](const abx::OptionalText& text) {
        if (text && !text->empty()) texts.emplace_back(*text);
    };
    struct Frame {
        const TypedElement* element;
        std::size_t nextChild;
    };
    add(top.text);
    std::vector<Frame> open{{&top, 0}};
    while (!open.empty()) {
        Frame& innermost = open.back();
        if (innermost.nextChild == innermost.element->children.size()) {
            const TypedElement* done = innermost.element;
            open.pop_back();
            // With no frame left, the element done is top, whose tail lies outside its subtree.
            if (!open.empty()) add(done->tail);
            continue;
        }
        // The child is named by reference to the element, not to the frame, since push_back below
        // may move the frames.
        const TypedElement& child = *innermost.element->children[innermost.nextChild++];
        add(child.text);
        open.push_back({&child, 0});
    }
    return texts;
}
