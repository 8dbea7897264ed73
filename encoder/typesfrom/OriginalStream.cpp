#include "OriginalStream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ByteSpanReader.h"
#include "TokenWalk.h"
#include "XMLByteClasses.h"
#include "abxErrors.h"
#include "groupByOwner.h"

namespace vantrel {

namespace {

using abx::DataType;
using abx::DecodeError;
using abx::TokenKind;

// The records of the stream's tokens, as abx::TokenWalk finds them in their place.
class StreamIndexer {
public:
    static constexpr const char* MULTIPLE_ROOTS = "Multiple root elements found";

    // After the magic, which the caller has checked; the stream is at most 4 GiB long.
    StreamIndexer(std::string_view bytes, std::vector<std::string_view>& names, std::vector<OriginalStream::Element>& elementRecords,
                  std::vector<OriginalStream::StoredAttribute>& attributeRecords, std::vector<OriginalStream::StoredPiece>& pieceRecords,
                  ByteSpans& spans)
        : stream(bytes), reader(bytes.substr(abx::MAGIC.size())), table(names), elements(elementRecords),
          attributes(attributeRecords), pieces(pieceRecords), texts(spans) {}

    // Fills the records (children and pieces not yet grouped).
    void run() {
        abx::skipToStartDocument(reader);
        elements.emplace_back();  // the document
        parents.push_back(OriginalStream::NONE);
        open.push_back(0);
        abx::TokenWalk<abx::ByteSpanReader, StreamIndexer> walk(reader, *this);
        while (walk.next()) {
        }
    }

    // Where the reader stands in the stream, the magic included.
    std::size_t offset() const { return abx::MAGIC.size() + reader.position(); }

    // The first START_DOCUMENT opens the document; a later one is one of its pieces.
    void startDocument() {
        if (started) addPiece(abx::tokenByte(TokenKind::START_DOCUMENT, DataType::NULL_VALUE), {});
        started = true;
    }
    // The name's index in the table.
    template <bool>
    std::uint32_t readStartTag() {
        readInterned();
        return static_cast<std::uint32_t>(lastIndex);
    }
    void startTag(std::uint32_t name) {
        const auto index = static_cast<std::uint32_t>(elements.size());
        elements.emplace_back().name = name;
        parents.push_back(open.back());
        ++elements[open.back()].childCount;
        open.push_back(index);
    }
    template <bool>
    std::string_view readEndTag() {
        return readInterned();
    }
    bool closes(std::string_view name) const { return name == table[elements[open.back()].name]; }
    void endTag() { open.pop_back(); }
    void text(std::uint8_t token, std::string_view text, bool blank) {
        OriginalStream::Element& owner = elements[open.back()];
        if (!blank && ByteSpans::addPiece(owner.text, texts.kept(text))) ++joinedTexts;
        addPiece(token, text);
    }
    template <bool>
    void attribute(DataType type) {
        readInterned();
        const auto name = static_cast<std::uint32_t>(lastIndex);
        if (!abx::isAttributeType(type)) throw DecodeError("Unexpected attribute data type");
        const std::string_view payload = type == DataType::INTERNED_STRING ? readInterned() : reader.readPayload(type);
        const OriginalStream::StoredAttribute attribute{
            name, payload.empty() ? 0 : static_cast<std::uint32_t>(payload.data() - stream.data()),
            static_cast<std::uint16_t>(payload.size()), type};  // an empty payload may view nothing
        // An element's attributes stand together, unless one comes after its children.
        OriginalStream::Element& owner = elements[open.back()];
        if (owner.attributeCount == 0) owner.firstAttribute = static_cast<std::uint32_t>(attributes.size());
        if (owner.firstAttribute + owner.attributeCount == attributes.size()) {
            attributes.push_back(attribute);
        } else {
            late.push_back(attribute);
            lateOwners.push_back(open.back());
        }
        ++owner.attributeCount;
    }
    void unnamed(std::uint8_t token, std::string_view payload) { addPiece(token, payload); }

    std::vector<std::uint32_t> parents;  // per element
    std::vector<std::uint32_t> pieceOwners;
    // Attributes that came after their element's children, and their elements.
    std::vector<OriginalStream::StoredAttribute> late;
    std::vector<std::uint32_t> lateOwners;
    std::size_t joinedTexts = 0;  // texts of several pieces

private:
    void addPiece(std::uint8_t token, std::string_view payload) {
        // A payload is at most 65535 bytes; an empty one may view nothing.
        pieces.push_back({payload.empty() ? 0 : static_cast<std::uint32_t>(payload.data() - stream.data()),
                          elements[open.back()].childCount, static_cast<std::uint16_t>(payload.size()), token});
        pieceOwners.push_back(open.back());
    }

