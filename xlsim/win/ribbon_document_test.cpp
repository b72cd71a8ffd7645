#include "xlsim/win/ribbon_document.h"

#include <gtest/gtest.h>

namespace xlsim::host {
namespace {

TEST(RibbonDocumentTest, ReadsIdsAndCallbacksInOrder) {
    RibbonDocument document;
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
    EXPECT_EQ(document.CallbackNames(),
              (std::vector<std::wstring>{L"Loaded", L"Act", L"Label", L"Pressed"}));
    const RibbonElement* button = document.Find(L"B1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tag, L"button");
    EXPECT_EQ(button->Callback(L"getLabel"), L"Label");
    EXPECT_EQ(button->Callback(L"size"), std::nullopt);  // not a callback
    ASSERT_NE(document.Find(L"C&1"), nullptr);
    EXPECT_EQ(document.Find(L"C&1")->Callback(L"getPressed"), L"Pressed");
    EXPECT_EQ(document.Find(L"missing"), nullptr);
}

TEST(RibbonDocumentTest, RefusesWhatItCannotRead) {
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
        EXPECT_FALSE(document.Parse(text)) << static_cast<const void*>(text);
    }
}

}  // namespace
}  // namespace xlsim::host
