#include "Store.h"

#include <unordered_map>
#include <utility>

#include "ByteSpanReader.h"
#include "parseValue.h"
#include "readToken.h"

namespace keltis {

using abx::DataType;
using abx::TokenKind;

Store::Store(std::string_view stream) : bytes(stream) { index(); }

void Store::index() {
    abx::ByteSpanReader reader(bytes);
    reader.readRun(abx::MAGIC.size(), "Could not read byte");
    // The tokens ahead of the first START_DOCUMENT are passed over, as the decoder passes them.
    while (abx::tokenKind(reader.peekByte()) != TokenKind::START_DOCUMENT) passOverLeadingToken(reader);
    body = reader.position();

    // Per definition: the first definition of the same string, which stands for every equal one.
    std::vector<std::uint32_t> canonical;
    std::unordered_map<std::string_view, std::uint32_t> firstOf;
    // Per canonical definition: the element that last had an attribute of that name (+1) and where
    // it stands among that element's.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> holders;
    const auto resolve = [&](const InternedField& field) -> std::pair<std::uint32_t, std::string_view> {
        if (!field.defines) return {canonical[field.index], definitions[field.index].text};
        const auto index = static_cast<std::uint32_t>(definitions.size());
        definitions.push_back({field.offset, field.defined});
        const std::uint32_t first = firstOf.try_emplace(field.defined, index).first->second;
        canonical.push_back(first);
        holders.emplace_back(0, 0);
        return {first, field.defined};
    };

    // The open elements, innermost last, each with its attributes until its END_TAG.
    struct Open {
        std::uint32_t element;
        std::vector<StoreAttribute> attributes;
    };
    std::vector<Open> open;
    std::size_t depth = 0;  // open elements; `open` keeps the vectors of deeper levels for reuse
    elements.emplace_back();
    open.push_back({0, {}});
    depth = 1;
    for (;;) {
        const Token token = readToken(reader);
        switch (token.kind()) {
        case TokenKind::END_DOCUMENT: return;
        case TokenKind::START_TAG: {
            const auto id = static_cast<std::uint32_t>(elements.size());
            StoreElement& element = elements.emplace_back();
            element.name = resolve(token.fields[0]).second;
            element.start = token.start;
            StoreElement& parent = elements[open[depth - 1].element];
            element.parent = open[depth - 1].element;
            element.previousSibling = parent.lastChild;
            if (parent.lastChild == NONE)
                parent.firstChild = id;
            else
                elements[parent.lastChild].nextSibling = id;
            parent.lastChild = id;
            if (open.size() == depth) open.emplace_back();
            open[depth].element = id;
            open[depth].attributes.clear();
            ++depth;
            break;
        }
        case TokenKind::END_TAG: {
            resolve(token.fields[0]);
            Open& top = open[--depth];
            StoreElement& element = elements[top.element];
            element.endTag = token.start;
            element.end = token.end;
            element.firstAttribute = static_cast<std::uint32_t>(attributes.size());
            element.attributeCount = static_cast<std::uint32_t>(top.attributes.size());
            attributes.insert(attributes.end(), top.attributes.begin(), top.attributes.end());
            break;
        }
        case TokenKind::ATTRIBUTE: {
            const auto [name, nameText] = resolve(token.fields[0]);
            const std::string_view payload =
                token.type() == DataType::INTERNED_STRING ? resolve(token.fields[1]).second : token.payload;
            Open& top = open[depth - 1];
            auto& [holder, slot] = holders[name];
            if (holder == top.element + 1) {
                StoreAttribute& repeated = top.attributes[slot];
                repeated.payload = payload;
                repeated.type = token.type();
                repeated.token = token.start;
                repeated.repeats = true;
            } else {
                holder = top.element + 1;
                slot = static_cast<std::uint32_t>(top.attributes.size());
                top.attributes.push_back({nameText, payload, token.type(), token.start});
            }
            break;
        }
        default: break;  // START_DOCUMENT, TEXT and the unnamed kinds hold nothing of the model
        }
    }
}

std::uint32_t Store::findAttribute(std::uint32_t element, std::string_view name) const {
    const StoreElement& e = elements[element];
    for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
        if (!attributes[i].deleted && attributes[i].name == name) return i;
    return NONE;
}

bool Store::attributeIs(Node node, std::string_view attribute, std::string_view value) const {
    const std::uint32_t found = findAttribute(node, attribute);
    return found != NONE && abx::rendersAs(attributes[found].type, attributes[found].payload, value);
}

void Store::setValue(std::uint32_t attribute, DataType type, std::string payload) {
    StoreAttribute& a = attributes[attribute];
    a.type = type;
    a.payload = keep(std::move(payload));
    a.edited = true;
}

void Store::deleteAttribute(std::uint32_t element, std::uint32_t attribute) {
    StoreAttribute& a = attributes[attribute];
    a.deleted = true;
    const StoreElement& e = elements[element];
    if (e.added()) return;
    if (!a.repeats) {
        removedTokens.push_back(a.token);
        return;
    }
    // Every token of that name among the element's own, up to its END_TAG, children passed over.
    abx::ByteSpanReader reader(bytes);
    reader.readRun(e.start, "Could not read byte");
    readToken(reader);
    std::size_t depth = 0;
    while (reader.position() < e.endTag) {
        const Token token = readToken(reader);
        if (token.kind() == TokenKind::START_TAG) ++depth;
        if (token.kind() == TokenKind::END_TAG) --depth;
        if (depth != 0 || token.kind() != TokenKind::ATTRIBUTE) continue;
        const InternedField& name = token.fields[0];
        if ((name.defines ? name.defined : definitions[name.index].text) == a.name) removedTokens.push_back(token.start);
    }
}

void Store::deleteElement(std::uint32_t element) {
    StoreElement& e = elements[element];
    StoreElement& parent = elements[e.parent];
    if (e.previousSibling == NONE)
        parent.firstChild = e.nextSibling;
    else
        elements[e.previousSibling].nextSibling = e.nextSibling;
    if (e.nextSibling == NONE)
        parent.lastChild = e.previousSibling;
    else
        elements[e.nextSibling].previousSibling = e.previousSibling;
    e.parent = NONE;
}

std::uint32_t Store::addElement(std::uint32_t parent, std::string name, std::vector<NewAttribute> newAttributes) {
    const auto id = static_cast<std::uint32_t>(elements.size());
    StoreElement& element = elements.emplace_back();
    element.name = keep(std::move(name));
    element.parent = parent;
    element.firstAttribute = static_cast<std::uint32_t>(attributes.size());
    for (NewAttribute& a : newAttributes) {
        const std::string_view attributeName = keep(std::move(a.name));
        const std::uint32_t existing = findAttribute(id, attributeName);
        StoreAttribute& to = existing != NONE ? attributes[existing] : attributes.emplace_back();
        if (existing == NONE) ++element.attributeCount;
        to.name = attributeName;
        to.type = a.type;
        to.payload = keep(std::move(a.payload));
    }
    StoreElement& p = elements[parent];
    element.previousSibling = p.lastChild;
    if (p.lastChild == NONE)
        p.firstChild = id;
    else
        elements[p.lastChild].nextSibling = id;
    p.lastChild = id;
    if (!p.added()) p.gainsChildren = true;
    return id;
}

}  // namespace keltis
