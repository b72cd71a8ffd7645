// The Options window of the real Gridmate.dll in the visible simulated Excel, opened from the
// ribbon and driven as a user drives it. The window is modal, so the ribbon's click runs its loop
// on the test's thread; a second thread plays the user's hand on it (clicks, keys, the colour
// menu and the system's colour dialog) and notes what it sees, and the test checks the notes once
// the window has closed. What the page stored is read from the registry, what the highlight
// windows show from their layered attributes and painted bitmaps.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gridmate/resources/resource_ids.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr std::uint32_t kKey = 0x007878;  // the overlays' see-through colour, 0x00RRGGBB
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;  // 0x00RRGGBB
constexpr COLORREF kBlueRef = RGB(0, 0, 255);
// The system's colour dialog: its Red, Green and Blue boxes.
constexpr int kColourRed = 706;
constexpr int kColourGreen = 707;
constexpr int kColourBlue = 708;

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    const int length = GetWindowTextW(window, text, 256);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::vector<HWND> ThreadWindows(DWORD thread) {
    std::vector<HWND> windows;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindWindowOf(DWORD thread, const std::function<bool(HWND)>& test) {
    for (HWND window : ThreadWindows(thread)) {
        if (test(window)) {
            return window;
        }
    }
    return nullptr;
}

// Waits up to five seconds for a window of the thread that passes the test.
HWND WaitForWindow(DWORD thread, const std::function<bool(HWND)>& test) {
    for (int i = 0; i < 500; ++i) {
        if (const HWND window = FindWindowOf(thread, test); window != nullptr) {
            return window;
        }
        Sleep(10);
    }
    return nullptr;
}

HWND HighlightOf(DWORD thread, HWND main) {
    return FindWindowOf(thread, [&](HWND window) {
        return TextOf(window) == L"Highlight" && GetWindow(window, GW_OWNER) == main;
    });
}

std::optional<DWORD> StoredDword(const wchar_t* name) {
    const std::wstring path =
        std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\HighLightCell";
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

BYTE AlphaOf(HWND overlay) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    GetLayeredWindowAttributes(overlay, &key, &alpha, &flags);
    return alpha;
}

// The colour an overlay painted at a screen point, 0x00RRGGBB, read through WM_PRINT.
std::uint32_t PaintedAt(HWND overlay, POINT at) {
    RECT rect{};
    GetWindowRect(overlay, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int x = at.x - rect.left;
    const int y = at.y - rect.top;
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) {
        return kKey;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PrintWindow(overlay, dc, 0);
    GdiFlush();
    const std::uint32_t pixel =
        static_cast<const std::uint32_t*>(bits)[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixel;
}

// What the hand noted while the window was open.
struct Notes {
    bool found = false;
    std::wstring title;
    std::wstring treeItem;
    bool openAfterEscape = false;
    bool menuClosedByEscape = false;
    bool bands[4] = {};  // Up, Down, Left, Right as shown
    bool reversed = true;
    LRESULT opacity = -1;
    std::optional<DWORD> storedOpacityAfterApply;
    std::optional<DWORD> storedColourAfterApply;
    std::optional<DWORD> storedLeftAfterApply;
    BYTE alphaAfterApply[2] = {};
    bool colourDialogSeen = false;
    std::wstring failure;
};

class OptionsDialogTest : public ::testing::Test {
  protected:
    OptionsDialogTest()
        : first_(excel_.AddWorkbook(u"Book1.xlsx")), second_(excel_.AddWorkbook(u"Book2.xlsx")) {
        first_.SetActiveSheet(first_.AddSheet(u"Sheet1"));
        second_.SetActiveSheet(second_.AddSheet(u"Sheet1"));
    }

    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        windows_[0] = host_->OpenWindow(first_);
        windows_[1] = host_->OpenWindow(second_);
        ASSERT_NE(windows_[0], nullptr);
        ASSERT_NE(windows_[1], nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        // Each window in front once, with a selection: each gets its highlight.
        for (ExcelWindows* windows : windows_) {
            windows->Activate();
            driver_->Pump(100);
            ASSERT_TRUE(driver_->Select(u"C4"));
            driver_->Pump(100);
        }
        for (ExcelWindows* windows : windows_) {
            ASSERT_NE(Highlight(*windows), nullptr);
        }
    }
    void TearDown() override {
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    HWND Highlight(const ExcelWindows& windows) const {
        return HighlightOf(GetCurrentThreadId(), windows.Main());
    }

    // Opens the Options window from the ribbon of the window in front and lets hand act on it
    // from another thread until it closes; false when it never opened or never closed.
    bool RunOptions(const std::function<void(HWND)>& hand) {
        const DWORD thread = GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const HWND dialog = WaitForWindow(thread, [](HWND window) {
                return TextOf(window) == L"Options" && IsWindowVisible(window);
            });
            if (dialog != nullptr) {
                hand(dialog);
                // A hand that left it open closes it, so that the test goes on.
                if (IsWindow(dialog)) {
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
            }
            done = true;
        });
        const bool clicked = driver_->ClickRibbon(L"Veltrum_Setting");
        // The click returns when the window has closed; the hand may still be finishing.
        for (int i = 0; i < 3000 && !done; ++i) {
            driver_->Pump(10);
        }
        worker.join();
        driver_->Pump(100);
        return clicked && FindWindowOf(thread, [](HWND window) {
                              return TextOf(window) == L"Options";
                          }) == nullptr;
    }

    // The centre of a cell of the window in front on the screen.
    POINT CellCentre(std::int32_t row, std::int32_t column) const {
        const RECT cell = driver_->CellScreenRect(row, column);
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& first_;
    Workbook& second_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
    ExcelWindows* windows_[2] = {};
};

// The page inside the Options window.
HWND PageOf(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, IDC_HIGHLIGHT_OPACITY) != nullptr) {
            return child;
        }
    }
    return nullptr;
}

// A key pressed on a control, as the keyboard posts it to the thread's queue.
void PostKey(HWND window, UINT key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    Sleep(50);
}

// Clicks a button of the window's thread and waits a little for what it does.
void Click(HWND button) {
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
    Sleep(30);
}

// Waits up to two seconds for an open menu to close.
bool MenuClosed(HWND menu) {
    for (int i = 0; i < 200 && IsWindow(menu) && IsWindowVisible(menu); ++i) {
        Sleep(10);
    }
    return !IsWindow(menu) || !IsWindowVisible(menu);
}

// The colour menu of the page's colour button: "Default", or "More Colors..." and then the
// system's colour dialog with red, green and blue typed in. True when every step was seen.
bool ChooseColour(HWND dialog, std::optional<COLORREF> colour) {
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    const HWND button = GetDlgItem(PageOf(dialog), IDC_HIGHLIGHT_COLOUR);
    PostMessageW(button, BM_CLICK, 0, 0);
    const HWND menu = WaitForWindow(thread, [](HWND window) {
        return ClassOf(window) == L"#32768" && IsWindowVisible(window);
    });
    if (menu == nullptr) {
        return false;
    }
    if (!colour) {
        PostKey(button, VK_DOWN);  // the first entry, "Default"
        PostKey(button, VK_RETURN);
        return MenuClosed(menu);
    }
    PostMessageW(button, WM_CHAR, L'm', 1);  // "&More Colors..."
    const HWND chooser = WaitForWindow(thread, [&](HWND window) {
        return window != dialog && ClassOf(window) == L"#32770" && IsWindowVisible(window) &&
               GetDlgItem(window, kColourRed) != nullptr;
    });
    if (chooser == nullptr) {
        return false;
    }
    SetDlgItemInt(chooser, kColourRed, GetRValue(*colour), FALSE);
    SetDlgItemInt(chooser, kColourGreen, GetGValue(*colour), FALSE);
    SetDlgItemInt(chooser, kColourBlue, GetBValue(*colour), FALSE);
    Sleep(50);
    Click(GetDlgItem(chooser, IDOK));
    return true;
}

TEST_F(OptionsDialogTest, OpensOnTheHighlightPageWithTheStoredLookAndEscLeavesItOpen) {
    Notes notes;
    ASSERT_TRUE(RunOptions([&](HWND dialog) {
        notes.found = true;
        notes.title = TextOf(GetDlgItem(dialog, IDC_OPTIONS_TITLE));
        const HWND tree = GetDlgItem(dialog, IDC_OPTIONS_TREE);
        wchar_t text[64] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        notes.treeItem = text;
        const HWND page = PageOf(dialog);
        const int bands[] = {IDC_HIGHLIGHT_UP, IDC_HIGHLIGHT_DOWN, IDC_HIGHLIGHT_LEFT,
                             IDC_HIGHLIGHT_RIGHT};
        for (int i = 0; i < 4; ++i) {
            notes.bands[i] = SendDlgItemMessageW(page, bands[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
        notes.reversed = IsDlgButtonChecked(page, IDC_HIGHLIGHT_REVERSED) == BST_CHECKED;
        notes.opacity = SendDlgItemMessageW(page, IDC_HIGHLIGHT_OPACITY, TBM_GETPOS, 0, 0);

        // Esc on the tree and on a button of the page: the window stays.
        PostKey(tree, VK_ESCAPE);
        PostKey(GetDlgItem(page, IDC_HIGHLIGHT_UP), VK_ESCAPE);
        Sleep(200);
        notes.openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
        // Esc in the colour menu closes the menu, and only the menu.
        const HWND colour = GetDlgItem(page, IDC_HIGHLIGHT_COLOUR);
        PostMessageW(colour, BM_CLICK, 0, 0);
        const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        const HWND menu = WaitForWindow(thread, [](HWND window) {
            return ClassOf(window) == L"#32768" && IsWindowVisible(window);
        });
        if (menu != nullptr) {
            PostKey(colour, VK_ESCAPE);
            notes.menuClosedByEscape = MenuClosed(menu);
        }
        Sleep(100);
        notes.openAfterEscape = notes.openAfterEscape && IsWindowVisible(dialog);
        // The close box ends it.
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }));
    ASSERT_TRUE(notes.found);
    EXPECT_EQ(notes.title, L"  Highlight Cell");
    EXPECT_EQ(notes.treeItem, L"Highlight Cell");
    EXPECT_TRUE(notes.openAfterEscape);
    EXPECT_TRUE(notes.menuClosedByEscape);
    for (bool band : notes.bands) {
        EXPECT_TRUE(band);
    }
    EXPECT_FALSE(notes.reversed);
    EXPECT_EQ(notes.opacity, 20);
    // Nothing was stored.
    EXPECT_FALSE(StoredDword(L"Opacity"));
    EXPECT_FALSE(StoredDword(L"Up"));
}

TEST_F(OptionsDialogTest, ApplyStoresAndOkAppliesTheNewLookToEveryWindow) {
    Notes notes;
    const HWND highlights[2] = {Highlight(*windows_[0]), Highlight(*windows_[1])};
    ASSERT_EQ(AlphaOf(highlights[0]), 51);  // 20 percent
    ASSERT_TRUE(RunOptions([&](HWND dialog) {
        notes.found = true;
        const HWND page = PageOf(dialog);
        // Left and Right off: only the bands above and below stay.
        Click(GetDlgItem(page, IDC_HIGHLIGHT_LEFT));
        Click(GetDlgItem(page, IDC_HIGHLIGHT_RIGHT));
        // 20 percent, three pages of ten up.
        const HWND opacity = GetDlgItem(page, IDC_HIGHLIGHT_OPACITY);
        for (int i = 0; i < 3; ++i) {
            PostKey(opacity, VK_NEXT);
        }
        notes.colourDialogSeen = ChooseColour(dialog, kBlueRef);
        Sleep(100);
        Click(GetDlgItem(dialog, IDC_OPTIONS_APPLY));
        notes.storedOpacityAfterApply = StoredDword(L"Opacity");
        notes.storedColourAfterApply = StoredDword(L"Color");
        notes.storedLeftAfterApply = StoredDword(L"Left");
        // Stored, but the highlights still draw the old look.
        notes.alphaAfterApply[0] = AlphaOf(highlights[0]);
        notes.alphaAfterApply[1] = AlphaOf(highlights[1]);
        Click(GetDlgItem(dialog, IDOK));
    }));
    ASSERT_TRUE(notes.found);
    EXPECT_TRUE(notes.colourDialogSeen);
    EXPECT_EQ(notes.storedOpacityAfterApply, 50u);
    EXPECT_EQ(notes.storedColourAfterApply, static_cast<DWORD>(kBlueRef));
    EXPECT_EQ(notes.storedLeftAfterApply, 0u);
    EXPECT_EQ(notes.alphaAfterApply[0], 51);
    EXPECT_EQ(notes.alphaAfterApply[1], 51);

    // After OK both windows' highlights have the new look: half opaque, blue, above and below.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        windows_[i]->Activate();
        driver_->Pump(100);
        ASSERT_TRUE(driver_->Select(u"C4"));
        driver_->Pump(100);
        const HWND highlight = Highlight(*windows_[i]);
        ASSERT_EQ(highlight, highlights[i]);
        EXPECT_EQ(AlphaOf(highlight), 127);                        // 50 * 255 / 100
        EXPECT_EQ(PaintedAt(highlight, CellCentre(2, 3)), kBlue);  // C2, above
        EXPECT_EQ(PaintedAt(highlight, CellCentre(6, 3)), kBlue);  // C6, below
        EXPECT_EQ(PaintedAt(highlight, CellCentre(4, 1)), kKey);   // A4, left: off
        EXPECT_EQ(PaintedAt(highlight, CellCentre(4, 5)), kKey);   // E4, right: off
    }
}

TEST_F(OptionsDialogTest, CancelChangesNothingAndWhatApplyStoredWaitsForTheNextOk) {
    Notes notes;
    const HWND highlight = Highlight(*windows_[1]);
    ASSERT_TRUE(RunOptions([&](HWND dialog) {
        notes.found = true;
        const HWND page = PageOf(dialog);
        Click(GetDlgItem(page, IDC_HIGHLIGHT_REVERSED));
        Click(GetDlgItem(dialog, IDC_OPTIONS_APPLY));
        // Changed again after Apply, then cancelled: only what Apply stored stays.
        Click(GetDlgItem(page, IDC_HIGHLIGHT_UP));
        PostKey(GetDlgItem(page, IDC_HIGHLIGHT_OPACITY), VK_END);  // 100
        Click(GetDlgItem(dialog, IDCANCEL));
    }));
    ASSERT_TRUE(notes.found);
    EXPECT_EQ(StoredDword(L"Reversed"), 1u);
    EXPECT_EQ(StoredDword(L"Up"), 1u);
    EXPECT_EQ(StoredDword(L"Opacity"), 20u);
    // Nothing reached the highlight: still green, above the selection, at 20 percent.
    driver_->Pump(100);
    EXPECT_EQ(AlphaOf(highlight), 51);
    EXPECT_EQ(PaintedAt(highlight, CellCentre(2, 3)), kGreen);
    EXPECT_EQ(PaintedAt(highlight, CellCentre(4, 3)), kKey);  // the selection itself

    // The "Default" entry brings green back; the next OK applies what is stored.
    ASSERT_TRUE(RunOptions([&](HWND dialog) {
        notes.colourDialogSeen = ChooseColour(dialog, kBlueRef);
        notes.menuClosedByEscape = ChooseColour(dialog, std::nullopt);
        Sleep(100);
        Click(GetDlgItem(dialog, IDOK));
    }));
    EXPECT_TRUE(notes.colourDialogSeen);
    EXPECT_TRUE(notes.menuClosedByEscape);  // here: by Enter on "Default"
    EXPECT_EQ(StoredDword(L"Color"), 65280u);
    driver_->Pump(100);
    // Reversed: everything but the selection is tinted.
    EXPECT_EQ(PaintedAt(highlight, CellCentre(4, 3)), kKey);
    EXPECT_EQ(PaintedAt(highlight, CellCentre(8, 8)), kGreen);
}

}  // namespace
}  // namespace xlsim::host
