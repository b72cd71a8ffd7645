/*
 * Checks how RibbonDocument parses: the ids, callbacks and entities of a realistic document, the
 * parent links and plain attributes of a nested tree, and the inputs that Parse must refuse.
 */
#include "xlsim/win/ribbon_document.h"

#include <gtest/gtest.h>

namespace xlsim::host {
namespace {

TEST(RibbonDocumentTest, ReadsIdsAndCallbacksInOrder) {
    RibbonDocument document;
    // The input mixes a byte-order mark, an XML declaration, a comment, single quotes and spaces
    // around '=' to show that each is tolerated.
    ASSERT_TRUE(document.Parse(
        L"\xFEFF<?xml version=\"1.0\"?>\r\n"
        L"<customUI xmlns=\"http://example/customui\" onLoad=\"Loaded\">\r\n"
        L"  <!-- a comment -->\r\n"
        L"  <ribbon><tabs><tab id='T' label=\"a &amp; b\">\r\n"
        L"    <button id=\"B1\" onAction = \"Act\" getLabel=\"Label\" size=\"large\"/>\r\n"
        L"    <checkBox id=\"C&amp;1\" onAction=\"Act\" getPressed=\"Pressed\"/>\r\n"
        L"  </tab></tabs></ribbon>\r\n"
        L"</customUI>"));
    EXPECT_EQ(document.OnLoad(), L"Loaded");
    // Act appears on two elements but only once in the list, and the root's Loaded comes first.
    EXPECT_EQ(document.CallbackNames(),
              (std::vector<std::wstring>{L"Loaded", L"Act", L"Label", L"Pressed"}));
    const RibbonElement* button = document.Find(L"B1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tag, L"button");
    EXPECT_EQ(button->Callback(L"getLabel"), L"Label");
    // size is a plain attribute, so it is stored with the attributes and not with the callbacks.
    EXPECT_EQ(button->Callback(L"size"), std::nullopt);  // not a callback
    // The id's &amp; is decoded, so the element is found under its plain text.
    ASSERT_NE(document.Find(L"C&1"), nullptr);
    EXPECT_EQ(document.Find(L"C&1")->Callback(L"getPressed"), L"Pressed");
    EXPECT_EQ(document.Find(L"missing"), nullptr);
}

TEST(RibbonDocumentTest, KnowsTheTreeAndThePlainAttributes) {
    RibbonDocument document;
    ASSERT_TRUE(
        document.Parse(L"<customUI><ribbon><tabs><tab id=\"T\" label=\"Tab\">"
                       L"<group id=\"G\"><button id=\"B\" size=\"large\"/>"
                       L"<splitButton id=\"S\"><button id=\"S1\"/><menu itemSize=\"large\">"
                       L"<button id=\"M1\"/></menu></splitButton></group>"
                       L"<group id=\"H\"/></tab></tabs></ribbon></customUI>"));
    const auto& elements = document.Elements();
    // Find returns a pointer into Elements(), so subtracting the vector's start gives the
    // element's index.
    auto index = [&](const wchar_t* id) {
        return static_cast<int>(document.Find(id) - elements.data());
    };
    EXPECT_EQ(elements[static_cast<std::size_t>(index(L"T"))].Attribute(L"label"), L"Tab");
    EXPECT_EQ(document.Find(L"B")->Attribute(L"size"), L"large");
    EXPECT_EQ(document.Find(L"B")->Attribute(L"label"), L"");
    // B and S sit inside G, so they are not direct children of T.
    EXPECT_EQ(document.Children(index(L"T")), (std::vector<int>{index(L"G"), index(L"H")}));
    EXPECT_EQ(document.Children(index(L"G")), (std::vector<int>{index(L"B"), index(L"S")}));
    // S1 and the menu are the children of S; the menu's own button M1 is not.
    const std::vector<int> split = document.Children(index(L"S"));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(elements[static_cast<std::size_t>(split[1])].tag, L"menu");
    EXPECT_EQ(elements[static_cast<std::size_t>(split[1])].Attribute(L"itemSize"), L"large");
    EXPECT_EQ(document.Children(split[1]), (std::vector<int>{index(L"M1")}));
    EXPECT_TRUE(document.Children(index(L"H")).empty());
    EXPECT_EQ(elements.front().parent, -1);
}

TEST(RibbonDocumentTest, RefusesWhatItCannotRead) {
    // Each case fails a different check: no elements at all, a root other than customUI, input
    // that ends inside a tag, a quote that is never closed, a value without quotes, and an
    // attribute name not followed by '='.
    const wchar_t* const cases[] = {
        L"",
        L"<ribbon/>",                             // no customUI root
        L"<customUI onLoad=\"Loaded\"",           // unterminated tag
        L"<customUI onLoad=\"Loaded/>",           // unterminated value
        L"<customUI onLoad=Loaded/>",             // unquoted value
        L"<customUI><button id=\"x\" onAction>",  // attribute without a value
    };
    for (const wchar_t* text : cases) {
        RibbonDocument document;
        // Printing the pointer identifies the failing case in the test output.
        EXPECT_FALSE(document.Parse(text)) << static_cast<const void*>(text);
    }
}

}  // namespace
}  // namespace xlsim::host
