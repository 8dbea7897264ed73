// What a DOCTYPE declares that changes the document, for vantrel's XML mode: the general
// entities and the attributes' defaults and types of its internal subset, whose every declaration
// is checked against XML's grammar, its parameter entities expanded. Nothing is fetched.
#pragma once

#include "XMLCharacters.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// The XML characters, for the XML mode's reading.
using abx::appendUtf8;
using abx::characterReference;
using abx::decodeUtf8;
using abx::DecodedCharacter;
using abx::isName;
using abx::isXmlChar;
using abx::isXmlText;
using abx::nameLength;
using abx::predefinedEntity;

struct EntityDeclaration {
    std::string name;
    std::string replacement;  // of an internal entity: character references decoded, line ends LF
    bool external = false;    // SYSTEM or PUBLIC: never read
    bool unparsed = false;    // with NDATA
    bool inParameterEntity = false;  // declared there, which a standalone document may not use
    // Set while its replacement text is being read: a reference to it then is recursive.
    mutable bool beingRead = false;
};

struct AttributeDeclaration {
    std::string_view name;    // views the document or a parameter entity's replacement text
    bool cdata = true;        // any other type has its value's spaces collapsed
    bool hasDefault = false;  // a default or #FIXED value, given where the attribute is missing
    std::string value;        // the default, normalised
};

// The attributes declared for one element: the first declaration of each name, in order, an
// index by name, and which of them have a default.
struct DeclaredAttributes {
    std::vector<AttributeDeclaration> inOrder;
    std::unordered_map<std::string_view, std::size_t> byName;
    std::vector<std::size_t> withDefault;

    const AttributeDeclaration* find(std::string_view name) const {
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : &inOrder[found->second];
    }
};

class DocumentType {
public:
    // `document`: the whole text, which every offset below is into.
    explicit DocumentType(std::string_view documentText) : document(documentText), text(documentText) {}

    // Reads the DOCTYPE declaration starting at `at` ("<!DOCTYPE"); returns the offset after its '>'.
    std::size_t read(std::size_t at);

    // The entity declared under the name. Throws, at `at`, for one that cannot be used in content
    // or a value: undeclared, external, unparsed.
    const EntityDeclaration& entity(std::string_view name, std::size_t at) const;

    // Whether any element has declared attributes; attributesOf gives null for every element otherwise.
    bool declaresAttributes() const { return !attributes.empty(); }
    // The attributes declared for the element, or null.
    const DeclaredAttributes* attributesOf(std::string_view element) const {
        if (attributes.empty()) return nullptr;
        const auto found = attributes.find(element);
        return found == attributes.end() ? nullptr : &found->second;
    }

    // Counts `size` more bytes that expansion adds (entities' replacement texts, attribute
    // defaults); throws at `at` past the bound.
    void expand(std::size_t size, std::size_t at);

    // Appends the value `raw`, which stands at `rawAt` in the document, to `out` as XML normalises
    // an attribute value: references decoded, entities expanded, tab, LF, CR and CR LF as one space
    // each, and for a type other than CDATA leading, trailing and repeated spaces dropped.
    void appendValue(std::string_view raw, std::size_t rawAt, bool cdata, std::string& out);

    bool standalone = false;  // the declaration says standalone="yes"

    [[noreturn]] void fail(std::size_t at, const std::string& message) const;

private:
    // Fails as `fail` does; at a '%', for a parameter entity reference inside a declaration.
    [[noreturn]] void failInDeclaration(std::size_t at, const std::string& message) const;
    // A parameter entity whose replacement text is being read, with where to go on after it.
    struct Source {
        std::string_view text;
        std::size_t resumeAt;
        std::size_t referenceAt;  // of the '%' in the text around it
        const EntityDeclaration* entity;
    };

    std::size_t readInternalSubset(std::size_t at);
    std::size_t readParameterReference(std::size_t at);
    std::size_t readEntityDeclaration(std::size_t at);
    std::size_t readEntityValue(std::size_t at, std::string& replacement) const;
    std::size_t readAttributeListDeclaration(std::size_t at);
    std::size_t readAttributeType(std::size_t at, bool& cdata) const;
    std::size_t readEnumeration(std::size_t at, bool notation) const;
    std::size_t readElementDeclaration(std::size_t at);
    std::size_t readContentModel(std::size_t at) const;
    std::size_t readMixedContent(std::size_t at) const;
    std::size_t readNotationDeclaration(std::size_t at);
    std::size_t readComment(std::size_t at) const;
    std::size_t readProcessingInstruction(std::size_t at) const;
    std::size_t readQuoted(std::size_t at, std::string_view& content) const;
    std::size_t readExternalId(std::size_t at, bool systemOptional) const;
    // Fails unless every '&' of the attribute value `raw`, at `rawAt`, begins a reference.
    void checkReferences(std::string_view raw, std::size_t rawAt) const;
    std::size_t skipSpace(std::size_t at, bool required) const;
    std::size_t readName(std::size_t at, std::string_view& name) const;
    std::size_t expectByte(std::size_t at, char c) const;
    bool startsWith(std::size_t at, std::string_view s) const { return text.substr(std::min(at, text.size())).starts_with(s); }
    char byteAt(std::size_t at) const { return at < text.size() ? text[at] : '\0'; }

    std::string_view document;
    std::string_view text;        // the document, or the replacement text of the parameter entity being read
    std::vector<Source> sources;  // parameter entities being read, the innermost last
    std::unordered_map<std::string_view, EntityDeclaration> entities;
    std::unordered_map<std::string_view, EntityDeclaration> parameterEntities;
    std::unordered_map<std::string_view, DeclaredAttributes> attributes;  // by element name
    // An external subset, or a parameter entity that is not read, may declare what the document
    // uses; unless the document is standalone, declarations after such a parameter entity are not
    // taken, as XML requires.
    bool declarationsUnread = false;
    bool takingDeclarations = true;
    std::size_t expanded = 0;  // bytes of expansion so far
};

}  // namespace vantrel
