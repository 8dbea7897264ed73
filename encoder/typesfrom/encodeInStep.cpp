#include "encodeInStep.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteScan.h"
#include "ByteSpanReader.h"
#include "TextJoiner.h"
#include "NameHash.h"
#include "XMLByteClasses.h"
#include "StableViews.h"
#include "TextParser.h"
#include "TokenWalk.h"
#include "parseValue.h"
#include "renderValue.h"
#include "writeWithTypes.h"

namespace vantrel {

namespace {

using abx::DataType;
using abx::TokenKind;

// Raised where the text and the original part.
struct Diverged {};

// A receiver of XMLParser::parseInto that reads the original's tokens as the text's events come
// and gives the stream that writeWithTypes writes for elements matched unchanged with their
// originals: the original's own bytes for as long as they are that stream, then the writer's.
class InStepWriter {
public:
    // With `valuesMayChange`, a value that the original's payload does not render is written as the
    // matching writes it where the matching would pair the elements by their place (see noteChanged).
    // With `handTo` set, the original's bytes that stand for the output's start are handed to it
    // as they are known, in blocks of BLOCK_SIZE at least, before the writer's (see handWritten).
    InStepWriter(std::string_view original, AbxWriter& destination, bool valuesMayChange, const AbxWriter::Destination& handTo)
        : reader(original), writer(destination), changesValues(valuesMayChange), copiedTo(handTo), bytes(original) {}

    // Up to the original's first START_DOCUMENT, as the decoder passes over what precedes it. The
    // writer writes none of it: its own START_DOCUMENT follows the magic.
    void start() {
        if (!abx::startsWithMagic(reader.readRun(abx::MAGIC.size(), "Invalid magic number"))) throw Diverged{};
        if (reader.peekByte() != START_DOCUMENT) {
            copying = false;
            writer.startDocument();
        }
        abx::skipToStartDocument(reader);
        if (!abx::isDocumentType(abx::dataType(reader.readByte()))) throw Diverged{};
        frames.push_back({});
    }

    // The parser is told the original's next name, which it compares with the text in place of
    // scanning for the name's end, when it would read that name whole; the XML mode asks for none.
    std::optional<std::string_view> elementGuess() {
        readStartTagAhead();
        return aheadName().elementName ? std::optional(aheadName().bytes) : std::nullopt;
    }
    std::uint32_t guessedElement(std::string_view name) { return openElement(name); }
    std::uint32_t startElement(std::string_view name) {
        if (!ahead.read) readStartTagAhead();
        if (!abx::sameBytes(aheadName().bytes, name)) throw Diverged{};
        return openElement(name);
    }
    std::optional<std::string_view> attributeGuess() {
        readAttributeAhead();
        return aheadName().attributeName ? std::optional(aheadName().bytes) : std::nullopt;
    }
    void guessedAttribute(std::string_view value) { readAttributeValue(aheadName().bytes, value); }
    void attribute(std::string_view name, std::string_view value) {
        if (!ahead.read) readAttributeAhead();
        if (!abx::sameBytes(aheadName().bytes, name)) throw Diverged{};
        readAttributeValue(name, value);
    }
    void expectSlot(std::string_view) {}
    void expectEntry(std::string_view) {}
    void endElement(std::string_view, std::uint32_t) {
        closeStartTag();
        Frame& frame = frames.back();
        if (nextTag() != END_TAG) throw Diverged{};
        const std::size_t token = reader.position() - 1;
        if (!endsOriginalElement(frame) || frame.originalText != frame.text) throw Diverged{};
        if (written(token)) writer.writeEndTag(frame.name, frame.nameIndex);
        if (copying) handCopied(token, AbxWriter::BLOCK_SIZE);  // whatever comes, the output starts with them
        frames.pop_back();
    }
    // The text's own pieces are not written: the original's stand for them once they are equal.
    void text(std::string_view run) { addText(run); }
    void cdata(std::string_view content) { addText(content); }
    void comment(std::string_view) {}

    // After the document element: the original's tokens up to its END_DOCUMENT. Returns the
    // stream not handed yet: the original up to there when the writer would have written just that,
    // else the original up to where the writer took over, then what it wrote.
    InStepStream finish() {
        if (writePieces() != abx::tokenByte(TokenKind::END_DOCUMENT, DataType::NULL_VALUE)) throw Diverged{};
        if (copying) return {bytes.substr(handed, reader.position() - handed), {}};
        try {
            writer.endDocument();
        } catch (const abx::ParseError&) {  // a changed value too long: the matching tells it in its order
            throw Diverged{};
        }
        return {bytes.substr(handed, copiedUpTo - handed), writer.release()};
    }

