/*
 * Parses a DOCTYPE with its internal subset, records the entities and attribute defaults it
 * declares, and expands references in attribute values. The reading methods take an offset into
 * text and return the offset after what they read; a fault leaves them as an exception. read()
 * leads to readInternalSubset(), which hands each declaration to its own method and, at a
 * parameter entity reference, switches text to the replacement, with the way back kept in sources.
 * entity(), expand() and appendValue() work on the recorded tables and serve defaults during the
 * reading as well.
 */
#include "DocumentType.h"

#include "XMLByteClasses.h"
#include "TextPosition.h"
#include "XMLCharacters.h"

#include <algorithm>

namespace vantrel {

namespace {

// Expansion may give this many bytes: enough for any document that uses entities as
// abbreviations, and far too few for one built to expand exponentially.
std::size_t expansionLimit(std::size_t documentSize) { return (std::size_t{8} << 20) + 4 * documentSize; }

// PubidChar of XML: the characters a public identifier may hold.
bool isPublicIdCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view(" \r\n-'()+,./:=?;!*#@$_%").find(c) != std::string_view::npos;
}

bool isQuantifier(char c) { return c == '?' || c == '*' || c == '+'; }

}  // namespace

// A fault at a '%' is a parameter entity reference where the internal subset allows none.
void DocumentType::failInDeclaration(std::size_t at, const std::string& message) const {
    // In "<!ENTITY a %b;>" no quote and no keyword is found at the '%', so the reference is named
    // as the fault and not the missing SYSTEM or PUBLIC.
    fail(at, byteAt(at) == '%' ? "Parameter entity reference inside a markup declaration" : message);
}

// Inside a parameter entity, a fault is reported at the reference that led into it.
void DocumentType::fail(std::size_t at, const std::string& message) const {
    // Both branches throw, and callers rely on that: they go on without checking again.
    if (sources.empty()) throw parseErrorAt(document, at, message, true);
    const std::string& name = sources.back().entity->name;
    // The position comes from the outermost reference, the one source entered from the document
    // itself; offsets of inner ones count within an entity's text. The name is the innermost
    // entity's. If %a; leads to %b; and the fault is in b, the error points at %a; and names b.
    throw parseErrorAt(document, sources.front().referenceAt,
                       at >= text.size() ? "Incomplete markup in parameter entity '%" + name + ";'"
                                         : message + " inside parameter entity '%" + name + ";'",
                       true);
}

std::size_t DocumentType::skipSpace(std::size_t at, bool required) const {
    const std::size_t start = at;
    while (at < text.size() && abx::isXmlSpace(text[at])) ++at;
    // When the space is optional, an unchanged offset tells the caller that there was none.
    if (required && at == start) failInDeclaration(at, "Missing whitespace in the DOCTYPE");
    return at;
}

std::size_t DocumentType::readName(std::size_t at, std::string_view& name) const {
    const std::size_t length = at < text.size() ? nameLength(text, at) : 0;
    if (length == 0) failInDeclaration(at, "Malformed name in the DOCTYPE");
    // A view into the document or into an entity's replacement, so whoever keeps the name needs
    // that text to stay.
    name = text.substr(at, length);
    return at + length;
}

std::size_t DocumentType::expectByte(std::size_t at, char c) const {
    if (byteAt(at) != c) failInDeclaration(at, std::string("Expected '") + c + "' in the DOCTYPE");
    return at + 1;
}

std::size_t DocumentType::readQuoted(std::size_t at, std::string_view& content) const {
    const char quote = byteAt(at);
    if (quote != '"' && quote != '\'') failInDeclaration(at, "Expected a quoted literal in the DOCTYPE");
    // The other kind of quote may stand inside the literal; the first one equal to the opening
    // quote ends it.
    const std::size_t end = text.find(quote, at + 1);
    if (end == std::string_view::npos) failInDeclaration(at, "Unclosed literal in the DOCTYPE");
    content = text.substr(at + 1, end - at - 1);
    std::size_t bad = 0;
    if (!isXmlText(content, bad)) failInDeclaration(at + 1 + bad, "Character that XML does not allow");
    return end + 1;
}

