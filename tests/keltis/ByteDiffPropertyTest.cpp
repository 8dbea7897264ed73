// Random edits of seeded random stores: the edited stream decodes to the same edit made to the
// typed model, and every token that no edit touched is still there, in order, with its bytes
// (its references renumbered only where an edit moved the interned table's numbering).
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "Store.h"
#include "TypedDocument.h"
#include "applyCommand.h"
#include "parseValue.h"
#include "TokenReader.h"
#include "renderValue.h"
#include "writeStore.h"

namespace byteDiffPropertyTest {

using abx::DataType;
using abx::TypedAttribute;
using abx::TypedElement;

// The small pools make repeats likely: siblings that share a name get paths that need a position,
// and a name used again is written as a reference to an earlier definition, which an edit may then
// have to renumber.
const char* const NAMES[] = {"a", "b", "item", "pkg"};
const char* const ATTRIBUTES[] = {"name", "v", "flags", "on", "who"};
// "a" is also an element name and "flags" an attribute name. A stream has one interned table for
// names and values, so a single entry can serve both, and deleting the token that defines it can
// affect a token of another sort.
const char* const STRINGS[] = {"s1", "s2", "s3", "com.example", "a", "flags"};
const DataType TYPES[] = {DataType::INT,    DataType::HEX_INT,         DataType::LONG,      DataType::STRING,
                          DataType::INTERNED_STRING, DataType::TRUE_VALUE, DataType::FALSE_VALUE, DataType::FLOAT,
                          DataType::HEX_BYTES};

// Every draw comes from one engine seeded by the constructor, so what a seed gives depends on the
// order of the calls. A draw added or moved changes the rest of that seed's model and edits.
class Generator {
public:
    explicit Generator(unsigned seed) : random(seed) {}

    // The distribution includes both bounds, hence n - 1. n must be at least 1: for 0 the
    // subtraction wraps and nearly any index could come out, so callers check that a list has
    // entries first.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

    // A value of the type, as its payload; strings from a small pool, or now and then a new one.
    std::string payload(DataType type) {
        switch (type) {
        case DataType::STRING:
        // About one string in four is new. The counter makes each of these differ from the others
        // and from the pool ("new0", "new1"), so it needs its own definition in the table.
        case DataType::INTERNED_STRING: return below(4) == 0 ? "new" + std::to_string(fresh++) : STRINGS[below(std::size(STRINGS))];
        case DataType::TRUE_VALUE:
        case DataType::FALSE_VALUE: return {};
        // Gives no bytes, one byte or two equal bytes, so the empty payload is covered too.
        case DataType::HEX_BYTES: return std::string(below(3), static_cast<char>(below(256)));
        case DataType::LONG: return bytes(8);
        // INT, HEX_INT and FLOAT end here. The four bytes may be any pattern, so a FLOAT can also
        // be a NaN or an infinity.
        default: return bytes(4);
        }
    }

    // The root has depth 0 and elements at depth 3 get no children, so a model has at most four
    // levels and 1 + 3 + 9 + 27 = 40 elements.
    std::shared_ptr<TypedElement> element(std::size_t depth) {
        auto e = std::make_shared<TypedElement>();
        e->name = NAMES[below(std::size(NAMES))];
        // The limit is drawn once, in the initialiser; in the condition it would be drawn again on
        // each turn. A name already taken is skipped, so an element may end up with fewer than n
        // attributes.
        for (std::size_t i = 0, n = below(4); i < n; ++i) {
            const std::string name = ATTRIBUTES[below(std::size(ATTRIBUTES))];
            bool taken = false;
            // Names stay unique within an element because an edit's path picks an attribute by
            // name alone.
            for (const TypedAttribute& a : e->attributes) taken = taken || a.name() == name;
            if (taken) continue;
            const DataType type = TYPES[below(std::size(TYPES))];
            e->attributes.push_back({name, type, payload(type)});
        }
        if (depth < 3)
            for (std::size_t i = 0, n = below(4); i < n; ++i) e->children.push_back(element(depth + 1));
        return e;
    }

private:
    std::string bytes(std::size_t count) {
        std::string b;
        for (std::size_t i = 0; i < count; ++i) b.push_back(static_cast<char>(below(256)));
        return b;
    }

