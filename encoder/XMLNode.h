// The parsed document tree: one record for elements, character data, CDATA sections and comments.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel {

enum class XMLNodeKind : std::int32_t {
    Element = 0,
    Text = 1,
    CData = 2,
    Comment = 3,
};

// Both fields view bytes of the input text, which must outlive the tree.
struct XMLAttribute {
    std::string_view name;
    std::string_view value;
};

// A node owns its attributes and children by value; its strings are views into the input text.
// Element: name, attributes, children. Text, CData, Comment: text only.
// Copying, moving and destroying never recurse, so any nesting depth that fits in memory works.
class XMLNode {
public:
    XMLNode() = default;
    XMLNode(XMLNodeKind nodeKind, std::string_view nodeName, std::string_view nodeText)
        : kind(nodeKind), name(nodeName), text(nodeText) {}

    XMLNode(const XMLNode& other);
    XMLNode& operator=(const XMLNode& other);
    XMLNode(XMLNode&&) noexcept = default;
    XMLNode& operator=(XMLNode&&) noexcept = default;
    ~XMLNode();

    XMLNodeKind kind = XMLNodeKind::Element;
    std::string_view name;
    std::string_view text;
    std::vector<XMLAttribute> attributes;
    std::vector<XMLNode> children;
};

}  // namespace vantrel