    // A block that the writer hands over, after the original's bytes that precede it.
    void handWritten(std::string_view block) {
        handCopied(copiedUpTo, 1);
        copiedTo(block);
    }

private:
    static constexpr std::uint8_t START_DOCUMENT = abx::tokenByte(TokenKind::START_DOCUMENT, DataType::NULL_VALUE);
    static constexpr std::uint8_t START_TAG = abx::tokenByte(TokenKind::START_TAG, DataType::INTERNED_STRING);
    static constexpr std::uint8_t END_TAG = abx::tokenByte(TokenKind::END_TAG, DataType::INTERNED_STRING);

    struct Frame {
        std::string_view name;
        std::uint32_t nameIndex = 0;
        std::uint32_t originalName = 0;  // its place in the original's table
        std::string_view text;  // non-blank pieces joined
        std::uint32_t joined = TextJoiner::NOT_JOINED;
        std::string_view originalText;
        std::uint32_t originalJoined = TextJoiner::NOT_JOINED;
        bool changed = false;               // a value of its own differs from the original's
        std::uint32_t changedChildren = 0;  // children with a changed value
    };

    // An entry of the original's table, and whether the parser reads it whole as the name of an
    // element, or of an attribute (it is not empty and holds no byte that ends such a name).
    struct Name {
        std::string_view bytes;
        std::uint32_t place = 0;  // in the table
        bool elementName = false;
        bool attributeName = false;
    };

    // The original's token whose name has been read before the text's event for it.
    struct Ahead {
        bool read = false;
        std::size_t token = 0;  // where it begins
        std::uint32_t name = 0;  // its entry in the table
        DataType type = DataType::NO_TYPE;  // of an attribute's value
        bool far = false;                   // the value's reads may leave out their checks
    };

    // The original's START_TAG next, which must be the text's, up to its name.
    void readStartTagAhead() {
        closeStartTag();
        if (nextTag() != START_TAG) throw Diverged{};
        ahead.token = reader.position() - 1;
        ahead.name = readName().place;
        ahead.read = true;
    }
    std::uint32_t openElement(std::string_view name) {
        ahead.read = false;
        Frame& frame = frames.emplace_back();
        frame.name = name;
        frame.originalName = ahead.name;
        // A copied start tag leaves the index unknown: the end tag looks the name up should it be written.
        frame.nameIndex = written(ahead.token) ? writer.writeStartTag(name) : AbxWriter::NOT_IN_TABLE;
        inStartTag = true;
        return 0;  // the frames hold what the end tag needs
    }

    // The original's ATTRIBUTE next, which must be the text's, up to its name; CHECKED false
    // behind the guard, for the value too.
    void readAttributeAhead() {
        ahead.far = reader.holdsLongestToken();
        ahead.token = reader.position();
        const std::uint8_t token = ahead.far ? reader.readByte<false>() : reader.readByte();
        ahead.type = abx::dataType(token);
        if (abx::tokenKind(token) != TokenKind::ATTRIBUTE || !abx::isAttributeType(ahead.type)) throw Diverged{};
        ahead.name = (ahead.far ? readInterned<false>() : readInterned<true>()).place;
        ahead.read = true;
    }
    void readAttributeValue(std::string_view name, std::string_view value) {
        ahead.read = false;
        const DataType type = ahead.type;
        const std::string_view payload = ahead.far ? readValue<false>(type) : readValue<true>(type);
        if (abx::rendersAs(type, payload, value)) {
            if (written(ahead.token)) writeAttribute(name, type, payload);
            return;
        }
        writeChanged(name, type, value);
    }
    // The attribute whose name has been read ahead, with the writer's index for the name once the
    // writer has given one for that entry of the original's table.
    [[gnu::noinline]] void writeAttribute(std::string_view name, DataType type, std::string_view payload) {
        const std::uint32_t place = ahead.name;
        if (place >= writerIndexes.size()) writerIndexes.resize(table.size(), AbxWriter::NOT_IN_TABLE);
        writerIndexes[place] = writer.writeAttribute(name, writerIndexes[place], type, payload);
    }

    // A value that the original's payload does not render: written as the matching writes it, and
    // from this token on the writer writes.
    [[gnu::noinline]] void writeChanged(std::string_view name, DataType type, std::string_view value) {
        noteChanged();
        if (copying) stopCopying(ahead.token);  // the strings this token defines are the writer's own
        writeRetyped(writer, name, type, value, retyped);
    }

