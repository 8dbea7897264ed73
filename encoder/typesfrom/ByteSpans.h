// Bytes of one document kept as 32-bit spans, with the copies of bytes that stand elsewhere.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// A span is 8 bytes where a view is 16: records that keep many of them stay small. A span below
// the document's size is in the document, one from there on in the copies made here, which last
// as long as this object. Document and copies together are at most 4 GiB ("Document too large").
class ByteSpans {
public:
    struct Span {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    // Marks, in place of a text's start, a text that came in several pieces, to be joined.
    static constexpr std::uint32_t JOINED = UINT32_MAX;
    static constexpr const char* TOO_LARGE = "Document too large";

    explicit ByteSpans(std::string_view bytes) : document(bytes) {}

    std::string_view view(Span span) const {
        if (span.at < document.size()) return document.substr(span.at, span.size);
        return std::string_view(copies).substr(span.at - document.size(), span.size);
    }

    // A span of `bytes`, copied unless they stand in the document.
    Span kept(std::string_view bytes) {
        if (bytes.empty()) return {};
        if (bytes.data() < document.data() || bytes.data() + bytes.size() > document.data() + document.size()) return copied(bytes);
        const std::uint64_t at = static_cast<std::uint64_t>(bytes.data() - document.data());
        if (at + bytes.size() > UINT32_MAX) throw std::length_error(TOO_LARGE);
        return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(bytes.size())};
    }
    Span copied(std::string_view bytes) {
        const std::uint64_t at = std::uint64_t{document.size()} + copies.size();
        if (at + bytes.size() > UINT32_MAX) throw std::length_error(TOO_LARGE);
        copies.append(bytes);
        return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(bytes.size())};
    }

    // Adds a non-blank piece to an element's text (empty at first); true when the text has become
    // one of several pieces, to be joined (see join) once all are known.
    static bool addPiece(Span& text, Span piece) {
        if (text.size == 0) {
            text = piece;
            return false;
        }
        if (text.at == JOINED) return false;
        text.at = JOINED;
        return true;
    }

    // The text of an element marked JOINED: what each of its `count` pieces adds to it,
    // `addedBy(i)` (its bytes, or nothing), copied one after the other.
    template <typename AddedBy>
    void join(Span& text, std::uint32_t count, AddedBy addedBy) {
        if (text.at != JOINED) return;
        std::string joined;
        for (std::uint32_t i = 0; i < count; ++i) joined.append(addedBy(i));
        text = copied(joined);
    }

private:
    std::string_view document;
    std::string copies;
};

}  // namespace vantrel
