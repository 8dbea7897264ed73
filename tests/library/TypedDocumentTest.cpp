// The library's typed document: a stream read with every data type writes back to the same bytes,
// text keeps its places among the children, a document made in memory gives the stream that
// pelorin decodes to its values, and neither a deep tree nor an element held twice needs recursion
// or breaks the stream.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "TypedDocument.h"

using abx::DataType;
using testsupport::hex;

namespace typedDocumentTest {

// An element a with one attribute of each type, the name b used as a value too, text, a child b.
const std::string EVERY_TYPE = hex(
    "41 42 58 00 10 32 FF FF 00 01 61"
    " 1F FF FF 00 01 6E"                           // n: NULL_VALUE
    " 2F FF FF 00 01 73 00 02 68 69"              // s: STRING hi
    " 3F FF FF 00 01 69 FF FF 00 01 62"           // i: INTERNED_STRING b (new)
    " 4F FF FF 00 01 68 00 02 00 AB"              // h: HEX_BYTES 00 ab
    " 5F FF FF 00 01 36 00 01 61"                 // 6: BASE64_BYTES a
    " 6F FF FF 00 01 64 FF FF FF FF"              // d: INT -1
    " 7F FF FF 00 01 78 80 00 00 00"              // x: HEX_INT 80000000
    " 8F FF FF 00 01 6C 80 00 00 00 00 00 00 00"  // l: LONG -2**63
    " 9F FF FF 00 01 71 00 00 00 00 00 00 10 00"  // q: HEX_LONG 1000
    " AF FF FF 00 01 66 3F 80 00 00"              // f: FLOAT 1
    " BF FF FF 00 01 65 40 09 21 FB 54 44 2D 18"  // e: DOUBLE pi
    " CF FF FF 00 01 74 DF 00 04"                 // t: TRUE_VALUE; b, the value above: FALSE_VALUE
    " 24 00 04 74 65 78 74 32 00 04 33 00 04 33 00 00 11");

std::shared_ptr<abx::TypedElement> element(std::string name) {
    auto made = std::make_shared<abx::TypedElement>();
    made->name = std::move(name);
    return made;
}

TEST(TypedDocument, EveryTypeComesBackByteForByte) {
    const std::shared_ptr<abx::TypedElement> root = abx::parseTyped(EVERY_TYPE);
    ASSERT_EQ(root->attributes.size(), 13u);
    EXPECT_EQ(root->attributes[2].type, DataType::INTERNED_STRING);
    EXPECT_EQ(root->attributes[2].payload(), "b");
    EXPECT_EQ(root->attributes[9].payload(), hex("3F 80 00 00"));
    EXPECT_EQ(root->attributes[12].type, DataType::FALSE_VALUE);
    ASSERT_TRUE(root->text);
    EXPECT_EQ(*root->text, "text");
    EXPECT_FALSE(root->tail);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "b");
    EXPECT_EQ(abx::serializeTyped(*root), EVERY_TYPE);
}

// a: text x, b with tail y, b with tail z.
const std::string MIXED = hex("41 42 58 00 10 32 FF FF 00 01 61 24 00 01 78 32 FF FF 00 01 62 33 00 01 24 00 01 79"
                              " 32 00 01 33 00 01 24 00 01 7A 33 00 00 11");

TEST(TypedDocument, TextKeepsItsPlaceAmongTheChildren) {
    const std::shared_ptr<abx::TypedElement> root = abx::parseTyped(MIXED);
    ASSERT_TRUE(root->text && root->children.size() == 2 && root->children[0]->tail && root->children[1]->tail);
    EXPECT_EQ(*root->text, "x");
    EXPECT_FALSE(root->children[0]->text);
    EXPECT_EQ(*root->children[0]->tail, "y");
    EXPECT_EQ(*root->children[1]->tail, "z");
    EXPECT_EQ(abx::serializeTyped(*root), MIXED);
}

TEST(TypedDocument, TextPiecesInOnePlaceAreJoinedAndBlankOnesDropped) {
    // a: TEXT x, TEXT "\n ", TEXT w, then b with the blank tail " ".
    const auto root = abx::parseTyped(hex("41 42 58 00 10 32 FF FF 00 01 61 24 00 01 78 24 00 02 0A 20 24 00 01 77"
                                          " 32 FF FF 00 01 62 33 00 01 24 00 01 20 33 00 00 11"));
    ASSERT_TRUE(root->text);
    EXPECT_EQ(*root->text, "xw");
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_FALSE(root->children[0]->tail);
}

TEST(TypedDocument, AMadeDocumentDecodesToItsValues) {
    abx::TypedElement root;
    root.name = "settings";
    root.attributes = {{"count", DataType::INT, hex("00 00 00 2A")},
                       {"mask", DataType::HEX_LONG, hex("FF FF FF FF FF FF FF FF")},
                       {"blob", DataType::BASE64_BYTES, "abc"},
                       {"kind", DataType::INTERNED_STRING, "setting"},
                       {"ratio", DataType::DOUBLE, hex("BF F8 00 00 00 00 00 00")}};
    const auto child = element("setting");
    child->text = std::make_unique<std::string>("on");
    root.children = {child, child};  // one element held twice is written twice
    EXPECT_EQ(abx::toXml(abx::serializeTyped(root)),
              "<settings count=\"42\" mask=\"ffffffffffffffff\" blob=\"YWJj\" kind=\"setting\" ratio=\"-1.500000\">\n"
              "  <setting>on</setting>\n  <setting>on</setting>\n</settings>\n");
}

TEST(TypedDocument, ADeepTreeNeedsNoRecursion) {
    constexpr int DEPTH = 500'000;
    auto root = element("d");
    abx::TypedElement* innermost = root.get();
    for (int i = 1; i < DEPTH; ++i) {
        innermost->children.push_back(element("d"));
        innermost = innermost->children.back().get();
    }
    const std::string stream = abx::serializeTyped(*root);
    root.reset();
    EXPECT_EQ(abx::serializeTyped(*abx::parseTyped(stream)), stream);
}

TEST(TypedDocument, AnElementInsideItselfIsRefused) {
    const auto root = std::make_shared<abx::TypedElement>();
    root->children.push_back(root);
    EXPECT_THROW(abx::serializeTyped(*root), std::invalid_argument);
    root->children.clear();
}

TEST(TypedDocument, ABrokenStreamTellsHowFarItWasRead) {
    const std::string cut = EVERY_TYPE.substr(0, 47);  // one of the two bytes of h's value
    try {
        abx::parseTyped(cut);
        FAIL() << "no error";
    } catch (const abx::DecodeError& error) {
        EXPECT_STREQ(error.what(), "Could not read bytes");
        EXPECT_EQ(error.offset, 46u);
    }
}

}  // namespace typedDocumentTest
