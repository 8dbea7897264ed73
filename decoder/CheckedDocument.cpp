#include "CheckedDocument.h"

#include <algorithm>
#include <utility>

#include "AbxDecodeError.h"
#include "AbxFormat.h"
#include "XMLByteClasses.h"
#include "XMLCharacters.h"

namespace pelorin {

namespace {

using abx::DataType;
using abx::TokenKind;

// Passes over tokens ahead of the first START_DOCUMENT, leaving it as the next byte to read.
void skipToStartDocument(AbxReader& reader) {
    for (;;) {
        const std::uint8_t token = reader.readByte();
        if (abx::tokenKind(token) == TokenKind::START_DOCUMENT) {
            reader.unreadByte();
            return;
        }
        reader.skipPayload(abx::dataType(token));
    }
}

// The checks of one pass over the tokens, with the open elements, innermost last. With XML, a
// quick look at what XML 1.0 must carry as well, which notes only whether something may fail.
template <bool XML>
class Checker {
public:
    Checker(AbxReader& source, bool multiRootMode, std::vector<LateElement>& lateElements, std::vector<Ordinal>& repeatingElements)
        : reader(source), multiRoot(multiRootMode), late(lateElements), repeating(repeatingElements) {
        if (multiRoot) open.push_back({0, nextOrdinal++, reader.position(), {}, NOT_LATE, false, false});
    }

    // Handles one token; returns false once END_DOCUMENT has been read. CHECKED false: the reader
    // held the longest token before its token byte (see AbxReader::holdsLongestToken).
    template <bool CHECKED>
    bool handle(std::uint8_t token) {
        const DataType type = abx::dataType(token);
        if (abx::tokenKind(token) == TokenKind::ATTRIBUTE) {  // most tokens
            attribute<CHECKED>(type);
            return true;
        }
        switch (abx::tokenKind(token)) {
        case TokenKind::START_DOCUMENT:
            if (type != DataType::NULL_VALUE) throw AbxDecodeError("Invalid START_DOCUMENT data type");
            return true;
        case TokenKind::END_DOCUMENT:
            if (type != DataType::NULL_VALUE) throw AbxDecodeError("Invalid END_DOCUMENT data type");
            if (!atTopLevel()) throw AbxDecodeError("Unclosed elements at END_DOCUMENT");
            return false;
        case TokenKind::START_TAG: startTag<CHECKED>(type); return true;
        case TokenKind::END_TAG: endTag<CHECKED>(type); return true;
        case TokenKind::TEXT: text<CHECKED>(); return true;
        default: skipUnnamed(type); return true;
        }
    }

    void finish() const {
        if (nextOrdinal == 0) throw AbxDecodeError("No root element found");
    }

    bool doubtful = false;  // with XML: a name, value or text that XML 1.0 may not carry was seen

private:
    static constexpr std::size_t NOT_LATE = SIZE_MAX;

    struct Open {
        std::uint32_t name;
        Ordinal ordinal;
        AbxReader::Position content;     // just after the START_TAG
        AbxReader::Position firstChild;  // the first child's START_TAG, once there is one
        std::size_t lateIndex;           // in `late`, once content came after the first child
        bool hasChild;
        bool repeats;                    // listed in `repeating`
    };

    // No element open, or in multi-root mode only the wrapper.
    bool atTopLevel() const { return open.size() == topLevel; }

    template <bool CHECKED>
    void startTag(DataType type) {
        AbxReader::Position tokenStart = reader.position();
        --tokenStart.offset;  // its token byte
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid START_TAG data type");
        const std::uint32_t name = reader.readInternedIndex<CHECKED>();
        if (open.empty() && nextOrdinal > 0) throw AbxDecodeError("Multiple root elements found (use -mr to keep them all)");
        if (nextOrdinal == UINT32_MAX) throw AbxDecodeError("Document too large");
        if constexpr (XML) noteName(name);
        if (!open.empty() && !open.back().hasChild) {
            open.back().hasChild = true;
            open.back().firstChild = tokenStart;
        }
        open.push_back({name, nextOrdinal++, reader.position(), {}, NOT_LATE, false, false});
    }

    template <bool CHECKED>
    void endTag(DataType type) {
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid END_TAG data type");
        if (atTopLevel()) throw AbxDecodeError("Unexpected END_TAG");
        if (reader.readInternedIndex<CHECKED>() != open.back().name) throw AbxDecodeError("Mismatched END_TAG");
        open.pop_back();
    }

    template <bool CHECKED>
    void text() {
        const std::string_view piece = reader.readString<CHECKED>();
        if (abx::isBlank(piece)) return;
        if (open.empty()) throw AbxDecodeError("Unexpected TEXT outside of element");
        if constexpr (XML) noteText(piece);
        if (open.back().hasChild) lateElement().text.append(piece);
    }

