/*
 * Parses a path in one pass from left to right, with one byte position that all the reading
 * methods share and move forward. The main loop takes a step, then the separator that sets the
 * next step's axis, until the text ends or an attribute step closes the path. Nothing is retried:
 * the first mismatch throws with the position reached.
 */
#include "ElementPath.h"

#include <charconv>

namespace abx {

namespace {

// Bytes that end a name in a path; everything else (dots, colons, dashes, UTF-8) belongs to it.
bool endsName(char c) {
    // The '*' is not listed, so it reads as an ordinary name and needs no case of its own in the
    // parser.
    switch (c) {
    case '/':
    case '[':
    case ']':
    case '@':
    case '=':
    case '\'':
    case '"':
    case '(':
    case ')':
    case ' ':
    case '\t':
    case '\n':
    case '\r': return true;
    default: return false;
    }
}

class PathReader {
public:
    PathReader(std::string_view path, bool attributes) : text(path), allowAttribute(attributes) {}

    ElementPath read() {
        ElementPath path;
        if (text.empty()) fail("Invalid path: empty");
        PathStep::Axis axis = PathStep::Axis::CHILD;
        // The longer prefix is tested first, since a path with "//" also starts with "/" and would
        // be taken for an absolute one.
        if (startsWith("//")) {
            at = 2;
            axis = PathStep::Axis::DESCENDANT;
        } else if (startsWith("/")) {
            at = 1;
            path.absolute = true;
        }
        for (;;) {
            if (peek() == '@') {
                if (!allowAttribute) fail("Invalid path: an attribute step is not allowed here");
                if (axis == PathStep::Axis::DESCENDANT) fail("Invalid path: '//' before an attribute step");
                ++at;
                path.attribute = readName("Invalid path: attribute name expected");
                if (at != text.size()) fail("Invalid path: the attribute step must be the last");
                // A lone "@id" gets a SELF step, so it selects the attribute of the context
                // element; "a/@id" already has its step.
                if (path.steps.empty()) path.steps.push_back({PathStep::Axis::SELF, {}, {}});
                return path;
            }
            path.steps.push_back(readStep(axis));
            if (at == text.size()) return path;
            if (startsWith("//")) {
                at += 2;
                axis = PathStep::Axis::DESCENDANT;
            } else if (peek() == '/') {
                ++at;
                axis = PathStep::Axis::CHILD;
            } else {
                fail("Invalid path: '/' expected");
            }
            if (at == text.size()) fail("Invalid path: a step expected after '/'");
        }
    }

private:
    PathStep readStep(PathStep::Axis axis) {
        PathStep step;
        step.axis = axis;
        // A dot also belongs to names, so it means SELF only when it stands alone: "." and ".[@k]"
        // do, ".a" is a name, and ".." is read as a name and refused below.
        if (peek() == '.' && (at + 1 == text.size() || endsName(text[at + 1]))) {
            ++at;
            if (axis == PathStep::Axis::DESCENDANT) fail("Invalid path: '//' before '.'");
            step.axis = PathStep::Axis::SELF;
        } else {
            step.name = readName("Invalid path: element name expected");
            if (step.name == "..") fail("Invalid path: '..' is not supported");
        }
        while (peek() == '[') {
            ++at;
            step.predicates.push_back(readPredicate());
            expect(']', "Invalid path: ']' expected");
        }
        return step;
    }

    PathPredicate readPredicate() {
        using Kind = PathPredicate::Kind;
        // HAS_CHILD is the default that the last branch relies on, where only the name is filled
        // in.
        PathPredicate predicate{Kind::HAS_CHILD, {}, {}, 0};
        if (peek() == '@') {
            ++at;
            predicate.name = readName("Invalid path: attribute name expected");
            predicate.kind = Kind::HAS_ATTRIBUTE;
            if (peek() == '=') {
                ++at;
                predicate.kind = Kind::ATTRIBUTE_EQUALS;
                predicate.value = readQuoted();
            }
            return predicate;
        }
        // This and the digit test come before the name, because their first bytes could begin a
        // name too. "[last]" without parentheses still asks for a child, while "[1st]" reads
        // position 1 and fails at the 's'.
        if (startsWith("last()")) {
            at += 6;
            predicate.kind = Kind::FROM_LAST;
            if (peek() == '-') {
                ++at;
                predicate.number = readNumber();
            }
            return predicate;
        }
        if (peek() >= '0' && peek() <= '9') {
            predicate.kind = Kind::POSITION;
            predicate.number = readNumber();
            if (predicate.number == 0) fail("Invalid path: positions count from 1");
            return predicate;
        }
        predicate.name = readName("Invalid path: unsupported predicate");
        if (peek() == '=') fail("Invalid path: unsupported predicate");
        return predicate;
    }

    std::string readName(const char* message) {
        const std::size_t from = at;
        while (at < text.size() && !endsName(text[at])) ++at;
        if (at == from) fail(message);
        return std::string(text.substr(from, at - from));
    }

    // The value runs to the next quote of the same kind, so it may hold the other quote, ']' or
    // '/'. There is no escape, and an empty value is accepted.
    std::string readQuoted() {
        const char quote = peek();
        if (quote != '\'' && quote != '"') fail("Invalid path: quoted value expected");
        const std::size_t close = text.find(quote, at + 1);
        if (close == std::string_view::npos) fail("Invalid path: unclosed quote");
        std::string value(text.substr(at + 1, close - at - 1));
        at = close + 1;
        return value;
    }

    // Takes digits only: a sign, a space or a number too large for size_t is an error.
    std::size_t readNumber() {
        std::size_t number = 0;
        const auto [stop, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
        if (error != std::errc() || stop == text.data() + at) fail("Invalid path: number expected");
        at = static_cast<std::size_t>(stop - text.data());
        return number;
    }

    // The '\0' lets callers compare without a bounds check. A real NUL byte looks the same, so
    // tests for the end compare `at` with the size.
    char peek() const { return at < text.size() ? text[at] : '\0'; }
    bool startsWith(std::string_view prefix) const { return text.substr(at).substr(0, prefix.size()) == prefix; }
    void expect(char c, const char* message) {
        if (peek() != c) fail(message);
        ++at;
    }
    // The offset is where reading stands, which can be past the culprit: "a[0]" reports 3, after
    // the zero.
    [[noreturn]] void fail(const char* message) const { throw PathError(message, at); }

    std::string_view text;
    bool allowAttribute;
    std::size_t at = 0;
};

}  // namespace

// The result owns copies of its names and values, so `text` need only live through this call.
ElementPath ElementPath::parse(std::string_view text, bool allowAttribute) { return PathReader(text, allowAttribute).read(); }

}  // namespace abx
