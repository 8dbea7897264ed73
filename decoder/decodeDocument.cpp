/*
 * Turns the token stream into a tree in one pass. After the magic and anything ahead of
 * START_DOCUMENT, each token byte goes to TreeBuilder::handle(), which reads that token's payload
 * from the shared reader. The stack of open elements decides where new elements, attributes and
 * text belong, and whether a token is allowed at that point. Any breach of the format throws, so a
 * tree is returned only after END_DOCUMENT with every element closed.
 */
#include "decodeDocument.h"

#include <string_view>
#include <vector>

#include "AbxDecodeError.h"
#include "AbxFormat.h"
#include "XMLByteClasses.h"

namespace pelorin {

namespace {

using abx::DataType;
using abx::TokenKind;

// Passes over tokens ahead of the first START_DOCUMENT, leaving it as the next byte to read.
void skipToStartDocument(AbxReader& reader) {
    for (;;) {
        const std::uint8_t token = reader.readByte();
        if (abx::tokenKind(token) == TokenKind::START_DOCUMENT) {
            // Put back so that handle() reads this token itself and checks its data type.
            reader.unreadByte();
            return;
        }
        reader.skipPayload(abx::dataType(token));
    }
}

// The state of one decode: the tree so far and its open elements, innermost last.
class TreeBuilder {
public:
    TreeBuilder(AbxReader& source, bool multiRootMode)
        : reader(source), multiRoot(multiRootMode), tree(source.internedStrings) {
        // The wrapper is opened first and never closed by a token, so it gets index ROOT and every
        // top-level element finds it as parent.
        if (multiRoot) {
            openElements.push_back(tree.addElement(ElementTree::WRAPPER_NAME, NONE));
        }
    }

    // Handles one token; returns false once END_DOCUMENT has been read.
    bool handle(std::uint8_t token) {
        // One byte carries both the token's kind and the data type of its payload.
        const DataType type = abx::dataType(token);
        switch (abx::tokenKind(token)) {
        case TokenKind::START_DOCUMENT:
            if (type != DataType::NULL_VALUE) throw AbxDecodeError("Invalid START_DOCUMENT data type");
            // A further START_DOCUMENT later in the stream is accepted too and changes nothing.
            return true;
        case TokenKind::END_DOCUMENT:
            if (type != DataType::NULL_VALUE) throw AbxDecodeError("Invalid END_DOCUMENT data type");
            if (!atTopLevel()) throw AbxDecodeError("Unclosed elements at END_DOCUMENT");
            return false;
        case TokenKind::START_TAG: startTag(type); return true;
        case TokenKind::END_TAG: endTag(type); return true;
        case TokenKind::TEXT: text(); return true;
        case TokenKind::ATTRIBUTE: attribute(type); return true;
        default: skipUnnamed(type); return true;
        }
    }

    // Moves the tree out, so it can be called only once, after handle() has returned false. In
    // multi-root mode the wrapper alone satisfies the check.
    ElementTree result() {
        if (tree.size() == 0) throw AbxDecodeError("No root element found");
        return std::move(tree);
    }

private:
    // No element open, or in multi-root mode only the wrapper.
    bool atTopLevel() const { return openElements.size() == (multiRoot ? 1 : 0); }

    void startTag(DataType type) {
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid START_TAG data type");
        const std::uint32_t name = reader.readInternedIndex();
        // An empty stack with a non-empty tree means that the root has already been closed. In
        // multi-root mode the wrapper keeps the stack from being empty, so this never throws
        // there.
        if (openElements.empty() && tree.size() > 0)
            throw AbxDecodeError("Multiple root elements found (use -mr to keep them all)");
        openElements.push_back(tree.addElement(name, openElements.empty() ? NONE : openElements.back()));
    }

    void endTag(DataType type) {
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid END_TAG data type");
        // Checked before back() is used, and it also keeps an END_TAG from closing the wrapper.
        if (atTopLevel()) throw AbxDecodeError("Unexpected END_TAG");
        // Equal names have equal indices, so comparing the indices compares the names.
        if (reader.readInternedIndex() != tree.element(openElements.back()).name)
            throw AbxDecodeError("Mismatched END_TAG");
        openElements.pop_back();
    }

    void text() {
        const std::string_view piece = reader.readString();
        // Tested ahead of the next check, so that blank text between or around top-level elements
        // is dropped without an error.
        if (abx::isBlank(piece)) return;
        // In multi-root mode the wrapper is open, so text at the top level is added to it instead.
        if (openElements.empty()) throw AbxDecodeError("Unexpected TEXT outside of element");
        tree.appendText(openElements.back(), piece);
    }

    void attribute(DataType type) {
        if (atTopLevel()) throw AbxDecodeError("Unexpected ATTRIBUTE");
        // The name precedes the value in the stream, so these two reads must keep their order.
        const std::uint32_t nameIndex = reader.readInternedIndex();
        const std::string_view value = reader.readAttributeValue(type);
        tree.setAttribute(openElements.back(), nameIndex, type, value);
    }

    // A token of kind 5 to 14 may carry nothing, a string or an int.
    void skipUnnamed(DataType type) {
        if (type != DataType::NO_TYPE && type != DataType::STRING && type != DataType::INTERNED_STRING &&
            type != DataType::INT)
            throw AbxDecodeError("Unexpected XML type");
        reader.skipPayload(type);
    }

    AbxReader& reader;
    const bool multiRoot;
    ElementTree tree;
    std::vector<RecordIndex> openElements;
};

}  // namespace

ElementTree decodeDocument(AbxReader& reader, bool multiRoot) {
    if (!reader.readMagic()) throw AbxDecodeError("Invalid magic number");
    skipToStartDocument(reader);
    TreeBuilder builder(reader, multiRoot);
    // The loop ends at END_DOCUMENT; bytes after it are not read here.
    while (builder.handle(reader.readByte())) {
    }
    return builder.result();
}

}  // namespace pelorin