    std::mt19937 random;
    int fresh = 0;
};

std::string rendered(DataType type, std::string_view payload) {
    // The text is written into a buffer of renderedSize characters and then cut at the end pointer
    // that renderValue returns, so renderedSize may exceed the real length but must not fall short
    // of it.
    std::string text(abx::renderedSize(type, payload), '\0');
    text.resize(static_cast<std::size_t>(abx::renderValue(type, payload, text.data()) - text.data()));
    return text;
}

// Every element of the model with its absolute path ("/a/b[2]"), in document order.
struct Placed {
    // The shared pointer keeps the element alive after an edit has taken it out of its parent's
    // children. The parent is a plain pointer, valid while the model holds it, and null for the
    // root.
    std::shared_ptr<TypedElement> element;
    TypedElement* parent;
    std::string path;
};
std::vector<Placed> placesOf(const std::shared_ptr<TypedElement>& root) {
    std::vector<Placed> places{{root, nullptr, "/" + root->name}};
    // The list grows while it is walked: each element's children are inserted right behind it,
    // before its later siblings, which gives document order without recursion.
    for (std::size_t next = 0; next < places.size(); ++next) {
        // A copy, because the insert below may move the vector's storage and would leave a
        // reference dangling.
        const Placed place = places[next];
        std::vector<Placed> children;
        for (const auto& child : place.element->children) {
            // Counts the siblings of the same name up to and including the child, so positions
            // start at 1. Children b, a, b of /r become /r/b[1], /r/a[1] and /r/b[2].
            std::size_t position = 0;
            for (const auto& sibling : place.element->children) {
                if (sibling->name == child->name) ++position;
                if (sibling == child) break;
            }
            children.push_back({child, place.element.get(), place.path + "/" + child->name + "[" + std::to_string(position) + "]"});
        }
        places.insert(places.begin() + static_cast<std::ptrdiff_t>(next) + 1, children.begin(), children.end());
    }
    return places;
}

// One random edit made to the model and said as a keltis command.
keltis::Command randomEdit(Generator& g, const std::shared_ptr<TypedElement>& root) {
    using Kind = keltis::Command::Kind;
    // Computed anew for each edit, since an earlier delete or add can shift the positions in the
    // paths.
    const std::vector<Placed> places = placesOf(root);
    const Placed& at = places[g.below(places.size())];
    TypedElement& e = *at.element;
    keltis::Command command{};
    // A case that cannot apply falls through to the next: without attributes, set and delete
    // become deleting the element, and for the root that becomes an add. The last case applies to
    // any element.
    switch (g.below(4)) {
    case 0:
        if (!e.attributes.empty()) {
            TypedAttribute& a = e.attributes[g.below(e.attributes.size())];
            DataType type = g.below(5) == 0 ? TYPES[g.below(std::size(TYPES))] : a.type;
            command.kind = Kind::SET;
            command.path = at.path + "/@" + std::string(a.name());
            command.value = rendered(type, g.payload(type));
            // Both boolean types count as one here, so turning true into false is no change of
            // type and the command names none.
            const bool sameType = (type == a.type) || ((type == DataType::TRUE_VALUE || type == DataType::FALSE_VALUE) &&
                                                        (a.type == DataType::TRUE_VALUE || a.type == DataType::FALSE_VALUE));
            if (!sameType) command.type = type;
            // Different payloads can have the same text: the next FLOAT above 1.5 also reads
            // 1.500000. The set then keeps the old payload, so the model must keep it as well.
            if (sameType && abx::rendersAs(a.type, a.payload(), command.value)) return command;  // kept as it is
            std::string payload;
            // The payload is read back from the text, not taken from the draw, because the command
            // carries only the text and a FLOAT loses digits in it.
            a.type = *abx::parseValue(type, command.value, payload);
            a.setPayload(payload);
            return command;
        }
        [[fallthrough]];
    case 1:
        if (!e.attributes.empty()) {
            const std::size_t i = g.below(e.attributes.size());
            command.kind = Kind::DELETE;
            command.path = at.path + "/@" + std::string(e.attributes[i].name());
            e.attributes.erase(e.attributes.begin() + static_cast<std::ptrdiff_t>(i));
            return command;
        }
        [[fallthrough]];
    case 2:
        if (at.parent != nullptr) {
            command.kind = Kind::DELETE;
            command.path = at.path;
            auto& siblings = at.parent->children;
            for (auto it = siblings.begin(); it != siblings.end(); ++it)
                if (*it == at.element) {
                    siblings.erase(it);
                    // The erase has invalidated the iterator, so the loop must end here.
                    break;
                }
            return command;
        }
        [[fallthrough]];
    default: {
        command.kind = Kind::ADD;
        command.path = at.path;
        command.name = NAMES[g.below(std::size(NAMES))];
        auto added = std::make_shared<TypedElement>();
        added->name = command.name;
        if (g.below(2) == 0) {
            const std::string value = g.payload(DataType::INTERNED_STRING);
            command.attributes.push_back("k=" + value + ":INTERNED_STRING");
            added->attributes.push_back({"k", DataType::INTERNED_STRING, value});
        }
        if (g.below(2) == 0) {
            command.attributes.push_back("n=7:INT");
            // The length is given because a constructor taking only the literal would stop at the
            // first zero byte. The payload is 7 as a big-endian int.
            added->attributes.push_back({"n", DataType::INT, std::string("\0\0\0\7", 4)});
        }
        e.children.push_back(added);
        return command;
    }
    }
}

// A token with its interned fields resolved through its own stream's table.
struct Resolved {
    std::string bytes;
    std::uint8_t byte;
    std::string payload;
    // Holds the strings themselves, not their indexes, so tokens of two streams can be compared
    // although their tables number the strings differently.
    std::vector<std::string> fields;
    std::size_t start;
    std::size_t definitions = 0;
};
std::vector<Resolved> tokensOf(std::string_view stream, std::vector<std::string>& table) {
    keltis::TokenReader reader(stream, 4);  // serializeTyped writes nothing before START_DOCUMENT
    // Passes over START_DOCUMENT, which is therefore not among the tokens returned; END_DOCUMENT
    // is.
    reader.next();
    std::vector<Resolved> tokens;
    for (;;) {
        const keltis::Token& t = reader.next();
        Resolved r{std::string(stream.substr(t.start, t.end - t.start)), t.byte, std::string(t.payload), {}, t.start};
        // Fields are resolved in stream order, and a definition enters the table before anything
        // later can refer to it. A reference to an entry not yet defined makes at() throw, which
        // fails the test.
        for (unsigned f = 0; f < t.fieldCount; ++f) {
            if (t.fields[f].defines) {
                table.emplace_back(t.fields[f].defined);
                ++r.definitions;
            }
            r.fields.push_back(t.fields[f].defines ? std::string(t.fields[f].defined) : table.at(t.fields[f].index));
        }
        tokens.push_back(std::move(r));
        if (t.kind() == abx::TokenKind::END_DOCUMENT) return tokens;
    }
}

TEST(ByteDiffProperty, OnlyTheEditedTokensDiffer) {
    std::size_t stores = 0, edits = 0, kept = 0, renumbered = 0, written = 0, sameTable = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        const std::shared_ptr<TypedElement> model = g.element(0);
        const std::string original = abx::serializeTyped(*model);
        keltis::Store store(original);
        std::vector<std::string> commands;
        for (std::size_t i = 0, n = 1 + g.below(3); i < n; ++i) {
            const keltis::Command command = randomEdit(g, model);
            commands.push_back(command.path + " " + command.value);
            keltis::applyCommand(store, command, false, nullptr);
        }
        SCOPED_TRACE(testing::PrintToString(commands));
        std::string edited;
        keltis::writeStore(store, [&edited](std::string_view block) { edited.append(block); });
        // Both sides go through serializeTyped, so a table in another order does not count as a
        // difference. On a mismatch the test stops, before the token comparison.
        ASSERT_EQ(abx::serializeTyped(*abx::parseTyped(edited)), abx::serializeTyped(*model));

        // The original's tokens that no edit touched.
        std::unordered_set<std::size_t> touched(store.removedTokens.begin(), store.removedTokens.end());
        // An added attribute has no token in the original, so there is no offset to mark for it.
        for (const keltis::StoreAttribute& a : store.attributes)
            if (a.edited && a.token != keltis::ADDED) touched.insert(a.token);
        std::vector<std::pair<std::size_t, std::size_t>> removed;
        // Offset 0 belongs to the magic number, so a start of 0 marks no token of the original.
        // The ranges kept are half-open, from the element's first byte to just past its last.
        for (const keltis::StoreElement& e : store.elements)
            if (!e.added() && e.deleted() && e.start != 0) removed.emplace_back(e.start, e.end());
        std::vector<std::string> oldTable;
        std::vector<std::string> newTable;
        std::vector<Resolved> untouched;
        std::size_t definitionsKept = 0;  // of the original's, in tokens that no edit touched
        for (Resolved& t : tokensOf(original, oldTable)) {
            bool inRemoved = false;
            for (const auto& [from, to] : removed) inRemoved = inRemoved || (t.start >= from && t.start < to);
            if (inRemoved || touched.count(t.start) != 0) continue;
            // An equal table alone does not show that definitions stayed put: when the defining
            // token goes, a later reference can take over the definition at the same index, and
            // that token's bytes change.
            definitionsKept += t.definitions;
            untouched.push_back(std::move(t));
        }
        // Each is found, in order, among the edited stream's tokens: equal in what it says, and byte
        // for byte unless its references were renumbered.
        std::size_t next = 0;
        std::size_t renumberedHere = 0;
        const std::vector<Resolved> after = tokensOf(edited, newTable);
        for (const Resolved& t : after) {
            // Takes the earliest match each time. If the untouched tokens occur in order at all,
            // this finds them, even where a newly written token happens to equal one of them.
            if (next < untouched.size() && t.byte == untouched[next].byte && t.payload == untouched[next].payload &&
                t.fields == untouched[next].fields) {
                if (t.bytes == untouched[next].bytes)
                    ++kept;
                else
                    ++renumberedHere;
                ++next;
            } else {
                ++written;
            }
        }
        // A lower count means that some untouched token is lost, altered or out of order; next is
        // then the index of the first one not found.
        EXPECT_EQ(next, untouched.size());
        // Where every definition stays in its token and the table is the same, no reference may change.
        if (newTable == oldTable && definitionsKept == oldTable.size()) {
            EXPECT_EQ(renumberedHere, 0u);
            ++sameTable;
        }
        renumbered += renumberedHere;
        ++stores;
        edits += commands.size();
    }
    std::cout << stores << " stores, " << edits << " edits (" << sameTable << " stores keep their table): tokens kept byte for byte "
              << kept << ", kept with references renumbered " << renumbered << ", written new " << written << "\n";
}

}  // namespace byteDiffPropertyTest
