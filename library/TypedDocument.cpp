#include "TypedDocument.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "AbxReader.h"
#include "AbxWriter.h"
#include "CheckedDocument.h"
#include "ElementContent.h"
#include "XMLByteClasses.h"

namespace abx {

TypedElement::~TypedElement() {
    if (attachment != nullptr && releaseAttachment != nullptr) releaseAttachment(attachment);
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

void appendText(OptionalText& text, std::string_view piece) {
    if (text)
        text->append(piece);
    else
        text = std::make_unique<std::string>(piece);
}

// Reads the checked document's tokens again into typed elements. The first pass has checked every
// token, so nothing here fails on a stream that stayed as it was; one whose bytes changed since
// (a mapping another process writes to) fails where a read runs out, or has its stray tokens
// passed over.
std::shared_ptr<TypedElement> readTree(pelorin::CheckedDocument& document) {
    pelorin::AbxReader& reader = document.reader;
    reader.seek(document.body);
    // The open elements, innermost last; their attribute lists are kept for the next elements at
    // their depth, so that each depth allocates once.
    struct Open {
        TypedElement* element;
        pelorin::AttributeList attributes;
    };
    std::vector<Open> open;
    std::size_t depth = 0;
    std::shared_ptr<TypedElement> root;
    TypedElement* closed = nullptr;  // the child of the innermost open element that text follows
    for (;;) {
        const std::uint8_t token = reader.readByte();
        const DataType type = dataType(token);
        switch (tokenKind(token)) {
        case TokenKind::ATTRIBUTE: {
            const std::uint32_t name = reader.readInternedIndex();
            const std::string_view value = reader.readAttributeValue(type);
            if (depth > 0) open[depth - 1].attributes.set(pelorin::attributeAt(reader, name, type, value));
            break;
        }
        case TokenKind::START_TAG: {
            const pelorin::AbxReader::InternedName name = reader.readInternedName();
            auto element = std::make_shared<TypedElement>();
            element->name = name.text;
            TypedElement* held = element.get();
            if (depth > 0)
                open[depth - 1].element->children.push_back(std::move(element));
            else if (!root)
                root = std::move(element);
            if (open.size() == depth) open.emplace_back();
            open[depth].element = held;
            open[depth].attributes.clear();
            ++depth;
            closed = nullptr;
            break;
        }
        case TokenKind::END_TAG: {
            reader.readInternedIndex();
            if (depth == 0) break;
            Open& innermost = open[--depth];
            const std::vector<pelorin::Attribute>& read = innermost.attributes.attributes();
            innermost.element->attributes.reserve(read.size());
            for (const pelorin::Attribute& attribute : read)
                innermost.element->attributes.emplace_back(document.name(attribute.name), attribute.type, document.value(attribute));
            closed = innermost.element;
            break;
        }
        case TokenKind::TEXT: {
            const std::string_view piece = reader.readString();
            if (depth == 0 || isBlank(piece)) break;
            appendText(closed ? closed->tail : open[depth - 1].element->text, piece);
            break;
        }
        case TokenKind::START_DOCUMENT: break;
        case TokenKind::END_DOCUMENT:
            if (!root) throw DecodeError("No root element found");
            return root;
        default: reader.skipPayload(type);
        }
    }
}

}  // namespace

std::shared_ptr<TypedElement> parseTyped(std::string_view stream) {
    if (!isAbx(stream)) throw DecodeErrorAt("Invalid magic number", 0);
    pelorin::AbxReader reader(stream);
    try {
        pelorin::CheckedDocument document(reader, false);
        return readTree(document);
    } catch (const DecodeError& error) {
        throw DecodeErrorAt(error.what(), reader.offset());
    }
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
    const auto writeText = [&](const OptionalText& text) {
        if (text && !text->empty()) writer.writeText(*text);
    };
    const auto start = [&](const TypedElement& element) {
        if (!inside.insert(&element).second) throw std::invalid_argument("An element holds itself");
        open.push_back({&element, writer.writeStartTag(element.name), 0});
        for (const TypedAttribute& attribute : element.attributes)
            writer.writeAttribute(attribute.name(), attribute.type, attribute.payload());
        writeText(element.text);
    };
    start(root);
    while (!open.empty()) {
        Open& innermost = open.back();
        if (innermost.nextChild < innermost.element->children.size()) {
            start(*innermost.element->children[innermost.nextChild++]);
            continue;
        }
        const TypedElement& element = *innermost.element;
        writer.writeEndTag(element.name, innermost.nameIndex);
        inside.erase(&element);
        open.pop_back();
        if (!open.empty()) writeText(element.tail);
    }
    writer.endDocument();
    return writer.release().joined();
}

}  // namespace abx
