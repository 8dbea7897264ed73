#include "ParsedText.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantreltest {

namespace {

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else if (byte < 0x20 || byte > 0x7E) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else out += c;
    }
    out += '"';
}

// Writes the events as they come; `open` holds what is still to be closed for each open element.
class TextSink {
public:
    std::uint32_t startElement(std::string_view name) {
        beforeContent();
        appendQuoted(out, name);
        open.push_back({});
        return 0;
    }
    void attribute(std::string_view name, std::string_view value) {
        out += open.back().inAttributes ? ' ' : '[';
        open.back().inAttributes = true;
        appendQuoted(out, name);
        out += '=';
        appendQuoted(out, value);
    }
    void endElement(std::string_view, std::uint32_t) {
        if (open.back().inAttributes) out += ']';
        if (open.back().hasContent) out += '}';
        open.pop_back();
    }
    void text(std::string_view run) { leaf('T', run); }
    void cdata(std::string_view content) { leaf('C', content); }
    void comment(std::string_view content) { leaf('#', content); }

    std::string out;

private:
    struct Open {
        bool inAttributes = false;
        bool hasContent = false;
    };

    void leaf(char kind, std::string_view bytes) {
        beforeContent();
        out += kind;
        appendQuoted(out, bytes);
    }
    void beforeContent() {
        if (open.empty()) return;
        Open& parent = open.back();
        if (parent.inAttributes) out += ']';
        parent.inAttributes = false;
        out += parent.hasContent ? ' ' : '{';
        parent.hasContent = true;
    }

    std::vector<Open> open;
};

// Records the XML mode's events, so that a run put back goes where it belongs, then writes them.
class RecordingSink {
public:
    std::uint32_t startElement(std::string_view name) {
        events.push_back({'S', std::string(name), {}});
        return 0;
    }
    void attribute(std::string_view name, std::string_view value) { events.push_back({'A', std::string(name), std::string(value)}); }
    void endElement(std::string_view, std::uint32_t) { events.push_back({'E', {}, {}}); }
    void text(std::string_view run) { events.push_back({'T', std::string(run), {}}); }
    void cdata(std::string_view content) { events.push_back({'C', std::string(content), {}}); }
    void comment(std::string_view content) { events.push_back({'#', std::string(content), {}}); }
    std::uint64_t textPlace() const { return events.size(); }
    void insertText(std::uint64_t place, std::string_view run) {
        putBack.push_back({place, {'T', std::string(run), {}}});
    }

    std::string written() const {
        std::vector<Event> all;
        for (std::size_t i = 0; i <= events.size(); ++i) {
            for (const auto& [place, event] : putBack)
                if (place == i) all.push_back(event);
            if (i < events.size()) all.push_back(events[i]);
        }
        TextSink sink;
        for (const Event& e : all) {
            if (e.kind == 'S') sink.startElement(e.first);
            if (e.kind == 'A') sink.attribute(e.first, e.second);
            if (e.kind == 'E') sink.endElement({}, 0);
            if (e.kind == 'T') sink.text(e.first);
            if (e.kind == 'C') sink.cdata(e.first);
            if (e.kind == '#') sink.comment(e.first);
        }
        return sink.out;
    }

private:
    struct Event {
        char kind;
        std::string first;
        std::string second;
    };
    std::vector<Event> events;
    std::vector<std::pair<std::uint64_t, Event>> putBack;
};

}  // namespace

std::string parsedText(vantrel::XMLParser& parser) {
    TextSink sink;
    parser.parseInto(sink);
    return sink.out;
}

std::string parsedText(vantrel::XMLModeParser& parser) {
    RecordingSink sink;
    parser.parseInto(sink);
    return sink.written();
}

}  // namespace vantreltest
