/*
 * Reads a binary XML stream into a tree of elements and takes edits on that tree. The constructor
 * walks the stream once, and StoreIndexer, called back by the walk, records where each element's
 * tags stand and links elements by index, the document being element 0. Attribute values are not
 * kept then: attributesOf and findAttribute read them from the element's tokens. keepAttribute
 * copies them into one shared array, and from then on lookups use the copy, so an edit is seen by
 * what follows.
 */
#include "Store.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "AbxReader.h"
#include "TokenWalk.h"
#include "abxErrors.h"
#include "parseValue.h"

namespace keltis {

using abx::DataType;
using abx::TokenKind;

namespace {

// Builds the store's tree as abx::TokenWalk checks the stream, through the reader that pelorin
// checks it with, so that keltis takes what pelorin takes.
class StoreIndexer {
public:
    static constexpr const char* MULTIPLE_ROOTS = keltis::MULTIPLE_ROOTS;

    StoreIndexer(Store& indexed, pelorin::AbxReader& source) : store(indexed), reader(source) {
        store.elements.emplace_back();  // the document
    }

    void startDocument() { ++store.passed.documents; }

    template <bool CHECKED>
    std::uint32_t readStartTag() {
        tokenStart = reader.offset() - 1;  // its token byte is read
        return readName<CHECKED>();
    }
    void startTag(std::uint32_t name) {
        if (store.elements.size() >= NONE) throw abx::DecodeError("Document too large");
        const auto id = static_cast<std::uint32_t>(store.elements.size());
        StoreElement& element = store.elements.emplace_back();
        element.name = name;
        element.start = tokenStart;
        // A reference into open, so its last use has to come before the push_back below, which may
        // move the vector's contents.
        Open& parent = open.back();
        element.parent = parent.element;
        // With lastChild at hand a child is appended without walking the chain. If element 1 gets
        // children 2 and 5, 2 becomes its firstChild and 5 the nextSibling of 2.
        if (parent.lastChild == NONE)
            store.elements[parent.element].firstChild = id;
        else
            store.elements[parent.lastChild].nextSibling = id;
        parent.lastChild = id;
        open.push_back({id, NONE});
    }

    template <bool CHECKED>
    std::uint32_t readEndTag() {
        tokenStart = reader.offset() - 1;
        return readName<CHECKED>();
    }
    // Comparing indexes is enough, because readName gives equal names the same index even where
    // the stream defines the string twice.
    bool closes(std::uint32_t name) const { return name == store.elements[open.back().element].name; }
    void endTag() {
        StoreElement& element = store.elements[open.back().element];
        element.endTag = tokenStart;
        element.endSize = static_cast<std::uint32_t>(reader.offset() - tokenStart);
        open.pop_back();
    }

    void text(std::uint8_t, std::string_view, bool) {}

    // Nothing of the attribute is stored but the strings it defines. Both the name and an interned
    // value can define one, so each is checked against counts taken before it is read.
    template <bool CHECKED>
    void attribute(DataType type) {
        ++store.passed.attributeTokens;
        readName<CHECKED>();
        const std::size_t at = reader.offset();
        const Before before = now();
        const std::string_view value = reader.readAttributeValue<CHECKED>(type);
        noteDefinition(before, at, value);
    }

    void unnamed(std::uint8_t token, std::string_view) { ++store.passed.unnamed[static_cast<unsigned>(abx::tokenKind(token))]; }

private:
    struct Before {
        std::uint32_t definitions;
        std::size_t strings;
    };
    Before now() const { return {reader.position().definitions, reader.internedStrings.size()}; }

    // An interned name: per definition, the first definition of the same string, which stands for
    // every equal one.
    template <bool CHECKED>
    std::uint32_t readName() {
        const std::size_t at = reader.offset();
        const Before before = now();
        const std::uint32_t distinct = reader.readInternedIndex<CHECKED>();
        // Has to run before the lookup below: for a new string it adds the entry that is looked
        // up.
        noteDefinition(before, at, reader.internedStrings[distinct]);
        return firstDefinition[distinct];
    }

