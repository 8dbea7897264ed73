/*
 * Reads the pieces of an XML 1.0 document around and inside its elements: the prolog with its
 * encoding, the epilog, names, attribute values, references, character data and CDATA sections.
 * The methods share a cursor, `text` and `position`: each expects `position` at the start of its
 * piece and leaves it just past what it read. A reference to a declared entity pushes the cursor
 * on `sources` and turns `text` to the replacement, so the same methods then read the entity until
 * leaveEntity restores the cursor. Errors are placed by the cursor too, so some methods move it to
 * the fault before they fail.
 */
#include "XMLModeParser.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace vantrel {

using namespace std::string_view_literals;

namespace {

// Changes only ASCII letters, whatever the locale, which is enough for encoding names and for the
// reserved target "xml".
std::string lowercase(std::string_view bytes) {
    std::string result(bytes);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string conversionAdvice(std::string_view encoding) {
    return "Encoding " + std::string(encoding) + " is not read: convert the document to UTF-8 first (iconv -f " +
           std::string(encoding) + " -t UTF-8)";
}

}  // namespace

// Gives the offset of the first byte from `start` on that cannot be taken as it stands: the quote,
// another ASCII byte at which valueStop halts, the first byte of a bad or disallowed character, or
// text.size() when nothing stops it. It does not fail itself; the caller tells the cases apart by
// looking at the byte there.
std::size_t XMLModeParser::plainValueEnd(std::size_t start, char quote) const {
    const char* const end = text.data() + text.size();
    const char* p = text.data() + start;
    // Invariant: the bytes before p are characters XML allows, and none needs a closer look.
    for (;;) {
        p = abx::scan::valueStop(p, end, quote);
        const auto at = static_cast<std::size_t>(p - text.data());
        if (p == end || static_cast<unsigned char>(*p) < 0x80) return at;
        // Only bytes of 0x80 and above get here. A valid character is stepped over whole, so the
        // scan never resumes in the middle of a UTF-8 sequence.
        const DecodedCharacter c = decodeUtf8(text, at);
        if (c.length == 0 || !isXmlChar(c.codePoint)) return at;
        p += c.length;
    }
}

// Gives the byte length of the character at `position`, or fails there; `position` must be before
// the end of the text. Below 0x20 only tab, line feed and carriage return pass, so byte 0x01 is
// reported as "byte 0x01".
std::size_t XMLModeParser::checkedCharacter() const {
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x80) {
        if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') return 1;
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        fail(std::string("Character that XML does not allow (byte ") + hex + ")");
    }
    const DecodedCharacter c = decodeUtf8(text, position);
    if (c.length == 0) fail("Bytes that are not UTF-8");
    if (!isXmlChar(c.codePoint)) fail("Character that XML does not allow");
    return c.length;
}

// `bytes` must be a view into `text`, since the place of the error is found by subtracting the two
// data pointers.
void XMLModeParser::checkText(std::string_view bytes) const {
    std::size_t bad = 0;
    if (isXmlText(bytes, bad)) return;
    const std::size_t at = static_cast<std::size_t>(bytes.data() - text.data()) + bad;
    // Within an entity, `at` would count from the start of the replacement and not of the
    // document, so there the error is left to fail, without that offset.
    if (sources.empty()) failAt(at, "Character that XML does not allow, or bytes that are not UTF-8");
    fail("Character that XML does not allow, or bytes that are not UTF-8");
}

// The name is a view into `text`, not a copy. When no name begins here, `position` has not moved
// and the caller's message is raised at that spot.
std::string_view XMLModeParser::readOtherName(const char* malformed) {
    const std::size_t length = nameLength(text, position);
    if (length == 0) fail(malformed);
    const std::string_view name = text.substr(position, length);
    position += length;
    return name;
}

