// The names the writer expects next are compared with the text before the parser scans for a
// name's end: with the guesses and without them, every text gives the same stream, or the same
// error at the same offset.
#include "AbxStreamWriter.h"
#include "AbxWriter.h"
#include "TextParser.h"
#include "XMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace nameGuessTest {

using vantrel::AbxStreamWriter;

// AbxStreamWriter without the guesses: the parser scans every name.
class Unguessed {
public:
    explicit Unguessed(AbxStreamWriter& sink) : tokens(sink) {}
    std::uint32_t startElement(std::string_view name) { return tokens.startElement(name); }
    void attribute(std::string_view name, std::string_view value) { tokens.attribute(name, value); }
    void endElement(std::string_view name, std::uint32_t mark) { tokens.endElement(name, mark); }
    void text(std::string_view run) { tokens.text(run); }
    void cdata(std::string_view content) { tokens.cdata(content); }
    void comment(std::string_view content) { tokens.comment(content); }

private:
    AbxStreamWriter& tokens;
};

static_assert(vantrel::GuessesNames<AbxStreamWriter>);
static_assert(!vantrel::GuessesNames<Unguessed>);

// The stream, or "error: ", the message and the offset, or where the first string too long stands.
std::string encode(std::string_view text, bool guessing) {
    vantrel::TextParser parser(text, false);
    vantrel::AbxWriter writer;
    AbxStreamWriter tokens(writer, parser);
    Unguessed unguessed(tokens);
    vantrel::XMLParser reader(text);
    try {
        writer.startDocument();
        reader.skipDeclaration();
        if (guessing)
            reader.parseInto(tokens);
        else
            reader.parseInto(unguessed);
        if (tokens.tooLongAt()) return "too long at " + std::to_string(*tokens.tooLongAt());
        writer.endDocument();
    } catch (const abx::ParseError& error) {
        return "error: " + std::string(error.what()) + " at " + std::to_string(error.offset);
    }
    return writer.release().joined();
}

// The text is held in a buffer of its exact size, so that a sanitizer sees any read past its end
// (the parser looks ahead for the next names where it does not guess them).
void expectSameWithAndWithoutGuesses(std::string_view text) {
    SCOPED_TRACE(std::string(text));
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    const std::string_view held(exact.get(), text.size());
    EXPECT_EQ(encode(held, true), encode(held, false));
}

TEST(NameGuess, TextsThatNearlyRepeatAGuessedName) {
    for (const std::string_view text : {
             // Attribute names: a prefix, a longer name, spacing before '=', and after a guessed name a
             // slip that is refused: an empty name, a name with a space, a quote or a '>'.
             "<r><a b='1'/><a bc='2'/><a b='3'/></r>",
             "<r><a bc='1'/><a b='2'/></r>",
             "<r><a b='1'/><a b ='2'/><a\tb\n=\"3\"/></r>",
             "<r><a ='1'/><a ='2'/><a x='3'/></r>",
             "<r><a b c='1'/><a b c='2'/><a b  c='3'/></r>",
             "<r><a b='1'/><a b c='2'/></r>",
             "<r><a b='1'/><a b\"='2'/></r>",
             "<r><a b='1'/><a b><c d='2'/></a></r>",
             "<r><a name='1' flags='2'/><a name='3' flags='4' extra='5'/><a flags='6' name='7'/></r>",
             "<r><a abcdefghijklmnopq='1'/><a abcdefghijklmnopr='2'/><a abcdefghijklmnopq='3'/></r>",
             // Element names: a prefix, a longer one, another byte after the name.
             "<r><ab/><ab/><a/><abc/><ab\t/><ab\n></ab\n></r>",
             "<r><item/><item x='1'/><items/><item></item ></r>",
             // Errors just after a guessed name.
             "<r><a b='1'/><a b=",
             "<r><a b='1'/><a b='2",
             "<r><a b='1'/><a b=2/>",
             "<r><a b='1'/><a b",
             "<r><a/><a",
             "<r><a/><a/",
             "<r><a></a><a></ab></r>",
             "<r><a></a><a></a",
             // A guessed name standing last in the text.
             "<r><a b='1'/><a b='2'/></r>",
             "<r><a/><a/></r>",
         })
        expectSameWithAndWithoutGuesses(text);
}

TEST(NameGuess, AGuessedAttributeWithAValueTooLongIsRefused) {
    const std::string text = "<r><a b='1'/><a b='" + std::string(65536, 'v') + "'/></r>";
    EXPECT_EQ(encode(text, true), "too long at 19");
    expectSameWithAndWithoutGuesses(text);
}

// Seeded random texts from pieces that make guesses hit, nearly hit and fail, well formed or not.
TEST(NameGuess, RandomTextsGiveTheSameStream) {
    static const std::string_view PIECES[] = {
        "<a", "<ab", "< a", "<a\n", " b='1'", " bc=\"2\"", " b ='3'", " b= '4'", " ='5'", "b='6'", " c d='7'",
        "/>", ">", "</a>", "</ab>", "</a >", "</ ab>", "\n  ", " ", "x", "<!--c-->", "<![CDATA[d]]>", "=", "'",
        "<", "<e1", "<e2", "<e3", "<?p?>",
    };
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::string text = "<r>";
        for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n)
            text += PIECES[std::uniform_int_distribution<std::size_t>(0, std::size(PIECES) - 1)(random)];
        if (round % 2 == 0) text += "</r>";
        expectSameWithAndWithoutGuesses(text);
    }
}

}  // namespace nameGuessTest
