#include "TypedDocument.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "AbxReader.h"
#include "AbxWriter.h"
#include "decodeDocument.h"

namespace abx {

TypedElement::~TypedElement() {
    // Children held nowhere else hand their own children to this loop before they go.
    std::vector<std::shared_ptr<TypedElement>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<TypedElement> last = std::move(pending.back());
        pending.pop_back();
        if (last.use_count() == 1)
            for (auto& child : last->children) pending.push_back(std::move(child));
    }
}

namespace {

std::shared_ptr<TypedElement> typedTree(const pelorin::ElementTree& tree) {
    auto root = std::make_shared<TypedElement>();
    // Each entry: an element of the tree and the typed element that takes its content.
    std::vector<std::pair<pelorin::RecordIndex, TypedElement*>> pending{{pelorin::ROOT, root.get()}};
    while (!pending.empty()) {
        const pelorin::RecordIndex index = pending.back().first;
        TypedElement* const typed = pending.back().second;
        pending.pop_back();
        const pelorin::XMLElement& element = tree.element(index);
        typed->name = tree.elementName(element);
        typed->text = tree.text(element);
        typed->attributes.reserve(element.attributeCount);
        tree.forEachAttribute(element, index, [&](pelorin::RecordIndex a) {
            const pelorin::XMLAttribute& attribute = tree.attribute(a);
            typed->attributes.push_back({std::string(tree.attributeName(a)), attribute.type, std::string(attribute.value())});
        });
        for (pelorin::RecordIndex child = element.firstChild; child != pelorin::NONE;
             child = tree.element(child).nextSibling) {
            typed->children.push_back(std::make_shared<TypedElement>());
            pending.emplace_back(child, typed->children.back().get());
        }
    }
    return root;
}

}  // namespace

std::shared_ptr<TypedElement> parseTyped(std::string_view stream) {
    if (!isAbx(stream)) throw DecodeErrorAt("Invalid magic number", 0);
    pelorin::AbxReader reader(stream);
    try {
        return typedTree(pelorin::decodeDocument(reader, false));
    } catch (const DecodeError& error) {
        throw DecodeErrorAt(error.what(), reader.offset());
    }
}

std::string serializeTyped(const TypedElement& root) {
    vantrel::AbxWriter writer;
    writer.startDocument(0);
    // The open elements, innermost last: each with its name's table index and its next child.
    struct Open {
        const TypedElement* element;
        std::uint32_t nameIndex;
        std::size_t nextChild;
    };
    std::vector<Open> open;
    std::unordered_set<const TypedElement*> inside;
    const auto start = [&](const TypedElement& element) {
        if (!inside.insert(&element).second) throw std::invalid_argument("An element holds itself");
        open.push_back({&element, writer.writeStartTag(element.name), 0});
        for (const TypedAttribute& attribute : element.attributes)
            writer.writeAttribute(attribute.name, attribute.type, attribute.payload);
        if (!element.text.empty()) writer.writeText(element.text);
    };
    start(root);
    while (!open.empty()) {
        Open& innermost = open.back();
        if (innermost.nextChild < innermost.element->children.size()) {
            start(*innermost.element->children[innermost.nextChild++]);
            continue;
        }
        writer.writeEndTag(innermost.element->name, innermost.nameIndex);
        inside.erase(innermost.element);
        open.pop_back();
    }
    writer.endDocument();
    return std::string(writer.view());
}

}  // namespace abx