// Settles the encoding first, because everything after it reads `text` as UTF-8. Then it passes
// over whitespace, comments, processing instructions and at most one DOCTYPE, and returns with
// `position` on the '<' of the root's start tag, not past it.
void XMLModeParser::readProlog() {
    const auto begins = [&](std::string_view bytes) { return document.starts_with(bytes); };
    std::size_t markLength = 0;
    // The sv suffix keeps the zero bytes: as a plain C string the first pattern would be empty and
    // match every document. These tests come before the UTF-16 ones because FF FE 00 00 also
    // begins with the UTF-16LE mark FF FE.
    if (begins("\x00\x00\xFE\xFF"sv) || begins("\xFF\xFE\x00\x00"sv) || begins("\x00\x00\x00<"sv) ||
        begins("<\x00\x00\x00"sv)) {
        failAt(0, "The document is UTF-32. " + conversionAdvice("UTF-32"));
    } else if (begins("\xEF\xBB\xBF")) {
        position = 3;  // a UTF-8 byte-order mark
        marked = true;
    } else if ((encoding = sniffEncoding(document, markLength)) != InputEncoding::UTF8) {
        // Read from here on as UTF-8; the byte-order mark is left out, so a second one is a character.
        marked = markLength > 0;
        std::string utf8;
        // On failure `utf8` holds what was converted before the bad bytes, so its end gives the
        // line and column of the error.
        if (!appendUtf16AsUtf8(document.substr(markLength), encoding == InputEncoding::UTF16BE, utf8))
            throw parseErrorAt(utf8, utf8.size(), "Bytes that are not UTF-16", true);
        adopt(std::move(utf8));
    }
    // The byte after "<?xml" decides: `<?xml-stylesheet` is an ordinary processing instruction and
    // is left to the loop below.
    if (startsWith("<?xml") && position + 5 < text.size() && (abx::isXmlSpace(text[position + 5]) || text[position + 5] == '?'))
        readDeclaration();
    bool typeRead = false;
    for (;;) {
        skipSpace();
        if (position == text.size()) fail("No root element");
        // The longer openings are tested before the shorter ones they begin with: "<!--",
        // "<!DOCTYPE" and "<![CDATA[" before "<!", and that before a bare '<', which is taken for
        // the root's start tag.
        if (startsWith("<!--")) {
            readComment();
        } else if (startsWith("<?")) {
            readProcessingInstruction();
        } else if (startsWith("<!DOCTYPE")) {
            if (typeRead) fail("Second DOCTYPE");
            typeRead = true;
            position = doctype.read(position);
        } else if (startsWith("<![CDATA[")) {
            fail("CDATA section before the root element");
        } else if (startsWith("</")) {
            fail("End tag before the root element");
        } else if (startsWith("<!")) {
            fail("Malformed markup before the root element");
        } else if (peek() == '<') {
            return;
        } else {
            fail("Text before the root element");
        }
    }
}