    // Records the definition that the interned string read at `at` made, if it made one.
    void noteDefinition(Before before, std::size_t at, std::string_view text) {
        if (reader.position().definitions == before.definitions) return;
        // names and definitions grow together here, so one index fits both. If "a", "b", "a" are
        // defined, the third is definition 2 but adds no string to the reader's table;
        // firstDefinition stays {0, 1}, and a name read there gets index 0.
        const auto index = static_cast<std::uint32_t>(store.definitions.size());
        store.definitions.push_back({at, text});
        store.names.push_back(text);
        if (reader.internedStrings.size() != before.strings) firstDefinition.push_back(index);
    }

    // The open elements, the document first and the innermost last, each with its last child so far.
    struct Open {
        std::uint32_t element;
        std::uint32_t lastChild;
    };

    Store& store;
    pelorin::AbxReader& reader;
    std::vector<std::uint32_t> firstDefinition;  // per string of the reader's table
    std::vector<Open> open{{0, NONE}};
    std::size_t tokenStart = 0;  // of the tag being read
};

}  // namespace

Store::Store(std::string_view stream) : bytes(stream) {
    // The reader has consumed what it read of a wrong magic: the fault is at the start.
    if (!abx::startsWithMagic(bytes)) throw std::runtime_error("Invalid magic number (at byte 0)");
    pelorin::AbxReader reader(bytes);
    reader.readMagic();
    try {
        abx::skipToStartDocument(reader);
        body = reader.offset();
        StoreIndexer indexer(*this, reader);
        abx::TokenWalk<pelorin::AbxReader, StoreIndexer> walk(reader, indexer);
        while (walk.next()) {
        }
        passed.end = reader.offset();
    } catch (const abx::DecodeError& error) {
        // The reader still stands where decoding stopped, so its offset tells the place; the
        // indexer's own "Document too large" gets one the same way.
        throw std::runtime_error(std::string(error.what()) + " (at byte " + std::to_string(reader.offset()) + ")");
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
    // While at most 16 attributes are found, names are compared one by one. The hash table is
    // filled once 17 are there, and from then on each new name is added to it.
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
            // A new name is entered with found.size(), the place it is about to get, which the
            // test below takes as not met before.
            at = placeOf.try_emplace(name, found.size()).first->second;
        }
        if (at == found.size()) {
            found.push_back({name, payload, token.type(), token.start});
        } else {
            // For a="1" b="2" a="3" the result is a="3", b="2"; a carries the offset of its last
            // token and is marked as repeated, which deleteAttribute depends on.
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
    // Goes through all the tokens, as the last one of the name gives the value. `any` is still
    // false at the first match, so only a further one marks a repeat.
    forEachOwnToken(element, [&](const Token& token) {
        if (token.kind() != TokenKind::ATTRIBUTE || textOf(token.fields[0]) != name) return;
        found = {name, token.type() == DataType::INTERNED_STRING ? textOf(token.fields[1]) : token.payload, token.type(),
                 token.start, any};
        any = true;
    });
    return any;
}

// The typed value is compared by its text. A missing attribute matches nothing, not even an empty
// value.
bool Store::attributeIs(Node node, std::string_view attribute, std::string_view value) const {
    StoreAttribute found;
    return findAttribute(node, attribute, found) && abx::rendersAs(found.type, found.payload, value);
}

// Returns the index of the named attribute for editing, or NONE. The first call copies all of the
// element's attributes to the end of the shared array as one unbroken run, even if the name is not
// among them; deleted ones stay in the run and are skipped.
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
    // An added element has no tokens in the stream to remove.
    if (elements[element].added()) return;
    if (!a.repeats) {
        removedTokens.push_back(a.token);
        return;
    }
    // All tokens of the name must go: with a="1" a="3", removing just the last would bring back 1.
    forEachOwnToken(element, [&](const Token& token) {
        if (token.kind() == TokenKind::ATTRIBUTE && textOf(token.fields[0]) == a.name) removedTokens.push_back(token.start);
    });
}

// The missing parent is the mark of deletion. The element stays in its former parent's chain of
// children, so code that follows firstChild and nextSibling must look at parent too.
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
        // A name given twice takes the last value: x=1 x=2 makes one attribute with 2. New ones
        // are appended singly, so the element's run must stay the last in the array during this
        // loop.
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
