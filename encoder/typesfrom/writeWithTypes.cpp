/*
 * Walks the recorded text's element tree and writes it as binary tokens, taking attribute types,
 * payloads and unseen tokens from the original elements that the matches point to. An explicit
 * stack of frames replaces recursion: a frame keeps how far its element has got in its children,
 * in the text's pieces and in the original's pieces. The count of children begun puts both kinds
 * of pieces in their place among the child elements. Attributes of a matched element are settled
 * right after its start tag: the original's payload first, then the value read back in its type,
 * then a string.
 */
#include "writeWithTypes.h"

#include <string>
#include <string_view>

#include "XMLByteClasses.h"
#include "readPayload.h"
#include "parseValue.h"
#include "renderValue.h"

namespace vantrel {

namespace {

using abx::DataType;
using abx::TokenKind;

// An element whose end tag is still to come.
struct Frame {
    std::uint32_t element;
    std::uint32_t nameIndex;  // in the writer's table
    std::uint32_t original;   // the matched original element, or NONE
    // Only moves forward, so a piece is written or dropped once, however often writePieces is
    // called.
    std::uint32_t nextPiece = 0;
    // Goes up when a child starts, not when it ends; the childrenBefore of pieces is compared with
    // it.
    std::uint32_t childrenWritten = 0;
    std::uint32_t nextTextPiece = 0;
    bool originalText = false;  // the original's TEXT pieces stand for the text's
};

// Holds references to what it is given, so all of that must outlive it.
class TypedWriter {
public:
    TypedWriter(const RecordedText& textDocument, const OriginalStream& originalStream, const std::vector<ElementMatch>& found,
                AbxWriter& destination, bool xml)
        : text(textDocument), original(originalStream), matches(found), writer(destination), xmlMode(xml) {}

    void run() {
        frames.reserve(text.depth());
        // The document is paired with the original's element 0 and its text counts as unchanged,
        // so its TEXT pieces come from the original and the text's own are passed over.
        frames.push_back({0, AbxWriter::NOT_IN_TABLE, 0, 0, 0, 0, true});
        while (!frames.empty()) {
            Frame& top = frames.back();  // invalid once start() pushes
            const RecordedText::Element& element = text.elements[top.element];
            for (; top.nextTextPiece < element.pieceCount; ++top.nextTextPiece) {
                const RecordedText::Piece& piece = text.piece(element, top.nextTextPiece);
                // The piece stands after a child not yet started, so it waits for the round after
                // that child has ended.
                if (piece.childrenBefore > top.childrenWritten) break;
                if (top.originalText) continue;
                // Where both have something at the same place, the original's tokens go before the
                // text's piece.
                writePieces(top, top.childrenWritten);
                writer.writeText(text.view(piece.bytes));
            }
            if (top.childrenWritten < element.childCount) {
                start(text.child(element, top.childrenWritten));
                continue;
            }
            // Also takes in pieces that stood behind children the text no longer has: with 2
            // children left of 5, a piece whose childrenBefore is 4 is written here, ahead of the
            // end tag.
            writePieces(top, UINT32_MAX);
            if (top.element != 0) writer.writeEndTag(text.name(element), top.nameIndex);
            frames.pop_back();
        }
    }

private:
    void start(std::uint32_t index) {
        Frame& parent = frames.back();
        // Has to come before the increment: with one child written, the pieces whose
        // childrenBefore is 1 go out now, between the first child and the second.
        writePieces(parent, parent.childrenWritten);
        ++parent.childrenWritten;
        const RecordedText::Element& element = text.elements[index];
        const ElementMatch& match = matches[index];
        const std::uint32_t nameIndex = writer.writeStartTag(text.name(element));
        const bool matched = match.original != OriginalStream::NONE;
        if (matched)
            writeAttributes(element, original.element(match.original), match.unchanged);
        else
            for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
                const RecordedText::Attribute& attribute = text.attributes[element.firstAttribute + i];
                writer.writeAttribute(text.view(attribute.name), text.view(attribute.value));
            }
        // Pushed last, since the push may move the frames and leave `parent` dangling. `matched`
        // is tested first because NONE is no index of an original element.
        frames.push_back({index, nameIndex, match.original, 0, 0, 0, matched && text.text(element) == original.text(original.element(match.original))});
    }