    template <bool CHECKED>
    void attribute(DataType type) {
        if (atTopLevel()) throw AbxDecodeError("Unexpected ATTRIBUTE");
        const std::uint32_t name = reader.readInternedIndex<CHECKED>();
        const std::string_view value = reader.readAttributeValue<CHECKED>(type);
        if constexpr (XML) {
            noteName(name);
            if (type == DataType::STRING || type == DataType::INTERNED_STRING) noteText(value);
        }
        if (open.back().hasChild)
            lateElement().attributes.set(attributeAt(reader, name, type, value));
        else
            noteHolder(name);
    }

    // Marks the name as one of the innermost element's; lists the element when it was already.
    void noteHolder(std::uint32_t name) {
        if (name >= holders.size()) holders.resize(reader.internedStrings.size());
        Open& element = open.back();
        if (holders[name] != element.ordinal + 1) {
            holders[name] = element.ordinal + 1;
        } else if (!element.repeats) {
            element.repeats = true;
            repeating.push_back(element.ordinal);
        }
    }

    // A token of kind 5 to 14 may carry nothing, a string or an int.
    void skipUnnamed(DataType type) {
        if (type != DataType::NO_TYPE && type != DataType::STRING && type != DataType::INTERNED_STRING &&
            type != DataType::INT)
            throw AbxDecodeError("Unexpected XML type");
        reader.skipPayload(type);
    }


    // The innermost element's entry among the late ones, made the first time with what came
    // before its first child, read again.
    LateElement& lateElement() {
        Open& element = open.back();
        if (element.lateIndex != NOT_LATE) return late[element.lateIndex];
        element.lateIndex = late.size();
        LateElement& gathered = late.emplace_back();
        gathered.ordinal = element.ordinal;
        const AbxReader::Position resume = reader.position();
        reader.seek(element.content);
        // Between the two there are only tokens of this element's own, all read once already.
        while (reader.position().offset < element.firstChild.offset) {
            const std::uint8_t token = reader.readByte();
            const DataType type = abx::dataType(token);
            switch (abx::tokenKind(token)) {
            case TokenKind::START_DOCUMENT: break;
            case TokenKind::TEXT: {
                const std::string_view piece = reader.readString();
                if (!abx::isBlank(piece)) gathered.text.append(piece);
                break;
            }
            case TokenKind::ATTRIBUTE: {
                const std::uint32_t name = reader.readInternedIndex();
                gathered.attributes.set(attributeAt(reader, name, type, reader.readAttributeValue(type)));
                break;
            }
            default: reader.skipPayload(type);
            }
        }
        reader.seek(resume);
        return gathered;
    }

    // Names are looked at once each, by their index in the table.
    void noteName(std::uint32_t index) {
        if (index >= names.size()) names.resize(index + 1);
        if (names[index]) return;
        names[index] = true;
        if (!abx::isName(reader.internedStrings[index])) doubtful = true;
    }
    void noteText(std::string_view bytes) {
        std::size_t bad = 0;
        if (!abx::isXmlText(bytes, bad)) doubtful = true;
    }

    AbxReader& reader;
    const bool multiRoot;
    const std::size_t topLevel = multiRoot ? 1 : 0;  // open elements at the top level
    std::vector<LateElement>& late;
    std::vector<Ordinal>& repeating;
    std::vector<Open> open;
    std::vector<Ordinal> holders;  // per name index: 1 + the ordinal of the last element that had it
    Ordinal nextOrdinal = 0;
    std::vector<bool> names;  // with XML, per name index: looked at
};

template <bool XML>
void checkTokens(AbxReader& reader, bool multiRoot, std::vector<LateElement>& late, std::vector<Ordinal>& repeating,
                 bool& doubtful) {
    Checker<XML> checker(reader, multiRoot, late, repeating);
    for (;;) {
        const bool checked = !reader.holdsLongestToken();
        const std::uint8_t token = reader.readByte();
        if (!(checked ? checker.template handle<true>(token) : checker.template handle<false>(token))) break;
    }
    checker.finish();
    doubtful = checker.doubtful;
}

}  // namespace

CheckedDocument::CheckedDocument(AbxReader& streamReader, bool multiRootMode, bool xmlMode)
    : reader(streamReader), multiRoot(multiRootMode) {
    if (!reader.readMagic()) throw AbxDecodeError("Invalid magic number");
    skipToStartDocument(reader);
    body = reader.position();
    if (xmlMode)
        checkTokens<true>(reader, multiRoot, late, repeating, xmlDoubtful);
    else
        checkTokens<false>(reader, multiRoot, late, repeating, xmlDoubtful);
    std::sort(late.begin(), late.end(), [](const LateElement& a, const LateElement& b) { return a.ordinal < b.ordinal; });
}

}  // namespace pelorin
