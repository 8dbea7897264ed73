#include "encodeDocument.h"

#include "AbxStreamWriter.h"
#include "OriginalStream.h"
#include "RecordedText.h"
#include "StableViews.h"
#include "TextParser.h"
#include "TextPosition.h"
#include "encodeInStep.h"
#include "matchElements.h"
#include "writeWithTypes.h"

namespace vantrel {

EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options) {
    if (options.typesFrom) {
        if (std::optional<EncodedStream> unedited = encodeInStep(text, *options.typesFrom, options.xml))
            return std::move(*unedited);
        return encodeMatched(text, *options.typesFrom, options.xml);
    }
    // Tokens are written as the text is read; the parser outlives the writer, whose table may
    // view names in the parser's entities.
    TextParser parser(text, options.xml);
    AbxWriter writer;
    writer.startDocument(text.size());  // the stream is rarely larger than the text
    AbxStreamWriter tokens(writer, text, parser);
    parser.parseInto(tokens);
    // Raised once the whole text has parsed, so that a parse error further on is the one reported.
    if (const std::optional<std::size_t> at = tokens.tooLongAt())
        throw parseErrorAt(text, *at, "String longer than 65535 bytes", options.xml);
    writer.endDocument();
    return writer.release();
}

EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom, bool xml) {
    TextParser parser(text, xml);
    // The text is compared with the original before anything is written.
    RecordedText recorded;
    recorded.reserve(text.size());
    StableViews<RecordedText> events(text, recorded);
    parser.parseInto(events);
    recorded.finish();
    const OriginalStream original(typesFrom);
    const std::vector<ElementMatch> matches = matchElements(recorded, original);
    AbxWriter writer;
    writer.startDocument(typesFrom.size());
    writeWithTypes(recorded, original, matches, writer);
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
