#include "listElements.h"

#include <vector>

#include "ByteSpanReader.h"
#include "XMLByteClasses.h"
#include "readToken.h"
#include "renderValue.h"
#include "typeNames.h"

namespace keltis {

namespace {

using abx::TokenKind;

// The element's non-blank TEXT pieces joined, as the decoder joins them; its children's tokens are
// passed over whole.
std::string textOf(const Store& store, std::uint32_t element) {
    const StoreElement& e = store.elements[element];
    std::string text;
    if (e.added()) return text;
    abx::ByteSpanReader reader(store.bytes);
    reader.readRun(e.start, "Could not read byte");
    readToken(reader);
    std::uint32_t child = e.firstChild;
    std::size_t depth = 0;  // inside a child that was deleted
    while (reader.position() < e.endTag) {
        if (depth == 0 && child != NONE && reader.position() == store.elements[child].start) {
            reader.readRun(store.elements[child].end - reader.position(), "Could not read byte");
            child = store.elements[child].nextSibling;
            continue;
        }
        const Token token = readToken(reader);
        if (token.kind() == TokenKind::START_TAG) ++depth;
        if (token.kind() == TokenKind::END_TAG) --depth;
        if (depth == 0 && token.kind() == TokenKind::TEXT && !abx::isBlank(token.payload)) text += token.payload;
    }
    return text;
}

void writeStartTag(const Store& store, std::uint32_t element, bool inlineTypes, const std::string& indent, std::string& out) {
    const StoreElement& e = store.elements[element];
    std::string types;
    std::string tag = indent;
    tag.append(1, '<').append(e.name);
    for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i) {
        const StoreAttribute& a = store.attributes[i];
        if (a.deleted) continue;
        const std::string_view type = typeName(a.type);
        types.append(1, ' ').append(a.name).append(1, ':').append(type);
        tag.append(1, ' ').append(a.name);
        if (inlineTypes) tag.append(1, ':').append(type);
        tag += "=\"";
        const std::size_t at = tag.size();
        tag.resize(at + abx::renderedSize(a.type, a.payload));
        tag.resize(static_cast<std::size_t>(abx::renderValue(a.type, a.payload, tag.data() + at) - tag.data()));
        tag += "\"";
    }
    if (!inlineTypes && !types.empty()) out.append(indent).append("<!--").append(types).append(" -->\n");
    out += tag;
}

}  // namespace

void listElement(const Store& store, std::uint32_t element, bool inlineTypes, std::string& out) {
    struct Frame {
        std::uint32_t element;
        std::uint32_t nextChild;
    };
    std::vector<Frame> frames;
    const auto enter = [&](std::uint32_t id) {
        const StoreElement& e = store.elements[id];
        const std::string indent(2 * frames.size(), ' ');
        writeStartTag(store, id, inlineTypes, indent, out);
        const std::string text = textOf(store, id);
        if (e.firstChild == NONE && text.empty()) {
            out += "/>\n";
            return;
        }
        out.append(1, '>').append(text);
        if (e.firstChild == NONE) {
            out.append("</").append(e.name).append(">\n");
            return;
        }
        out += "\n";
        frames.push_back({id, e.firstChild});
    };
    enter(element);
    while (!frames.empty()) {
        Frame& frame = frames.back();  // invalid once enter() pushes
        if (frame.nextChild != NONE) {
            const std::uint32_t child = frame.nextChild;
            frame.nextChild = store.elements[child].nextSibling;
            enter(child);
            continue;
        }
        out.append(2 * (frames.size() - 1), ' ').append("</").append(store.elements[frame.element].name).append(">\n");
        frames.pop_back();
    }
}

}  // namespace keltis
