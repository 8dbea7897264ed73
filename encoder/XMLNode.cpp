#include "XMLNode.h"

#include <utility>

namespace vantrel {

XMLNode::XMLNode(const XMLNode& other)
    : kind(other.kind), name(other.name), text(other.text), attributes(other.attributes) {
    // Each work item is a node whose fields are copied but whose children are not yet.
    // Children vectors are sized once before their addresses are taken, so the pointers stay valid.
    std::vector<std::pair<const XMLNode*, XMLNode*>> work{{&other, this}};
    while (!work.empty()) {
        const auto [source, target] = work.back();
        work.pop_back();
        target->children.reserve(source->children.size());
        for (const XMLNode& child : source->children) {
            XMLNode& copy = target->children.emplace_back(child.kind, child.name, child.text);
            copy.attributes = child.attributes;
        }
        for (std::size_t i = 0; i < source->children.size(); ++i)
            if (!source->children[i].children.empty())
                work.emplace_back(&source->children[i], &target->children[i]);
    }
}

XMLNode& XMLNode::operator=(const XMLNode& other) {
    if (this != &other) *this = XMLNode(other);
    return *this;
}

XMLNode::~XMLNode() {
    if (children.empty()) return;
    // Only childless shells are ever destroyed by the implicit member destructors below.
    std::vector<XMLNode> pending = std::move(children);
    while (!pending.empty()) {
        XMLNode last = std::move(pending.back());
        pending.pop_back();
        for (XMLNode& child : last.children)
            if (!child.children.empty()) pending.push_back(std::move(child));
        last.children.clear();
    }
}

}  // namespace vantrel
