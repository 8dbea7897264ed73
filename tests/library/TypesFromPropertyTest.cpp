// fromXml with typesFrom on seeded random typed streams: the unedited text gives back the stream's
// bytes (also through the matching of elements, which the conversion skips for it), and after random edits of the text every attribute is written as the rules say, judged
// against the element it was edited from, while the result decodes to the edited text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteSpanReader.h"
#include "abx/abx.h"
#include "encodeDocument.h"
#include "encodeInStep.h"
#include "parseValue.h"
#include "renderValue.h"

namespace typesFromPropertyTest {

using abx::DataType;

struct Attribute {
    std::string name;
    DataType type;
    // The bytes as the stream holds them, except for INTERNED_STRING, where this is the string
    // itself and StreamBuilder works out the index. It is empty for the null and boolean types,
    // whose token says everything.
    std::string payload;
};

// A document as a tree of elements; element 0 is the root.
struct Element {
    std::string name;
    std::vector<Attribute> attributes;
    std::string textBefore;  // a TEXT token before the children
    std::string textAfter;   // and one after them
    bool blankPiece = false;  // a whitespace-only TEXT token first
    bool comment = false;     // a token of kind 9 (a comment) before the end
    // Indices into the Document, not pointers, because the vector grows while trees are built.
    // They mean nothing in another Document, so edit() has to replace them.
    std::vector<std::size_t> children;
    std::optional<std::size_t> source;  // in an edited copy: the element it was edited from
};
using Document = std::vector<Element>;

// The text is first made as large as renderedSize says, then cut where renderValue stopped
// writing.
std::string render(DataType type, std::string_view payload) {
    std::string text(abx::renderedSize(type, payload), '\0');
    text.resize(static_cast<std::size_t>(abx::renderValue(type, payload, text.data()) - text.data()));
    return text;
}

// Writes streams as vantrel does: names and interned values interned in order of appearance.
class StreamBuilder {
public:
    // Each element is met twice on the stack: first to write its start tag, attributes and leading
    // text, then, once its children are done, to write the trailing text, comment and end tag. One
    // builder can serve many documents, one after another.
    std::string build(const Document& document) {
        // The length is given because the literal has a zero byte after ABX, where a plain C
        // string would end.
        out.assign("ABX\0\x10", 5);
        std::vector<std::pair<std::size_t, bool>> stack{{0, false}};  // element, children written
        while (!stack.empty()) {
            auto& [index, opened] = stack.back();
            const Element& element = document[index];
            if (opened) {
                if (!element.textAfter.empty()) text(element.textAfter);
                if (element.comment) {
                    out += '\x29';
                    string("note");
                }
                out += '\x33';
                interned(element.name);
                stack.pop_back();
                continue;
            }
            // Must be set before the children are pushed: push_back may move the stack's storage,
            // and opened and index refer into it.
            opened = true;
            out += '\x32';
            interned(element.name);
            for (const Attribute& attribute : element.attributes) {
                // The type sits in the high half of the token byte and the kind in the low half,
                // so a STRING attribute is 2F.
                out += static_cast<char>(abx::tokenByte(abx::TokenKind::ATTRIBUTE, attribute.type));
                interned(attribute.name);
                if (attribute.type == DataType::INTERNED_STRING)
                    interned(attribute.payload);
                else if (attribute.type == DataType::STRING || attribute.type == DataType::HEX_BYTES ||
                         attribute.type == DataType::BASE64_BYTES)
                    string(attribute.payload);
                else
                    out += attribute.payload;
            }
            if (element.blankPiece) text("\n  ");
            if (!element.textBefore.empty()) text(element.textBefore);
            // Pushed last to first, so that the first child is on top and is written first.
            for (auto child = element.children.rbegin(); child != element.children.rend(); ++child) stack.push_back({*child, false});
        }
        out += '\x11';
        // Indices count from 0 in each stream; an entry left over would make the next build refer
        // to a string its stream never defined.
        table.clear();
        return out;
    }

private:
    void text(std::string_view bytes) {
        out += '\x24';
        string(bytes);
    }
    // Writes a two-byte big-endian length and then the bytes, so 4 bytes of text start with 00 04.
    // The input must not exceed 65535 bytes.
    void string(std::string_view bytes) {
        out += static_cast<char>(bytes.size() >> 8);
        out += static_cast<char>(bytes.size() & 0xFF);
        out += bytes;
    }
    void interned(const std::string& bytes) {
        // The size is taken before the insertion, so a new string gets the next free index. For a
        // known string emplace changes nothing and returns the old entry: "item" as the first name
        // is written as FF FF 00 04 item, and afterwards as 00 00.
        const auto [entry, added] = table.emplace(bytes, table.size());
        if (added) {
            out += "\xFF\xFF";
            string(bytes);
        } else {
            out += static_cast<char>(entry->second >> 8);
            out += static_cast<char>(entry->second & 0xFF);
        }
    }