    void writeAttributes(const RecordedText::Element& element, const OriginalStream::Element& other, bool unchanged) {
        std::uint32_t hint = 0;
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
            const RecordedText::Attribute& recorded = text.attributes[element.firstAttribute + i];
            const std::string_view name = text.view(recorded.name);
            const std::string_view value = text.view(recorded.value);
            // An unchanged element needs no lookup here and no rendering below, as its attributes
            // line up with the original's by index.
            const std::uint32_t at = unchanged ? i : original.findAttribute(other, name, hint);
            if (at == OriginalStream::NONE) {
                writer.writeAttribute(name, value);
                continue;
            }
            hint = at + 1;
            const OriginalStream::Attribute& source = original.attribute(other, at);
            if (unchanged || abx::rendersAs(source.type, source.payload, value)) {
                writer.writeAttribute(name, source.type, source.payload);
                continue;
            }
            writeRetyped(writer, name, source.type, value, payload);
        }
    }

    // Writes the original's pieces of the frame's element that stand before its child number
    // `children` (all of them for UINT32_MAX); TEXT pieces that show only when the text is the original's.
    void writePieces(Frame& frame, std::uint32_t children) {
        if (frame.original == OriginalStream::NONE) return;
        const OriginalStream::Element& element = original.element(frame.original);
        for (; frame.nextPiece < element.pieceCount; ++frame.nextPiece) {
            const OriginalStream::Piece& piece = original.piece(element, frame.nextPiece);
            // Relies on the pieces being in order of childrenBefore: the first one too far along
            // ends the call, and the next call resumes at it.
            if (piece.childrenBefore > children) return;
            const bool isText = abx::tokenKind(piece.token) == TokenKind::TEXT;
            // The text's own pieces stand in for these.
            if (isText && !frame.originalText && !abx::isBlank(piece.payload)) continue;
            // The XML mode's text shows the whitespace among the children of an element with text.
            if (isText && !frame.originalText && xmlMode && !text.text(text.elements[frame.element]).empty()) continue;
            writeToken(writer, piece.token, piece.payload);
        }
    }

    const RecordedText& text;
    const OriginalStream& original;
    const std::vector<ElementMatch>& matches;
    AbxWriter& writer;
    bool xmlMode;
    std::vector<Frame> frames;  // the document, then the open elements, innermost last
    std::string payload;        // of a value read back from its text
};

}  // namespace

void writeToken(AbxWriter& writer, std::uint8_t token, std::string_view payload) {
    writer.writeByte(token);
    const DataType type = abx::dataType(token);
    // The other payloads are taken two bytes at a time, high byte first, so their size must be
    // even: 00 00 01 2C goes out as 0x0000 and 0x012C.
    if (abx::tokenKind(token) == TokenKind::TEXT || abx::hasCountedPayload(type))
        writer.writeString(payload);
    else  // an int, or nothing
        for (std::size_t at = 0; at < payload.size(); at += 2)
            writer.writeShort(static_cast<std::uint16_t>(static_cast<unsigned char>(payload[at]) << 8 |
                                                         static_cast<unsigned char>(payload[at + 1])));
}

void writeRetyped(AbxWriter& writer, std::string_view name, DataType type, std::string_view value, std::string& payload) {
    // The type that comes back is the one written, as it may differ from `type`.
    const std::optional<DataType> readBack = abx::parseValue(type, value, payload);
    if (!readBack)
        writer.writeAttribute(name, value);
    else if (*readBack == DataType::STRING || *readBack == DataType::INTERNED_STRING)
        writer.writeAttribute(name, *readBack, value);  // the text's view: the table keeps it
    else
        writer.writeAttribute(name, *readBack, payload);
}

// `matches` is looked up by the text's element index, so it needs an entry for each element of
// `text`.
void writeWithTypes(const RecordedText& text, const OriginalStream& original, const std::vector<ElementMatch>& matches,
                    AbxWriter& writer, bool xml) {
    TypedWriter(text, original, matches, writer, xml).run();
}

}  // namespace vantrel
