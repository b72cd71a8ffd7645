// The Formula Editor when SciLexer.dll is not beside Gridmate.dll: a copy of the module in a
// folder of its own, loaded by the visible simulated host. The window opens on the cell, shows the
// formula as read-only text, says that the editor component is missing, and cannot write.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

using gridmate::Variant;

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr int kApply = 1000;
constexpr int kEditor = 1001;
constexpr int kStatus = 1052;

std::wstring TestFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    const int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

BOOL CALLBACK FindEditor(HWND window, LPARAM found) {
    if (TextOf(window).starts_with(L"Formula Editor [")) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

class FormulaEditorAbsentTest : public ::testing::Test {
  protected:
    FormulaEditorAbsentTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")), sheet_(book_.AddSheet(u"Sheet1")) {
        sheet_.SetValue(u"A1", Variant(1.0));
        sheet_.SetFormula(u"B4", u"=SUM(A1:A3)", Variant(1.0));
    }

    void SetUp() override {
        // Gridmate.dll alone in a folder: SciLexer.dll is looked for beside it only.
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"gm-no-scilexer-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        module_ = folder_ + L"\\Gridmate.dll";
        ASSERT_TRUE(CopyFileW((TestFolder() + L"Gridmate.dll").c_str(), module_.c_str(), FALSE));
        ASSERT_EQ(GetFileAttributesW((folder_ + L"\\SciLexer.dll").c_str()),
                  INVALID_FILE_ATTRIBUTES);

        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(module_, kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(200);
    }
    void TearDown() override {
        driver_.reset();
        if (host_) {
            host_->UnloadAddin();
        }
        host_.reset();
        addin_.reset();
        CoUninitialize();
        DeleteFileW(module_.c_str());  // kept when the module is still loaded
        RemoveDirectoryW(folder_.c_str());
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    Sheet& sheet_;
    std::wstring folder_;
    std::wstring module_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

TEST_F(FormulaEditorAbsentTest, TheWindowOpensSaysSoAndCannotWrite) {
    driver_->Select(u"B4");
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_FormulaEditor"));
    driver_->Pump(100);
    HWND editor = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindEditor, reinterpret_cast<LPARAM>(&editor));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(TextOf(editor), L"Formula Editor [Sheet1!$B$4]");

    // The formula, laid out, as read-only plain text in the editor's place.
    const HWND text = GetDlgItem(editor, kEditor);
    ASSERT_NE(text, nullptr);
    wchar_t name[32] = {};
    GetClassNameW(text, name, 32);
    EXPECT_STREQ(name, L"Edit");
    EXPECT_NE(GetWindowLongPtrW(text, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(TextOf(text), L"=SUM\r\n(\r\n\tA1:A3\r\n)\r\n");
    EXPECT_NE(TextOf(GetDlgItem(editor, kStatus)).find(L"SciLexer.dll"), std::wstring::npos);

    // Nothing can write: Apply and OK are disabled, and even a command sent to them writes nothing.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, kApply)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, IDOK)));
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(kApply, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(editor, kApply)));
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(editor, IDOK)));
    driver_->Pump(50);
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");

    // A layout option still lays the text out again.
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(32778, 0), 0);
    EXPECT_EQ(TextOf(text).find(L"=SUM("), 0u);

    // Cancel closes it; the module can go.
    SendMessageW(GetDlgItem(editor, IDCANCEL), BM_CLICK, 0, 0);
    driver_->Pump(50);
    EXPECT_FALSE(IsWindow(editor));
}

}  // namespace
}  // namespace xlsim::host
