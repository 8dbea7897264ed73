#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AttributeMap.h"

namespace pelorin {

// One decoded element: its name, all its non-blank character data joined, its attributes with
// values already rendered as text, and its child elements in order.
struct XMLElement {
    explicit XMLElement(std::string elementName) : name(std::move(elementName)) {}
    ~XMLElement();  // releases the subtree without recursion
    XMLElement(const XMLElement&) = delete;
    XMLElement& operator=(const XMLElement&) = delete;

    std::string name;
    std::string text;
    AttributeMap attributes;
    std::vector<std::shared_ptr<XMLElement>> children;
};

}  // namespace pelorin
