#include "TypedDocument.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "AbxReader.h"
#include "AbxWriter.h"
#include "CheckedDocument.h"
#include "walkDocument.h"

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

// Receives the elements of pelorin's second pass and builds the typed tree from them.
class TypedTreeBuilder {
public:
    explicit TypedTreeBuilder(const pelorin::CheckedDocument& source) : document(source) {}

    void start(const pelorin::ElementStart& element) {
        auto typed = std::make_shared<TypedElement>();
        typed->name = element.name;
        typed->text = element.text;
        typed->attributes.reserve(element.attributes.size());
        for (const pelorin::Attribute& attribute : element.attributes)
            typed->attributes.push_back({std::string(document.name(attribute.name)), attribute.type, std::string(document.value(attribute))});
        // The open elements are this one's ancestors: those with children whose end is still ahead.
        if (open.empty())
            root = typed;
        else
            open.back()->children.push_back(typed);
        if (element.hasChildren) open.push_back(typed.get());
    }
    void end(std::string_view, std::size_t) { open.pop_back(); }

    std::shared_ptr<TypedElement> root;

private:
    const pelorin::CheckedDocument& document;
    std::vector<TypedElement*> open;
};

}  // namespace

std::shared_ptr<TypedElement> parseTyped(std::string_view stream) {
    pelorin::AbxReader reader(stream);
    pelorin::CheckedDocument document(reader, false);
    TypedTreeBuilder builder(document);
    pelorin::walkDocument(document, builder);
    return builder.root;
}

std::string serializeTyped(const TypedElement& root) {
    vantrel::AbxWriter writer;
    writer.startDocument();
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
    return writer.release().joined();
}

}  // namespace abx