// The three pseudo-attributes are tried in one fixed order, and version is required. One that is
// out of order or unknown is not consumed, so the test for "?>" at the end fails on it.
void XMLModeParser::readDeclaration() {
    position += 5;
    // One pseudo-attribute: name, '=', a quoted value; false when the name does not follow.
    const auto pseudoAttribute = [&](std::string_view name, std::string_view& content) {
        // skipSpace may already have moved the cursor when the name turns out to be another one;
        // going back lets the next pseudo-attribute find the whitespace it requires.
        const std::size_t start = position;
        if (!skipSpace() || !startsWith(name)) {
            position = start;
            return false;
        }
        position += name.size();
        skipSpace();
        if (peek() != '=') fail("Malformed XML declaration");
        ++position;
        skipSpace();
        const char quote = peek();
        const std::size_t end = quote == '"' || quote == '\'' ? text.find(quote, position + 1) : std::string_view::npos;
        if (end == std::string_view::npos) fail("Malformed XML declaration");
        content = text.substr(position + 1, end - position - 1);
        position = end + 1;
        return true;
    };
    std::string_view version;
    // At least three characters, "1." and then digits only: "1.0" and "1.1" pass, "1." is too
    // short and "2.0" has the wrong start.
    if (!pseudoAttribute("version", version) || version.size() < 3 || !version.starts_with("1.") ||
        version.substr(2).find_first_not_of("0123456789") != std::string_view::npos)
        fail("Malformed XML declaration: version");
    std::string_view declared;
    if (pseudoAttribute("encoding", declared)) {
        // What the declaration names must be what the bytes show.
        const std::string name = lowercase(declared);
        const bool utf16 = encoding != InputEncoding::UTF8;
        const auto disagrees = [&](const char* shown) {
            fail("The declaration names the encoding " + std::string(declared) + ", but the document is " + shown);
        };
        // Plain "utf-16" agrees with either byte order; the two longer names must also match the
        // order that was found in the bytes.
        if (name == "utf-16" || name == "utf-16be" || name == "utf-16le") {
            if (!utf16) disagrees(marked ? "UTF-8 (it begins with a UTF-8 byte-order mark)" : "not UTF-16");
            if (name == "utf-16be" && encoding != InputEncoding::UTF16BE) disagrees("UTF-16LE");
            if (name == "utf-16le" && encoding != InputEncoding::UTF16LE) disagrees("UTF-16BE");
        } else if (name == "utf-8" || name == "us-ascii" || name == "ascii" || name == "iso-8859-1") {
            if (utf16) disagrees("UTF-16");
            if (name == "iso-8859-1" && marked) disagrees("UTF-8 (it begins with a UTF-8 byte-order mark)");
            if (name == "iso-8859-1") adopt(latin1AsUtf8(document));  // the declaration is ASCII: offsets stay
            if (name == "us-ascii" || name == "ascii") {
                // The search covers the whole document from offset 0, so a UTF-8 byte-order mark,
                // which begins with 0xEF, is refused here as well.
                const auto high = std::find_if(document.begin(), document.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
                if (high != document.end())
                    failAt(static_cast<std::size_t>(high - document.begin()), "Byte that is not US-ASCII, the declared encoding");
            }
        } else {
            fail(conversionAdvice(declared));
        }
    }
    std::string_view standalone;
    if (pseudoAttribute("standalone", standalone)) {
        if (standalone != "yes" && standalone != "no") fail("Malformed XML declaration: standalone");
        doctype.standalone = standalone == "yes";
    }
    skipSpace();
    if (!startsWith("?>")) fail("Malformed XML declaration");
    position += 2;
}

std::string_view XMLModeParser::readComment() {
    const std::size_t start = position + 4;
    // The first "--" must be the one that closes the comment. In `<!--a--->` it is found right
    // after the 'a' and is followed by '-', so the comment is refused; `<!---->` is a comment with
    // empty content.
    const std::size_t end = text.find("--", start);
    if (end == std::string_view::npos) fail("Unclosed comment");
    if (end + 2 >= text.size() || text[end + 2] != '>') {
        // Moves the cursor so that the error points at the inner "--" and not at the start of the
        // comment.
        position = end;
        fail("'--' inside a comment");
    }
    const std::string_view content = text.substr(start, end - start);
    checkText(content);
    position = end + 3;
    return content;
}

// The content is checked but not returned, so a processing instruction leaves no trace in the
// events. The whole target is compared with "xml" in any case: `<?XML ?>` is refused, while a
// longer name that begins with it is not.
void XMLModeParser::readProcessingInstruction() {
    position += 2;
    const std::string_view target = readName("Malformed processing instruction target");
    if (lowercase(target) == "xml") fail("XML declaration not at the start of the document");
    if (startsWith("?>")) {
        position += 2;
        return;
    }
    if (!skipSpace()) fail("Malformed processing instruction");
    const std::size_t end = text.find("?>", position);
    if (end == std::string_view::npos) fail("Unclosed processing instruction");
    checkText(text.substr(position, end - position));
    position = end + 2;
}

// Returns only at the end of the text. The branches other than whitespace, comments and processing
// instructions just choose the message.
void XMLModeParser::readEpilog() {
    for (;;) {
        skipSpace();
        if (position == text.size()) return;
        if (startsWith("<!--"))
            readComment();
        else if (startsWith("<?"))
            readProcessingInstruction();
        else if (startsWith("<!DOCTYPE"))
            fail("DOCTYPE after the root element");
        else if (startsWith("<![CDATA["))
            fail("CDATA section after the root element");
        else if (startsWith("</"))
            fail("End tag after the root element");
        else if (peek() == '<')
            fail("Multiple root elements found");
        else if (peek() == '&')
            fail("Reference after the root element");
        else
            fail("Text after the root element");
    }
}

// The result is a view into `text`, or into `section` when line ends had to be changed; the latter
// holds only until the next call that fills `section`.
std::string_view XMLModeParser::readCData() {
    const std::size_t start = position + 9;
    const std::size_t end = text.find("]]>", start);
    if (end == std::string_view::npos) fail("Unclosed CDATA section");
    const std::string_view content = text.substr(start, end - start);
    checkText(content);
    position = end + 3;
    // A CR in an entity's text came from a character reference: it is a character, not a line end.
    if (!sources.empty() || content.find('\r') == std::string_view::npos) return content;
    section.clear();
    // CR LF and a lone CR each become one LF: "a\r\nb\rc" turns into "a\nb\nc".
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r') {
            section += content[i];
            continue;
        }
        section += '\n';
        if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
    }
    return section;
}