// SYSTEM "uri" or PUBLIC "id" "uri"; for a NOTATION the uri after PUBLIC may be missing.
std::size_t DocumentType::readExternalId(std::size_t at, bool systemOptional) const {
    // The literals are checked and then dropped, as nothing external is read.
    std::string_view literal;
    if (startsWith(at, "SYSTEM")) return readQuoted(skipSpace(at + 6, true), literal);
    if (!startsWith(at, "PUBLIC")) failInDeclaration(at, "Expected SYSTEM or PUBLIC in the DOCTYPE");
    const std::size_t idAt = skipSpace(at + 6, true);
    at = readQuoted(idAt, literal);
    const auto bad = std::find_if_not(literal.begin(), literal.end(), isPublicIdCharacter);
    if (bad != literal.end()) failInDeclaration(idAt + 1 + static_cast<std::size_t>(bad - literal.begin()), "Character that a public identifier does not allow");
    const std::size_t next = skipSpace(at, false);
    // With the uri missing, the offset returned is the one right after the public identifier, and
    // the caller skips the space before '>' itself.
    if (systemOptional && (next == at || byteAt(next) == '>')) return at;
    return readQuoted(skipSpace(at, true), literal);
}

std::size_t DocumentType::read(std::size_t at) {
    std::string_view name;
    // Steps over "<!DOCTYPE". The name is checked for its form but not kept or compared with the
    // root element.
    at = readName(skipSpace(at + 9, true), name);
    std::size_t next = skipSpace(at, false);
    if (next > at && (startsWith(next, "SYSTEM") || startsWith(next, "PUBLIC"))) {
        at = readExternalId(next, false);
        declarationsUnread = true;  // the external subset is never read
        next = skipSpace(at, false);
    }
    if (startsWith(next, "[")) next = skipSpace(readInternalSubset(next + 1), false);
    if (!startsWith(next, ">")) failInDeclaration(next, "Expected '>' to close the DOCTYPE");
    return next + 1;
}

// Declarations, comments, processing instructions and parameter entity references, each whole
// within the document or within one parameter entity's replacement text.
std::size_t DocumentType::readInternalSubset(std::size_t at) {
    for (;;) {
        at = skipSpace(at, false);
        // The end of an entity's text is a normal return to where its reference stood; the end of
        // the document's text here means that ']' is missing. Since the methods below see one text
        // at a time, a declaration cannot begin in an entity and end outside it.
        if (at >= text.size()) {
            if (sources.empty()) failInDeclaration(at, "Unclosed DOCTYPE");
            const Source& done = sources.back();
            // Cleared so that the same entity may be referenced again later. done refers to the
            // top of the stack, so the pop comes after its last use.
            done.entity->beingRead = false;
            text = done.text;
            at = done.resumeAt;
            sources.pop_back();
            continue;
        }
        if (text[at] == ']') {
            // In a parameter entity, a ']' cuts the subset short: its markup is incomplete.
            if (!sources.empty()) failInDeclaration(text.size(), "");
            return at + 1;
        }
        if (startsWith(at, "<!ENTITY"))
            at = readEntityDeclaration(at);
        else if (startsWith(at, "<!ATTLIST"))
            at = readAttributeListDeclaration(at);
        else if (startsWith(at, "<!ELEMENT"))
            at = readElementDeclaration(at);
        else if (startsWith(at, "<!NOTATION"))
            at = readNotationDeclaration(at);
        else if (startsWith(at, "<!--"))
            at = readComment(at);
        else if (startsWith(at, "<?"))
            at = readProcessingInstruction(at);
        else if (startsWith(at, "<!["))
            failInDeclaration(at, "Conditional section in the internal subset");
        else if (text[at] == '%')
            at = readParameterReference(at);
        else
            failInDeclaration(at, "Malformed markup declaration in the DOCTYPE");
    }
}

