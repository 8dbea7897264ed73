#include "encodeDocument.h"

#include <cassert>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AbxStreamWriter.h"
#include "OriginalStream.h"
#include "RecordedText.h"
#include "TextParser.h"
#include "TextPosition.h"
#include "encodeInStep.h"
#include "matchElements.h"
#include "writeWithTypes.h"

namespace vantrel {

// Compiled in parseXmlModeRecorded.cpp.
extern template void XMLModeParser::parseInto<RecordedText>(RecordedText&);

namespace {

// Tokens are written as the text is read, handed to `destination` as blocks fill (kept by the
// writer when it is empty). In the XML mode, a text whose whitespace turned out to be text where
// it had been dropped as layout is read a second time: the first run hands over no more blocks
// once it knows, `restart` (when set) drops those it handed over, and the second run hands over
// the whole stream. The parser outlives the writer, whose table may view names in its entities.
EncodedStream encodeWith(std::string_view text, bool xml, const AbxWriter::Destination& destination,
                         const std::function<void()>& restart = {}, const std::function<void(std::size_t)>& passed = {}) {
    std::vector<std::uint64_t> textElements;
    for (;;) {
        [[maybe_unused]] const bool secondRun = !textElements.empty();
        TextParser parser(text, xml, std::move(textElements));
        if (passed) parser.whenPassed(passed);
        AbxWriter writer(destination ? AbxWriter::Destination([&](std::string_view block) {
            if (parser.textAfterLayout().empty()) destination(block);
        }) : AbxWriter::Destination());
        writer.startDocument();
        AbxStreamWriter tokens(writer, parser);
        parser.parseInto(tokens);
        if (!parser.textAfterLayout().empty()) {
            assert(!secondRun);  // it knows every element whose whitespace is text
            textElements = parser.textAfterLayout();
            if (restart) restart();
            continue;
        }
        // Raised once the whole text has parsed, so that a parse error further on is the one reported.
        if (const std::optional<std::size_t> at = tokens.tooLongAt())
            throw parseErrorAt(parser.text(), *at, "String longer than 65535 bytes", xml);
        writer.endDocument();
        return writer.release();
    }
}

// The stream with the original's types: the one pass for an unedited text, else the matching.
InStepStream encodeWithTypes(std::string_view text, std::string_view typesFrom, bool xml) {
    if (std::optional<InStepStream> unedited = encodeInStep(text, typesFrom, xml)) return std::move(*unedited);
    return {{}, encodeMatched(text, typesFrom, xml)};
}

}  // namespace

void encodeDocument(std::string_view text, const abx::FromXmlOptions& options, const AbxWriter::Destination& destination,
                    const std::function<void()>& restart, const std::function<void(std::size_t)>& passed) {
    if (options.typesFrom) {
        // The one pass hands its blocks as they come; should the text part from the original, the
        // matching's stream is handed whole after `restart`. Without `restart`, none leaves early.
        bool handed = false;
        const AbxWriter::Destination early = [&](std::string_view block) {
            handed = true;
            destination(block);
        };
        std::optional<InStepStream> stream =
            encodeInStep(text, *options.typesFrom, options.xml, restart ? early : AbxWriter::Destination(), passed);
        if (!stream) {
            if (handed) restart();
            stream = InStepStream{{}, encodeMatched(text, *options.typesFrom, options.xml)};
        }
        if (!stream->copied.empty()) destination(stream->copied);
        stream->written.forEachBlock(destination);
        return;
    }
    encodeWith(text, options.xml, destination, restart, passed);
}

EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options) {
    if (options.typesFrom) {
        InStepStream stream = encodeWithTypes(text, *options.typesFrom, options.xml);
        if (!stream.copied.empty()) stream.written.blocks.insert(stream.written.blocks.begin(), abx::ByteBuffer())->append(stream.copied);
        return std::move(stream.written);
    }
    return encodeWith(text, options.xml, {});
}

EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom, bool xml) {
    std::vector<std::uint64_t> textElements;
    for (;;) {
        TextParser parser(text, xml, std::move(textElements));
        // The text is compared with the original before anything is written.
        RecordedText recorded(text);
        recorded.reserve(text.size());
        parser.parseInto(recorded);
        if (!parser.textAfterLayout().empty()) {
            textElements = parser.textAfterLayout();  // read again with every run in its place
            continue;
        }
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
}

}  // namespace vantrel
