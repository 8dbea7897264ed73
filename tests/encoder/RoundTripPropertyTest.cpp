// The text pelorin writes is a fixed point of the pair: converted with vantrel and back with
// pelorin it comes back byte for byte. Checked through the built tools on seeded random streams
// (plain names, values that do not hold both quote characters) and on seeded random XML texts
// that vantrel accepts.
#include "AbxFormat.h"
#include "AbxWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace roundTripPropertyTest {

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;
using namespace std::string_view_literals;

// Of each kind; fewer under an emulator, where every run of a tool is many times slower.
int cases() { return testsupport::emulated() ? 20 : 150; }

// Bytes that names, values and text are drawn from. Names are plain: no whitespace, quote,
// '=', '<', '>' or '/'. Values and text hold every byte that the tools treat specially.
constexpr std::string_view NAME_BYTES = "abcdefgxyzABZ_019-.:\xC3\xA9";
constexpr std::string_view VALUE_BYTES = "ab1 \t\n\r\"'<>&=/]!-?\xC3\xA9";
constexpr std::string_view TEXT_BYTES = "ab1 \t\n\r\v\f\"'<>&=/]]]!-?\x00\xA0"sv;

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random(seed) {}

    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    std::string bytes(std::string_view alphabet, std::size_t longest) {
        std::string result(below(longest + 1), '\0');
        for (char& c : result) c = alphabet[below(alphabet.size())];
        return result;
    }

    // Often one of a few, so that the table's indices are used again.
    std::string name() {
        static const std::string_view COMMON[] = {"a", "item", "name", "value", "x:y"};
        if (chance(50)) return std::string(COMMON[below(std::size(COMMON))]);
        std::string result = bytes(NAME_BYTES, 6);
        result.insert(result.begin(), 'n');  // never empty
        return result;
    }

    std::string value(char avoid = 0) {
        std::string result = bytes(VALUE_BYTES, 10);
        // Never both quote characters, never the one that delimits it.
        const char dropped = avoid != 0 ? avoid : chance(50) ? '"' : '\'';
        if (avoid != 0 || (result.find('"') != std::string::npos && result.find('\'') != std::string::npos))
            std::erase(result, dropped);
        return result;
    }

    std::string text() {
        std::string result = bytes(TEXT_BYTES, 12);
        if (chance(20)) result.insert(below(result.size() + 1), "]]>");
        return result;
    }

    // A stream of nested elements with attributes of every type and text pieces between children.
    std::string stream() {
        using abx::DataType;
        vantrel::AbxWriter writer;
        writer.startDocument();
        struct Open {
            std::string_view name;
            std::uint32_t index;
        };
        std::vector<Open> open;
        std::size_t budget = 1 + below(25);
        do {
            const std::size_t step = open.empty() ? 0 : below(10);
            if (step < 4 && budget > 0 && open.size() < 6) {
                --budget;
                open.push_back({keep(name()), 0});
                open.back().index = writer.writeStartTag(open.back().name);
                for (std::size_t n = below(4); n > 0; --n) attribute(writer);
            } else if (step < 7) {
                writer.writeText(chance(20) ? bytes(" \t\n", 3) : text());
            } else {
                writer.writeEndTag(open.back().name, open.back().index);
                open.pop_back();
            }
        } while (!open.empty());
        writer.endDocument();
        return writer.release().joined();
    }

    // A document in the forms vantrel reads: declaration, comments, spacing inside tags, both
    // quote kinds, CDATA sections, character data with references.
    std::string xml() {
        std::string out;
        if (chance(30)) out += "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";
        if (chance(20)) out += "<!-- " + bytes(TEXT_BYTES.substr(0, 12), 8) + " -->\n";
        std::vector<std::string> open;
        std::size_t budget = 1 + below(25);
        do {
            const std::size_t step = open.empty() ? 0 : below(12);
            if (step < 4 && budget > 0 && open.size() < 6) {
                --budget;
                const std::string tag = name();
                out += chance(10) ? "< " + tag : "<" + tag;
                for (std::size_t n = below(4); n > 0; --n) {
                    const char quote = chance(50) ? '"' : '\'';
                    out.append(spacing(true)).append(name()).append(spacing(false)).append("=").append(spacing(false));
                    out.append(1, quote).append(value(quote)).append(1, quote);
                }
                if (chance(50)) out += spacing(true);
                if (chance(30)) {
                    out += "/>";
                } else {
                    out += ">";
                    open.push_back(tag);
                }
            } else if (step < 7) {
                std::string run = text();
                std::erase(run, '<');
                out += run;
            } else if (step < 8) {
                std::string content = text();
                while (content.find("]]>") != std::string::npos) content.erase(content.find("]]>"), 1);
                out += "<![CDATA[" + content + "]]>";
            } else if (step < 9) {
                out += "<!--" + bytes("ab <>-", 6) + "-->";
            } else {
                out += "</" + spacing(false) + open.back() + spacing(false) + ">";
                open.pop_back();
            }
        } while (!open.empty());
        if (chance(30)) out += "\n<!-- end -->\n";
        return out;
    }

