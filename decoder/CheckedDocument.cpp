#include "CheckedDocument.h"

#include <algorithm>
#include <utility>

#include "AbxFormat.h"
#include "TokenWalk.h"
#include "XMLByteClasses.h"
#include "XMLCharacters.h"

namespace pelorin {

namespace {

using abx::DataType;
using abx::TokenKind;

// The checks of one pass over the tokens, with the open elements, innermost last. With XML, a
// quick look at what XML 1.0 must carry as well, which notes only whether something may fail.
template <bool XML>
class Checker {
public:
    Checker(AbxReader& source, bool multiRoot, std::vector<LateElement>& lateElements, std::vector<Ordinal>& repeatingElements)
        : reader(source), late(lateElements), repeating(repeatingElements) {
        if (multiRoot) open.push_back({0, nextOrdinal++, reader.position(), {}, NOT_LATE, false, false});
    }

    // What abx::TokenWalk reports, in its order; the walk has checked the token's place.
    static constexpr const char* MULTIPLE_ROOTS = "Multiple root elements found (use -mr to keep them all)";

    void startDocument() {}

    template <bool CHECKED>
    std::uint32_t readStartTag() {
        tokenStart = reader.position();
        --tokenStart.offset;  // its token byte
        return reader.readInternedIndex<CHECKED>();
    }
    void startTag(std::uint32_t name) {
        if (nextOrdinal == UINT32_MAX) throw abx::DecodeError("Document too large");
        if constexpr (XML) noteName(name);
        if (!open.empty() && !open.back().hasChild) {
            open.back().hasChild = true;
            open.back().firstChild = tokenStart;
        }
        open.push_back({name, nextOrdinal++, reader.position(), {}, NOT_LATE, false, false});
    }

    template <bool CHECKED>
    std::uint32_t readEndTag() {
        return reader.readInternedIndex<CHECKED>();
    }
    bool closes(std::uint32_t name) const { return name == open.back().name; }
    void endTag() { open.pop_back(); }

    void text(std::uint8_t, std::string_view piece, bool blank) {
        if (blank) {
            if constexpr (XML) noteBlank(piece);
            return;
        }
        if constexpr (XML) noteText(piece);
        if (open.back().hasChild) lateElement().text.append(piece);
    }

    template <bool CHECKED>
    void attribute(DataType type) {
        const std::uint32_t name = reader.readInternedIndex<CHECKED>();
        const std::string_view value = XML ? readNotedValue<CHECKED>(type) : reader.readAttributeValue<CHECKED>(type);
        if constexpr (XML) noteName(name);
        if (open.back().hasChild)
            lateElement().attributes.set(attributeAt(reader, name, type, value));
        else
            noteHolder(name);
    }

    void unnamed(std::uint8_t, std::string_view) {}

    bool doubtful = false;  // with XML: a name, value or text that XML 1.0 may not carry was seen
    bool escapes = false;   // with XML: a value or text holds a byte that may be escaped (see noteText)

private:
    static constexpr std::size_t NOT_LATE = SIZE_MAX;
    // Where the reader holds the longest token, the value of the token it reads, or the interned
    // string it names (which stands before it), is followed by that much of the stream less the
    // token: a value up to this size leaves the bytes that holdsMarkup reads past it.
    static constexpr std::size_t QUICK_VALUE = 4096;
    static_assert(abx::LONGEST_TOKEN - 1 - 2 * (2 + 2) - abx::MAX_STRING_LENGTH - QUICK_VALUE >= 15);

    // An attribute's value, a string one noted as noteText notes it: one compare where the value
    // is short and the stream runs on past it.
    template <bool CHECKED>
    std::string_view readNotedValue(DataType type) {
        std::string_view value;
        switch (type) {
        case DataType::STRING: value = reader.readString<CHECKED>(); break;
        case DataType::INTERNED_STRING: value = reader.readInternedString<CHECKED>(); break;
        default: return reader.readAttributeValue<CHECKED>(type);
        }
        if (CHECKED || value.size() > QUICK_VALUE || abx::scan::holdsMarkup(value.data(), value.size())) noteText(value);
        return value;
    }

    struct Open {
        std::uint32_t name;
        Ordinal ordinal;
        AbxReader::Position content;     // just after the START_TAG
        AbxReader::Position firstChild;  // the first child's START_TAG, once there is one
        std::size_t lateIndex;           // in `late`, once content came after the first child
        bool hasChild;
        bool repeats;                    // listed in `repeating`
    };

    // Makes room for the index in what is noted per string of the table; with XML, looks at the
    // strings the table has grown by.
    void reach(std::uint32_t index) {
        if (index >= holders.size()) grow();
    }
    void grow() {
        const std::size_t size = reader.internedStrings.size();
        holders.resize(size);
        if constexpr (XML) {
            for (std::size_t entry = entryIsName.size(); entry < size; ++entry) {
                const bool isName = abx::isName(reader.internedStrings[static_cast<std::uint32_t>(entry)]);
                entryIsName.push_back(isName ? 1 : 0);
                if (!isName) someNotNames = true;
            }
        }
    }