std::size_t DocumentType::readParameterReference(std::size_t at) {
    std::string_view name;
    const std::size_t end = expectByte(readName(at + 1, name), ';');
    const auto found = parameterEntities.find(name);
    // Undefined and external entities are treated alike, except that an undefined one is an error
    // in a standalone document. There an external one is passed over and later declarations still
    // count.
    if (found == parameterEntities.end() || found->second.external) {
        if (found == parameterEntities.end() && standalone) fail(at, "Parameter entity '%" + std::string(name) + ";' is not defined");
        // Not read: what it would declare is unknown, so later declarations are not taken.
        declarationsUnread = true;
        if (!standalone) takingDeclarations = false;
        return end;
    }
    const EntityDeclaration& entity = found->second;
    // The flag is set while the entity's text is on the stack, so a reference back to it, direct
    // or through others, is caught here.
    if (entity.beingRead) fail(at, "Recursive parameter entity '%" + entity.name + ";'");
    // Counted before the switch below, while at is still an offset into the current text, which
    // fail() compares it with.
    expand(entity.replacement.size(), at);
    // Keeps the text to return to, the offset after the ';' and a pointer to the table's entry,
    // which must therefore stay in place while the entity's own text declares more entities.
    sources.push_back({text, end, at, &entity});
    entity.beingRead = true;
    text = entity.replacement;
    // Reading goes on at the start of the replacement.
    return 0;
}

std::size_t DocumentType::readEntityDeclaration(std::size_t at) {
    at = skipSpace(at + 8, true);
    // The '%' of "<!ENTITY % name ...>" stands apart, with space on both sides, and puts the
    // entity in a table of its own, so a general and a parameter entity may share a name.
    const bool parameter = startsWith(at, "%");
    if (parameter) at = skipSpace(at + 1, true);
    std::string_view name;
    at = skipSpace(readName(at, name), true);
    // The last value records that the declaration came from a parameter entity, which entity()
    // needs for standalone documents.
    EntityDeclaration entity{std::string(name), {}, false, false, !sources.empty()};
    if (startsWith(at, "\"") || startsWith(at, "'")) {
        at = readEntityValue(at, entity.replacement);
    } else {
        at = readExternalId(at, false);
        entity.external = true;
        const std::size_t next = skipSpace(at, false);
        // NDATA is looked for only after a space; the notation's name is checked for form, not for
        // being declared.
        if (next > at && startsWith(next, "NDATA")) {
            if (parameter) failInDeclaration(next, "NDATA on a parameter entity");
            std::string_view notation;
            at = readName(skipSpace(next + 5, true), notation);
            entity.unparsed = true;
        }
    }
    at = expectByte(skipSpace(at, false), '>');
    // By now the whole declaration has been checked, so a malformed one is an error even when it
    // is not taken.
    if (!takingDeclarations) return at;
    // The first declaration of a name holds; the predefined entities keep their meaning.
    if (parameter)
        parameterEntities.emplace(name, std::move(entity));
    else if (predefinedEntity(entity.name) == 0)
        entities.emplace(name, std::move(entity));
    return at;
}

// Character references are decoded now, general entity references when the entity is used; a
// parameter entity reference may not stand inside a declaration of the internal subset.
std::size_t DocumentType::readEntityValue(std::size_t at, std::string& replacement) const {
    // The value "&#38;lt;" becomes the replacement "&lt;", which gives '<' when the entity is
    // used.
    std::string_view literal;
    const std::size_t literalAt = at + 1;
    at = readQuoted(at, literal);
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '%') fail(literalAt + i, "Parameter entity reference inside an entity value");
        // A line end of the source becomes one LF, also when it is CR LF. A CR in the replacement
        // can then come only from a character reference such as "&#13;".
        if (c == '\r') {
            replacement += '\n';
            if (i + 1 < literal.size() && literal[i + 1] == '\n') ++i;
        } else if (c == '&' && i + 1 < literal.size() && literal[i + 1] == '#') {
            const std::size_t end = literal.find(';', i);
            // A missing ';' gives code 0 and fails below, so end is a real offset when i takes it.
            // The loop's own step then passes the ';'.
            const char32_t code = end == std::string_view::npos ? 0 : characterReference(literal.substr(i + 1, end - i - 1));
            if (code == 0) failInDeclaration(literalAt + i, "Malformed character reference");
            if (!isXmlChar(code)) failInDeclaration(literalAt + i, "Character reference to a character that XML does not allow");
            appendUtf8(replacement, code);
            i = end;
        } else if (c == '&') {
            // The offset after the name: in "&amp;" at 0 the name is 3 long, nameEnd is 4 and the
            // copy takes 5 bytes, the ';' included.
            const std::size_t nameEnd = i + 1 + nameLength(literal, i + 1);
            if (nameEnd == i + 1 || nameEnd >= literal.size() || literal[nameEnd] != ';')
                failInDeclaration(literalAt + i, "Malformed entity reference");
            replacement.append(literal.substr(i, nameEnd + 1 - i));
            i = nameEnd;
        } else {
            replacement += c;
        }
    }
    return at;
}