private:
    // Whitespace between the parts of a tag; `required` where it separates two of them.
    std::string spacing(bool required) {
        if (!required && chance(50)) return "";
        std::string result = required ? " " : "";
        return result.append(bytes(" \t\n\r", 2));
    }

    void attribute(vantrel::AbxWriter& writer) {
        using abx::DataType;
        static const DataType TYPES[] = {DataType::STRING,   DataType::STRING,      DataType::INTERNED_STRING,
                                         DataType::INT,      DataType::HEX_INT,     DataType::LONG,
                                         DataType::HEX_LONG, DataType::FLOAT,       DataType::DOUBLE,
                                         DataType::TRUE_VALUE, DataType::FALSE_VALUE, DataType::HEX_BYTES,
                                         DataType::BASE64_BYTES, DataType::NULL_VALUE};
        const DataType type = TYPES[below(std::size(TYPES))];
        writer.writeByte(abx::tokenByte(abx::TokenKind::ATTRIBUTE, type));
        writer.writeInternedString(keep(name()));
        const auto raw = [&](std::size_t count) {
            for (; count > 0; --count) writer.writeByte(static_cast<std::uint8_t>(below(256)));
        };
        switch (type) {
        case DataType::STRING: writer.writeString(value()); break;
        case DataType::INTERNED_STRING: writer.writeInternedString(keep(value())); break;
        case DataType::INT:
        case DataType::HEX_INT:
        case DataType::FLOAT: raw(4); break;
        case DataType::LONG:
        case DataType::HEX_LONG:
        case DataType::DOUBLE: raw(8); break;
        case DataType::HEX_BYTES:
        case DataType::BASE64_BYTES: {
            const std::size_t count = below(7);
            writer.writeShort(static_cast<std::uint16_t>(count));
            raw(count);
            break;
        }
        default: break;
        }
    }

    // The writer's table views the strings it is given: they stay here, where they never move.
    std::string_view keep(std::string bytes) { return kept.emplace_back(std::move(bytes)); }

    std::mt19937 random;
    std::deque<std::string> kept;
};

class RoundTripProperty : public testing::Test {
protected:
    // Runs a tool on two files in the scratch directory; gives the output, or fails the test.
    std::string convert(const std::string& tool, const std::string& input, const std::string& output) {
        RunOptions options;
        options.cwd = dir.path();
        const auto result = runTool(tool, {input, output}, options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.exitCode == 0 ? readFile(dir / output) : std::string();
    }

    // The text pelorin writes for the stream, checked to be a fixed point of vantrel then pelorin.
    void checkFixedPoint(const std::string& stream) {
        writeFile(dir / "first.abx", stream);
        const std::string text = convert(testsupport::pelorinPath(), "first.abx", "first.xml");
        if (text.empty()) return;
        SCOPED_TRACE("text: " + text);
        convert(testsupport::vantrelPath(), "first.xml", "second.abx");
        EXPECT_EQ(convert(testsupport::pelorinPath(), "second.abx", "second.xml"), text);
    }

    TempDir dir;
    Generator generator{20240613};
};

TEST_F(RoundTripProperty, TheTextOfARandomStreamIsAFixedPoint) {
    for (int i = 0; i < cases() && !HasFailure(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        checkFixedPoint(generator.stream());
    }
}

TEST_F(RoundTripProperty, TheTextOfARandomDocumentIsAFixedPoint) {
    for (int i = 0; i < cases() && !HasFailure(); ++i) {
        const std::string xml = generator.xml();
        SCOPED_TRACE("case " + std::to_string(i) + ": " + xml);
        writeFile(dir / "document.xml", xml);
        checkFixedPoint(convert(testsupport::vantrelPath(), "document.xml", "document.abx"));
    }
}

}  // namespace roundTripPropertyTest
