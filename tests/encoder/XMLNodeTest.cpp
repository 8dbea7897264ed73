/*
 * Pins down XMLNode as a value type: compile-time checks fix its moves and the numbers of
 * XMLNodeKind, and two tests copy, assign and move whole trees. The first compares trees as
 * strings made by treeText. The second builds a tree too deep for a copy or destructor that spends
 * stack on each level.
 */
#include "TreeText.h"
#include "XMLNode.h"
#include "XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace {

using vantrel::XMLNode;
using vantrel::XMLNodeKind;
using vantrel::XMLParser;
using vantreltest::treeText;

// A std::vector that grows moves its elements only if that cannot throw; copyable nodes would
// otherwise be copied with their whole subtrees.
static_assert(std::is_nothrow_move_constructible_v<XMLNode>);
static_assert(std::is_nothrow_move_assignable_v<XMLNode>);
static_assert(std::is_same_v<std::underlying_type_t<XMLNodeKind>, std::int32_t>);
static_assert(static_cast<int>(XMLNodeKind::Element) == 0 && static_cast<int>(XMLNodeKind::Text) == 1 &&
              static_cast<int>(XMLNodeKind::CData) == 2 && static_cast<int>(XMLNodeKind::Comment) == 3);

TEST(XMLNode, CopiesAreWholeAndIndependent) {
    const std::string xml = "<a k='v'><b><c x='1'/>t</b><!--n--><![CDATA[d]]><e/></a>";
    XMLParser parser(xml);
    const XMLNode original = parser.parseNode();
    const std::string shape = R"("a"["k"="v"]{"b"{"c"["x"="1"] T"t"} #"n" C"d" "e"})";
    ASSERT_EQ(treeText(original), shape);

    XMLNode copy = original;
    EXPECT_EQ(treeText(copy), shape);
    copy.children[0].children[0].attributes[0].value = "2";
    copy.children.pop_back();
    EXPECT_EQ(treeText(original), shape);

    XMLNode assigned(XMLNodeKind::Text, {}, "old");
    assigned = original;
    EXPECT_EQ(treeText(assigned), shape);
    // as_const selects copy assignment, so this is a self-assignment: it must not clear the
    // children before reading them.
    assigned = std::as_const(assigned);
    EXPECT_EQ(treeText(assigned), shape);

    XMLNode moved = std::move(assigned);
    EXPECT_EQ(treeText(moved), shape);
    moved = std::move(copy);
    EXPECT_EQ(treeText(moved), R"("a"["k"="v"]{"b"{"c"["x"="2"] T"t"} #"n" C"d"})");
}

TEST(XMLNode, CopiesAndReleasesDeepTreesWithoutRecursion) {
    constexpr int depth = 200000;
    XMLNode root(XMLNodeKind::Element, "a", {});
    XMLNode* innermost = &root;
    for (int i = 1; i < depth; ++i) {
        innermost->children.emplace_back(XMLNodeKind::Element, "a", std::string_view{});
        innermost->children.emplace_back(XMLNodeKind::Text, std::string_view{}, "t");
        // Taken only after both children are added, as adding the second may move the first and
        // leave an earlier pointer dangling.
        innermost = &innermost->children.front();
    }
    XMLNode copy = root;
    int levels = 0;
    for (const XMLNode* node = &copy; node != nullptr; node = node->children.empty() ? nullptr : &node->children[0])
        ++levels;
    EXPECT_EQ(levels, depth);
    copy = XMLNode();  // the old deep tree is released by the move assignment
    EXPECT_TRUE(copy.children.empty());
}

}  // namespace