std::size_t DocumentType::readAttributeListDeclaration(std::size_t at) {
    std::string_view element;
    at = readName(skipSpace(at + 9, true), element);
    // One attribute per round: name, type, then what holds when it is absent. A '>' may follow
    // directly, another attribute needs space before it.
    for (;;) {
        const std::size_t next = skipSpace(at, false);
        if (startsWith(next, ">")) return next + 1;
        if (next == at) failInDeclaration(next, "Missing whitespace in the DOCTYPE");
        AttributeDeclaration declaration;
        // declaration.name is a view, possibly into a parameter entity's replacement, so that
        // entity has to stay in its table as long as the attributes are used.
        at = skipSpace(readName(next, declaration.name), true);
        at = skipSpace(readAttributeType(at, declaration.cdata), true);
        if (startsWith(at, "#REQUIRED")) {
            at += 9;
        } else if (startsWith(at, "#IMPLIED")) {
            at += 8;
        } else {
            // The value after #FIXED is kept like any other default; that it was fixed is not
            // recorded.
            if (startsWith(at, "#FIXED")) at = skipSpace(at + 6, true);
            std::string_view raw;
            const std::size_t rawAt = at + 1;
            at = readQuoted(at, raw);
            if (raw.find('<') != std::string_view::npos) failInDeclaration(rawAt + raw.find('<'), "'<' in an attribute value");
            declaration.hasDefault = true;
            // A default that is not taken is still checked, but its entities need not be declared.
            if (!takingDeclarations) {
                checkReferences(raw, rawAt);
                continue;
            }
            // Expanded now, with the entities declared so far, so an entity has to be declared
            // before a default that uses it. The expansion counts towards the limit even if the
            // attribute turns out to be declared already.
            appendValue(raw, rawAt, declaration.cdata, declaration.value);
        }
        if (!takingDeclarations) continue;
        // The first declaration of an attribute holds.
        DeclaredAttributes& declared = attributes[element];
        // byName gives the attribute's index in inOrder, which is its size before the push below.
        // A third attribute gets 2; a repeated name leaves all three containers as they were.
        if (!declared.byName.emplace(declaration.name, declared.inOrder.size()).second) continue;
        if (declaration.hasDefault) declared.withDefault.push_back(declared.inOrder.size());
        declared.inOrder.push_back(std::move(declaration));
    }
}

