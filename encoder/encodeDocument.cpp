#include "encodeDocument.h"

#include <string>

#include "AbxStreamWriter.h"
#include "OriginalStream.h"
#include "RecordedText.h"
#include "TextParser.h"
#include "TextPosition.h"
#include "encodeInStep.h"
#include "insertTexts.h"
#include "matchElements.h"
#include "writeWithTypes.h"

namespace vantrel {

namespace {

// Tokens are written as the text is read; the parser outlives the writer, whose table may view
// names in the parser's entities. Returns the runs of text that the XML mode puts back into the
// written stream (see PlacesText).
std::vector<PlacedText> encodeWith(std::string_view text, bool xml, AbxWriter& writer,
                                   const std::function<void(std::size_t)>& passed = {}) {
    TextParser parser(text, xml);
    if (passed) parser.whenPassed(passed);
    writer.startDocument();
    AbxStreamWriter tokens(writer, parser);
    parser.parseInto(tokens);
    // Raised once the whole text has parsed, so that a parse error further on is the one reported.
    if (const std::optional<std::size_t> at = tokens.tooLongAt())
        throw parseErrorAt(parser.text(), *at, "String longer than 65535 bytes", xml);
    writer.endDocument();
    return std::move(tokens.runsPutBack());
}

// The stream with the original's types: the one pass for an unedited text, else the matching.
InStepStream encodeWithTypes(std::string_view text, std::string_view typesFrom, bool xml) {
    if (std::optional<InStepStream> unedited = encodeInStep(text, typesFrom, xml)) return std::move(*unedited);
    return {{}, encodeMatched(text, typesFrom, xml)};
}

}  // namespace

void encodeDocument(std::string_view text, const abx::FromXmlOptions& options, const AbxWriter::Destination& destination,
                    const std::function<void(std::size_t)>& passed) {
    if (options.typesFrom) {
        const InStepStream stream = encodeWithTypes(text, *options.typesFrom, options.xml);
        if (!stream.copied.empty()) destination(stream.copied);
        stream.written.forEachBlock(destination);
        return;
    }
    if (options.xml) {
        // Held whole: a run of text may be put back anywhere before the end.
        encodeDocument(text, options).forEachBlock(destination);
        return;
    }
    AbxWriter writer(destination);
    encodeWith(text, false, writer, passed);
}

EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options) {
    if (options.typesFrom) {
        InStepStream stream = encodeWithTypes(text, *options.typesFrom, options.xml);
        if (!stream.copied.empty()) stream.written.blocks.insert(stream.written.blocks.begin(), abx::ByteBuffer())->append(stream.copied);
        return std::move(stream.written);
    }
    AbxWriter writer;
    std::vector<PlacedText> putBack = encodeWith(text, options.xml, writer);
    if (putBack.empty()) return writer.release();
    return insertTexts(writer.release(), std::move(putBack));
}

EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom, bool xml) {
    TextParser parser(text, xml);
    // The text is compared with the original before anything is written.
    RecordedText recorded(text);
    recorded.reserve(text.size());
    parser.parseInto(recorded);
    recorded.finish();
    const OriginalStream original(typesFrom);
    // A text converted from another store would keep none of its types: it is refused.
    const std::string_view originalRoot = original.name(original.element(original.child(original.element(0), 0)));
    const std::string_view textRoot = recorded.name(recorded.elements[recorded.child(recorded.elements[0], 0)]);
    if (originalRoot != textRoot)
        throw abx::DecodeError("Original stream: its root element is '" + std::string(originalRoot) + "', the text's is '" +
                               std::string(textRoot) + "'");
    const std::vector<ElementMatch> matches = matchElements(recorded, original);
    AbxWriter writer;
    writer.startDocument();
    writeWithTypes(recorded, original, matches, writer, xml);
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
