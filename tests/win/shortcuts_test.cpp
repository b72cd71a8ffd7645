// The additional shortcuts of the real Gridmate.dll in the visible simulated Excel, with the
// add-in's own get-message hook on the host's thread: an assigned key runs its command through
// Excel's command bars and never reaches the grid.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/resources/resource_ids.h"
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

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    const int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string Narrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
}

BOOL CALLBACK CollectShortcutWindows(HWND window, LPARAM found) {
    if (TextOf(window) == L"Shortcuts") {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> ShortcutWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &CollectShortcutWindows,
                      reinterpret_cast<LPARAM>(&found));
    return found;
}

// The stored shortcuts as (id, key) records.
std::vector<std::pair<std::int32_t, std::uint32_t>> StoredShortcuts() {
    std::vector<std::pair<std::int32_t, std::uint32_t>> records;
    BYTE blob[256] = {};
    DWORD size = sizeof blob;
    if (RegGetValueW(
            HKEY_CURRENT_USER,
            (std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\ExcelCommands").c_str(),
            L"AdditionShortcuts", RRF_RT_REG_BINARY, nullptr, blob, &size) != ERROR_SUCCESS) {
        return records;
    }
    const auto word = [&](DWORD at) {
        return static_cast<std::uint32_t>(blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 |
                                          blob[at + 3] << 24);
    };
    for (DWORD at = 0; at + 8 <= size; at += 8) {
        records.emplace_back(static_cast<std::int32_t>(word(at)), word(at + 4));
    }
    return records;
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
        for (HWND window : ShortcutWindows()) {
            DestroyWindow(window);
        }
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

    // The Shortcuts window opened from the ribbon, and its command list.
    HWND OpenShortcuts() {
        EXPECT_TRUE(driver_->ClickRibbon(L"Veltrum_Shortcuts"));
        driver_->Pump(100);
        const std::vector<HWND> windows = ShortcutWindows();
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.back();
    }
    static HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_SHORTCUT_LIST); }
    static std::wstring Cell(HWND dialog, int row, int column) {
        wchar_t text[256] = {};
        ListView_GetItemText(List(dialog), row, column, text, 256);
        return text;
    }
    // The captions of the rows shown, top to bottom.
    static std::vector<std::string> Rows(HWND dialog) {
        std::vector<std::string> rows;
        const int count = ListView_GetItemCount(List(dialog));
        for (int i = 0; i < count; ++i) {
            rows.push_back(Narrow(Cell(dialog, i, 0)));
        }
        return rows;
    }
    static int RowOf(HWND dialog, std::wstring_view caption) {
        const int count = ListView_GetItemCount(List(dialog));
        for (int i = 0; i < count; ++i) {
            if (Cell(dialog, i, 0) == caption) {
                return i;
            }
        }
        return -1;
    }
    void SelectRow(HWND dialog, int row) {
        ListView_SetItemState(List(dialog), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        driver_->Pump(20);
    }
    // Presses a key in the hot-key control as a keyboard does: the modifiers go down (each its
    // own message), the key goes down and up, the modifiers come up.
    void PressInHotKey(HWND dialog, UINT vk, bool control, bool shift) {
        const HWND hotkey = GetDlgItem(dialog, IDC_SHORTCUT_HOTKEY);
        SetFocus(hotkey);
        const auto post = [&](UINT message, UINT key) {
            LPARAM lParam = 1 | static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16);
            if (message == WM_KEYUP) {
                lParam |= static_cast<LPARAM>(3u << 30);
            }
            PostMessageW(hotkey, message, key, lParam);
            driver_->Pump(10);
        };
        std::vector<UINT> held;
        if (control) {
            held.push_back(VK_CONTROL);
        }
        if (shift) {
            held.push_back(VK_SHIFT);
        }
        for (UINT key : held) {
            HoldKey(key, true);
            post(WM_KEYDOWN, key);
        }
        post(WM_KEYDOWN, vk);
        post(WM_KEYUP, vk);
        for (UINT key : held) {
            HoldKey(key, false);
            post(WM_KEYUP, key);
        }
        driver_->Pump(20);
    }
    void Click(HWND dialog, int id) {
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        driver_->Pump(20);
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

TEST_F(ShortcutsTest, TheWindowListsTheCommandBarsAndFiltersAfterASecond) {
    Load();
    const HWND dialog = OpenShortcuts();
    ASSERT_NE(dialog, nullptr);
    // The bars sorted by caption, collapsed; a bar of one control is left out.
    const std::vector<std::string> bars = Rows(dialog);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front(), "Borders");
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
    EXPECT_EQ(std::count(bars.begin(), bars.end(), "Stop Recording"), 0);
    EXPECT_EQ(Cell(dialog, RowOf(dialog, L"Worksheet Menu Bar"), 0), L"Worksheet Menu Bar");

    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_SHORTCUT_FILTER, L"cop*"));
    driver_->Pump(400);
    EXPECT_EQ(Rows(dialog), bars);  // not yet: a second after the last keystroke
    driver_->Pump(900);
    const std::vector<std::string> copies = Rows(dialog);
    EXPECT_NE(copies, bars);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), "Copy"), 5);  // menu, toolbar, 3 context
    EXPECT_EQ(std::count(copies.begin(), copies.end(), "Paste"), 0);
    // The copy of Edit > Copy shows its default shortcut and its id.
    const int copy = RowOf(dialog, L"Copy");
    EXPECT_EQ(Cell(dialog, copy, 1), L"Ctrl+C");
    EXPECT_EQ(Cell(dialog, copy, 3), L"19");

    // Default only (the filter text cleared): only commands with a default shortcut, and the
    // bars and menus that lead to them.
    SetDlgItemTextW(dialog, IDC_SHORTCUT_FILTER, L"");
    Click(dialog, IDC_SHORTCUT_DEFAULT_ONLY);
    driver_->Pump(1300);
    const std::vector<std::string> defaults = Rows(dialog);
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), "Zoom..."), 0);
    EXPECT_GE(std::count(defaults.begin(), defaults.end(), "Undo"), 1);
}

