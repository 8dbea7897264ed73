#include "encodeInStep.h"

#include <cstdint>
#include <vector>

#include "ByteSpanReader.h"
#include "JoinedText.h"
#include "XMLByteClasses.h"
#include "StableViews.h"
#include "TextParser.h"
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
// and writes what writeWithTypes writes for an element matched unchanged with its original.
class InStepWriter {
public:
    InStepWriter(std::string_view original, AbxWriter& destination) : reader(original), writer(destination) {}

    // Up to the original's first START_DOCUMENT, as the decoder passes over what precedes it.
    void start() {
        for (std::size_t i = 0; i < abx::MAGIC.size(); ++i)
            if (reader.readByte() != abx::MAGIC[i]) throw Diverged{};
        for (;;) {
            const std::uint8_t token = reader.readByte();
            if (abx::tokenKind(token) == TokenKind::START_DOCUMENT) {
                if (abx::dataType(token) != DataType::NULL_VALUE) throw Diverged{};
                break;
            }
            reader.readPayload(abx::dataType(token));
        }
        frames.push_back({});
    }

    std::uint32_t startElement(std::string_view name) {
        closeStartTag();
        if (writePieces() != abx::tokenByte(TokenKind::START_TAG, DataType::INTERNED_STRING)) throw Diverged{};
        if (readInterned() != name) throw Diverged{};
        Frame& frame = frames.emplace_back();
        frame.name = name;
        frame.nameIndex = writer.writeStartTag(name);
        inStartTag = true;
        return 0;  // the frames hold what the end tag needs
    }
    void attribute(std::string_view name, std::string_view value) {
        const std::uint8_t token = reader.readByte();
        const DataType type = abx::dataType(token);
        if (abx::tokenKind(token) != TokenKind::ATTRIBUTE || !abx::isAttributeType(type)) throw Diverged{};
        if (readInterned() != name) throw Diverged{};
        const std::string_view payload = type == DataType::INTERNED_STRING ? readInterned() : reader.readPayload(type);
        if (!abx::rendersAs(type, payload, value)) throw Diverged{};
        writer.writeAttribute(name, type, payload);
    }
    void endElement(std::string_view, std::uint32_t) {
        closeStartTag();
        Frame& frame = frames.back();
        if (writePieces() != abx::tokenByte(TokenKind::END_TAG, DataType::INTERNED_STRING)) throw Diverged{};
        if (readInterned() != frame.name || frame.originalText != frame.text) throw Diverged{};
        writer.writeEndTag(frame.name, frame.nameIndex);
        frames.pop_back();
    }
    // The text's own pieces are not written: the original's stand for them once they are equal.
    void text(std::string_view run) { addText(run); }
    void cdata(std::string_view content) { addText(content); }
    void comment(std::string_view) {}

    // After the document element: the original's tokens up to its END_DOCUMENT.
    void finish() {
        if (writePieces() != abx::tokenByte(TokenKind::END_DOCUMENT, DataType::NULL_VALUE)) throw Diverged{};
    }

private:
    struct Frame {
        std::string_view name;
        std::uint32_t nameIndex = 0;
        std::string_view text;  // non-blank pieces joined
        std::uint32_t joined = JoinedText::NOT_JOINED;
        std::string_view originalText;
        std::uint32_t originalJoined = JoinedText::NOT_JOINED;
    };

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

    // Writes the original's tokens among the current element's children up to the next START_TAG,
    // END_TAG or END_DOCUMENT, whose token byte it returns (consumed).
    std::uint8_t writePieces() {
        for (;;) {
            const std::uint8_t token = reader.readByte();
            const TokenKind kind = abx::tokenKind(token);
            const DataType type = abx::dataType(token);
            if (kind == TokenKind::START_TAG || kind == TokenKind::END_TAG || kind == TokenKind::END_DOCUMENT) {
                if (kind == TokenKind::END_DOCUMENT ? type != DataType::NULL_VALUE || frames.size() > 1
                                                    : type != DataType::INTERNED_STRING)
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
            } else if (kind == TokenKind::START_DOCUMENT ? type == DataType::NULL_VALUE
                                                         : kind != TokenKind::ATTRIBUTE && abx::isUnnamedKindType(type)) {
                payload = reader.readPayload(type);
            } else {
                throw Diverged{};
            }
            writeToken(writer, token, payload);
        }
    }

    std::string_view readInterned() {
        const std::uint16_t index = reader.readShort();
        if (index == abx::NEW_STRING_MARKER) return table.emplace_back(reader.readString());
        if (index >= table.size()) throw Diverged{};
        return table[index];
    }

    abx::ByteSpanReader reader;
    AbxWriter& writer;
    std::vector<std::string_view> table;
    std::vector<Frame> frames;  // the document, then the open elements, innermost last
    JoinedText texts;
    bool inStartTag = false;
};

}  // namespace

std::optional<EncodedStream> encodeInStep(std::string_view text, std::string_view typesFrom, bool xml) {
    TextParser parser(text, xml);
    AbxWriter writer;
    writer.startDocument();
    InStepWriter inStep(typesFrom, writer);
    StableViews<InStepWriter> events(text, inStep);
    try {
        inStep.start();
        parser.parseInto(events);
        inStep.finish();
    } catch (const Diverged&) {
        return std::nullopt;
    } catch (const abx::DecodeError&) {  // the original ends early or is malformed
        return std::nullopt;
    }
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
