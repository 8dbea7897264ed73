// The path language: what each form selects from a small tree, in which order, and the paths it refuses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ElementPath.h"
#include "ElementPathTyped.h"
#include "TestSupport.h"

namespace elementPathTest {

// A tree as a table: node i has a name, attributes and children (by index); node 0 is the root.
struct TestTree {
    using Node = std::size_t;
    struct Entry {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::vector<Node> children;
    };
    std::vector<Entry> nodes;

    std::string_view name(Node node) const { return nodes[node].name; }
    template <typename Function>
    void forEachChild(Node node, Function&& function) const {
        for (const Node child : nodes[node].children) function(child);
    }
    bool hasAttribute(Node node, std::string_view attribute) const {
        for (const auto& [n, v] : nodes[node].attributes)
            if (n == attribute) return true;
        return false;
    }
    bool attributeIs(Node node, std::string_view attribute, std::string_view value) const {
        for (const auto& [n, v] : nodes[node].attributes)
            if (n == attribute) return v == value;
        return false;
    }
};
static_assert(abx::PathTree<TestTree>);

// root(0): a(1 x=1: b(2) b(3 k=v) com.x(8)) a(4 x=2: c(5: b(6))) c(7)
const TestTree TREE{{
    {"root", {}, {1, 4, 7}},
    {"a", {{"x", "1"}}, {2, 3, 8}},
    {"b", {}, {}},
    {"b", {{"k", "v"}}, {}},
    {"a", {{"x", "2"}}, {5}},
    {"c", {}, {6}},
    {"b", {}, {}},
    {"c", {}, {}},
    {"com.x", {{"k", "it's"}}, {}},
}};

std::vector<std::size_t> select(std::string_view path) {
    return abx::selectElements(abx::ElementPath::parse(path, true), TREE, std::size_t{0});
}

TEST(ElementPath, SelectsAsElementTreeDoes) {
    const struct {
        const char* path;
        std::vector<std::size_t> selected;
    } cases[] = {
        {"a", {1, 4}},
        {"*", {1, 4, 7}},
        {".", {0}},
        {"./a/b", {2, 3}},
        {"a/*", {2, 3, 8, 5}},
        {"//b", {2, 3, 6}},
        {".//b", {2, 3, 6}},
        {"//c/b", {6}},
        {"a//b", {2, 3, 6}},
        {"//*//b", {2, 3, 6}},  // nested contexts give each element once
        {"a[@x]", {1, 4}},
        {"a[@x='2']", {4}},
        {"a[@x=\"1\"]", {1}},
        {"a[@x='3']", {}},
        {"a/com.x[@k=\"it's\"]", {8}},
        {"a[c]", {4}},
        {"a[*]", {1, 4}},
        {"a[1]", {1}},
        {"a[2]", {4}},
        {"a[3]", {}},
        {"a[last()]", {4}},
        {"a[last()-1]", {1}},
        {"a[last()-2]", {}},
        {"a/b[1]", {2}},                // among each parent's children named b
        {"a/*[2]", {3}},               // the second child of its own name: the second b
        {"a/*[1]", {2, 8, 5}},
        {"//b[1]", {2, 6}},
        {"//b[last()]", {3, 6}},
        {"a[@x][2]", {4}},             // predicates apply in turn; positions count all siblings
        {"a[@x='2'][1]", {}},
        {"a/b[@k]", {3}},
        {"a/@x", {1, 4}},              // the attribute step leaves the elements to the caller
        {"zz", {}},
        {"a/zz/b", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(select(c.path), c.selected) << c.path;
}

TEST(ElementPath, ReadsAbsolutePathsAndAttributeSteps) {
    const abx::ElementPath absolute = abx::ElementPath::parse("/root/a[2]/@x", true);
    EXPECT_TRUE(absolute.absolute);
    ASSERT_TRUE(absolute.attribute);
    EXPECT_EQ(*absolute.attribute, "x");
    EXPECT_EQ(absolute.steps.size(), 2u);  // root, a[2]
    EXPECT_FALSE(abx::ElementPath::parse("a", false).absolute);
    EXPECT_FALSE(abx::ElementPath::parse("//a", false).absolute);  // below the context, as ".//a"
    EXPECT_EQ(*abx::ElementPath::parse("@x", true).attribute, "x");
}

TEST(ElementPath, RefusesWhatItCannotRead) {
    const struct {
        const char* path;
        bool attributes;
        const char* message;
    } cases[] = {
        {"", true, "Invalid path: empty"},
        {"a/", true, "Invalid path: a step expected after '/'"},
        {"a//", true, "Invalid path: a step expected after '/'"},
        {"/", true, "Invalid path: element name expected"},
        {"a[", true, "Invalid path: unsupported predicate"},
        {"a[@x", true, "Invalid path: ']' expected"},
        {"a[@x='1]", true, "Invalid path: unclosed quote"},
        {"a[@x=1]", true, "Invalid path: quoted value expected"},
        {"a[0]", true, "Invalid path: positions count from 1"},
        {"a[b='t']", true, "Invalid path: unsupported predicate"},
        {"a[last()-x]", true, "Invalid path: number expected"},
        {"a/@x/b", true, "Invalid path: the attribute step must be the last"},
        {"a/@x", false, "Invalid path: an attribute step is not allowed here"},
        {"a//@x", true, "Invalid path: '//' before an attribute step"},
        {"a//.", true, "Invalid path: '//' before '.'"},
        {"a b", true, "Invalid path: '/' expected"},
        {"a/..", true, "Invalid path: '..' is not supported"},
    };
    for (const auto& c : cases) {
        try {
            abx::ElementPath::parse(c.path, c.attributes);
            ADD_FAILURE() << c.path << " was read";
        } catch (const abx::PathError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.path;
        }
    }
}

// The typed model's view, as the module's find will use it: values compare as their text.
TEST(ElementPath, SelectsFromTheTypedModel) {
    // <a><b v=INT 7/><b v="x"/><c/></a>
    const auto root = abx::parseTyped(testsupport::hex(
        "41 42 58 00 10 32 FF FF 00 01 61 32 FF FF 00 01 62 6F FF FF 00 01 76 00 00 00 07 33 00 01"
        "32 00 01 2F 00 02 00 01 78 33 00 01 32 FF FF 00 01 63 33 00 03 33 00 00 11"));
    const auto names = [&](std::string_view path) {
        std::vector<std::string> found;
        for (const abx::TypedElement* e : abx::findAll(*root, abx::ElementPath::parse(path, false))) {
            found.push_back(e->name);
            for (const auto& a : e->attributes) found.back().append(" ").append(a.name());
        }
        return found;
    };
    EXPECT_EQ(names("b[@v='7']"), std::vector<std::string>{"b v"});
    EXPECT_EQ(names("b[@v='07']"), std::vector<std::string>{});
    EXPECT_EQ(names("*[last()]"), (std::vector<std::string>{"b v", "c"}));  // the last of each name
    EXPECT_EQ(names(".//b[2]"), std::vector<std::string>{"b v"});
    EXPECT_EQ(names("."), std::vector<std::string>{"a"});
}

// No walk recurses: a chain far deeper than a call stack holds.
TEST(ElementPath, WalksADeepChainWithoutRecursion) {
    TestTree chain;
    constexpr std::size_t DEPTH = 1'000'000;
    chain.nodes.resize(DEPTH);
    for (std::size_t i = 0; i < DEPTH; ++i) {
        chain.nodes[i].name = i + 1 == DEPTH ? "leaf" : "n";
        if (i + 1 < DEPTH) chain.nodes[i].children.push_back(i + 1);
    }
    EXPECT_EQ(abx::selectElements(abx::ElementPath::parse("//leaf", false), chain, std::size_t{0}),
              std::vector<std::size_t>{DEPTH - 1});
}

}  // namespace elementPathTest