    std::string out;
    std::map<std::string, std::size_t> table;
};

// All randomness comes from one engine, so a seed fixes the document and its edits. Adding,
// removing or reordering a draw changes everything drawn after it for that seed.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random(seed) {}

    // The result is 0 to bound - 1. The bound must be at least 1, since 0 - 1 would wrap to the
    // largest size_t.
    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    // The length includes both ends. Single bytes are picked, not characters, so the C3 and A9 of
    // a two-byte letter can also turn up apart.
    std::string bytes(std::string_view alphabet, std::size_t shortest, std::size_t longest) {
        std::string result(shortest + below(longest - shortest + 1), '\0');
        for (char& c : result) c = alphabet[below(alphabet.size())];
        return result;
    }
    std::string randomBytes(std::size_t count) {
        std::string result(count, '\0');
        for (char& c : result) c = static_cast<char>(below(256));
        return result;
    }

    // The types are numbered 1 to 13 without a gap, so 1 + (0 to 12) reaches each of them.
    DataType type() { return static_cast<DataType>(1 + below(13)); }

    // A payload of this type; the floating-point ones often of an ordinary size.
    std::string payload(DataType type) {
        switch (type) {
        case DataType::NULL_VALUE:
        case DataType::TRUE_VALUE:
        case DataType::FALSE_VALUE: return {};
        case DataType::STRING:
            // One kind of quote at most: a value with both cannot be written unescaped.
            return bytes(chance(50) ? "ab1 <>&=/]\"\xC3\xA9" : "ab1 <>&=/]'", 0, 8);
        case DataType::INTERNED_STRING: return std::string(POOL[below(std::size(POOL))]);
        case DataType::HEX_BYTES:
        case DataType::BASE64_BYTES: return randomBytes(below(9));
        case DataType::INT:
        // Half of the values are small, 0 to 255: three zero bytes and a random one. The explicit
        // 3 is needed, as the literal would otherwise count as empty.
        case DataType::HEX_INT: return chance(50) ? randomBytes(4) : std::string("\0\0\0", 3) + static_cast<char>(below(256));
        case DataType::LONG:
        case DataType::HEX_LONG: return randomBytes(8);
        case DataType::FLOAT:
            return chance(50) ? randomBytes(4) : bigEndian(std::bit_cast<std::uint32_t>(static_cast<float>(real())), 4);
        case DataType::DOUBLE: return chance(50) ? randomBytes(8) : bigEndian(std::bit_cast<std::uint64_t>(real()), 8);
        default: return {};
        }
    }