// CDATA, a tokenized type, an enumeration or NOTATION with its enumeration.
std::size_t DocumentType::readAttributeType(std::size_t at, bool& cdata) const {
    // Stays false for enumerations and tokenized types, and appendValue() then collapses the
    // spaces of the default.
    cdata = false;
    if (startsWith(at, "(")) return readEnumeration(at, false);
    std::string_view type;
    at = readName(at, type);
    if (type == "NOTATION") {
        at = skipSpace(at, true);
        if (!startsWith(at, "(")) failInDeclaration(at, "Expected '(' after NOTATION");
        return readEnumeration(at, true);
    }
    static constexpr std::string_view TYPES[] = {"CDATA", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS"};
    if (std::find(std::begin(TYPES), std::end(TYPES), type) == std::end(TYPES))
        failInDeclaration(at - type.size(), "Unknown attribute type '" + std::string(type) + "'");
    cdata = type == "CDATA";
    return at;
}

// '(' a | b | c ')': names for NOTATION, name tokens otherwise.
std::size_t DocumentType::readEnumeration(std::size_t at, bool notation) const {
    ++at;
    for (;;) {
        at = skipSpace(at, false);
        // "(1|2)" is a valid enumeration of name tokens, but not of notations, whose names may not
        // begin with a digit. An empty group fails as well, with length 0.
        const std::size_t length = at < text.size() ? nameLength(text, at, !notation) : 0;
        if (length == 0) failInDeclaration(at, notation ? "Malformed notation name in an enumeration" : "Malformed name token in an enumeration");
        at = skipSpace(at + length, false);
        if (startsWith(at, ")")) return at + 1;
        if (!startsWith(at, "|")) failInDeclaration(at, "Expected '|' or ')' in an enumeration");
        ++at;
    }
}

// Checks form alone and looks nothing up: "&other;" passes here though appendValue() would fail on
// it when undeclared. Character references are still checked for their value.
void DocumentType::checkReferences(std::string_view raw, std::size_t rawAt) const {
    for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i + 1)) {
        const std::size_t end = raw.find(';', i);
        const std::string_view body = end == std::string_view::npos ? std::string_view() : raw.substr(i + 1, end - i - 1);
        if (body.starts_with('#')) {
            const char32_t code = characterReference(body);
            if (code == 0) failInDeclaration(rawAt + i, "Malformed character reference");
            if (!isXmlChar(code)) failInDeclaration(rawAt + i, "Character reference to a character that XML does not allow");
        } else if (!isName(body)) {
            failInDeclaration(rawAt + i, "Malformed reference: '&' is written &amp;");
        }
    }
}

std::size_t DocumentType::readElementDeclaration(std::size_t at) {
    std::string_view element;
    // Neither the element's name nor its content is recorded; the declaration is read to check its
    // syntax and find its end.
    at = skipSpace(readName(skipSpace(at + 9, true), element), true);
    if (startsWith(at, "EMPTY"))
        at += 5;
    else if (startsWith(at, "ANY"))
        at += 3;
    else if (startsWith(at, "("))
        at = readContentModel(at);
    else
        failInDeclaration(at, "Expected EMPTY, ANY or '(' in an element declaration");
    return expectByte(skipSpace(at, false), '>');
}

// Mixed content, or a content model of nested groups, read with the open groups on a stack.
std::size_t DocumentType::readContentModel(std::size_t at) const {
    // In "(a,(b|c)*)" the stack goes from one open group with ',' to two with ',' and '|', back to
    // one at the first ')', and is empty at the last. As the stack is a vector, deep nesting costs
    // memory and no recursion.
    at = skipSpace(at + 1, false);
    if (startsWith(at, "#PCDATA")) return readMixedContent(at + 7);
    // The separator of each open group, the innermost last: 0 until its second particle.
    std::vector<char> groups{0};
    for (;;) {
        // A particle: a group, which opens, or a name.
        if (startsWith(at, "(")) {
            groups.push_back(0);
            at = skipSpace(at + 1, false);
            continue;
        }
        // Checked before the name, so that a misplaced #PCDATA gets its own message.
        if (startsWith(at, "#")) failInDeclaration(at, "#PCDATA other than first in the outermost group of a content model");
        std::string_view name;
        at = readName(at, name);
        // A quantifier must touch its particle: in "(a *)" the '*' is met where a separator or ')'
        // is expected, and fails.
        if (isQuantifier(byteAt(at))) ++at;
        // What follows a particle: a separator and the next particle, or the end of groups.
        for (;;) {
            at = skipSpace(at, false);
            const char c = byteAt(at);
            if (c == ')') {
                groups.pop_back();
                ++at;
                // The quantifier of the outermost group is taken here too, before the empty stack
                // ends the model.
                if (isQuantifier(byteAt(at))) ++at;
                if (groups.empty()) return at;
                continue;
            }
            if (c != ',' && c != '|') failInDeclaration(at, "Expected ',', '|' or ')' in a content model");
            // The first separator settles the group's kind, and each later one has to equal it:
            // "(a,b|c)" fails at the '|'.
            if (groups.back() == 0) groups.back() = c;
            if (groups.back() != c) failInDeclaration(at, "',' and '|' in one group of a content model");
            at = skipSpace(at + 1, false);
            // Back to the outer loop, which demands a particle, so "(a,)" fails for want of a
            // name.
            break;
        }
    }
}

