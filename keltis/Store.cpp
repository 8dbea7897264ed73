#include "Store.h"

#include <unordered_map>
#include <utility>

#include "ByteSpanReader.h"
#include "parseValue.h"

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
    const auto resolve = [&](const InternedField& field) {
        if (!field.defines) return canonical[field.index];
        const auto index = static_cast<std::uint32_t>(definitions.size());
        definitions.push_back({field.offset, field.defined});
        names.push_back(field.defined);
        canonical.push_back(firstOf.try_emplace(field.defined, index).first->second);
        return canonical.back();
    };

    // The open elements, innermost last, each with its last child so far.
    struct Open {
        std::uint32_t element;
        std::uint32_t lastChild;
    };
    std::vector<Open> open{{0, NONE}};
    elements.emplace_back();
    for (;;) {
        const Token token = readToken(reader);
        switch (token.kind()) {
        case TokenKind::END_DOCUMENT: return;
        case TokenKind::START_TAG: {
            const auto id = static_cast<std::uint32_t>(elements.size());
            StoreElement& element = elements.emplace_back();
            element.name = resolve(token.fields[0]);
            element.start = token.start;
            Open& parent = open.back();
            element.parent = parent.element;
            if (parent.lastChild == NONE)
                elements[parent.element].firstChild = id;
            else
                elements[parent.lastChild].nextSibling = id;
            parent.lastChild = id;
            open.push_back({id, NONE});
            break;
        }
        case TokenKind::END_TAG: {
            resolve(token.fields[0]);
            StoreElement& element = elements[open.back().element];
            element.endTag = token.start;
            element.endSize = static_cast<std::uint32_t>(token.end - token.start);
            open.pop_back();
            break;
        }
        case TokenKind::ATTRIBUTE:
            for (unsigned f = 0; f < token.fieldCount; ++f) resolve(token.fields[f]);
            break;
        default: break;  // START_DOCUMENT, TEXT and the unnamed kinds hold nothing of the tree
        }
    }
}

std::vector<StoreAttribute> Store::attributesOf(std::uint32_t element) const {
    std::vector<StoreAttribute> found;
    const StoreElement& e = elements[element];
    if (e.kept()) {
        for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
            if (!attributes[i].deleted) found.push_back(attributes[i]);
        return found;
    }
    // A name met again keeps its place and takes the new value; many attributes are looked up by hash.
    std::unordered_map<std::string_view, std::size_t> placeOf;
    constexpr std::size_t SCANNED = 16;
    forEachOwnToken(element, [&](const Token& token) {
        if (token.kind() != TokenKind::ATTRIBUTE) return;
        const std::string_view name = textOf(token.fields[0]);
        const std::string_view payload = token.type() == DataType::INTERNED_STRING ? textOf(token.fields[1]) : token.payload;
        std::size_t at = found.size();
        if (found.size() <= SCANNED) {
            for (std::size_t i = 0; i < found.size(); ++i)
                if (found[i].name == name) at = i;
        } else {
            if (placeOf.empty())
                for (std::size_t i = 0; i < found.size(); ++i) placeOf.emplace(found[i].name, i);
            at = placeOf.try_emplace(name, found.size()).first->second;
        }
        if (at == found.size()) {
            found.push_back({name, payload, token.type(), token.start});
        } else {
            found[at] = {name, payload, token.type(), token.start, true};
        }
    });
    return found;
}

bool Store::findAttribute(std::uint32_t element, std::string_view name, StoreAttribute& found) const {
    const StoreElement& e = elements[element];
    if (e.kept()) {
        for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
            if (!attributes[i].deleted && attributes[i].name == name) {
                found = attributes[i];
                return true;
            }
        return false;
    }
    bool any = false;
    forEachOwnToken(element, [&](const Token& token) {
        if (token.kind() != TokenKind::ATTRIBUTE || textOf(token.fields[0]) != name) return;
        found = {name, token.type() == DataType::INTERNED_STRING ? textOf(token.fields[1]) : token.payload, token.type(),
                 token.start, any};
        any = true;
    });
    return any;
}

bool Store::attributeIs(Node node, std::string_view attribute, std::string_view value) const {
    StoreAttribute found;
    return findAttribute(node, attribute, found) && abx::rendersAs(found.type, found.payload, value);
}

std::uint32_t Store::keepAttribute(std::uint32_t element, std::string_view name) {
    if (!elements[element].kept()) {
        const std::vector<StoreAttribute> read = attributesOf(element);
        elements[element].firstAttribute = static_cast<std::uint32_t>(attributes.size());
        elements[element].attributeCount = static_cast<std::uint32_t>(read.size());
        attributes.insert(attributes.end(), read.begin(), read.end());
    }
    const StoreElement& e = elements[element];
    for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
        if (!attributes[i].deleted && attributes[i].name == name) return i;
    return NONE;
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
    if (elements[element].added()) return;
    if (!a.repeats) {
        removedTokens.push_back(a.token);
        return;
    }
    forEachOwnToken(element, [&](const Token& token) {
        if (token.kind() == TokenKind::ATTRIBUTE && textOf(token.fields[0]) == a.name) removedTokens.push_back(token.start);
    });
}

void Store::deleteElement(std::uint32_t element) { elements[element].parent = NONE; }

std::uint32_t Store::addElement(std::uint32_t parent, std::string name, std::vector<NewAttribute> newAttributes) {
    const auto id = static_cast<std::uint32_t>(elements.size());
    StoreElement& element = elements.emplace_back();
    element.name = static_cast<std::uint32_t>(names.size());
    names.push_back(keep(std::move(name)));
    element.parent = parent;
    element.firstAttribute = static_cast<std::uint32_t>(attributes.size());
    for (NewAttribute& a : newAttributes) {
        const std::string_view attributeName = keep(std::move(a.name));
        std::uint32_t at = keepAttribute(id, attributeName);
        if (at == NONE) {
            at = static_cast<std::uint32_t>(attributes.size());
            attributes.emplace_back();
            ++elements[id].attributeCount;
        }
        attributes[at].name = attributeName;
        attributes[at].type = a.type;
        attributes[at].payload = keep(std::move(a.payload));
    }
    StoreElement& p = elements[parent];
    if (p.firstChild == NONE) {
        p.firstChild = id;
    } else {
        std::uint32_t last = p.firstChild;
        while (elements[last].nextSibling != NONE) last = elements[last].nextSibling;
        elements[last].nextSibling = id;
    }
    if (!p.added()) p.gainsChildren = true;
    return id;
}

}  // namespace keltis
