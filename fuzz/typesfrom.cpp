// The conversion back with the original's types, on whatever stream the decoder reads: the text
// pelorin writes for it converts back with the stream as its original exactly when it converts
// back without it (but for a root element whose name the text does not carry back), to a stream that decodes to the same text as the plain conversion's, and the
// one-pass conversion of an unedited text, or of one with a value changed, gives what the
// matching of elements gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "abx/abx.h"
#include "encodeDocument.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "types kept: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view original(reinterpret_cast<const char*>(data), size);
    std::string text;
    try {
        text = abx::toXml(original);
    } catch (const abx::DecodeError&) {
        return 0;
    }
    std::string plain;
    try {
        plain = abx::fromXml(text);
    } catch (const abx::ParseError&) {
        // A text vantrel refuses is refused with the original too, before the original is read.
        try {
            abx::fromXml(text, {.xml = false, .typesFrom = original});
        } catch (const abx::ParseError&) {
            return 0;
        }
        fail("a text refused without the original was taken with it");
    }
    std::string typed;
    try {
        typed = abx::fromXml(text, {.xml = false, .typesFrom = original});
    } catch (const abx::DecodeError& error) {
        // Refused as another document's only where the text does not carry the root element's name
        // back (a name that the text cannot hold as it is).
        const bool anotherRoot = std::string_view(error.what()).starts_with("Original stream: its root element is ");
        if (anotherRoot && abx::toXml(plain) != text) return 0;
        fail("a stream that the decoder reads was refused as the original");
    }
    if (abx::toXml(typed) != abx::toXml(plain)) fail("the stream decodes to another text than the plain conversion's");
    if (vantrel::encodeMatched(text, original).joined() != typed) fail("the matching gives other bytes than the one pass");

    // A value changed (a digit put in front of one): the one pass, which takes a text with changed
    // values, gives what the matching gives, bytes or error.
    const std::size_t value = text.find("=\"", size % (text.size() + 1));
    if (value == std::string::npos) return 0;
    std::string changed = text;
    changed.insert(value + 2, 1, static_cast<char>('0' + size % 10));
    const auto outcome = [&](bool matching) {
        try {
            return "bytes " + (matching ? vantrel::encodeMatched(changed, original).joined()
                                        : abx::fromXml(changed, {.xml = false, .typesFrom = original}));
        } catch (const std::exception& error) {
            return std::string("error ") + error.what();
        }
    };
    if (outcome(true) != outcome(false)) fail("the matching and the one pass part on a changed value");
    return 0;
}