// After "(#PCDATA": the names of elements that may stand among the text, then ")*", or ")"
// when there are none.
std::size_t DocumentType::readMixedContent(std::size_t at) const {
    bool names = false;
    for (;;) {
        at = skipSpace(at, false);
        // Tested before ")" alone, which would match as well and leave the '*' to be rejected by
        // the caller. "(#PCDATA)*" is accepted even without names.
        if (startsWith(at, ")*")) return at + 2;
        if (startsWith(at, ")")) {
            if (names) failInDeclaration(at, "Mixed content with element names ends with ')*'");
            return at + 1;
        }
        if (!startsWith(at, "|")) failInDeclaration(at, "Expected '|' or ')' in mixed content");
        std::string_view name;
        at = readName(skipSpace(at + 1, false), name);
        names = true;
    }
}

std::size_t DocumentType::readNotationDeclaration(std::size_t at) {
    std::string_view notation;
    at = skipSpace(readName(skipSpace(at + 10, true), notation), true);
    // A notation may have a public identifier alone, hence the true. Its name is not kept.
    return expectByte(skipSpace(readExternalId(at, true), false), '>');
}

std::size_t DocumentType::readComment(std::size_t at) const {
    // The search starts after "<!--", so the opening dashes cannot serve as the end. The first
    // "--" found has to be the end itself; "<!-- a --->" is therefore an error.
    const std::size_t end = text.find("--", at + 4);
    if (end == std::string_view::npos) failInDeclaration(at, "Unclosed comment");
    if (!startsWith(end, "-->")) failInDeclaration(end, "'--' inside a comment");
    std::size_t bad = 0;
    if (!isXmlText(text.substr(at + 4, end - at - 4), bad)) failInDeclaration(at + 4 + bad, "Character that XML does not allow");
    return end + 3;
}

std::size_t DocumentType::readProcessingInstruction(std::size_t at) const {
    std::string_view target;
    at = readName(at + 2, target);
    // Setting bit 0x20 turns 'X' into 'x', so "XML" and "Xml" are refused as well;
    // "xml-stylesheet" is longer and passes.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        failInDeclaration(at - 3, "XML declaration not at the start of the document");
    if (startsWith(at, "?>")) return at + 2;
    if (!abx::isXmlSpace(byteAt(at))) failInDeclaration(at, "Malformed processing instruction");
    const std::size_t end = text.find("?>", at);
    if (end == std::string_view::npos) failInDeclaration(at, "Unclosed processing instruction");
    std::size_t bad = 0;
    if (!isXmlText(text.substr(at, end - at), bad)) failInDeclaration(at + bad, "Character that XML does not allow");
    return end + 2;
}

const EntityDeclaration& DocumentType::entity(std::string_view name, std::size_t at) const {
    // The predefined entities are not in this table, since their declarations are not stored; a
    // caller resolves them first, as appendValue() does.
    const auto found = entities.find(name);
    if (found == entities.end()) {
        std::string message = "Entity '";
        // A missing declaration may stand in something that was not read, so the message says so
        // unless the document is standalone.
        message.append(name).append(declarationsUnread && !standalone
                                        ? "' is not declared in the document: its declaration would be in an external DTD or parameter entity, which is not read"
                                        : "' is not defined");
        fail(at, message);
    }
    // What a parameter entity declares counts for a reference that is itself in one.
    if (found->second.inParameterEntity && standalone && sources.empty())
        fail(at, "Entity '" + std::string(name) + "' is declared in a parameter entity, which a standalone document may not use");
    if (found->second.unparsed) fail(at, "Unparsed entity '" + std::string(name) + "' referenced");
    if (found->second.external) fail(at, "External entity '" + std::string(name) + "' is not read");
    // A reference into the table; appendValue() keeps a pointer to it while the entity is open.
    return found->second;
}