    // The element being read has a value that its original's does not render. The matching pairs
    // the children of two paired elements by their place as long as all but one of them are
    // unchanged on both sides (the same name, attribute names and values in order, and text): the
    // unchanged ones at both ends anchor, and the one left between them pairs with the one
    // original left, of its name and attribute names. With two changed children the pairing may
    // differ, and the matching takes over.
    void noteChanged() {
        Frame& element = frames.back();
        if (!changesValues) throw Diverged{};
        if (element.changed) return;
        element.changed = true;
        if (++frames[frames.size() - 2].changedChildren > 1) throw Diverged{};
    }
    template <bool CHECKED>
    std::string_view readValue(DataType type) {
        return type == DataType::INTERNED_STRING ? readInterned<CHECKED>().bytes : reader.template readPayload<CHECKED>(type);
    }

    // The text's start tag has ended: the original's must too.
    void closeStartTag() {
        if (!inStartTag) return;
        inStartTag = false;
        if (abx::tokenKind(reader.peekByte()) == TokenKind::ATTRIBUTE) throw Diverged{};
    }

    void addText(std::string_view piece) {
        closeStartTag();
        if (!abx::isBlank(piece)) texts.append(frames.back().text, frames.back().joined, piece);
    }

    // Whether the writer is to write the token that begins at `token`, which has been read. While
    // the original's table is the writer's (each string defined once, where the writer defines
    // it), the writer would write the original's bytes: they stand for its output, and the strings
    // the token defines join the writer's table. From the first token that defines a string the
    // table holds already, the writer writes, and the original's bytes before it stand for the start.
    bool written(std::size_t token) { return !copying || (!defined.empty() && !tableTakes(token)); }

    // Whether the strings that the token at `token` defines (two at most: an attribute's name and
    // its interned value) are new to the writer's table, which then takes them; else the writer
    // writes from that token on.
    [[gnu::noinline]] bool tableTakes(std::size_t token) {
        abx::InternedStrings& strings = writer.internedStrings;
        for (std::size_t i = 0; i < defined.size(); ++i)
            if (strings.find(defined[i]).index != abx::InternedStrings::NOT_FOUND || (i == 1 && defined[1] == defined[0])) {
                stopCopying(token);
                return false;
            }
        for (const std::string_view string : defined)
            if (strings.size() < abx::MAX_INTERNED_STRINGS) strings.add(string, strings.find(string));
        defined.clear();
        return true;
    }

    // The writer writes from the token at `token` on; the original's bytes before it are the output's start.
    void stopCopying(std::size_t token) {
        defined.clear();
        copying = false;
        copiedUpTo = token;
        handCopied(token, AbxWriter::BLOCK_SIZE);
    }

    // Hands the original's bytes up to `upTo` that have not been handed yet, once they are at least
    // `least` bytes, when they go out as they are known.
    void handCopied(std::size_t upTo, std::size_t least) {
        if (upTo - handed < least || !copiedTo) return;
        copiedTo(bytes.substr(handed, upTo - handed));
        handed = upTo;
    }

    // The token byte of the original's next START_TAG, END_TAG or END_DOCUMENT (consumed), after
    // the pieces that writePieces reads; most often it comes right away.
    std::uint8_t nextTag() {
        const std::uint8_t token = reader.readByte();
        if (token == START_TAG || token == END_TAG) return token;
        reader.unreadByte();
        return writePieces();
    }

    // Reads the original's tokens among the current element's children up to the next START_TAG,
    // END_TAG or END_DOCUMENT, whose token byte it returns (consumed), and writes them once the
    // writer writes.
    [[gnu::noinline]] std::uint8_t writePieces() {
        for (;;) {
            const std::uint8_t token = reader.readByte();
            const TokenKind kind = abx::tokenKind(token);
            const DataType type = abx::dataType(token);
            if (kind == TokenKind::START_TAG || kind == TokenKind::END_TAG || kind == TokenKind::END_DOCUMENT) {
                if (kind == TokenKind::END_DOCUMENT ? !abx::isDocumentType(type) || frames.size() > 1 : !abx::isTagType(type))
                    throw Diverged{};
                return token;
            }
            std::string_view payload;
            if (kind == TokenKind::TEXT) {
                payload = reader.readString();
                if (!abx::isBlank(payload)) {
                    if (frames.size() == 1) throw Diverged{};
                    texts.append(frames.back().originalText, frames.back().originalJoined, payload);
                }
            } else if (kind == TokenKind::START_DOCUMENT ? abx::isDocumentType(type)
                                                         : kind != TokenKind::ATTRIBUTE && abx::isUnnamedKindType(type)) {
                payload = reader.readPayload(type);
            } else {
                throw Diverged{};
            }
            if (!copying) writeToken(writer, token, payload);
        }
    }

