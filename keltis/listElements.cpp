/*
 * Renders an element and its subtree as indented tags in one walk over the store. A leaf goes out
 * whole on the way down, while an element with children gets its closing line when the walk comes
 * back up.
 */
#include "listElements.h"

#include "DataTypeNames.h"
#include "XMLByteClasses.h"
#include "renderValue.h"

namespace keltis {

namespace {

using abx::TokenKind;

// The element's non-blank TEXT pieces joined, as the decoder joins them.
std::string textOf(const Store& store, std::uint32_t element) {
    std::string text;
    // An added element has no tokens in the original stream to read, so its text is empty.
    if (store.elements[element].added()) return text;
    store.forEachOwnToken(element, [&text](const Token& token) {
        if (token.kind() == TokenKind::TEXT && !abx::isBlank(token.payload)) text += token.payload;
    });
    return text;
}

// The type list has to stand above the tag, yet both come from the same pass over the attributes,
// so the tag is held back in its own string.
void writeStartTag(const Store& store, std::uint32_t element, bool inlineTypes, const std::string& indent, std::string& out) {
    std::string types;
    std::string tag = indent;
    tag.append(1, '<').append(store.name(element));
    for (const StoreAttribute& a : store.attributesOf(element)) {
        const std::string_view type = abx::typeName(a.type);
        types.append(1, ' ').append(a.name).append(1, ':').append(type);
        tag.append(1, ' ').append(a.name);
        if (inlineTypes) tag.append(1, ':').append(type);
        tag += "=\"";
        const std::size_t at = tag.size();
        // The string is grown by renderedSize first and then cut where renderValue stopped, so
        // that size must never be less than what renderValue writes.
        tag.resize(at + abx::renderedSize(a.type, a.payload));
        tag.resize(static_cast<std::size_t>(abx::renderValue(a.type, a.payload, tag.data() + at) - tag.data()));
        tag += "\"";
    }
    if (!inlineTypes && !types.empty()) out.append(indent).append("<!--").append(types).append(" -->\n");
    out += tag;
}

}  // namespace

void listElement(const Store& store, std::uint32_t element, bool inlineTypes, std::string& out) {
    // A leaf is written whole at once; an element with children gets its end tag after them.
    store.walk(
        element,
        [&](std::uint32_t id, std::size_t depth) {
            writeStartTag(store, id, inlineTypes, std::string(2 * depth, ' '), out);
            const std::string text = textOf(store, id);
            const bool hasChildren = store.hasChildren(id);
            if (!hasChildren && text.empty()) {
                out += "/>\n";
                // False marks the element as finished: its end is already written, and the second
                // function would close it again.
                return false;
            }
            out.append(1, '>').append(text);
            if (!hasChildren) {
                out.append("</").append(store.name(id)).append(">\n");
                return false;
            }
            out += "\n";
            return true;
        },
        [&](std::uint32_t id, std::size_t depth) { out.append(2 * depth, ' ').append("</").append(store.name(id)).append(">\n"); });
}

}  // namespace keltis
