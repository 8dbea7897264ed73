#include "decodeDocument.h"

#include <string_view>
#include <vector>

#include "AbxDecodeError.h"
#include "AbxFormat.h"
#include "renderAttributeValue.h"

namespace pelorin {

namespace {

using abx::DataType;
using abx::TokenKind;

bool isBlank(std::string_view text) {
    for (unsigned char c : text)
        if (c != 0x20 && (c < 0x09 || c > 0x0D)) return false;
    return true;
}

// Passes over tokens ahead of the first START_DOCUMENT, leaving it as the next byte to read.
void skipToStartDocument(AbxReader& reader) {
    for (;;) {
        const std::uint8_t token = reader.readByte();
        if (abx::tokenKind(token) == TokenKind::START_DOCUMENT) {
            reader.unreadByte();
            return;
        }
        switch (abx::dataType(token)) {
        case DataType::NO_TYPE:
        case DataType::NULL_VALUE:
        case DataType::TRUE_VALUE:
        case DataType::FALSE_VALUE: break;
        case DataType::STRING:
        case DataType::INTERNED_STRING: reader.readString(); break;
        case DataType::HEX_BYTES:
        case DataType::BASE64_BYTES: reader.skip(reader.readShort()); break;
        case DataType::INT:
        case DataType::HEX_INT: reader.readInt(); break;
        case DataType::LONG:
        case DataType::HEX_LONG: reader.readLong(); break;
        case DataType::FLOAT: reader.readFloat(); break;
        case DataType::DOUBLE: reader.readDouble(); break;
        default: throw AbxDecodeError("Unexpected XML type");
        }
    }
}

// The state of one decode: the open elements, innermost last, and the root once there is one.
class TreeBuilder {
public:
    TreeBuilder(AbxReader& source, bool multiRootMode) : reader(source), multiRoot(multiRootMode) {
        if (multiRoot) {
            root = std::make_shared<XMLElement>("root");
            openElements.push_back(root);
        }
    }

    // Handles one token; returns false once END_DOCUMENT has been read.
    bool handle(std::uint8_t token) {
        const DataType type = abx::dataType(token);
        switch (abx::tokenKind(token)) {
        case TokenKind::START_DOCUMENT:
            if (type != DataType::NULL_VALUE) throw AbxDecodeError("Invalid START_DOCUMENT data type");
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

    std::shared_ptr<XMLElement> result() {
        if (!root) throw AbxDecodeError("No root element found");
        return std::move(root);
    }

private:
    // No element open, or in multi-root mode only the wrapper.
    bool atTopLevel() const { return openElements.size() == (multiRoot ? 1 : 0); }

    void startTag(DataType type) {
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid START_TAG data type");
        auto element = std::make_shared<XMLElement>(reader.readInternedString());
        if (openElements.empty()) {
            if (root) throw AbxDecodeError("Multiple root elements found (use -mr to keep them all)");
            root = element;
        } else {
            openElements.back()->children.push_back(element);
        }
        openElements.push_back(std::move(element));
    }

    void endTag(DataType type) {
        if (type != DataType::INTERNED_STRING) throw AbxDecodeError("Invalid END_TAG data type");
        if (atTopLevel()) throw AbxDecodeError("Unexpected END_TAG");
        if (reader.readInternedString() != openElements.back()->name) throw AbxDecodeError("Mismatched END_TAG");
        openElements.pop_back();
    }

    void text() {
        const std::string_view piece = reader.readString();
        if (isBlank(piece)) return;
        if (openElements.empty()) throw AbxDecodeError("Unexpected TEXT outside of element");
        openElements.back()->text += piece;
    }

    void attribute(DataType type) {
        if (atTopLevel()) throw AbxDecodeError("Unexpected ATTRIBUTE");
        const std::string& name = reader.readInternedString();
        std::string value = renderAttributeValue(reader, type);
        openElements.back()->attributes.set(name, std::move(value));
    }

    void skipUnnamed(DataType type) {
        switch (type) {
        case DataType::NO_TYPE: break;
        case DataType::STRING:
        case DataType::INTERNED_STRING: reader.readString(); break;
        case DataType::INT: reader.readInt(); break;
        default: throw AbxDecodeError("Unexpected XML type");
        }
    }

    AbxReader& reader;
    const bool multiRoot;
    std::vector<std::shared_ptr<XMLElement>> openElements;
    std::shared_ptr<XMLElement> root;
};

}  // namespace

std::shared_ptr<XMLElement> decodeDocument(AbxReader& reader, bool multiRoot) {
    if (!reader.readMagic()) throw AbxDecodeError("Invalid magic number");
    skipToStartDocument(reader);
    TreeBuilder builder(reader, multiRoot);
    while (builder.handle(reader.readByte())) {
    }
    return builder.result();
}

}  // namespace pelorin
