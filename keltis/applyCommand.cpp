/*
 * Runs one parsed command against the store. The command's path goes through select, which gives
 * the matching elements and, for a path with an attribute step, their attributes: copies for a
 * query, indices of entries kept in the store for an edit. Queries turn the result into text;
 * edits change the store and, when asked, append lines to `changes`. Value texts pass through
 * valueIn before set or add writes to the store, so one that does not parse leaves it without new
 * values.
 */
#include "applyCommand.h"

#include <optional>
#include <utility>

#include "ElementPath.h"
#include "listElements.h"
#include "parseValue.h"
#include "renderValue.h"
#include "DataTypeNames.h"

namespace keltis {

namespace {

using abx::DataType;

std::string rendered(const StoreAttribute& attribute) {
    std::string text(abx::renderedSize(attribute.type, attribute.payload), '\0');
    // renderedSize gives the room to reserve; renderValue returns the end of what it wrote, and
    // the text is cut there.
    text.resize(static_cast<std::size_t>(abx::renderValue(attribute.type, attribute.payload, text.data()) - text.data()));
    return text;
}

bool isText(DataType type) {
    return type == DataType::STRING || type == DataType::INTERNED_STRING || type == DataType::HEX_BYTES ||
           type == DataType::BASE64_BYTES;
}

// The payload of `text` in `type` (BOOLEAN takes "true" and "false"), or the error that says which type it needs.
std::pair<DataType, std::string> valueIn(DataType type, std::string_view text, std::string_view name) {
    std::string payload;
    const std::optional<DataType> parsed = abx::parseValue(type, text, payload);
    if (!parsed)
        throw std::runtime_error("Value '" + std::string(text) + "' of " + std::string(name) + " is not of type " +
                                 std::string(abx::typeName(type)) + " (--type sets another type)");
    if (isText(*parsed) && payload.size() > abx::MAX_STRING_LENGTH) throw std::runtime_error("String longer than 65535 bytes");
    return {*parsed, std::move(payload)};
}

// Where an element stands, as a path from the document: "/packages/package[3]".
std::string locationOf(const Store& store, std::uint32_t element) {
    // Climbs from the element to the document, then joins the steps in reverse. A position counts
    // from 1 among the undeleted siblings of the same name and is written only when there are
    // several: of the children a, b, a the last is a[2] and the middle one plain b. The element
    // must still have its parent, since forEachChild looks up e.parent.
    std::vector<std::string> steps;
    for (std::uint32_t at = element; at != 0 && at != NONE; at = store.elements[at].parent) {
        const StoreElement& e = store.elements[at];
        std::size_t position = 0;
        std::size_t count = 0;
        store.forEachChild(e.parent, [&](std::uint32_t sibling) {
            if (store.name(sibling) != store.name(at)) return;
            ++count;
            if (sibling == at) position = count;
        });
        std::string step(store.name(at));
        if (count > 1) step.append(1, '[').append(std::to_string(position)).append(1, ']');
        steps.push_back(std::move(step));
    }
    std::string location;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) location.append(1, '/').append(*it);
    return location;
}

// Whether the element is still in the document: no element above it was deleted.
bool attached(const Store& store, std::uint32_t element) {
    while (element != 0 && element != NONE) element = store.elements[element].parent;
    return element == 0;
}

struct Selection {
    abx::ElementPath path;
    std::vector<std::uint32_t> elements;
    // With an attribute step, each element's attribute, in the same order: kept in the store for
    // an edit, as read for a query.
    std::vector<std::uint32_t> kept;
    std::vector<StoreAttribute> read;
};

enum class Use { QUERY, EDIT };
enum class Target { ATTRIBUTES, ELEMENTS, EITHER };

Selection select(Store& store, const std::string& text, Target target, const char* command, Use use) {
    // An empty path is read as ".", the context, which for a relative path is the root element.
    Selection selection{abx::ElementPath::parse(text.empty() ? "." : text, true), {}, {}, {}};
    const abx::ElementPath& path = selection.path;
    if (target == Target::ATTRIBUTES && !path.attribute)
        throw std::runtime_error(std::string(command) + " needs a path to an attribute (.../@name)");
    if (target == Target::ELEMENTS && path.attribute) throw std::runtime_error(std::string(command) + " needs a path to elements");
    // An absolute path starts at element 0, the document, which has no parent; a relative one
    // starts at the root element, whose parent is 0.
    const std::uint32_t context = path.absolute ? 0 : store.root();
    const std::optional<std::uint32_t> parent = path.absolute ? std::nullopt : std::optional<std::uint32_t>(0);
    for (const std::uint32_t element : abx::selectElements(path, std::as_const(store), context, parent)) {
        if (element == 0) continue;  // the document itself is no element
        if (path.attribute && use == Use::EDIT) {
            const std::uint32_t attribute = store.keepAttribute(element, *path.attribute);
            // An element without the attribute is dropped before it reaches selection.elements,
            // which keeps index i the same in both lists.
            if (attribute == NONE) continue;
            selection.kept.push_back(attribute);
        } else if (path.attribute) {
            StoreAttribute found;
            if (!store.findAttribute(element, *path.attribute, found)) continue;
            selection.read.push_back(found);
        }
        selection.elements.push_back(element);
    }
    // Tested after the filtering, so elements that match but lack the attribute, or a path that
    // yields just the document, count as no match.
    if (selection.elements.empty()) throw NothingMatches("Nothing matches '" + text + "'");
    return selection;
}

void set(Store& store, const Command& command, std::string* changes) {
    const Selection s = select(store, command.path, Target::ATTRIBUTES, "set", Use::EDIT);
    if (s.kept.size() > 1 && !command.all)
        throw std::runtime_error("'" + command.path + "' matches " + std::to_string(s.kept.size()) +
                                 " attributes (--all sets them all)");
    // Every value is read before any is changed.
    std::vector<std::optional<std::pair<DataType, std::string>>> values;
    // An empty entry means leave the value alone. As valueIn may throw, a value that fits the
    // first attribute's type but not the second's changes neither.
    for (const std::uint32_t a : s.kept) {
        const StoreAttribute& attribute = store.attributes[a];
        const DataType type = command.type.value_or(attribute.type);
        // Compared by shown name, so two types that share a name count as one. When --type names
        // another type, the value is written anew even if its text would stay the same.
        const bool sameType = abx::typeName(type) == abx::typeName(attribute.type);
        // A value that already reads so keeps its bytes (several payloads may render alike).
        if (sameType && abx::rendersAs(attribute.type, attribute.payload, command.value))
            values.emplace_back();
        else
            values.emplace_back(valueIn(type, command.value, attribute.name));
    }
    for (std::size_t i = 0; i < s.kept.size(); ++i) {
        const StoreAttribute& attribute = store.attributes[s.kept[i]];
        // `attribute` refers to the store's own entry, so the old value is copied out before
        // setValue; afterwards the same reference gives the new value and type.
        const std::string old = rendered(attribute);
        const std::string_view oldType = abx::typeName(attribute.type);
        if (values[i]) store.setValue(s.kept[i], values[i]->first, std::move(values[i]->second));
        if (changes)
            *changes += "set " + locationOf(store, s.elements[i]) + "/@" + std::string(attribute.name) + ": " + old + " (" +
                        std::string(oldType) + ") -> " + rendered(attribute) + " (" + std::string(abx::typeName(attribute.type)) + ")\n";
    }
}

void add(Store& store, const Command& command, std::string* changes) {
    if (command.name.empty() || command.name.size() > abx::MAX_STRING_LENGTH) throw std::runtime_error("Invalid element name");
    std::vector<Store::NewAttribute> attributes;
    for (const std::string& assignment : command.attributes) {
        const std::size_t equals = assignment.find('=');
        std::string name = assignment.substr(0, equals);
        std::string_view value = std::string_view(assignment).substr(equals + 1);
        if (name.empty() || name.size() > abx::MAX_STRING_LENGTH) throw std::runtime_error("Invalid attribute '" + assignment + "'");
        DataType type = DataType::STRING;
        // A suffix counts as a type only if the text after the last colon names one: in
        // time=10:30, 30 names no type, so the value stays 10:30 as a string.
        if (const std::size_t colon = value.rfind(':'); colon != std::string_view::npos)
            if (const std::optional<DataType> named = abx::typeNamed(value.substr(colon + 1))) {
                type = *named;
                value = value.substr(0, colon);
            }
        auto [parsed, payload] = valueIn(type, value, name);
        attributes.push_back({std::move(name), parsed, std::move(payload)});
    }
    const Selection s = select(store, command.path, Target::ELEMENTS, "add", Use::EDIT);
    // The parents were fixed by select, so an element added here is not itself taken as a parent
    // even if it fits the path. `attributes` is passed as a copy, which leaves it whole for the
    // next parent.
    for (const std::uint32_t element : s.elements) {
        const std::uint32_t added = store.addElement(element, command.name, attributes);
        if (changes) *changes += "add " + locationOf(store, added) + "\n";
    }
}

void remove(Store& store, const Command& command, std::string* changes) {
    const Selection s = select(store, command.path, Target::EITHER, "delete", Use::EDIT);
    for (std::size_t i = 0; i < s.elements.size(); ++i) {
        const std::uint32_t element = s.elements[i];
        if (s.path.attribute) {
            if (changes) *changes += "delete " + locationOf(store, element) + "/@" + *s.path.attribute + "\n";
            store.deleteAttribute(element, s.kept[i]);
            continue;
        }
        if (element == store.root()) throw std::runtime_error("Cannot delete the root element");
        if (!attached(store, element)) continue;  // under an element deleted before
        // The location is taken while the element still has its parent. It counts only what is
        // left: deleting three siblings p from the first on is reported as p[1], p[1] and p.
        if (changes) *changes += "delete " + locationOf(store, element) + "\n";
        store.deleteElement(element);
    }
}

}  // namespace

// The edits break out to the empty return, as their account goes to `changes`; `types` matters to
// list alone.
std::string applyCommand(Store& store, const Command& command, bool types, std::string* changes) {
    using Kind = Command::Kind;
    switch (command.kind) {
    case Kind::GET:
    case Kind::TYPE: {
        std::string out;
        const Selection s = select(store, command.path, Target::ATTRIBUTES, command.kind == Kind::GET ? "get" : "type", Use::QUERY);
        for (const StoreAttribute& a : s.read) out.append(command.kind == Kind::GET ? rendered(a) : std::string(abx::typeName(a.type))).append(1, '\n');
        return out;
    }
    case Kind::LIST: {
        const Selection s = select(store, command.path, Target::ELEMENTS, "list", Use::QUERY);
        std::string out;
        for (const std::uint32_t element : s.elements) listElement(store, element, types, out);
        return out;
    }
    case Kind::SET: set(store, command, changes); break;
    case Kind::ADD: add(store, command, changes); break;
    case Kind::DELETE: remove(store, command, changes); break;
    }
    return {};
}

}  // namespace keltis