// The result views `text` when the value can be taken as it stands, and otherwise the buffer
// `value`, which readReference also overwrites, so it must be used before the next value or
// reference is read.
std::string_view XMLModeParser::readOtherValue(bool cdata) {
    const char quote = peek();
    if (quote != '"' && quote != '\'') fail("Attribute value must be quoted");
    const std::size_t start = position + 1;
    // Without `cdata` no part counts as plain, and the whole value goes through
    // doctype.appendValue. Only an empty value, whose closing quote is at `start`, then takes the
    // short way below.
    const std::size_t plainEnd = cdata ? plainValueEnd(start, quote) : start;
    if (plainEnd < text.size() && text[plainEnd] == quote) {
        position = plainEnd + 1;
        return text.substr(start, plainEnd - start);
    }
    // The bytes before plainEnd read as they stand; the rest is decoded.
    const std::size_t end = text.find(quote, plainEnd);
    if (end == std::string_view::npos) fail("Unclosed attribute value");
    value.assign(text.substr(start, plainEnd - start));
    doctype.appendValue(text.substr(plainEnd, end - plainEnd), sources.empty() ? plainEnd : offset(), cdata, value);
    position = end + 1;
    return value;
}

// `position` is on the '&'. A character reference or a predefined entity adds its character to the
// run at once; any other entity only switches the cursor to its replacement, which the caller then
// reads on from.
void XMLModeParser::readReference(std::size_t openElements) {
    const std::size_t end = text.find(';', position);
    const std::string_view body = end == std::string_view::npos ? std::string_view() : text.substr(position + 1, end - position - 1);
    if (body.starts_with('#')) {
        const char32_t code = characterReference(body);
        if (code == 0) fail("Malformed character reference");
        if (!isXmlChar(code)) fail("Character reference to a character that XML does not allow");
        value.clear();
        appendUtf8(value, code);
        addToRun(value, false);
        position = end + 1;
        return;
    }
    if (!isName(body)) fail("Malformed reference: '&' is written &amp;");
    // Looked up before the DOCTYPE's entities, so the predefined names do not depend on any
    // declaration.
    if (const char character = predefinedEntity(body); character != 0) {
        addToRun(std::string_view(&character, 1), false);
        position = end + 1;
        return;
    }
    const EntityDeclaration& entity = doctype.entity(body, offset());
    // The flag stays set until leaveEntity. If a's text holds &b; and b's text holds &a;, the
    // inner &a; finds a's flag set and fails instead of expanding without end.
    if (entity.beingRead) fail("Recursive entity '" + entity.name + "'");
    doctype.expand(entity.replacement.size(), offset());
    position = end + 1;
    entity.beingRead = true;
    // `position` is already past the ';', so this is where reading resumes after the entity. The
    // number of open elements is kept for leaveEntity to compare.
    sources.push_back({text, position, &entity, openElements});
    text = entity.replacement;
    position = 0;
}