    // Also sets lastIndex.
    std::string_view readInterned() {
        const std::uint16_t index = reader.readShort();
        if (index == abx::NEW_STRING_MARKER) {
            lastIndex = table.size();
            return table.emplace_back(reader.readString());
        }
        if (index >= table.size()) throw DecodeError("Invalid interned string index");
        lastIndex = index;
        return table[index];
    }

    std::string_view stream;
    abx::ByteSpanReader reader;
    std::vector<std::string_view>& table;
    std::vector<OriginalStream::Element>& elements;
    std::vector<OriginalStream::StoredAttribute>& attributes;
    std::vector<OriginalStream::StoredPiece>& pieces;
    ByteSpans& texts;
    std::size_t lastIndex = 0;
    bool started = false;
    std::vector<std::uint32_t> open;  // the document, then the open elements, innermost last
};

}  // namespace

OriginalStream::OriginalStream(std::string_view original) : stream(original), bytes(original) {
    try {
        read();
    } catch (const DecodeError& error) {
        throw DecodeError(std::string("Original stream: ") + error.what(), error.offset);
    }
}

void OriginalStream::read() {
    if (!abx::startsWithMagic(stream)) throw DecodeError("Invalid magic number");
    if (stream.size() > UINT32_MAX) throw DecodeError("Document too large");
    StreamIndexer indexer(stream, table, elements, attributes, pieces, bytes);
    // Room for the records of a typical stream, so that they are seldom moved.
    elements.reserve(std::min<std::size_t>(stream.size() / 16, 1 << 22));
    attributes.reserve(std::min<std::size_t>(stream.size() / 8, 1 << 23));
    indexer.parents.reserve(elements.capacity());
    try {
        indexer.run();
    } catch (DecodeError& error) {
        error.offset = indexer.offset();
        throw;
    }

    // Children: the elements in document order, grouped by parent.
    children.resize(elements.size() - 1);
    for (std::uint32_t i = 1; i < elements.size(); ++i) children[i - 1] = i;
    std::vector<std::uint32_t> childOwners(indexer.parents.begin() + 1, indexer.parents.end());
    const std::vector<std::uint32_t> childStarts = groupByOwner(children, childOwners, elements.size());
    const std::vector<std::uint32_t> pieceStarts = groupByOwner(pieces, indexer.pieceOwners, elements.size());
    if (!indexer.late.empty()) {
        // Each element's late attributes join its others, in the order they came.
        std::vector<std::uint32_t> lateCount(elements.size(), 0);
        for (const std::uint32_t owner : indexer.lateOwners) ++lateCount[owner];
        std::vector<std::uint32_t> owners(attributes.size());
        for (std::uint32_t e = 0; e < elements.size(); ++e)
            std::fill_n(owners.begin() + elements[e].firstAttribute, elements[e].attributeCount - lateCount[e], e);
        attributes.insert(attributes.end(), indexer.late.begin(), indexer.late.end());
        owners.insert(owners.end(), indexer.lateOwners.begin(), indexer.lateOwners.end());
        const std::vector<std::uint32_t> starts = groupByOwner(attributes, owners, elements.size());
        for (std::size_t e = 0; e < elements.size(); ++e) elements[e].firstAttribute = starts[e];
    }
    for (std::size_t e = 0; e < elements.size(); ++e) {
        Element& element = elements[e];
        element.firstChild = childStarts[e];
        element.firstPiece = pieceStarts[e];
        element.pieceCount = pieceStarts[e + 1] - pieceStarts[e];
        if (indexer.joinedTexts == 0) continue;
        const auto addedBy = [&](std::uint32_t i) {
            const Piece added = piece(element, i);
            const bool text = abx::tokenKind(added.token) == TokenKind::TEXT && !abx::isBlank(added.payload);
            return text ? added.payload : std::string_view();
        };
        try {
            bytes.join(element.text, element.pieceCount, addedBy);
        } catch (const std::length_error& error) {
            throw DecodeError(error.what());
        }
    }
}

std::uint32_t OriginalStream::findAttribute(const Element& owner, std::string_view name, std::uint32_t position) const {
    if (position < owner.attributeCount && table[attributes[owner.firstAttribute + position].name] == name) return position;
    for (std::uint32_t i = 0; i < owner.attributeCount; ++i)
        if (table[attributes[owner.firstAttribute + i].name] == name) return i;
    return NONE;
}

}  // namespace vantrel
