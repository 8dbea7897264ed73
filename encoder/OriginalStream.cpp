/*
 * Indexes a binary token stream into flat arrays of elements, attributes and text or other pieces,
 * checking its structure on the way. One forward pass appends the records in token order and notes
 * each one's owner in parallel arrays. The records are then grouped by owner, so that an element
 * needs only a start and a count to reach its children, pieces and attributes. Element 0 stands
 * for the document itself, which makes top-level pieces and the root element ordinary members of
 * an owner.
 */
#include "OriginalStream.h"

#include <algorithm>
#include <string>

#include "ByteClasses.h"
#include "ByteSpanReader.h"
#include "abx/abx.h"
#include "groupByOwner.h"

namespace vantrel {

namespace {

using abx::DataType;
using abx::DecodeError;
using abx::TokenKind;

// Reads tokens as the decoder does and checks the same structure.
class StreamIndexer {
public:
    // After the magic, which the caller has checked.
    explicit StreamIndexer(std::string_view bytes) : reader(bytes.substr(abx::MAGIC.size())) {}

    // Fills the records (children and pieces not yet grouped).
    void run(std::vector<OriginalStream::Element>& elements, std::vector<OriginalStream::Attribute>& attributes,
             std::vector<OriginalStream::Piece>& pieces, JoinedText& texts) {
        skipToStartDocument();
        // Element 0 stays at the bottom of `open`, so `open.size() == 1` means that no element is
        // open, and `open.back()` is valid throughout the loop.
        elements.emplace_back();  // the document
        parents.push_back(OriginalStream::NONE);
        open.push_back(0);
        for (;;) {
            const std::uint8_t token = reader.readByte();
            const DataType type = abx::dataType(token);
            switch (abx::tokenKind(token)) {
            case TokenKind::START_DOCUMENT:
                if (type != DataType::NULL_VALUE) throw DecodeError("Invalid START_DOCUMENT data type");
                // The first START_DOCUMENT has already been passed over; a further one is kept as
                // a piece of whatever is open.
                addPiece(pieces, elements, token, {});
                break;
            case TokenKind::END_DOCUMENT:
                if (type != DataType::NULL_VALUE) throw DecodeError("Invalid END_DOCUMENT data type");
                if (open.size() > 1) throw DecodeError("Unclosed elements at END_DOCUMENT");
                if (elements.size() == 1) throw DecodeError("No root element found");
                // This is the only normal way out of the loop; bytes after END_DOCUMENT are not
                // read.
                return;
            case TokenKind::START_TAG: {
                if (type != DataType::INTERNED_STRING) throw DecodeError("Invalid START_TAG data type");
                const std::string_view name = readInterned();
                // With nothing open, a second entry in `elements` means that a root has already
                // been started.
                if (open.size() == 1 && elements.size() > 1) throw DecodeError("Multiple root elements found");
                const auto index = static_cast<std::uint32_t>(elements.size());
                elements.emplace_back().name = name;
                // `parents` grows in step with `elements`, so both share one index, which is also
                // document order.
                parents.push_back(open.back());
                ++elements[open.back()].childCount;
                open.push_back(index);
                break;
            }
            case TokenKind::END_TAG:
                if (type != DataType::INTERNED_STRING) throw DecodeError("Invalid END_TAG data type");
                if (open.size() == 1) throw DecodeError("Unexpected END_TAG");
                // The name goes through readInterned even though it is only compared, because it
                // may add an entry to the table that later indexes count on.
                if (readInterned() != elements[open.back()].name) throw DecodeError("Mismatched END_TAG");
                open.pop_back();
                break;
            case TokenKind::TEXT: {
                const std::string_view text = reader.readString();
                const bool blank = abx::isBlank(text);
                if (!blank && open.size() == 1) throw DecodeError("Unexpected TEXT outside of element");
                OriginalStream::Element& owner = elements[open.back()];
                // Blank text does not join the owner's text but is still recorded as a piece, so
                // whitespace between elements is kept, even outside the root.
                if (!blank) texts.append(owner.text, owner.joined, text);
                addPiece(pieces, elements, token, text);
                break;
            }
            case TokenKind::ATTRIBUTE: {
                if (open.size() == 1) throw DecodeError("Unexpected ATTRIBUTE");
                const std::string_view name = readInterned();
                if (type == DataType::NO_TYPE || type > DataType::FALSE_VALUE) throw DecodeError("Unexpected attribute data type");
                const std::string_view payload = type == DataType::INTERNED_STRING ? readInterned() : reader.readPayload(type);
                // An attribute may follow a child that has its own: owners 1, 2, 1 clear the flag
                // at the third, since 2 > 1. While the flag holds, owners never decrease and the
                // attributes are already grouped.
                if (!attributeOwners.empty() && attributeOwners.back() > open.back()) attributesInOrder = false;
                attributes.push_back({name, payload, type});
                attributeOwners.push_back(open.back());
                break;
            }
            default:  // kinds 5 to 14 may carry nothing, a string or an int
                if (type != DataType::NO_TYPE && type != DataType::STRING && type != DataType::INTERNED_STRING &&
                    type != DataType::INT)
                    throw DecodeError("Unexpected XML type");
                addPiece(pieces, elements, token, reader.readPayload(type));
            }
        }
    }