// Called with at least one source on the stack. The number of open elements must be the same as on
// entry, so an element begun in an entity's text has to end there too.
void XMLModeParser::leaveEntity(std::size_t openElements) {
    const Source& source = sources.back();
    if (openElements != source.openElements) fail("Entity '" + source.entity->name + "' ends inside an element it opened");
    source.entity->beingRead = false;
    text = source.text;
    position = source.position;
    // Comes last, because `source` refers to the entry that this removes.
    sources.pop_back();
}

// Adds text to the run up to the next '<', '&' or the end of `text`, and leaves `position` there
// for the caller. The flag given to addToRun is true only for bytes that stand in the document's
// own text.
void XMLModeParser::readOtherCharacterData() {
    const bool literal = sources.empty();
    std::size_t start = position;
    for (;;) {
        // Skips eight bytes at a time while a word holds nothing of interest; the bound keeps the
        // load inside the text. The byte loop after it looks at no more than eight bytes before
        // the word scan gets another try.
        while (position + 8 <= text.size() && !abx::scan::holdsAny(abx::scan::load(text.data() + position), '<', '&', ']'))
            position += 8;
        const std::size_t limit = std::min(text.size(), position + 8);
        while (position < limit && !stopsText(text[position])) ++position;
        if (position == limit && position < text.size()) continue;  // a tab or line feed stopped the word scan
        if (position == text.size()) break;
        const char c = text[position];
        if (c == '<' || c == '&') break;
        if (c == ']') {
            // Tested at each ']' in turn, so "]]]>" is caught at its second one.
            if (startsWith("]]>")) fail("']]>' in text");
            ++position;
        } else if (c == '\r' && literal) {
            // A line end in the text itself; one in an entity's text is a character reference's.
            addToRun(text.substr(start, position - start), true);
            addToRun("\n", false);
            position += position + 1 < text.size() && text[position + 1] == '\n' ? 2 : 1;
            // The CR is left out of both pieces: "a\r\nb" is added as "a", "\n" and "b".
            start = position;
        } else {
            position += checkedCharacter();
        }
    }
    addToRun(text.substr(start, position - start), literal);
}

void XMLModeParser::noteSpaceAttribute(OpenXMLElement& element, std::string_view name, std::string_view value) {
    // A value other than the two known ones counts as if the attribute were absent: the element
    // gets INHERITED.
    if (name == "xml:space")
        element.space = value == "preserve" ? XMLSpace::PRESERVE : value == "default" ? XMLSpace::DEFAULT : XMLSpace::INHERITED;
}

// Once the set is in use it alone answers. Before that, a clear bit proves the name new without
// comparing any bytes, while a set bit may come from another name and so leads to the comparison.
bool XMLModeParser::seen(std::string_view name) const {
    if (!manyAttributeNames.empty()) return manyAttributeNames.contains(name);
    if ((attributeBits & bitOf(name)) == 0) return false;
    return std::any_of(attributeNames.begin(), attributeNames.begin() + static_cast<std::ptrdiff_t>(attributeCount),
                       [name](std::string_view other) { return abx::sameBytes(other, name); });
}

void XMLModeParser::clearStamps() {
    // A block this large is mapped afresh, its pages zero until written: a short document touches
    // the few its names' indexes fall in.
    indexStamps.reset(static_cast<std::uint32_t*>(std::calloc(ATTRIBUTE_INDEX_LIMIT, sizeof(std::uint32_t))));
    if (!indexStamps) throw std::bad_alloc();
    tagStamp = 1;
}

void XMLModeParser::failDuplicate(std::string_view name) const { fail("Duplicate attribute '" + std::string(name) + "'"); }

// Fails on a repeated name and otherwise records it. The set must be empty again when a new start
// tag begins, or names of the earlier tag would count as repeats.
void XMLModeParser::checkUniqueAmongOthers(std::string_view name) {
    if (seen(name)) failDuplicate(name);
    if (!manyAttributeNames.empty()) {
        manyAttributeNames.insert(name);
        return;
    }
    addName(name, bitOf(name));
    // At the FEW-th name all the names so far move into the set. Later ones go only there, so the
    // array is not added to again for this tag, and a lookup no longer walks through it.
    if (attributeCount == FEW) manyAttributeNames.insert(attributeNames.begin(), attributeNames.end());
}

}  // namespace vantrel
