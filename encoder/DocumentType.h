// What a DOCTYPE declares that changes the document, for vantrel's XML mode: the general
// entities and the attributes' defaults and types of its internal subset. Nothing is fetched.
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
};

struct AttributeDeclaration {
    std::string name;
    bool cdata = true;        // any other type has its value's spaces collapsed
    bool hasDefault = false;  // a default or #FIXED value, given where the attribute is missing
    std::string value;        // the default, normalised
};

class DocumentType {
public:
    // `document`: the whole text, which every offset below is into.
    explicit DocumentType(std::string_view documentText) : document(documentText) {}

    // Reads the DOCTYPE declaration starting at `at` ("<!DOCTYPE"); returns the offset after its '>'.
    std::size_t read(std::size_t at);

    // The entity declared under the name, or null. Throws, at `at`, for one that cannot be used
    // in content or a value: undeclared, external, unparsed.
    const EntityDeclaration& entity(std::string_view name, std::size_t at) const;

    // The attributes declared for the element, or null.
    const std::vector<AttributeDeclaration>* attributesOf(std::string_view element) const {
        if (attributes.empty()) return nullptr;
        const auto found = attributes.find(std::string(element));
        return found == attributes.end() ? nullptr : &found->second;
    }

    // Counts `size` more bytes of entity expansion; throws at `at` past the bound.
    void expand(std::size_t size, std::size_t at);

    // Appends the value `raw`, which stands at `rawAt` in the document, to `out` as XML normalises
    // an attribute value: references decoded, entities expanded, tab, LF, CR and CR LF as one space
    // each, and for a type other than CDATA leading, trailing and repeated spaces dropped.
    void appendValue(std::string_view raw, std::size_t rawAt, bool cdata, std::string& out);

    bool standalone = false;  // the declaration says standalone="yes"

    [[noreturn]] void fail(std::size_t at, const std::string& message) const;

private:
    std::size_t readInternalSubset(std::size_t at);
    std::size_t readEntityDeclaration(std::size_t at);
    std::size_t readAttributeListDeclaration(std::size_t at);
    std::size_t readQuoted(std::size_t at, std::string_view& content) const;
    std::size_t readExternalId(std::size_t at, bool systemOptional) const;
    std::size_t skipSpace(std::size_t at, bool required) const;
    std::size_t readName(std::size_t at, std::string_view& name) const;
    std::size_t expectByte(std::size_t at, char c) const;
    bool startsWith(std::size_t at, std::string_view s) const { return document.substr(at).starts_with(s); }

    std::string_view document;
    std::unordered_map<std::string, EntityDeclaration> entities;
    std::unordered_map<std::string, bool> parameterEntities;  // name to whether it is external
    std::unordered_map<std::string, std::vector<AttributeDeclaration>> attributes;  // by element name
    // An external subset, or a parameter entity that is not read, may declare what the document
    // uses; declarations after such a parameter entity are not taken, as XML requires.
    bool declarationsUnread = false;
    bool takingDeclarations = true;
    std::size_t expanded = 0;  // bytes of entity expansion so far
};

}  // namespace vantrel
