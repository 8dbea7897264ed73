// Hands a parser's events on to a sink that keeps their views, copying those that would not last.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "viewsInto.h"

namespace vantrel {

// The XML mode decodes values and text into a buffer that its next event reuses; a sink that
// records views (RecordedText, the one-pass writer's joined text) gets them through this adapter,
// which copies every view that does not point into the text and keeps the copy as long as it lives.
template <typename Sink>
class StableViews {
public:
    StableViews(std::string_view parsedText, Sink& receiver) : document(parsedText), sink(receiver) {}

    std::uint32_t startElement(std::string_view name) { return sink.startElement(kept(name)); }
    void attribute(std::string_view name, std::string_view value) { sink.attribute(kept(name), kept(value)); }
    void endElement(std::string_view name, std::uint32_t mark) { sink.endElement(kept(name), mark); }
    void text(std::string_view run) { sink.text(kept(run)); }
    void cdata(std::string_view content) { sink.cdata(kept(content)); }
    void comment(std::string_view content) { sink.comment(kept(content)); }

private:
    std::string_view kept(std::string_view bytes) {
        if (bytes.empty() || abx::viewsInto(document, bytes)) return bytes;
        return copies.emplace_back(bytes);
    }

    std::string_view document;  // the text being parsed
    Sink& sink;
    std::deque<std::string> copies;  // a deque never moves what it holds
};

}  // namespace vantrel