    // Marks the name as one of the innermost element's; lists the element when it was already.
    void noteHolder(std::uint32_t name) {
        if constexpr (!XML) reach(name);  // with XML, noteName has reached it
        Open& element = open.back();
        if (holders[name] != element.ordinal + 1) {
            holders[name] = element.ordinal + 1;
        } else if (!element.repeats) {
            element.repeats = true;
            repeating.push_back(element.ordinal);
        }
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

    // Each string of the table is looked at once, when the table has grown by it (a value's
    // string too, which a later name may refer to). While every string is a name, a name costs a
    // compare; then a lookup. The index is reached after.
    void noteName(std::uint32_t index) {
        if (index >= plainNames) lookAtName(index);
    }
    void lookAtName(std::uint32_t index) {
        reach(index);
        if (!someNotNames) {
            plainNames = holders.size();
            return;
        }
        plainNames = 0;
        if (entryIsName[index] == 0) doubtful = true;
    }
    // One scan of a value or text: whether XML 1.0 can carry it (as abx::isXmlText tells), and
    // whether it holds a control byte or one of '&', '<', '>' and '"'.
    void noteText(std::string_view bytes) {
        const char* const end = bytes.data() + bytes.size();
        for (const char* p = bytes.data(); p != end;) {
            p = abx::scan::findMarked<true>(p, end, '&', '<', '>', '"');
            if (p == end) return;
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x80) {
                escapes = true;
                if (!abx::isXmlChar(byte)) doubtful = true;
                ++p;
                continue;
            }
            const abx::DecodedCharacter c = abx::decodeUtf8(bytes, static_cast<std::size_t>(p - bytes.data()));
            if (c.length == 0 || !abx::isXmlChar(c.codePoint)) {
                doubtful = true;
                return;
            }
            p += c.length;
        }
    }
    // Of whitespace, XML 1.0 escapes CR and cannot carry a vertical tab or a form feed, which is
    // refused where it would be written (see checkXmlCarries).
    void noteBlank(std::string_view piece) {
        for (const char c : piece) {
            if (c == '\r') escapes = true;
            if (c == '\v' || c == '\f') doubtful = true;
        }
    }

    AbxReader& reader;
    std::vector<LateElement>& late;
    std::vector<Ordinal>& repeating;
    std::vector<Open> open;
    std::vector<Ordinal> holders;  // per name index: 1 + the ordinal of the last element that had it
    Ordinal nextOrdinal = 0;
    AbxReader::Position tokenStart;  // of the START_TAG being read
    // With XML, per string of the table as far as holders: whether it is an XML name.
    std::vector<std::uint8_t> entryIsName;
    bool someNotNames = false;  // one of them is not
    std::size_t plainNames = 0;  // with XML: every index below it is reached and names an XML name
};

// Flattened: the walk and the handler's calls are one loop, whose state stays in registers (left
// to itself, the compiler calls the walk's handle per token in the XML mode).
template <bool XML>
[[gnu::flatten]] void checkTokens(AbxReader& reader, bool multiRoot, std::vector<LateElement>& late,
                                  std::vector<Ordinal>& repeating, bool& doubtful, bool& escapes) {
    Checker<XML> checker(reader, multiRoot, late, repeating);
    abx::TokenWalk<AbxReader, Checker<XML>> walk(reader, checker, multiRoot);
    for (;;) {
        const bool checked = !reader.holdsLongestToken();
        const std::uint8_t token = reader.readByte();
        if (!(checked ? walk.template handle<true>(token) : walk.template handle<false>(token))) break;
    }
    doubtful = checker.doubtful;
    escapes = checker.escapes;
}

}  // namespace

CheckedDocument::CheckedDocument(AbxReader& streamReader, bool multiRootMode, bool xmlMode)
    : reader(streamReader), multiRoot(multiRootMode) {
    if (!reader.readMagic()) throw abx::DecodeError("Invalid magic number", 0);
    try {
        abx::skipToStartDocument(reader);
        body = reader.position();
        if (xmlMode)
            checkTokens<true>(reader, multiRoot, late, repeating, xmlDoubtful, xmlEscapes);
        else
            checkTokens<false>(reader, multiRoot, late, repeating, xmlDoubtful, xmlEscapes);
    } catch (abx::DecodeError& error) {
        error.offset = reader.offset();
        throw;
    }
    std::sort(late.begin(), late.end(), [](const LateElement& a, const LateElement& b) { return a.ordinal < b.ordinal; });
}

}  // namespace pelorin