TEST_F(ShortcutsTest, AssignWithTheHotKeyControlShowsTheConflictAndSurvivesANewSession) {
    Load();
    HWND dialog = OpenShortcuts();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_SHORTCUT_FILTER, L"zoom"));
    driver_->Pump(1300);
    const int zoom = RowOf(dialog, L"Zoom...");
    ASSERT_GE(zoom, 0);
    SelectRow(dialog, zoom);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_SHORTCUT_CAPTION)), L"Zoom...");

    // Ctrl+C belongs to Copy: the window says so.
    PressInHotKey(dialog, 'C', true, false);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_SHORTCUT_HOTKEY), HKM_GETHOTKEY, 0, 0), 0x0243);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_SHORTCUT_USED_BY)), L"Copy");
    // Ctrl+Shift+K is free; Assign gives it to Zoom.
    PressInHotKey(dialog, 'K', true, true);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_SHORTCUT_USED_BY)), L"");
    Click(dialog, IDC_SHORTCUT_ASSIGN);
    // In the system's names of the keys ("Ctrl" on Windows, "Control" under Wine).
    const auto keyName = [](UINT vk) {
        wchar_t name[64] = {};
        GetKeyNameTextW(static_cast<LONG>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16), name, 64);
        return std::wstring(name);
    };
    EXPECT_EQ(Cell(dialog, zoom, 2),
              keyName(VK_CONTROL) + L" + " + keyName(VK_SHIFT) + L" + " + keyName('K'));
    EXPECT_EQ(StoredShortcuts(),
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{kZoom, 0x034B}}));
    // Keys typed into the window never run a shortcut.
    PressInHotKey(dialog, 'K', true, true);
    EXPECT_TRUE(excel_.ExecutedCommands().empty());

    // Addition only lists it.
    SetDlgItemTextW(dialog, IDC_SHORTCUT_FILTER, L"");
    Click(dialog, IDC_SHORTCUT_ADDITION_ONLY);
    driver_->Pump(1300);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Worksheet Menu Bar", "View", "Zoom..."}));

    // A new session: the add-in loaded again reads it from the registry.
    Unload();
    Load();
    driver_->Key('K', true, true);
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{kZoom}));
    EXPECT_EQ(keys_.downs['K'], 0);

    // Removing: an empty hot-key control and Assign.
    dialog = OpenShortcuts();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_SHORTCUT_ADDITION_ONLY);
    driver_->Pump(1300);
    SelectRow(dialog, 2);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_SHORTCUT_HOTKEY), HKM_GETHOTKEY, 0, 0), 0x034B);
    PressInHotKey(dialog, VK_BACK, false, false);  // empties the control
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_SHORTCUT_HOTKEY), HKM_GETHOTKEY, 0, 0), 0);
    Click(dialog, IDC_SHORTCUT_ASSIGN);
    EXPECT_EQ(Cell(dialog, 2, 2), L"");
    EXPECT_TRUE(StoredShortcuts().empty());
    SetFocus(grid_);
    driver_->Key('K', true, true);
    EXPECT_EQ(excel_.ExecutedCommands().size(), 1u);
    EXPECT_EQ(keys_.downs['K'], 1);
}

}  // namespace
}  // namespace xlsim::host