    // An inserted element has attribute names of its own: an edit that changes every value of an
    // element cannot be told apart from a deletion and an insertion of alike elements.
    Element element(std::size_t attributeCount, bool inserted = false) {
        Element element;
        element.name = std::string(NAMES[below(std::size(NAMES))]);
        // Names are drawn without replacement: each pick is erased below, so no name occurs twice
        // in an element. The test relies on this when it looks up an attribute's earlier value by
        // name.
        std::vector<std::string_view> names(std::begin(ATTRIBUTE_NAMES), std::end(ATTRIBUTE_NAMES));
        if (inserted) names.assign(std::begin(INSERTED_NAMES), std::end(INSERTED_NAMES));
        for (std::size_t i = 0; i < attributeCount && !names.empty(); ++i) {
            const std::size_t pick = below(names.size());
            const DataType kind = type();
            element.attributes.push_back({std::string(names[pick]), kind, payload(kind)});
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        if (chance(20)) element.textBefore = bytes("ab <&]>", 1, 6);
        if (chance(10)) element.textAfter = bytes("cd]>", 1, 3);
        element.blankPiece = chance(10);
        element.comment = chance(5);
        return element;
    }

    // Elements at depth 0 to 2 get up to 5 children and those at depth 3 none, so a document has
    // at most 1 + 5 + 25 + 125 = 156 elements. Since the last opened element is expanded first,
    // the indices do not follow document order; inDocumentOrder restores that.
    Document document() {
        Document result{element(below(6))};
        std::vector<std::pair<std::size_t, int>> open{{0, 0}};  // element, depth
        while (!open.empty()) {
            const auto [parent, depth] = open.back();
            open.pop_back();
            const std::size_t count = depth < 3 ? below(6) : 0;
            for (std::size_t i = 0; i < count; ++i) {
                // The size now is the index that the push_back below gives the child. The parent
                // is reached by index each time, because that push may move all elements.
                result[parent].children.push_back(result.size());
                open.push_back({result.size(), depth + 1});
                result.push_back(element(below(6)));
            }
        }
        return result;
    }

private:
    static constexpr std::string_view NAMES[] = {"item", "package", "perm", "a"};
    static constexpr std::string_view ATTRIBUTE_NAMES[] = {"name", "value", "flags", "ts", "uid", "x", "on", "key"};
    static constexpr std::string_view INSERTED_NAMES[] = {"n1", "n2", "n3", "n4", "n5"};
    static constexpr std::string_view POOL[] = {"android", "com.example", "true", ""};

    double real() { return std::uniform_real_distribution<double>(-1e6, 1e6)(random); }
    static std::string bigEndian(std::uint64_t bits, int size) {
        std::string result(static_cast<std::size_t>(size), '\0');
        // Fills from the last byte backwards, taking the lowest 8 bits each time. With size 4, the
        // float 1, 3F800000, becomes 3F 80 00 00.
        for (int i = size - 1; i >= 0; --i, bits >>= 8) result[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
        return result;
    }

    std::mt19937 random;
};

// An edited copy: values changed within their kind and to another kind, attributes added and
// removed, elements deleted and inserted (fresh ones, without a source).
Document edit(const Document& original, Generator& random) {
    Document edited;
    // The copy is made top-down: an element is already in edited when its pair is taken from here,
    // and its attributes, text and child list are then settled.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{0, 0}};  // original element, its copy
    edited.push_back(original[0]);
    edited[0].source = 0;
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (Attribute& attribute : edited[to].attributes) {
            if (!random.chance(15)) continue;
            if (random.chance(50)) attribute.type = random.type();  // another kind
            // A boolean has no payload, its value is the type itself, so a change of value has to
            // be a new choice of type. The draw may give the old value again.
            if (attribute.type == DataType::TRUE_VALUE || attribute.type == DataType::FALSE_VALUE)
                attribute.type = random.chance(50) ? DataType::TRUE_VALUE : DataType::FALSE_VALUE;
            attribute.payload = random.payload(attribute.type);
        }
        // One of several: an element whose every attribute is replaced is another element.
        if (random.chance(10) && edited[to].attributes.size() > 1) edited[to].attributes.pop_back();
        // This name is in neither name list, so the attribute has no earlier value in the source
        // and the test expects it back as a STRING.
        if (random.chance(10)) edited[to].attributes.push_back({"added", DataType::INT, random.payload(DataType::INT)});
        if (random.chance(10)) edited[to].textBefore = "changed";
        // Collected apart from edited[to], whose storage may move whenever an element is appended
        // in the loop.
        std::vector<std::size_t> children;
        for (const std::size_t child : original[from].children) {
            if (random.chance(10)) {
                children.push_back(edited.size());
                edited.push_back(random.element(1 + random.below(5), true));
            }
            // The child never reaches pending, so its whole subtree is dropped with it.
            if (random.chance(10)) continue;  // deleted
            children.push_back(edited.size());
            pending.push_back({child, edited.size()});
            edited.push_back(original[child]);
            // The copied indices point into original. The list is filled with indices into edited
            // when this pair is taken from pending; a subtree without children stays empty.
            edited.back().children.clear();
            edited.back().source = child;
        }
        edited[to].children = children;
    }
    return edited;
}

// The views own nothing, so the stream passed to attributesOf must outlive them.
struct ReadAttribute {
    std::string_view name;
    DataType type;
    std::string_view payload;
};

// The attributes of each element of a stream, in document order.
std::vector<std::vector<ReadAttribute>> attributesOf(std::string_view stream) {
    // Skips the four magic bytes and the start-of-document byte, so the first token read is the
    // root's start tag.
    abx::ByteSpanReader reader(stream.substr(5));
    std::vector<std::string_view> table;
    // The reading side of StreamBuilder::interned: a new string is appended and so gets the next
    // index, any other index is looked up. An index not yet defined makes at() throw instead of
    // reading past the table.
    const auto interned = [&]() -> std::string_view {
        const std::uint16_t index = reader.readShort();
        return index == abx::NEW_STRING_MARKER ? table.emplace_back(reader.readString()) : table.at(index);
    };
    std::vector<std::vector<ReadAttribute>> elements;
    // Indices of the elements not yet closed, the innermost last. Attributes go to that one.
    std::vector<std::size_t> open;
    for (;;) {
        const std::uint8_t token = reader.readByte();
        const DataType type = abx::dataType(token);
        switch (abx::tokenKind(token)) {
        case abx::TokenKind::END_DOCUMENT: return elements;
        case abx::TokenKind::START_TAG:
            // The name is not kept, but it must be read: it may be new, and without its entry in
            // the table every later index would be off.
            interned();
            open.push_back(elements.size());
            elements.emplace_back();
            break;
        case abx::TokenKind::END_TAG:
            interned();
            open.pop_back();
            break;
        case abx::TokenKind::ATTRIBUTE: {
            // The name comes first in the stream and must be read first, as both it and an
            // interned value may add to the table.
            const std::string_view name = interned();
            const std::string_view payload = type == DataType::INTERNED_STRING ? interned() : reader.readPayload(type);
            elements[open.back()].push_back({name, type, payload});
            break;
        }
        // Text and comments are read and dropped, which leaves the reader at the next token.
        default: reader.readPayload(type);
        }
    }
}

// The edited document's elements in document order, as the stream holds them.
std::vector<std::size_t> inDocumentOrder(const Document& document) {
    std::vector<std::size_t> order;
    std::vector<std::size_t> stack{0};
    while (!stack.empty()) {
        const std::size_t index = stack.back();
        stack.pop_back();
        order.push_back(index);
        // Reversed for the same reason as in build: for a root with children 1 and 2, 2 is pushed
        // before 1, so 1 and all below it come out before 2.
        for (auto child = document[index].children.rbegin(); child != document[index].children.rend(); ++child) stack.push_back(*child);
    }
    return order;
}

// The expected type and payload are worked out here from the original and edited trees, then
// compared with what attributesOf finds in the result. Comparing texts alone would not do, since
// different types can give the same text.
TEST(TypesFromProperty, UneditedTextsGiveBackTheStreamAndEditsFollowTheRules) {
    StreamBuilder builder;
    std::size_t kept = 0, retyped = 0, strings = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Generator random(seed);
        const Document original = random.document();
        const std::string stream = builder.build(original);
        const std::string text = abx::toXml(stream);
        ASSERT_EQ(abx::fromXml(text, {.xml = false, .typesFrom = stream}), stream) << "seed " << seed << "\n" << text;
        // The same through the matching of elements, which an edited text takes.
        ASSERT_EQ(vantrel::encodeMatched(text, stream).joined(), stream) << "seed " << seed;

        const Document edited = edit(original, random);
        const std::string editedText = abx::toXml(builder.build(edited));
        const std::string result = abx::fromXml(editedText, {.xml = false, .typesFrom = stream});
        ASSERT_EQ(abx::toXml(result), editedText) << "seed " << seed;
        const std::vector<std::vector<ReadAttribute>> written = attributesOf(result);
        const std::vector<std::size_t> order = inDocumentOrder(edited);
        // The loop pairs the two lists by position, so they must be equally long before it starts.
        ASSERT_EQ(written.size(), order.size()) << "seed " << seed;
        for (std::size_t e = 0; e < order.size(); ++e) {
            const Element& element = edited[order[e]];
            if (!element.source) continue;  // inserted: no rule to hold it to
            const Element& source = original[*element.source];
            ASSERT_EQ(written[e].size(), element.attributes.size());
            for (std::size_t a = 0; a < element.attributes.size(); ++a) {
                const Attribute& attribute = element.attributes[a];
                const ReadAttribute& got = written[e][a];
                // The rules are judged by this text, not by the type the edit chose, because the
                // text is all that fromXml sees of the edit.
                const std::string value = render(attribute.type, attribute.payload);
                const Attribute* before = nullptr;
                for (const Attribute& candidate : source.attributes)
                    if (candidate.name == attribute.name) before = &candidate;
                std::string payload;
                std::optional<DataType> type;
                // Suppose the source had INT 42. The text 42 keeps the old type and payload,
                // whatever type the edit gave it; 43 is parsed as INT again, giving 00 00 00 2B;
                // abc does not parse as INT and becomes a STRING. The old payload is tried first
                // because several payloads can share one text, and parsing the text might give
                // another of them.
                if (before && abx::rendersAs(before->type, before->payload, value)) {
                    type = before->type;
                    payload = before->payload;
                    ++kept;
                } else if (before && (type = abx::parseValue(before->type, value, payload))) {
                    ++retyped;
                } else {
                    type = DataType::STRING;
                    payload = value;
                    ++strings;
                }
                // EXPECT rather than ASSERT, so one run shows every differing attribute along with
                // the seed that reproduces it.
                EXPECT_EQ(got.type, *type) << "seed " << seed << ", element " << e << ", " << attribute.name << "=\"" << value << '"';
                EXPECT_EQ(got.payload, payload) << "seed " << seed << ", element " << e << ", " << attribute.name;
            }
        }
    }
    // Each rule was met often.
    EXPECT_GT(kept, 1000u);
    // The counts add up over all 300 seeds. They guard the generator: if a change to its odds made
    // a rule rare, the comparisons above would still pass while hardly testing it.
    EXPECT_GT(retyped, 50u);
    EXPECT_GT(strings, 50u);
}

