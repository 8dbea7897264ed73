// Receives the parser's events and writes their tokens as they come, so that no tree is built.
#pragma once

#include "AbxWriter.h"
#include "TextPosition.h"
#include "abx/abx.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

namespace vantrel {

// Writes the tokens of a document as XMLParser::parseInto reads it. A failure of the writer (a
// string too long for the format) is kept until finish(), so that a parse error further on is
// the one reported, as when the whole document is read before anything is written.
class AbxStreamWriter {
public:
    explicit AbxStreamWriter(AbxWriter& destination) : writer(destination) {}

    void startElement(std::string_view name) {
        open.push_back({name, AbxWriter::NOT_IN_TABLE});
        guard(name, [&] { open.back().index = writer.writeStartTag(name); });
    }
    void attribute(std::string_view name, std::string_view value) {
        guard(value, [&] { writer.writeAttribute(name, value); });
    }
    void endElement() {
        guard(open.back().name, [&] { writer.writeEndTag(open.back().name, open.back().index); });
        open.pop_back();
    }
    // Trimmed runs are never empty and never all whitespace.
    void text(std::string_view run) {
        guard(run, [&] { writer.writeText(run); });
    }
    // The section's bytes are character data, kept exactly; the format has no CDATA token.
    void cdata(std::string_view content) {
        if (!content.empty()) guard(content, [&] { writer.writeText(content); });
    }
    void comment(std::string_view) {}

    // The parser's offset in the text, for a failure on a string that is not a view of the text.
    std::function<std::size_t()> parserOffset;

    // Raises the first failure of the writer, if there was one; a parse error with the position
    // in `text` of the string it failed on, named in the message too with `positionInMessage`.
    void finish(std::string_view text, bool positionInMessage) {
        if (!failure) return;
        try {
            std::rethrow_exception(failure);
        } catch (const abx::ParseError& error) {
            const auto at = reinterpret_cast<std::uintptr_t>(failedOn);
            const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
            // A decoded string is not in the text: then where the parser stood.
            const bool inText = at >= begin && at - begin <= text.size();
            throw parseErrorAt(text, inText ? at - begin : failedAt, error.what(), positionInMessage);
        }
    }

private:
    template <typename Write>
    void guard(std::string_view bytes, Write write) {
        if (failure) return;
        try {
            write();
        } catch (const std::exception&) {
            failure = std::current_exception();
            failedOn = bytes.data();
            if (parserOffset) failedAt = parserOffset();
        }
    }

    AbxWriter& writer;
    struct OpenElement {
        std::string_view name;
        std::uint32_t index;  // in the writer's table
    };
    std::vector<OpenElement> open;  // the innermost last
    std::exception_ptr failure;
    const char* failedOn = nullptr;  // the string being written when it failed
    std::size_t failedAt = 0;        // and the parser's offset then, from parserOffset
};

}  // namespace vantrel
