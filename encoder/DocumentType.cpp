#include "DocumentType.h"

#include "XMLByteClasses.h"
#include "TextPosition.h"
#include "XMLCharacters.h"

#include <algorithm>

namespace vantrel {

namespace {

// Entity expansion may give this many bytes: enough for any document that uses entities as
// abbreviations, and far too few for one built to expand exponentially.
std::size_t expansionLimit(std::size_t documentSize) { return (std::size_t{8} << 20) + 4 * documentSize; }

}  // namespace

void DocumentType::fail(std::size_t at, const std::string& message) const {
    throw parseErrorAt(document, at, message, true);
}

std::size_t DocumentType::skipSpace(std::size_t at, bool required) const {
    const std::size_t start = at;
    while (at < document.size() && abx::isXmlSpace(document[at])) ++at;
    if (required && at == start) fail(at, "Missing whitespace in the DOCTYPE");
    return at;
}

std::size_t DocumentType::readName(std::size_t at, std::string_view& name) const {
    const std::size_t length = nameLength(document, at);
    if (length == 0) fail(at, "Malformed name in the DOCTYPE");
    name = document.substr(at, length);
    return at + length;
}

std::size_t DocumentType::expectByte(std::size_t at, char c) const {
    if (at >= document.size() || document[at] != c) fail(at, std::string("Expected '") + c + "' in the DOCTYPE");
    return at + 1;
}

std::size_t DocumentType::readQuoted(std::size_t at, std::string_view& content) const {
    const char quote = at < document.size() ? document[at] : '\0';
    if (quote != '"' && quote != '\'') fail(at, "Expected a quoted literal in the DOCTYPE");
    const std::size_t end = document.find(quote, at + 1);
    if (end == std::string_view::npos) fail(at, "Unclosed literal in the DOCTYPE");
    content = document.substr(at + 1, end - at - 1);
    std::size_t bad = 0;
    if (!isXmlText(content, bad)) fail(at + 1 + bad, "Character that XML does not allow");
    return end + 1;
}

// SYSTEM "uri" or PUBLIC "id" "uri"; for a NOTATION the uri after PUBLIC may be missing.
std::size_t DocumentType::readExternalId(std::size_t at, bool systemOptional) const {
    std::string_view literal;
    if (startsWith(at, "SYSTEM")) return readQuoted(skipSpace(at + 6, true), literal);
    if (!startsWith(at, "PUBLIC")) fail(at, "Expected SYSTEM or PUBLIC in the DOCTYPE");
    at = readQuoted(skipSpace(at + 6, true), literal);
    const std::size_t next = skipSpace(at, false);
    if (systemOptional && (next == at || document.substr(next, 1) == ">")) return at;
    return readQuoted(skipSpace(at, true), literal);
}

std::size_t DocumentType::read(std::size_t at) {
    std::string_view name;
    at = readName(skipSpace(at + 9, true), name);
    std::size_t next = skipSpace(at, false);
    if (next > at && (startsWith(next, "SYSTEM") || startsWith(next, "PUBLIC"))) {
        at = readExternalId(next, false);
        declarationsUnread = true;  // the external subset is never read
        next = skipSpace(at, false);
    }
    if (startsWith(next, "[")) next = skipSpace(readInternalSubset(next + 1), false);
    if (!startsWith(next, ">")) fail(next, "Expected '>' to close the DOCTYPE");
    return next + 1;
}

std::size_t DocumentType::readInternalSubset(std::size_t at) {
    for (;;) {
        at = skipSpace(at, false);
        if (at >= document.size()) fail(at, "Unclosed DOCTYPE");
        if (document[at] == ']') return at + 1;
        if (startsWith(at, "<!ENTITY")) {
            at = readEntityDeclaration(at);
        } else if (startsWith(at, "<!ATTLIST")) {
            at = readAttributeListDeclaration(at);
        } else if (startsWith(at, "<!ELEMENT")) {
            std::string_view element;
            at = readName(skipSpace(at + 9, true), element);
            const std::size_t end = document.find('>', at);
            if (end == std::string_view::npos) fail(at, "Unclosed element declaration");
            at = end + 1;
        } else if (startsWith(at, "<!NOTATION")) {
            std::string_view notation;
            at = skipSpace(readName(skipSpace(at + 10, true), notation), true);
            at = expectByte(skipSpace(readExternalId(at, true), false), '>');
        } else if (startsWith(at, "<!--")) {
            const std::size_t end = document.find("--", at + 4);
            if (end == std::string_view::npos) fail(at, "Unclosed comment");
            if (!startsWith(end, "-->")) fail(end, "'--' inside a comment");
            at = end + 3;
        } else if (startsWith(at, "<?")) {
            const std::size_t end = document.find("?>", at + 2);
            if (end == std::string_view::npos) fail(at, "Unclosed processing instruction");
            at = end + 2;
        } else if (document[at] == '%') {
            std::string_view parameter;
            const std::size_t end = readName(at + 1, parameter);
            expectByte(end, ';');
            const auto found = parameterEntities.find(std::string(parameter));
            if (found != parameterEntities.end() && !found->second)
                fail(at, "Parameter entity '%" + std::string(parameter) + ";' is not supported");
            // Not read: what it would declare is unknown, so later declarations are not taken.
            declarationsUnread = true;
            takingDeclarations = false;
            at = end + 1;
        } else {
            fail(at, "Malformed markup declaration in the DOCTYPE");
        }
    }
}

std::size_t DocumentType::readEntityDeclaration(std::size_t at) {
    at = skipSpace(at + 8, true);
    const bool parameter = startsWith(at, "%");
    if (parameter) at = skipSpace(at + 1, true);
    std::string_view name;
    at = skipSpace(readName(at, name), true);
    EntityDeclaration entity{std::string(name), {}, false, false};
    if (startsWith(at, "\"") || startsWith(at, "'")) {
        std::string_view literal;
        const std::size_t literalAt = at + 1;
        at = readQuoted(at, literal);
        // Character references are decoded now, general entity references when the entity is
        // used; a parameter entity reference may not stand inside a declaration of the internal subset.
        for (std::size_t i = 0; i < literal.size(); ++i) {
            const char c = literal[i];
            if (c == '%') fail(literalAt + i, "Parameter entity reference inside an entity value");
            if (c == '\r') {
                entity.replacement += '\n';
                if (i + 1 < literal.size() && literal[i + 1] == '\n') ++i;
            } else if (c == '&' && i + 1 < literal.size() && literal[i + 1] == '#') {
                const std::size_t end = literal.find(';', i);
                const char32_t code = end == std::string_view::npos ? 0 : characterReference(literal.substr(i + 1, end - i - 1));
                if (code == 0) fail(literalAt + i, "Malformed character reference");
                if (!isXmlChar(code)) fail(literalAt + i, "Character reference to a character that XML does not allow");
                appendUtf8(entity.replacement, code);
                i = end;
            } else if (c == '&') {
                const std::size_t nameEnd = i + 1 + nameLength(literal, i + 1);
                if (nameEnd == i + 1 || nameEnd >= literal.size() || literal[nameEnd] != ';')
                    fail(literalAt + i, "Malformed entity reference");
                entity.replacement.append(literal.substr(i, nameEnd + 1 - i));
                i = nameEnd;
            } else {
                entity.replacement += c;
            }
        }
    } else {
        at = readExternalId(at, false);
        entity.external = true;
        const std::size_t next = skipSpace(at, false);
        if (next > at && startsWith(next, "NDATA")) {
            if (parameter) fail(next, "NDATA on a parameter entity");
            std::string_view notation;
            at = readName(skipSpace(next + 5, true), notation);
            entity.unparsed = true;
        }
    }
    at = expectByte(skipSpace(at, false), '>');
    if (!takingDeclarations) return at;
    // The first declaration of a name holds; the predefined entities keep their meaning.
    if (parameter)
        parameterEntities.emplace(entity.name, entity.external);
    else if (predefinedEntity(entity.name) == 0)
        entities.emplace(entity.name, std::move(entity));
    return at;
}

std::size_t DocumentType::readAttributeListDeclaration(std::size_t at) {
    std::string_view element;
    at = readName(skipSpace(at + 9, true), element);
    for (;;) {
        const std::size_t next = skipSpace(at, false);
        if (startsWith(next, ">")) return next + 1;
        if (next == at) fail(next, "Missing whitespace in the DOCTYPE");
        AttributeDeclaration declaration;
        std::string_view name;
        at = skipSpace(readName(next, name), true);
        declaration.name = name;
        if (startsWith(at, "(") || startsWith(at, "NOTATION")) {
            const std::size_t end = document.find(')', at);
            if (end == std::string_view::npos) fail(at, "Unclosed enumeration in the DOCTYPE");
            declaration.cdata = false;
            at = end + 1;
        } else {
            std::string_view type;
            at = readName(at, type);
            static constexpr std::string_view TYPES[] = {"CDATA", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS"};
            if (std::find(std::begin(TYPES), std::end(TYPES), type) == std::end(TYPES))
                fail(at - type.size(), "Unknown attribute type '" + std::string(type) + "'");
            declaration.cdata = type == "CDATA";
        }
        at = skipSpace(at, true);
        if (startsWith(at, "#REQUIRED")) {
            at += 9;
        } else if (startsWith(at, "#IMPLIED")) {
            at += 8;
        } else {
            if (startsWith(at, "#FIXED")) at = skipSpace(at + 6, true);
            std::string_view raw;
            const std::size_t rawAt = at + 1;
            at = readQuoted(at, raw);
            if (raw.find('<') != std::string_view::npos) fail(rawAt + raw.find('<'), "'<' in an attribute value");
            declaration.hasDefault = true;
            appendValue(raw, rawAt, declaration.cdata, declaration.value);
        }
        if (!takingDeclarations) continue;
        // The first declaration of an attribute holds.
        std::vector<AttributeDeclaration>& declared = attributes[std::string(element)];
        if (std::none_of(declared.begin(), declared.end(), [&](const AttributeDeclaration& d) { return d.name == declaration.name; }))
            declared.push_back(std::move(declaration));
    }
}

const EntityDeclaration& DocumentType::entity(std::string_view name, std::size_t at) const {
    const auto found = entities.find(std::string(name));
    if (found == entities.end()) {
        std::string message = "Entity '";
        message.append(name).append(declarationsUnread && !standalone
                                        ? "' is not declared in the document: its declaration would be in an external DTD or parameter entity, which is not read"
                                        : "' is not defined");
        fail(at, message);
    }
    if (found->second.unparsed) fail(at, "Unparsed entity '" + std::string(name) + "' referenced");
    if (found->second.external) fail(at, "External entity '" + std::string(name) + "' is not read");
    return found->second;
}

void DocumentType::expand(std::size_t size, std::size_t at) {
    expanded += size;
    if (expanded > expansionLimit(document.size()))
        fail(at, "Entity expansion exceeds " + std::to_string(expansionLimit(document.size())) + " bytes");
}

void DocumentType::appendValue(std::string_view raw, std::size_t rawAt, bool cdata, std::string& out) {
    const std::size_t start = out.size();
    // The value and the entities being expanded in it, the innermost last.
    struct Open {
        std::string_view text;
        std::size_t next;
        const EntityDeclaration* entity;
    };
    std::vector<Open> open{{raw, 0, nullptr}};
    // Where an error is reported: in the value itself, or at the reference that led into an entity.
    const auto here = [&] { return rawAt + open.front().next; };
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.text.size()) {
            open.pop_back();
            continue;
        }
        const char c = top.text[top.next];
        if (c == '\t' || c == '\n' || c == '\r') {
            // A line end of the value itself is one space; in an entity's text each such
            // character is one, a CR there being a character reference's.
            out += ' ';
            top.next += c == '\r' && open.size() == 1 && top.next + 1 < top.text.size() && top.text[top.next + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (c == '<') fail(here(), "'<' in an attribute value");
        if (c != '&') {
            const std::size_t length = static_cast<unsigned char>(c) < 0x80 ? 1 : decodeUtf8(top.text, top.next).length;
            const char32_t code = length == 0 ? 0 : decodeUtf8(top.text, top.next).codePoint;
            if (length == 0 || !isXmlChar(code)) fail(here(), "Character that XML does not allow");
            out.append(top.text.substr(top.next, length));
            top.next += length;
            continue;
        }
        const std::size_t referenceAt = top.next;
        const std::size_t end = top.text.find(';', referenceAt);
        if (end == std::string_view::npos) fail(here(), "Malformed reference: '&' is written &amp;");
        const std::string_view body = top.text.substr(referenceAt + 1, end - referenceAt - 1);
        if (body.starts_with('#')) {
            const char32_t code = characterReference(body);
            if (code == 0) fail(here(), "Malformed character reference");
            if (!isXmlChar(code)) fail(here(), "Character reference to a character that XML does not allow");
            appendUtf8(out, code);
            top.next = end + 1;
            continue;
        }
        if (!isName(body)) fail(here(), "Malformed reference: '&' is written &amp;");
        if (const char character = predefinedEntity(body); character != 0) {
            out += character;
            top.next = end + 1;
            continue;
        }
        const EntityDeclaration& entity = this->entity(body, here());
        for (const Open& o : open)
            if (o.entity == &entity) fail(here(), "Recursive entity '" + entity.name + "'");
        expand(entity.replacement.size(), here());
        top.next = end + 1;
        open.push_back({entity.replacement, 0, &entity});
    }
    if (cdata) return;
    // Spaces collapsed: none at either end, one between tokens.
    std::size_t kept = start;
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] != ' ' || (kept > start && out[kept - 1] != ' ')) out[kept++] = out[i];
    if (kept > start && out[kept - 1] == ' ') --kept;
    out.resize(kept);
}

}  // namespace vantrel