    const Name& aheadName() const { return table[ahead.name]; }

    // The name of the tag whose token byte has just been read.
    const Name& readName() { return reader.holdsLongestToken() ? readInterned<false>() : readInterned<true>(); }

    // Whether the END_TAG whose token byte has just been read names the element of `frame`: the
    // same entry of the table is the same name, another one is compared by its bytes.
    bool endsOriginalElement(const Frame& frame) {
        const std::uint16_t index = reader.holdsLongestToken() ? reader.readShort<false>() : reader.readShort<true>();
        if (index == frame.originalName && index != abx::NEW_STRING_MARKER) return true;
        return abx::sameBytes(entry(index).bytes, frame.name);
    }

    template <bool CHECKED = true>
    const Name& readInterned() {
        return entry(reader.template readShort<CHECKED>());
    }
    // The table may hold more entries than an index can reach: the marker is checked first.
    // The entry stays where it is until the table takes another one.
    [[gnu::always_inline]] const Name& entry(std::uint16_t index) {
        if (index != abx::NEW_STRING_MARKER && index < entries) return table[index];
        return readDefinition(index);
    }
    [[gnu::noinline]] const Name& readDefinition(std::uint16_t index) {
        if (index != abx::NEW_STRING_MARKER) throw Diverged{};
        const std::string_view string = reader.readString();
        const char* const end = string.data() + string.size();
        const bool named = !string.empty();
        const Name& name = table.emplace_back(Name{string, static_cast<std::uint32_t>(table.size()),
                                                   named && abx::scan::nameEnd(string.data(), end) == end,
                                                   named && abx::scan::attributeNameEnd(string.data(), end) == end});
        if (copying) defined.push_back(string);
        ++entries;
        return name;
    }

    abx::ByteSpanReader reader;
    AbxWriter& writer;
    std::vector<Name> table;  // the original's, as the decoder reads it
    std::size_t entries = 0;  // table.size(), for the lookup of every index
    std::vector<std::uint32_t> writerIndexes;  // of the table's entries in the writer's table, where known
    Ahead ahead;
    std::vector<Frame> frames;            // the document, then the open elements, innermost last
    TextJoiner texts;
    bool inStartTag = false;
    bool copying = true;                    // the original's bytes read so far stand for the output
    std::size_t copiedUpTo = 0;             // of the original, once the writer writes
    std::vector<std::string_view> defined;  // by the token being read, while copying
    const bool changesValues;  // a value may differ from the original's (see noteChanged)
    std::string retyped;       // room for a changed value read back in its type
    const AbxWriter::Destination& copiedTo;  // of the original's bytes that stand for the output
    std::string_view bytes;                  // the original
    std::size_t handed = 0;                  // of them, to copiedTo
};

}  // namespace

std::optional<InStepStream> encodeInStep(std::string_view text, std::string_view typesFrom, bool xml,
                                         const AbxWriter::Destination& destination, const std::function<void(std::size_t)>& passed) {
    TextParser parser(text, xml);
    InStepWriter* handing = nullptr;  // the writer's blocks follow the original's bytes it hands
    AbxWriter writer(destination ? AbxWriter::Destination([&handing](std::string_view block) { handing->handWritten(block); })
                                 : AbxWriter::Destination());
    InStepWriter inStep(typesFrom, writer, !xml, destination);
    handing = &inStep;
    StableViews<InStepWriter> events(text, inStep);
    try {
        inStep.start();
        if (xml) {
            // Whitespace that the XML mode drops as layout and finds to be text later (see
            // TextParser::textAfterLayout) is passed over by the comparison too: one run serves.
            parser.parseInto(events);
        } else {  // every view of the default mode points into the text: none is to be kept
            XMLParser defaultMode(text);
            defaultMode.passed = passed;
            defaultMode.skipDeclaration();
            defaultMode.parseInto(inStep);
        }
        return inStep.finish();
    } catch (const Diverged&) {
        return std::nullopt;
    } catch (const abx::DecodeError&) {  // the original ends early or is malformed
        return std::nullopt;
    }
}

}  // namespace vantrel
