// The additional shortcuts of the real Gridmate.dll in the visible simulated Excel, with the
// add-in's own get-message hook on the host's thread: an assigned key runs its command through
// Excel's command bars and never reaches the grid.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/win/registry_restore.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr std::int32_t kZoom = 925;    // View > Zoom...
constexpr std::int32_t kNormal = 723;  // View > Normal

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// What the grid window received: key-down and key-up messages by virtual key.
struct GridKeys {
    std::map<WPARAM, int> downs;
    std::map<WPARAM, int> ups;
};

LRESULT CALLBACK CountKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data) {
    auto* keys = reinterpret_cast<GridKeys*>(data);
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        ++keys->downs[wParam];
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        ++keys->ups[wParam];
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void HoldKey(UINT virtualKey, bool down) {
    BYTE keys[256];
    if (GetKeyboardState(keys)) {
        keys[virtualKey] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
}

// Writes the stored shortcuts as the add-in keeps them: (id, key) records.
void StoreShortcuts(const std::vector<std::pair<std::int32_t, std::uint32_t>>& records) {
    std::vector<BYTE> blob;
    for (const auto& [id, key] : records) {
        for (std::uint32_t v : {static_cast<std::uint32_t>(id), key}) {
            for (int shift = 0; shift < 32; shift += 8) {
                blob.push_back(static_cast<BYTE>(v >> shift));
            }
        }
    }
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(
            HKEY_CURRENT_USER,
            (std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\ExcelCommands").c_str(), 0,
            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, L"AdditionShortcuts", 0, REG_BINARY, blob.data(),
                   static_cast<DWORD>(blob.size()));
    RegCloseKey(key);
}

class ShortcutsTest : public ::testing::Test {
  protected:
    ShortcutsTest() : book_(excel_.AddWorkbook(u"Book1.xlsx")) {
        book_.AddSheet(u"Sheet1").SetValue(u"A1", Variant(u"x"));
    }

    void Load() {
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
        grid_ = driver_->View()->Window();
        ASSERT_TRUE(SetWindowSubclass(grid_, &CountKeys, 1, reinterpret_cast<DWORD_PTR>(&keys_)));
        SetFocus(grid_);
    }
    void Unload() {
        if (grid_ != nullptr) {
            RemoveWindowSubclass(grid_, &CountKeys, 1);
            grid_ = nullptr;
        }
        driver_.reset();
        if (host_) {
            host_->UnloadAddin();
        }
        host_.reset();
        addin_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override {
        Unload();
        CoUninitialize();
    }

    // A key pressed or released in the grid with modifiers held, as the keyboard sends it.
    void Post(UINT message, UINT vk, bool control, bool shift, bool extended = false) {
        HoldKey(VK_CONTROL, control);
        HoldKey(VK_SHIFT, shift);
        LPARAM lParam = 1 | static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16);
        if (extended) {
            lParam |= 1 << 24;
        }
        if (message == WM_KEYUP) {
            lParam |= static_cast<LPARAM>(3u << 30);
        }
        PostMessageW(grid_, message, vk, lParam);
        driver_->Pump(30);
        HoldKey(VK_CONTROL, false);
        HoldKey(VK_SHIFT, false);
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
    HWND grid_ = nullptr;
    GridKeys keys_;
};

TEST_F(ShortcutsTest, AssignedKeyRunsItsCommandOnceAndNeverReachesTheGrid) {
    StoreShortcuts({{kZoom, 0x034B}});  // Ctrl+Shift+K
    Load();
    driver_->Key('K', true, true);
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{kZoom}));
    EXPECT_EQ(keys_.downs['K'], 0);
    EXPECT_EQ(keys_.ups['K'], 0);
    // Without Shift it is Excel's again; other keys pass.
    driver_->Key('K', true, false);
    driver_->Key('L', true, true);
    EXPECT_EQ(excel_.ExecutedCommands().size(), 1u);
    EXPECT_EQ(keys_.downs['K'], 1);
    EXPECT_EQ(keys_.downs['L'], 1);
}

TEST_F(ShortcutsTest, OnlyTheFirstKeyUpAfterTheShortcutIsSwallowed) {
    StoreShortcuts({{kZoom, 0x034B}});
    Load();
    Post(WM_KEYDOWN, 'K', true, true);
    Post(WM_KEYUP, 'K', true, true);
    Post(WM_KEYUP, 'K', false, false);
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{kZoom}));
    EXPECT_EQ(keys_.downs['K'], 0);
    EXPECT_EQ(keys_.ups['K'], 1);
}

TEST_F(ShortcutsTest, AnArrowKeyStoredWithTheExtendedFlagRuns) {
    // Ctrl+Up as the hot-key control gives it: Ctrl (2) and extended (8).
    StoreShortcuts({{kNormal, 0x0A26}});
    Load();
    Post(WM_KEYDOWN, VK_UP, true, false, true);
    Post(WM_KEYUP, VK_UP, true, false, true);
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{kNormal}));
    EXPECT_EQ(keys_.downs[VK_UP], 0);
    EXPECT_EQ(keys_.ups[VK_UP], 0);
    // The plain arrow still moves the selection.
    driver_->Key(VK_DOWN);
    EXPECT_EQ(keys_.downs[VK_DOWN], 1);
}

TEST_F(ShortcutsTest, AKeyWhoseCommandCannotRunGoesToTheGrid) {
    // Paste as Hyperlink is disabled; 99999 is no control at all.
    StoreShortcuts({{2787, 0x034B}, {99999, 0x034A}});
    Load();
    driver_->Key('K', true, true);
    driver_->Key('J', true, true);
    EXPECT_TRUE(excel_.ExecutedCommands().empty());
    EXPECT_EQ(keys_.downs['K'], 1);
    EXPECT_EQ(keys_.downs['J'], 1);
}

}  // namespace
}  // namespace xlsim::host
