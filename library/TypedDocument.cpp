#include "TypedDocument.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "AbxReader.h"
#include "AbxWriter.h"
#include "CheckedDocument.h"
#include "ElementContent.h"
#include "TokenWalk.h"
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

// Reads the checked document's tokens again into typed elements, as a handler of the stream's
// grammar. The first pass has checked every token, so nothing here fails on a stream that stayed
// as it was; one whose bytes changed since (a mapping another process writes to) fails where the
// walk finds a fault.
class TypedTreeReader {
public:
    static constexpr const char* MULTIPLE_ROOTS = "Multiple root elements found";

    explicit TypedTreeReader(pelorin::CheckedDocument& checked) : document(checked), reader(checked.reader) {}

    std::shared_ptr<TypedElement> run() {
        reader.seek(document.body);
        abx::TokenWalk<pelorin::AbxReader, TypedTreeReader> walk(reader, *this);
        while (walk.next()) {
        }
        return std::move(root);
    }

    void startDocument() {}
    template <bool CHECKED>
    pelorin::AbxReader::InternedName readStartTag() {
        return reader.readInternedName<CHECKED>();
    }
    void startTag(const pelorin::AbxReader::InternedName& name) {
        auto element = std::make_shared<TypedElement>();
        element->name = name.text;
        TypedElement* held = element.get();
        if (depth > 0)
            open[depth - 1].element->children.push_back(std::move(element));
        else
            root = std::move(element);
        if (open.size() == depth) open.emplace_back();
        open[depth].element = held;
        open[depth].name = name.index;
        open[depth].attributes.clear();
        ++depth;
        closed = nullptr;
    }
    template <bool CHECKED>
    std::uint32_t readEndTag() {
        return reader.readInternedIndex<CHECKED>();
    }
    bool closes(std::uint32_t name) const { return name == open[depth - 1].name; }
    void endTag() {
        Open& innermost = open[--depth];
        const std::vector<pelorin::Attribute>& read = innermost.attributes.attributes();
        innermost.element->attributes.reserve(read.size());
        for (const pelorin::Attribute& attribute : read)
            innermost.element->attributes.emplace_back(document.name(attribute.name), attribute.type, document.value(attribute));
        closed = innermost.element;
    }
    void text(std::uint8_t, std::string_view piece, bool blank) {
        if (depth == 0 || blank) return;
        appendText(closed ? closed->tail : open[depth - 1].element->text, piece);
    }
    template <bool CHECKED>
    void attribute(DataType type) {
        const std::uint32_t name = reader.readInternedIndex<CHECKED>();
        const std::string_view value = reader.readAttributeValue<CHECKED>(type);
        open[depth - 1].attributes.set(pelorin::attributeAt(reader, name, type, value));
    }
    void unnamed(std::uint8_t, std::string_view) {}

private:
    // An open element; the attribute lists are kept for the next elements at their depth, so that
    // each depth allocates once.
    struct Open {
        TypedElement* element;
        std::uint32_t name;
        pelorin::AttributeList attributes;
    };

    pelorin::CheckedDocument& document;
    pelorin::AbxReader& reader;
    std::vector<Open> open;  // innermost last; those from `depth` on are kept for reuse
    std::size_t depth = 0;
    std::shared_ptr<TypedElement> root;
    TypedElement* closed = nullptr;  // the child of the innermost open element that text follows
};

}  // namespace

std::shared_ptr<TypedElement> parseTyped(std::string_view stream) {
    pelorin::AbxReader reader(stream);
    pelorin::CheckedDocument document(reader, false);
    try {
        return TypedTreeReader(document).run();
    } catch (DecodeError& error) {
        error.offset = reader.offset();
        throw;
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
