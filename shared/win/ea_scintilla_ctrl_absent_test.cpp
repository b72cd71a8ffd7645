// The formula control when SciLexer.dll cannot be loaded: the failure is remembered, the container
// is made without an editor, and every operation does nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include "shared/win/ea_scintilla_ctrl.h"
#include "shared/win/scintilla_library.h"

namespace gridmate::win {
namespace {

TEST(FormulaControlWithoutScintilla, HasAContainerButNoEditor) {
    EXPECT_FALSE(ScintillaLibrary::LoadPath(L"C:\\no such folder\\SciLexer.dll"));
    EXPECT_TRUE(ScintillaLibrary::WasTried());
    // The library beside the test exists, but the failure is remembered.
    EXPECT_FALSE(ScintillaLibrary::Load(nullptr));
    EXPECT_FALSE(ScintillaLibrary::IsLoaded());

    UniqueWindow host(CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      400, 300, nullptr, nullptr, GetModuleHandleW(nullptr),
                                      nullptr));
    CEAScintillaCtrl control;
    ASSERT_TRUE(control.Create(host.Get(), RECT{0, 0, 300, 200}));
    EXPECT_TRUE(IsWindow(control.Handle()));
    EXPECT_EQ(GetDlgCtrlID(control.Handle()), 1002);
    EXPECT_FALSE(control.HasEditor());
    control.SetText(L"=SUM(1)");
    EXPECT_EQ(control.GetText(), L"");
    control.SetFolding(true);
    EXPECT_FALSE(control.GetFolding());
    EXPECT_FALSE(control.GetWrap());
    EXPECT_FALSE(control.GetCurrentLineHighlight());
    EXPECT_EQ(control.ContentHeight(), 0);
    EXPECT_TRUE(control.Diagnostics().empty());
    UpdateWindow(host.Get());
}

}  // namespace
}  // namespace gridmate::win