    std::vector<std::uint32_t> parents;  // per element
    std::vector<std::uint32_t> attributeOwners;
    std::vector<std::uint32_t> pieceOwners;
    bool attributesInOrder = true;

private:
    // Passes over the tokens ahead of the first START_DOCUMENT, and over that one.
    void skipToStartDocument() {
        for (;;) {
            const std::uint8_t token = reader.readByte();
            if (abx::tokenKind(token) == TokenKind::START_DOCUMENT) {
                if (abx::dataType(token) != DataType::NULL_VALUE) throw DecodeError("Invalid START_DOCUMENT data type");
                return;
            }
            // The payload is read only to move the reader on to the next token.
            reader.readPayload(abx::dataType(token));
        }
    }

    void addPiece(std::vector<OriginalStream::Piece>& pieces, std::vector<OriginalStream::Element>& elements,
                  std::uint8_t token, std::string_view payload) {
        // The child count at this moment places the piece among its owner's children: in
        // `<a>x<b/>y</a>`, x gets 0 and y gets 1.
        pieces.push_back({payload, elements[open.back()].childCount, token});
        pieceOwners.push_back(open.back());
    }

    std::string_view readInterned() {
        const std::uint16_t index = reader.readShort();
        // The marker introduces a new string, which takes the next index in the table; any other
        // value must refer to one already there. Element and attribute names and interned
        // attribute values share this table.
        if (index == abx::NEW_STRING_MARKER) return table.emplace_back(reader.readString());
        if (index >= table.size()) throw DecodeError("Invalid interned string index");
        return table[index];
    }

    abx::ByteSpanReader reader;
    std::vector<std::string_view> table;
    std::vector<std::uint32_t> open;  // the document, then the open elements, innermost last
};

}  // namespace

OriginalStream::OriginalStream(std::string_view bytes) {
    try {
        read(bytes);
    } catch (const DecodeError& error) {
        // The prefix tells errors in this stream from those of other decoding; other exception
        // types pass through unchanged.
        throw DecodeError(std::string("Original stream: ") + error.what());
    }
}

void OriginalStream::read(std::string_view bytes) {
    // The length is tested first, as std::equal reads as many bytes as the magic has.
    if (bytes.size() < abx::MAGIC.size() || !std::equal(abx::MAGIC.begin(), abx::MAGIC.end(), bytes.begin(),
                                                         [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); }))
        throw DecodeError("Invalid magic number");
    StreamIndexer indexer(bytes);
    indexer.run(elements, attributes, pieces, texts);

    // Children: the elements in document order, grouped by parent.
    children.resize(elements.size() - 1);
    // Child entries are element indexes, starting at 1 because the document is nobody's child;
    // `childOwners` drops the first parent to stay aligned with them.
    for (std::uint32_t i = 1; i < elements.size(); ++i) children[i - 1] = i;
    std::vector<std::uint32_t> childOwners(indexer.parents.begin() + 1, indexer.parents.end());
    const std::vector<std::uint32_t> childStarts = groupByOwner(children, childOwners, elements.size());
    const std::vector<std::uint32_t> pieceStarts = groupByOwner(pieces, indexer.pieceOwners, elements.size());
    std::vector<std::uint32_t> attributeStarts;
    if (indexer.attributesInOrder) {
        attributeStarts.assign(elements.size() + 1, static_cast<std::uint32_t>(attributes.size()));
        // Going backwards leaves each owner with its lowest attribute index. For three elements
        // and owners 1, 1, 2, the starts go from 3, 3, 3, 3 to 3, 0, 2, 3.
        for (std::size_t i = indexer.attributeOwners.size(); i-- > 0;) attributeStarts[indexer.attributeOwners[i]] = static_cast<std::uint32_t>(i);
        // An element without attributes takes the start of the next one, which makes its count 0:
        // 3, 0, 2, 3 becomes 0, 0, 2, 3. The extra last entry closes the final range.
        for (std::size_t e = elements.size(); e-- > 0;) attributeStarts[e] = std::min(attributeStarts[e], attributeStarts[e + 1]);
    } else {
        attributeStarts = groupByOwner(attributes, indexer.attributeOwners, elements.size());
    }
    for (std::size_t e = 0; e < elements.size(); ++e) {
        Element& element = elements[e];
        element.firstChild = childStarts[e];
        element.firstPiece = pieceStarts[e];
        element.pieceCount = pieceStarts[e + 1] - pieceStarts[e];
        element.firstAttribute = attributeStarts[e];
        // A range ends where the next owner's begins. The child count is not set here because the
        // pass over the tokens has already counted it.
        element.attributeCount = attributeStarts[e + 1] - attributeStarts[e];
    }
}

// `position` is a guess relative to the owner's first attribute, tried before the scan, so callers
// that meet attributes in the same order avoid searching. The result is relative too, or NONE. If
// a name occurs twice, a matching guess wins over the first occurrence.
std::uint32_t OriginalStream::findAttribute(const Element& owner, std::string_view name, std::uint32_t position) const {
    if (position < owner.attributeCount && attributes[owner.firstAttribute + position].name == name) return position;
    for (std::uint32_t i = 0; i < owner.attributeCount; ++i)
        if (attributes[owner.firstAttribute + i].name == name) return i;
    return NONE;
}

}  // namespace vantrel