// Values changed and nothing else, in a few elements or in many: the one pass, where it takes the
// text (at most one child with changed values per element), gives what the matching gives, and
// so does the conversion.
TEST(TypesFromProperty, ChangedValuesGiveWhatTheMatchingGives) {
    StreamBuilder builder;
    std::size_t inStep = 0, matched = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Generator random(seed);
        const Document original = random.document();
        const std::string stream = builder.build(original);
        Document edited = original;
        const int percent = seed % 2 == 0 ? 3 : 30;  // of the elements
        for (Element& element : edited) {
            if (element.attributes.empty() || !random.chance(percent)) continue;
            Attribute& attribute = element.attributes[random.below(element.attributes.size())];
            if (random.chance(50)) attribute.type = random.type();
            attribute.payload = random.payload(attribute.type);
        }
        const std::string text = abx::toXml(builder.build(edited));
        const std::string expected = vantrel::encodeMatched(text, stream).joined();
        ASSERT_EQ(abx::fromXml(text, {.xml = false, .typesFrom = stream}), expected) << "seed " << seed << "\n" << text;
        if (const std::optional<vantrel::InStepStream> once = vantrel::encodeInStep(text, stream)) {
            std::string joined(once->copied);
            joined += once->written.joined();
            ASSERT_EQ(joined, expected) << "seed " << seed << "\n" << text;
            ++inStep;
        } else {
            ++matched;
        }
    }
    // Both ways were taken often.
    EXPECT_GT(inStep, 50u);
    EXPECT_GT(matched, 50u);
}

}  // namespace typesFromPropertyTest
