// keltis as a user runs it: queries, every type's set rules, several edits in one run, failures
// that leave the store as it was, and edited stores that differ only in the edited tokens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Store.h"
#include "TestSupport.h"
#include "TypedDocument.h"
#include "abx/abx.h"

namespace keltisCommandTest {

using abx::DataType;
using testsupport::hex;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

// Builds a typed element in one expression, so a whole tree can be written nested as it appears in
// the document.
std::shared_ptr<abx::TypedElement> element(std::string name, std::vector<abx::TypedAttribute> attributes,
                                           std::vector<std::shared_ptr<abx::TypedElement>> children = {}) {
    auto e = std::make_shared<abx::TypedElement>();
    e->name = std::move(name);
    e->attributes = std::move(attributes);
    e->children = std::move(children);
    return e;
}

// A small package store with a value of every type.
std::string typedStore() {
    // Numbers are given as their big-endian payload bytes: 00 00 00 21 is 33, ff .. fe is -2, 3f
    // c0 00 00 is 1.5. Both packages have the same installer, so the second one's value is a
    // reference to the string the first one defines. Tests rely on the order of the children:
    // version is 0, the packages are 1 and 2.
    const auto root = element(
        "packages", {},
        {element("version", {{"sdkVersion", DataType::INT, hex("00 00 00 21")}, {"fingerprint", DataType::STRING, "abc"}}),
         element("package",
                 {{"name", DataType::STRING, "com.a"},
                  {"flags", DataType::HEX_INT, hex("00 00 00 1f")},
                  {"enabled", DataType::TRUE_VALUE, ""},
                  {"installer", DataType::INTERNED_STRING, "com.android.vending"},
                  {"ft", DataType::HEX_LONG, hex("00 00 01 76 0f 1f 31 25")},
                  {"it", DataType::LONG, hex("ff ff ff ff ff ff ff fe")},
                  {"ratio", DataType::FLOAT, hex("3f c0 00 00")},
                  {"scale", DataType::DOUBLE, hex("40 02 00 00 00 00 00 00")},
                  {"key", DataType::BASE64_BYTES, "abc"},
                  {"hash", DataType::HEX_BYTES, hex("00 ff")},
                  {"nothing", DataType::NULL_VALUE, ""}},
                 {element("perm", {{"name", DataType::INTERNED_STRING, "android.permission.X"}, {"granted", DataType::TRUE_VALUE, ""}})}),
         element("package", {{"name", DataType::STRING, "com.b"},
                             {"flags", DataType::HEX_INT, hex("00 00 00 00")},
                             {"enabled", DataType::FALSE_VALUE, ""},
                             {"installer", DataType::INTERNED_STRING, "com.android.vending"}}),
         element("settings", {}, {element("setting", {{"name", DataType::STRING, "adb_enabled"}, {"value", DataType::INT, hex("00 00 00 01")}})})});
    return abx::serializeTyped(*root);
}

// A stream with what a conversion passes over: a token of kind 5, an attribute name given twice
// (the second value shows), an attribute after the element's child, and bytes after END_DOCUMENT.
const std::string ODD = hex(
    "41 42 58 00 10"
    "32 FF FF 00 01 61"                    // <a>, "a" is 0
    "2F FF FF 00 01 78 00 01 31"           // x="1", "x" is 1
    "65 00 00 00 07"                       // kind 5, an int
    "2F 00 01 00 01 32"                    // x="2"
    "32 FF FF 00 01 62 33 00 02"           // <b/>, "b" is 2
    "3F FF FF 00 01 79 FF FF 00 01 7A"     // y="z", interned: "y" is 3, "z" is 4
    "24 00 02 68 69"                       // hi
    "33 00 00 11 DE AD");

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool inside the test's directory, so arguments name files by their bare names and
// messages that repeat a name can be compared literally.
Result keltis(const TempDir& dir, std::vector<std::string> args) {
    testsupport::RunOptions options;
    options.cwd = dir.path();
    const testsupport::ToolResult result = runTool(testsupport::keltisPath(), args, options);
    return {result.exitCode, result.out, result.err};
}

// The offsets where two streams of equal length differ, as cmp -l lists them.
std::vector<std::size_t> differences(const std::string& a, const std::string& b) {
    std::vector<std::size_t> at;
    // Only the common length is compared; bytes by which one stream is longer are not reported.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) at.push_back(i);
    return at;
}

// Where the token of the element's attribute stands in the stream: [start, end).
std::pair<std::size_t, std::size_t> tokenOf(const std::string& stream, std::uint32_t element, std::string_view name) {
    // The store gives the offset where the attribute's token starts; reading the token again at
    // that offset gives its end. Both offsets count from the start of the same stream.
    const keltis::Store store(stream);
    keltis::StoreAttribute found;
    EXPECT_TRUE(store.findAttribute(element, name, found));
    return {found.token, keltis::TokenReader::attributeAt(stream, found.token).end};
}

TEST(Keltis, Queries) {
    TempDir dir;
    writeFile(dir / "s.abx", typedStore());
    writeFile(dir / "odd.abx", ODD);
    const struct {
        std::vector<std::string> args;
        // 0 means something was found, 1 an error such as a bad path or a missing file, and 2 that
        // the path is good but selects nothing.
        int status;
        std::string out;
    } cases[] = {
        {{"s.abx", "get", "version/@sdkVersion"}, 0, "33\n"},
        {{"s.abx", "type", "version/@sdkVersion"}, 0, "INT\n"},
        {{"s.abx", "get", "package/@name"}, 0, "com.a\ncom.b\n"},
        {{"s.abx", "get", "package[@name='com.b']/@enabled"}, 0, "false\n"},
        {{"s.abx", "type", "package[1]/@enabled"}, 0, "BOOLEAN\n"},
        {{"s.abx", "get", "package[last()]/@installer"}, 0, "com.android.vending\n"},
        {{"s.abx", "type", "package[last()]/@installer"}, 0, "INTERNED_STRING\n"},
        {{"s.abx", "get", "//setting[@name=\"adb_enabled\"]/@value"}, 0, "1\n"},
        {{"s.abx", "get", "package[perm]/@flags"}, 0, "1f\n"},
        {{"s.abx", "get", "package[1]/@ft"}, 0, "1760f1f3125\n"},
        {{"s.abx", "get", "package[1]/@it"}, 0, "-2\n"},
        {{"s.abx", "get", "package[1]/@ratio"}, 0, "1.500000\n"},
        {{"s.abx", "type", "package[1]/@scale"}, 0, "DOUBLE\n"},
        {{"s.abx", "get", "package[1]/@key"}, 0, "YWJj\n"},
        {{"s.abx", "type", "package[1]/@hash"}, 0, "BYTES_HEX\n"},
        {{"s.abx", "get", "package[1]/@nothing"}, 0, "null\n"},
        {{"s.abx", "get", "/packages/version/@fingerprint"}, 0, "abc\n"},
        {{"s.abx", "get", "*/@flags"}, 0, "1f\n0\n"},
        {{"s.abx", "list", "//setting"}, 0, "<!-- name:STRING value:INT -->\n<setting name=\"adb_enabled\" value=\"1\"/>\n"},
        {{"--types", "s.abx", "list", "settings"}, 0, "<settings>\n  <setting name:STRING=\"adb_enabled\" value:INT=\"1\"/>\n</settings>\n"},
        {{"odd.abx", "get", "@x"}, 0, "2\n"},
        {{"odd.abx", "get", "./@y"}, 0, "z\n"},
        {{"odd.abx", "list"}, 0, "<!-- x:STRING y:INTERNED_STRING -->\n<a x=\"2\" y=\"z\">hi\n  <b/>\n</a>\n"},
        {{"odd.abx", "--check"}, 0,
         "2 elements, 2 attributes, 5 interned strings\npassed over: 1 tokens of the unnamed kind 5\n"
         "passed over: 1 attribute values hidden by a later one of the same name\npassed over: 2 bytes after END_DOCUMENT\n"},
        // Nothing there: status 2, for scripts to tell from a failure.
        {{"s.abx", "get", "package[@name='com.c']/@flags"}, 2, ""},
        {{"s.abx", "get", "version/@missing"}, 2, ""},
        {{"s.abx", "list", "nothing"}, 2, ""},
        {{"s.abx", "get", "version"}, 1, ""},
        {{"s.abx", "get", "version[@a"}, 1, ""},
        {{"missing.abx", "get", "a/@b"}, 1, ""},
    };
    for (const auto& c : cases) {
        const Result run = keltis(dir, c.args);
        SCOPED_TRACE(testing::PrintToString(c.args) + "\n" + run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        // Something goes to the error output on status 2 as well, so a script that wants silence
        // must expect it when nothing matches.
        EXPECT_EQ(run.err.empty(), c.status == 0);
    }
}

TEST(Keltis, ReportsADamagedStoreWithItsOffset) {
    TempDir dir;
    // The offset is where reading stood when the fault was noticed, not where the bad token
    // starts. The cut stream ends after 20 bytes, just before its kind 5 token. The second root's
    // START_TAG takes bytes 14 to 19 and is reported at 20; the mismatched END_TAG takes 11 to 16
    // and is reported at 17.
    const struct {
        std::string bytes;
        std::string command;
        std::string err;
    } cases[] = {
        {ODD.substr(0, 20), "--check", "Error: Could not read byte (at byte 20)\n"},
        {"<a/>", "get", "Error: Invalid magic number (at byte 0)\n"},
        // keltis has no option that keeps several roots, so its message names none.
        {hex("41 42 58 00 10 32 FF FF 00 01 61 33 00 00 32 FF FF 00 01 62 33 00 01 11"), "get",
         "Error: Multiple root elements found (at byte 20)\n"},
        {hex("41 42 58 00 10 32 FF FF 00 01 61 33 FF FF 00 01 62 11"), "--check", "Error: Mismatched END_TAG (at byte 17)\n"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "bad.abx", c.bytes);
        // The get must fail too, though in the stream with two roots the first is complete before
        // the fault: a query reads the whole stream before it answers.
        const Result run = c.command == "get" ? keltis(dir, {"bad.abx", "get", "@a"}) : keltis(dir, {"bad.abx", "--check"});
        SCOPED_TRACE(c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

// Each type takes exactly its own text form; a value of another form is refused with the type it needs.
TEST(Keltis, SetKeepsTheTypeWhereTheValueReadsBackInIt) {
    const std::string original = typedStore();
    // A value is accepted only if the type would print it just so. That refuses FF and 0xff for
    // ff, +1 for 1, and 0.25 for 0.250000. The hex long of 17 digits is 2 to the power 64, one
    // more than fits, and AAA is not a whole group of four base64 characters.
    const struct {
        std::string attribute;  // of package[1]
        std::string value;
        std::string type;       // --type, or none
        std::string shown;      // get after the set; empty: refused
        std::string typeAfter;
    } cases[] = {
        {"flags", "ff", "", "ff", "INT_HEX"},
        {"flags", "FF", "", "", ""},
        {"flags", "0xff", "", "", ""},
        {"flags", "255", "INT", "255", "INT"},
        {"enabled", "false", "", "false", "BOOLEAN"},
        {"enabled", "no", "", "", ""},
        {"enabled", "1", "INT", "1", "INT"},
        {"ft", "ffffffffffffffff", "", "ffffffffffffffff", "LONG_HEX"},
        {"ft", "10000000000000000", "", "", ""},
        {"it", "-9223372036854775808", "", "-9223372036854775808", "LONG"},
        {"it", "+1", "", "", ""},
        {"ratio", "0.250000", "", "0.250000", "FLOAT"},
        {"ratio", "0.25", "", "", ""},
        {"scale", "-1.500000", "", "-1.500000", "DOUBLE"},
        {"key", "AAAA", "", "AAAA", "BYTES_BASE64"},
        {"key", "AAA", "", "", ""},
        {"hash", "0aff", "", "0aff", "BYTES_HEX"},
        {"hash", "0AFF", "", "", ""},
        {"nothing", "null", "", "null", "NULL"},
        {"nothing", "x", "", "", ""},
        {"nothing", "x", "STRING", "x", "STRING"},
        {"name", "any text at all", "", "any text at all", "STRING"},
        {"installer", "com.other", "", "com.other", "INTERNED_STRING"},
        {"installer", "com.other", "INTERNED", "", ""},  // no such type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute + " = " + c.value + " " + c.type);
        TempDir dir;
        // Each case starts again from the original store, so no set builds on an earlier one.
        writeFile(dir / "s.abx", original);
        std::vector<std::string> args{"s.abx", "set", "package[1]/@" + c.attribute, c.value};
        if (!c.type.empty()) args.insert(args.end(), {"--type", c.type});
        const Result run = keltis(dir, args);
        if (c.shown.empty()) {
            EXPECT_EQ(run.status, 1);
            // A refused value must leave the file byte for byte as it was, not merely equal in
            // content.
            EXPECT_EQ(readFile(dir / "s.abx"), original);
            // The one refused case that gives a type fails on the type's name and not on the
            // value, so this message is expected only where no type is given.
            if (c.type.empty()) {
                EXPECT_NE(run.err.find("is not of type"), std::string::npos) << run.err;
            }
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        // The value and its type are read back in runs of their own, so they come from the file as
        // written.
        EXPECT_EQ(keltis(dir, {"s.abx", "get", "package[1]/@" + c.attribute}).out, c.shown + "\n");
        EXPECT_EQ(keltis(dir, {"s.abx", "type", "package[1]/@" + c.attribute}).out, c.typeAfter + "\n");
        // The rest of the document is as it was.
        const std::string edited = readFile(dir / "s.abx");
        // The models are compared, not the bytes, because a new string or type can change the
        // token's length and the interned table.
        auto expected = abx::parseTyped(original);
        auto after = abx::parseTyped(edited);
        // Puts the original attribute back in place of the edited one, after which the two
        // documents must be equal. It is taken from the same index, found by pointer distance:
        // flags is at 1 in both. Had the set moved the attribute, the wrong one would be copied
        // and the comparison would fail.
        for (auto& a : after->children[1]->attributes)
            if (a.name() == c.attribute) a = expected->children[1]->attributes[static_cast<std::size_t>(&a - after->children[1]->attributes.data())];
        EXPECT_EQ(abx::serializeTyped(*after), abx::serializeTyped(*expected));
    }
}

// An unedited set gives the same bytes; a set of a number changes its payload only.
TEST(Keltis, UntouchedBytesStay) {
    const std::string original = typedStore();
    TempDir dir;
    writeFile(dir / "s.abx", original);
    // These values are the ones the store already shows, so each set must write the same bytes.
    // The second installer is the telling case: its token refers to a string defined earlier, and
    // must not come back with a definition of its own.
    for (const auto& [path, value] : std::vector<std::pair<std::string, std::string>>{
             {"package[1]/@flags", "1f"}, {"package[1]/@ratio", "1.500000"}, {"package[2]/@installer", "com.android.vending"},
             {"package[1]/@enabled", "true"}, {"version/@fingerprint", "abc"}}) {
        EXPECT_EQ(keltis(dir, {"s.abx", "set", path, value}).status, 0);
        EXPECT_EQ(readFile(dir / "s.abx"), original) << path;
    }
    // The new flags are the bytes 12 34 56 78 in place of four zeros. A number's payload has a
    // fixed size, so the stream keeps its length and offsets in both versions can be compared
    // directly.
    ASSERT_EQ(keltis(dir, {"s.abx", "set", "package[2]/@flags", "12345678"}).status, 0);
    const std::string edited = readFile(dir / "s.abx");
    ASSERT_EQ(edited.size(), original.size());
    // Elements count from 1 in document order here: packages, version, the first package, its
    // perm, then the second package as 5.
    const auto [start, end] = tokenOf(original, 5, "flags");  // element 5: the second package
    const std::vector<std::size_t> changed = differences(original, edited);
    ASSERT_FALSE(changed.empty());
    for (const std::size_t at : changed) {
        EXPECT_GE(at, end - 4);  // the payload's four bytes
        EXPECT_LT(at, end);
    }
    (void)start;

    // The hidden first x of ODD stays; only the second, which shows, changes.
    writeFile(dir / "odd.abx", ODD);
    ASSERT_EQ(keltis(dir, {"odd.abx", "set", "@x", "3"}).status, 0);
    // The second x token takes bytes 25 to 30, and its last byte is the character of the value.
    // Offset 19, the value of the hidden x, must not be in the list.
    EXPECT_EQ(differences(ODD, readFile(dir / "odd.abx")), std::vector<std::size_t>{30});
}

// Deletes that take a definition with them: later references are renumbered, and nothing else moves.
TEST(Keltis, DeletesKeepTheTableConsistent) {
    // The original table is a 0, x 1, b 2, y 3, z 4. Without b, the strings y and z move down by
    // one, but their tokens define them and carry no index, so their bytes stay. The added c
    // becomes 5 and k becomes 6, hence the 33 00 05 that closes c. The kind 5 token and the two
    // bytes after the end are carried through in each case.
    const struct {
        std::vector<std::string> edit;
        std::string expected;  // the edited stream
    } cases[] = {
        {{"delete", "b"},
         hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 65 00 00 00 07 2F 00 01 00 01 32"
             "3F FF FF 00 01 79 FF FF 00 01 7A 24 00 02 68 69 33 00 00 11 DE AD")},
        // Both x tokens go; "x" is no longer defined, so "b" becomes 1 and its END_TAG says so.
        {{"delete", "@x"},
         hex("41 42 58 00 10 32 FF FF 00 01 61 65 00 00 00 07 32 FF FF 00 01 62 33 00 01"
             "3F FF FF 00 01 79 FF FF 00 01 7A 24 00 02 68 69 33 00 00 11 DE AD")},
        // A new interned value in place of "z": defined in its token, nothing after it refers to "z".
        {{"set", "@y", "new"},
         hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 65 00 00 00 07 2F 00 01 00 01 32"
             "32 FF FF 00 01 62 33 00 02 3F FF FF 00 01 79 FF FF 00 03 6E 65 77 24 00 02 68 69 33 00 00 11 DE AD")},
        // Added as the last child: its name and attribute are new strings, defined where first used.
        {{"add", ".", "c", "k=7:INT"},
         hex("41 42 58 00 10 32 FF FF 00 01 61 2F FF FF 00 01 78 00 01 31 65 00 00 00 07 2F 00 01 00 01 32"
             "32 FF FF 00 01 62 33 00 02 3F FF FF 00 01 79 FF FF 00 01 7A 24 00 02 68 69"
             "32 FF FF 00 01 63 6F FF FF 00 01 6B 00 00 00 07 33 00 05 33 00 00 11 DE AD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.edit));
        TempDir dir;
        writeFile(dir / "odd.abx", ODD);
        std::vector<std::string> args{"odd.abx"};
        args.insert(args.end(), c.edit.begin(), c.edit.end());
        const Result run = keltis(dir, args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Compares all bytes, not the decoded content, since a wrong index or a needless rewrite
        // of a token is what these cases look for.
        EXPECT_EQ(readFile(dir / "odd.abx"), c.expected);
    }
}

TEST(Keltis, SeveralEditsInOneRunAllOrNothing) {
    const std::string original = typedStore();
    TempDir dir;
    writeFile(dir / "s.abx", original);
    // Applied in order: the second sees the first's element.
    Result run = keltis(dir, {"s.abx", "add", ".", "keyset", "identifier=7:INT", "label=a:b", "set", "keyset/@identifier", "8",
                           "delete", "package[@name='com.b']", "set", "--all", "//*/@enabled", "true"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The same edits made by hand on the model. The delete removes child 2, com.b, before keyset
    // is appended. The set with --all needs no step here: the only enabled attribute left is that
    // of com.a, which is already true. In label=a:b the part after the colon names no type, so it
    // stays in the value and the attribute is a STRING.
    auto expected = abx::parseTyped(original);
    expected->children.erase(expected->children.begin() + 2);
    expected->children.push_back(element("keyset", {{"identifier", DataType::INT, hex("00 00 00 08")}, {"label", DataType::STRING, "a:b"}}));
    // Compared as XML, so the order in which the edited stream interns its strings does not
    // matter.
    EXPECT_EQ(abx::toXml(readFile(dir / "s.abx")), abx::toXml(abx::serializeTyped(*expected)));

    // A failure anywhere leaves the store as it was, whatever edits came before it.
    writeFile(dir / "s.abx", original);
    // In the rows with two commands the first is valid by itself, so an unchanged file shows that
    // nothing is written until every command has succeeded. Deleting version and then setting its
    // attribute finds nothing, as the later command sees the earlier delete. The row that succeeds
    // must stay last: it changes the store, and a failing row after it would no longer find the
    // original.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } failures[] = {
        {{"set", "version/@sdkVersion", "34", "set", "version/@missing", "1"}, 2, "Error: Nothing matches 'version/@missing'\n"},
        {{"set", "version/@sdkVersion", "34", "set", "package/@flags", "1"}, 1,
         "Error: 'package/@flags' matches 2 attributes (--all sets them all)\n"},
        {{"delete", "version", "set", "version/@sdkVersion", "1"}, 2, "Error: Nothing matches 'version/@sdkVersion'\n"},
        {{"set", "version/@sdkVersion", "x"}, 1, "Error: Value 'x' of sdkVersion is not of type INT (--type sets another type)\n"},
        {{"delete", "."}, 1, "Error: Cannot delete the root element\n"},
        {{"add", "version", "x", "k=1:INT_HEX"}, 0, ""},  // a hex int takes "1": this one lands
    };
    for (const auto& f : failures) {
        std::vector<std::string> args{"s.abx"};
        args.insert(args.end(), f.args.begin(), f.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        run = keltis(dir, args);
        EXPECT_EQ(run.status, f.status);
        EXPECT_EQ(run.err, f.err);
        if (f.status != 0) {
            EXPECT_EQ(readFile(dir / "s.abx"), original);
        }
    }
}

TEST(Keltis, DryRunAndOutputElsewhere) {
    const std::string original = typedStore();
    TempDir dir;
    writeFile(dir / "s.abx", original);
    // The first package is already true, yet the dry run lists it, because it reports each match
    // and not only those that change.
    Result run = keltis(dir, {"--dry-run", "s.abx", "set", "--all", "package/@enabled", "true", "delete", "version"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the text before the summary is compared exactly, so the size the edited store would
    // have is not fixed here. In the paths, version has no position because no sibling shares its
    // name, while the packages have one.
    EXPECT_EQ(run.out.substr(0, run.out.find("would write ")),
              "set /packages/package[1]/@enabled: true (BOOLEAN) -> true (BOOLEAN)\n"
              "set /packages/package[2]/@enabled: false (BOOLEAN) -> true (BOOLEAN)\n"
              "delete /packages/version\n");
    EXPECT_NE(run.out.find(" bytes to s.abx (now " + std::to_string(original.size()) + ")\n"), std::string::npos);
    EXPECT_EQ(readFile(dir / "s.abx"), original);
    // With -o the result goes to the named file and the store that was read must stay as it was.
    run = keltis(dir, {"s.abx", "-o", "out.abx", "set", "version/@sdkVersion", "34"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "s.abx"), original);
    EXPECT_NE(abx::toXml(readFile(dir / "out.abx")).find("sdkVersion=\"34\""), std::string::npos);
    // A dash as the file name sends the stream to standard output. The value is the present one,
    // so the output must equal the original bytes, which also shows that nothing else is printed
    // among them.
    run = keltis(dir, {"s.abx", "-o", "-", "set", "version/@sdkVersion", "33"});
    EXPECT_EQ(run.out, original);
}

TEST(Keltis, CommandLine) {
    TempDir dir;
    writeFile(dir / "s.abx", typedStore());
    const struct {
        std::vector<std::string> args;
        int status;
        // Only the beginning is compared, so the usage text that follows some of the messages can
        // change without touching this table.
        std::string errStart;
    } cases[] = {
        {{}, 1, "usage: keltis"},
        {{"s.abx"}, 1, "Error: No command given\nusage: keltis"},
        {{"s.abx", "frobnicate"}, 1, "Error: Unknown command 'frobnicate'\n"},
        {{"s.abx", "set", "a/@b"}, 1, "Error: Command set needs a value\n"},
        {{"s.abx", "set", "--type"}, 1, "Error: Option --type needs a value\n"},
        {{"s.abx", "get", "a/@b", "get", "c/@d"}, 1, "Error: get, type and list stand alone"},
        {{"s.abx", "get", "a/@b", "set", "c/@d", "1"}, 1, "Error: get, type and list stand alone"},
        {{"s.abx", "--check", "get", "a/@b"}, 1, "Error: --check takes no command\n"},
        {{"--dry-run", "s.abx", "get", "a/@b"}, 1, "Error: --dry-run and -o go with set, add and delete\n"},
        {{"s.abx", "-o"}, 1, "Error: Option -o needs a value\n"},
    };
    // No a/@b exists in this store, yet these cases expect status 1 and not 2: the command line is
    // judged before any path is looked up.
    for (const auto& c : cases) {
        const Result run = keltis(dir, c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
    }
    // Help that was asked for goes to standard output with status 0, whereas the same usage text
    // after a mistake goes to the error output with status 1. The 13 is the length of the text
    // compared.
    Result help = keltis(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 13), "usage: keltis");
    EXPECT_EQ(keltis(dir, {"--version"}).out, "keltis " + std::string(abx::version()) + "\n");
    // What a query prints is checked like the pair's output: a full disk is a failure, not silence.
    if (!testsupport::onWindows) {
        testsupport::RunOptions full;
        full.cwd = dir.path();
        // Each write to this device fails as if the disk were full. The few bytes of a query may
        // wait in a buffer until the end, so the tool must also notice a failure when it flushes.
        // The helper above sets only the directory, hence the direct call to runTool.
        full.stdoutPath = "/dev/full";
        const testsupport::ToolResult result = runTool(testsupport::keltisPath(), {"s.abx", "get", "version/@sdkVersion"}, full);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Error: Could not write to standard output\n");
    }
    // A value may begin with '-'.
    EXPECT_EQ(keltis(dir, {"s.abx", "set", "version/@sdkVersion", "-5"}).status, 0);
    // Reading the value back shows that -5 was stored as the value and not taken for an option;
    // the attribute is an INT, which is signed.
    EXPECT_EQ(keltis(dir, {"s.abx", "get", "version/@sdkVersion"}).out, "-5\n");
}

}  // namespace keltisCommandTest