void DocumentType::expand(std::size_t size, std::size_t at) {
    // A running total that is not reset between calls, so many small expansions add up as one
    // large one does. A document of 1 MiB may expand to 8 + 4 = 12 MiB; exactly that much still
    // passes.
    expanded += size;
    if (expanded > expansionLimit(document.size()))
        fail(at, "Entity expansion exceeds " + std::to_string(expansionLimit(document.size())) + " bytes");
}

void DocumentType::appendValue(std::string_view raw, std::size_t rawAt, bool cdata, std::string& out) {
    // out may already hold text; the collapsing at the end must leave what stands before start
    // alone.
    const std::size_t start = out.size();
    // The value and the entities being expanded in it, the innermost last.
    struct Open {
        std::string_view text;
        std::size_t next;
        const EntityDeclaration* entity;
    };
    // Walks nested entities without recursion. For "x&a;y" with a as "1&b;" and b as "2", the
    // stack grows to three texts and out becomes "x12y".
    std::vector<Open> open{{raw, 0, nullptr}};
    // Where an error is reported: in the value itself, or at the reference that led into an entity.
    const auto here = [&] { return rawAt + open.front().next; };
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.text.size()) {
            // The entity is closed again and may be used once more, as in "&a;&a;"; the flag
            // forbids it only inside itself.
            if (top.entity != nullptr) top.entity->beingRead = false;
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
        // This also covers '<' in an entity's text, for instance one declared as "&#60;", which
        // was decoded at the declaration. "&lt;" does not pass here as a '<' and is allowed.
        if (c == '<') fail(here(), "'<' in an attribute value");
        if (c != '&') {
            // ASCII is one byte without decoding; a length of 0 marks bytes that are not a UTF-8
            // character.
            const std::size_t length = static_cast<unsigned char>(c) < 0x80 ? 1 : decodeUtf8(top.text, top.next).length;
            const char32_t code = length == 0 ? 0 : decodeUtf8(top.text, top.next).codePoint;
            if (length == 0 || !isXmlChar(code)) fail(here(), "Character that XML does not allow");
            out.append(top.text.substr(top.next, length));
            top.next += length;
            continue;
        }
        const std::size_t referenceAt = top.next;
        // The ';' is sought in the same text, so a reference cannot begin in an entity and end
        // outside it.
        const std::size_t end = top.text.find(';', referenceAt);
        if (end == std::string_view::npos) fail(here(), "Malformed reference: '&' is written &amp;");
        const std::string_view body = top.text.substr(referenceAt + 1, end - referenceAt - 1);
        if (body.starts_with('#')) {
            const char32_t code = characterReference(body);
            if (code == 0) fail(here(), "Malformed character reference");
            if (!isXmlChar(code)) fail(here(), "Character reference to a character that XML does not allow");
            // Appended directly, past the white space rule above: "&#10;" in the value stays a
            // line feed, while a literal one becomes a space.
            appendUtf8(out, code);
            top.next = end + 1;
            continue;
        }
        if (!isName(body)) fail(here(), "Malformed reference: '&' is written &amp;");
        // Also appended directly, so the '&' from "&amp;" is not read again as the start of a
        // reference.
        if (const char character = predefinedEntity(body); character != 0) {
            out += character;
            top.next = end + 1;
            continue;
        }
        const EntityDeclaration& entity = this->entity(body, here());
        if (entity.beingRead) fail(here(), "Recursive entity '" + entity.name + "'");
        // Counted before the text is opened, so an expansion beyond the limit stops before any of
        // this replacement is copied.
        expand(entity.replacement.size(), here());
        // Has to come before the push: that may move the vector's elements, after which top no
        // longer refers to anything.
        top.next = end + 1;
        entity.beingRead = true;
        open.push_back({entity.replacement, 0, &entity});
    }
    if (cdata) return;
    // Spaces collapsed: none at either end, one between tokens.
    std::size_t kept = start;
    // Works in place, as kept never passes i. "  a  b " becomes "a b ": a space is kept only after
    // a character other than a space, and the line below drops the last one. Line feeds and tabs
    // from character references are not spaces here and stay.
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] != ' ' || (kept > start && out[kept - 1] != ' ')) out[kept++] = out[i];
    if (kept > start && out[kept - 1] == ' ') --kept;
    out.resize(kept);
}

}  // namespace vantrel
