// A valid stream that holds every token kind and every data type, cut at every byte offset: each
// cut fails with the message of the read that ran short, and the tool writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "AbxReader.h"
#include "DecoderTestSupport.h"
#include "TestSupport.h"

namespace truncationTest {

using testsupport::hex;

// One field of the stream and the message of the read that runs short when the stream ends
// inside it (or right before it).
struct Field {
    const char* bytes;
    const char* message;
};

constexpr const char* MAGIC = "Invalid magic number";
constexpr const char* BYTE = "Could not read byte";
constexpr const char* SHORT = "Could not read short";
constexpr const char* COUNT = "Could not read unsigned short";
constexpr const char* STRING = "Could not read string";
constexpr const char* BYTES = "Could not read bytes";

const std::vector<Field> FIELDS = {
    {"41 42 58 00", MAGIC},
    // Ahead of START_DOCUMENT: TEXT, then kind 5 with HEX_BYTES, whose bytes are skipped unread.
    {"24", BYTE}, {"00 02", COUNT}, {"6A 6B", STRING},
    {"45", BYTE}, {"00 02", SHORT}, {"01 02", BYTE},
    {"10", BYTE},
    {"32", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"61", STRING},                       // <a>, index 0
    {"1F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"6E", STRING},                       // n NULL_VALUE
    {"2F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"73", STRING}, {"00 01", COUNT}, {"76", STRING},
    {"3F", BYTE}, {"00 00", SHORT}, {"FF FF", SHORT}, {"00 01", COUNT}, {"77", STRING},     // a = interned w
    {"4F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"68", STRING}, {"00 02", SHORT}, {"00 AB", BYTES},
    {"5F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"62", STRING}, {"00 03", SHORT}, {"61 62 63", BYTES},
    {"6F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"69", STRING}, {"FF FF FF FE", "Could not read int"},
    {"7F", BYTE}, {"FF FF", SHORT}, {"00 02", COUNT}, {"68 69", STRING}, {"00 00 00 FF", "Could not read int"},
    {"8F", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"6C", STRING},
    {"80 00 00 00 00 00 00 00", "Could not read long"},
    {"9F", BYTE}, {"FF FF", SHORT}, {"00 02", COUNT}, {"68 6C", STRING},
    {"00 00 00 00 00 00 10 00", "Could not read long"},
    {"AF", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"66", STRING}, {"3F 80 00 00", "Could not read float"},
    {"BF", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"64", STRING},
    {"40 09 21 FB 54 44 2D 18", "Could not read double"},
    {"CF", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"74", STRING},                       // t TRUE_VALUE
    {"DF", BYTE}, {"FF FF", SHORT}, {"00 01", COUNT}, {"78", STRING},                       // x FALSE_VALUE
    // Unnamed kinds, passed over: no payload, STRING, INTERNED_STRING (a plain string here), INT.
    {"09", BYTE},
    {"29", BYTE}, {"00 01", COUNT}, {"41", STRING},
    {"39", BYTE}, {"00 01", COUNT}, {"42", STRING},
    {"69", BYTE}, {"00 00 00 01", "Could not read int"},
    {"10", BYTE},                                                                         // START_DOCUMENT again
    {"24", BYTE}, {"00 02", COUNT}, {"68 69", STRING},                                    // text hi
    {"32", BYTE}, {"00 05", SHORT}, {"33", BYTE}, {"00 05", SHORT},                       // <b/> by index
    {"24", BYTE}, {"00 01", COUNT}, {"20", STRING},                                       // blank text
    {"33", BYTE}, {"00 00", SHORT},
    {"11", BYTE},
};

const std::string XML =
    "<a n=\"null\" s=\"v\" a=\"w\" h=\"00ab\" b=\"YWJj\" i=\"-2\" hi=\"ff\" l=\"-9223372036854775808\" "
    "hl=\"1000\" f=\"1.000000\" d=\"3.141593\" t=\"true\" x=\"false\">hi\n  <b/>\n</a>\n";

struct Cut {
    std::size_t offset;
    std::string message;
};

std::string stream() {
    std::string bytes;
    for (const Field& field : FIELDS) bytes += hex(field.bytes);
    return bytes;
}

// Every offset before the end, with the message of the field that the offset falls into.
std::vector<Cut> cuts() {
    std::vector<Cut> result;
    for (const Field& field : FIELDS) {
        const std::size_t size = hex(field.bytes).size();
        for (std::size_t i = 0; i < size; ++i) result.push_back({result.size(), field.message});
    }
    return result;
}

std::string failure(pelorin::AbxReader&& reader) {
    try {
        pelorin::CheckedDocument document(reader, false);
        return "no error";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(Truncation, TheWholeStreamDecodes) {
    EXPECT_EQ(decodeToXml(stream()), XML);
}

TEST(Truncation, EveryCutNamesTheReadThatRanShort) {
    const std::string bytes = stream();
    for (const Cut& cut : cuts()) {
        SCOPED_TRACE(cut.offset);
        const std::string head = bytes.substr(0, cut.offset);
        EXPECT_EQ(failure(pelorin::AbxReader(head)), cut.message);
        EXPECT_EQ(failure(trickledReader(head)), cut.message);
    }
}

// Through the tool, at the first byte of every field: one failing run per kind of short read.
TEST(Truncation, TheToolReportsTheCutAndWritesNothing) {
    const std::string bytes = stream();
    std::size_t offset = 0;
    for (const Field& field : FIELDS) {
        SCOPED_TRACE(offset);
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "in.abx", bytes.substr(0, offset));
        testsupport::RunOptions options;
        options.cwd = dir.path();
        const auto result = testsupport::runTool(testsupport::pelorinPath(), {"in.abx"}, options);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: " + std::string(field.message) + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "in.xml"));
        offset += hex(field.bytes).size();
    }
}

}  // namespace truncationTest
