// The overlays of Gridmate.dll over the visible simulated Excel: bookmark flags and colour marks
// painted where the cells are, following scrolls and sheets, never in the way of the mouse or the
// keyboard. What an overlay painted is read from its own bitmap (PrintWindow): Xvfb has no
// compositor, so the screen shows layered windows without their alpha and key colour.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/win/registry_restore.h"
#include "xlsim/sample_workbook.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/ribbon_strip.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr std::uint32_t kKey = 0x007878;       // RGB(0,120,120) as 0x00RRGGBB
constexpr std::uint32_t kBlueFlag = 0x2F6FD6;  // the blue flag's cloth
constexpr std::uint32_t kRedFlag = 0xD63B2F;   // the red flag's cloth
constexpr COLORREF kKeyColorref = RGB(0, 120, 120);

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// The top-level windows of this thread with a window text, in z-order from the top.
std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindOverlay(const wchar_t* text, HWND owner) {
    for (HWND window : ThreadWindows()) {
        wchar_t name[64] = {};
        GetWindowTextW(window, name, 64);
        if (std::wstring_view(name) == text && GetWindow(window, GW_OWNER) == owner) {
            return window;
        }
    }
    return nullptr;
}

// What an overlay painted, through WM_PRINT into a bitmap of its size, 0x00RRGGBB.
struct Painted {
    RECT rect{};  // the overlay on the screen
    Screenshot pixels;

    // The pixel at a screen position; the key colour outside the overlay.
    std::uint32_t At(int x, int y) const {
        const int cx = x - rect.left;
        const int cy = y - rect.top;
        if (cx < 0 || cy < 0 || cx >= pixels.width || cy >= pixels.height) {
            return kKey;
        }
        return pixels.At(cx, cy);
    }
};

Painted PaintedBy(HWND overlay) {
    Painted out;
    GetWindowRect(overlay, &out.rect);
    const int width = out.rect.right - out.rect.left;
    const int height = out.rect.bottom - out.rect.top;
    out.pixels.width = width;
    out.pixels.height = height;
    if (width <= 0 || height <= 0) {
        return out;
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
    const auto* p = static_cast<const std::uint32_t*>(bits);
    out.pixels.pixels.assign(p, p + static_cast<std::size_t>(width) * height);
    for (auto& pixel : out.pixels.pixels) {
        pixel &= 0xFFFFFF;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

class OverlaysTest : public ::testing::Test {
  protected:
    OverlaysTest() : book_(excel_.AddWorkbook(u"Sample.xlsx")) { FillSampleWorkbook(book_); }

    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        BeforeLoad();
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(200);
    }
    void TearDown() override {
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    // Settings written before the add-in loads.
    virtual void BeforeLoad() {}

    HWND Main() const { return host_->Active()->Main(); }
    HWND Flags() const { return FindOverlay(L"Bookmark flags", Main()); }
    HWND Colours() const { return FindOverlay(L"Bookmark colours", Main()); }

    void Click(const wchar_t* id) {
        ASSERT_TRUE(driver_->ClickRibbon(id)) << "no enabled control";
        driver_->Pump(100);
    }

    RECT Cell(std::u16string_view address) const {
        const auto cell = ParseReference(address)->areas.front();
        return driver_->CellScreenRect(cell.top, cell.left);
    }

    // The cloth of a flag drawn at size in the cell's top-right corner (one pixel in); the
    // flag's artwork has its cloth around (9, 5) at 16 pixels.
    static POINT Cloth(const RECT& cell, int size) {
        const int x0 = cell.right - size - 1;
        const int y0 = cell.top + 1;
        return POINT{x0 + size * 9 / 16, y0 + size * 5 / 16};
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

TEST_F(OverlaysTest, ABlueFlagOnARangePaintsAFlagInEachCellsCorner) {
    ASSERT_NE(Flags(), nullptr);
    ASSERT_NE(Colours(), nullptr);
    driver_->Select(u"B3:C4");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    const Painted flags = PaintedBy(Flags());
    for (const char16_t* address : {u"B3", u"C3", u"B4", u"C4"}) {
        SCOPED_TRACE(gridmate::U16ToAscii(address));
        const RECT cell = Cell(address);
        // 20 pixels high at 96 dpi: the 16-pixel flag.
        const POINT cloth = Cloth(cell, 16);
        EXPECT_EQ(flags.At(cloth.x, cloth.y), kBlueFlag);
        // The rest of the cell is see-through.
        EXPECT_EQ(flags.At(cell.left + 3, (cell.top + cell.bottom) / 2), kKey);
        EXPECT_EQ(flags.At(cell.right - 18, cell.top + 1), kKey);
    }
    EXPECT_EQ(flags.At(Cloth(Cell(u"D3"), 16).x, Cloth(Cell(u"D3"), 16).y), kKey);
    // The flags are opaque, the colour marks at "Bookmark\Opacity" (30 -> 76).
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flagsOf = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Flags(), &key, &alpha, &flagsOf));
    EXPECT_EQ(key, kKeyColorref);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flagsOf, static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA));
    ASSERT_TRUE(GetLayeredWindowAttributes(Colours(), &key, &alpha, &flagsOf));
    EXPECT_EQ(key, kKeyColorref);
    EXPECT_EQ(alpha, 76);

    // A red flag replaces the blue one of its cell.
    driver_->Select(u"C4");
    Click(L"Veltrum_AddBookmark_Flag_Red");
    const Painted after = PaintedBy(Flags());
    EXPECT_EQ(after.At(Cloth(Cell(u"C4"), 16).x, Cloth(Cell(u"C4"), 16).y), kRedFlag);
    EXPECT_EQ(after.At(Cloth(Cell(u"B3"), 16).x, Cloth(Cell(u"B3"), 16).y), kBlueFlag);
}

TEST_F(OverlaysTest, ColourMarksFillTheirCellsAndBlackIsPaintedBlack) {
    driver_->Select(u"B6");
    Click(L"Veltrum_AddBookmark_Color_Black");
    driver_->Select(u"C6");
    Click(L"Veltrum_AddBookmark_Color_Yellow");
    const Painted colours = PaintedBy(Colours());
    const RECT b6 = Cell(u"B6");
    const RECT c6 = Cell(u"C6");
    for (const POINT p : {POINT{b6.left, b6.top}, POINT{b6.right - 1, b6.bottom - 1},
                          POINT{(b6.left + b6.right) / 2, (b6.top + b6.bottom) / 2}}) {
        EXPECT_EQ(colours.At(p.x, p.y), 0x000000u);
    }
    EXPECT_EQ(colours.At(c6.left + 2, c6.top + 2), 0xFFFF00u);
    EXPECT_EQ(colours.At(c6.right, c6.top + 2), kKey);
    EXPECT_EQ(colours.At(b6.left - 1, b6.top + 2), kKey);
    EXPECT_TRUE(IsWindowVisible(Colours()));
    // Nothing of them reaches the flags' overlay.
    EXPECT_EQ(PaintedBy(Flags()).At(b6.left + 2, b6.top + 2), kKey);
}

TEST_F(OverlaysTest, MarksFollowTheirCellsWhenScrolledAndOnlyTheActiveSheetsArePainted) {
    driver_->Select(u"B8");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    const RECT before = Cell(u"B8");
    driver_->Wheel(-1);  // three rows down
    driver_->Pump(150);
    const RECT after = Cell(u"B8");
    ASSERT_LT(after.top, before.top);  // the sample's rows are not all of one height
    Painted flags = PaintedBy(Flags());
    EXPECT_EQ(flags.At(Cloth(after, 16).x, Cloth(after, 16).y), kBlueFlag);
    EXPECT_EQ(flags.At(Cloth(before, 16).x, Cloth(before, 16).y), kKey);

    // Another sheet: not painted there; back: painted again.
    driver_->ClickTab(u"Texts");
    driver_->Pump(150);
    flags = PaintedBy(Flags());
    const RECT there = Cell(u"B8");
    EXPECT_EQ(flags.At(Cloth(there, 16).x, Cloth(there, 16).y), kKey);
    driver_->ClickTab(u"Summary");
    driver_->Pump(150);
    flags = PaintedBy(Flags());
    const RECT back = Cell(u"B8");
    EXPECT_EQ(flags.At(Cloth(back, 16).x, Cloth(back, 16).y), kBlueFlag);

    // Scrolled out of view: gone; scrolled back: there.
    driver_->Wheel(-10);
    driver_->Pump(150);
    flags = PaintedBy(Flags());
    for (std::size_t i = 0; i < flags.pixels.pixels.size(); ++i) {
        ASSERT_EQ(flags.pixels.pixels[i], kKey) << "pixel " << i;
    }
    driver_->Wheel(10);
    driver_->Pump(150);
    const RECT again = Cell(u"B8");
    EXPECT_EQ(PaintedBy(Flags()).At(Cloth(again, 16).x, Cloth(again, 16).y), kBlueFlag);
}

// Frozen panes and the zoom: a mark in the frozen rows and columns stays on its painted cell while
// the rest scrolls, a mark below moves with it, and both follow the zoom.
TEST_F(OverlaysTest, MarksStayOnTheirCellsInFrozenPanesAndAtAnyZoom) {
    driver_->Select(u"B2");
    Click(L"Veltrum_AddBookmark_Color_Black");
    driver_->Select(u"D15");
    Click(L"Veltrum_AddBookmark_Color_Black");
    driver_->Select(u"C4");
    const gridmate::DispatchRef window = excel_.WindowObject(book_);
    ASSERT_TRUE(window.Put(gridmate::excel::window::kFreezePanes, gridmate::Variant(true)).ok());
    for (const double zoom : {100.0, 150.0}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(window.Put(gridmate::excel::window::kZoom, gridmate::Variant(zoom)).ok());
        driver_->Wheel(-1);  // three rows down: B2 stays, D15 moves up
        driver_->Pump(200);
        const Painted colours = PaintedBy(Colours());
        for (const char16_t* address : {u"B2", u"D15"}) {
            SCOPED_TRACE(gridmate::U16ToAscii(address));
            const RECT cell = Cell(address);
            ASSERT_LT(cell.top, cell.bottom);
            EXPECT_EQ(colours.At((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
                      0x000000u);
            EXPECT_EQ(colours.At(cell.left + 1, cell.top + 1), 0x000000u);
            EXPECT_EQ(colours.At(cell.right - 2, cell.bottom - 2), 0x000000u);
        }
        // The frozen mark did not move with the rows that scrolled.
        const RECT b2 = Cell(u"B2");
        EXPECT_EQ(colours.At(b2.left + 1, b2.bottom + 2), kKey);
    }
}

TEST_F(OverlaysTest, TheOverlaysTakeNeitherClicksNorTheFocus) {
    driver_->Select(u"B3");
    Click(L"Veltrum_AddBookmark_Color_Blue");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    for (HWND overlay : {Flags(), Colours()}) {
        const LONG_PTR style = GetWindowLongPtrW(overlay, GWL_EXSTYLE);
        EXPECT_EQ(style & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE),
                  WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
        EXPECT_TRUE(IsWindowVisible(overlay));
    }
    // A click at the marked cell goes to the grid below the overlays.
    const RECT b3 = Cell(u"B3");
    const POINT cloth = Cloth(b3, 16);
    EXPECT_EQ(WindowFromPoint(cloth), host_->Active()->Grid());
    EXPECT_EQ(WindowFromPoint(POINT{b3.left + 3, b3.top + 3}), host_->Active()->Grid());
    // The focus went back to the grid after the selection change, and stays in Excel's window.
    EXPECT_EQ(GetFocus(), host_->Active()->Grid());
    EXPECT_EQ(GetForegroundWindow(), Main());
}

TEST_F(OverlaysTest, OverlaysStayAboveExcelAndBelowAnotherProgramsWindow) {
    driver_->Select(u"B3");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    ASSERT_EQ(GetWindow(Flags(), GW_OWNER), Main());
    // Another program's window comes to the front over Excel.
    const RECT main = HostDriver::WindowRect(Main());
    HWND other =
        CreateWindowExW(0, L"STATIC", L"Another program", WS_POPUP | WS_VISIBLE, main.left + 50,
                        main.top + 50, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    driver_->Pump(100);
    auto rank = [](HWND window) {
        int i = 0;
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT), ++i) {
            if (w == window) {
                return i;
            }
        }
        return -1;
    };
    EXPECT_LT(rank(other), rank(Flags()));
    EXPECT_LT(rank(Flags()), rank(Main()));
    EXPECT_LT(rank(Colours()), rank(Main()));
    DestroyWindow(other);
    // Excel in front again: its overlays are still above it.
    SetForegroundWindow(Main());
    driver_->Pump(100);
    EXPECT_LT(rank(Flags()), rank(Main()));
}

TEST_F(OverlaysTest, NextAndPreviousOnTheStripGoAcrossSheetsAndWrap) {
    driver_->Select(u"B3");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A2");
    Click(L"Veltrum_AddBookmark_Flag_Red");
    // Sheets in name order: Summary, Texts.
    Click(L"Veltrum_NextBookmark");
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    Click(L"Veltrum_NextBookmark");
    EXPECT_EQ(driver_->SelectionAddress(), u"Texts!$A$2");
    Click(L"Veltrum_PrevBookmark");
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    // Deleting the last sheet's only bookmark leaves the cursor at the end: Next takes the first.
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A2");
    Click(L"Veltrum_DeleteBookmark");
    Click(L"Veltrum_NextBookmark");
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    // Delete all: the commands that need bookmarks are disabled.
    Click(L"Veltrum_DeleteAllBookmarks");
    EXPECT_FALSE(driver_->ClickRibbon(L"Veltrum_NextBookmark"));
}

TEST_F(OverlaysTest, ARenamedSheetKeepsItsBookmarksAndMarks) {
    driver_->Select(u"B3");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    ASSERT_TRUE(driver_->RenameSheet(u"Summary", L"Totals"));
    driver_->Pump(200);
    driver_->Select(u"D5");
    driver_->Pump(100);
    const RECT b3 = Cell(u"B3");
    EXPECT_EQ(PaintedBy(Flags()).At(Cloth(b3, 16).x, Cloth(b3, 16).y), kBlueFlag);
    Click(L"Veltrum_NextBookmark");
    EXPECT_EQ(driver_->SelectionAddress(), u"Totals!$B$3");
    // Deleting it under the new name takes its mark away.
    Click(L"Veltrum_DeleteBookmark");
    EXPECT_EQ(PaintedBy(Flags()).At(Cloth(b3, 16).x, Cloth(b3, 16).y), kKey);
}

// The list of the bookmarks: the window of the ribbon's Show All.
class BookmarkListTest : public OverlaysTest {
  protected:
    HWND List() const {
        for (HWND window : ThreadWindows()) {
            wchar_t name[64] = {};
            GetWindowTextW(window, name, 64);
            if (std::wstring_view(name) == L"Bookmarks" && IsWindowVisible(window)) {
                return window;
            }
        }
        return nullptr;
    }
    HWND ListView() const { return GetDlgItem(List(), 1052); }
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        const HWND list = ListView();
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::wstring row;
            for (int column = 0; column < 2; ++column) {
                wchar_t text[256] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = 256;
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&item));
                row += (column == 0 ? L"" : L"|") + std::wstring(text);
            }
            rows.push_back(row);
        }
        return rows;
    }
    int SelectedRow() const {
        return static_cast<int>(
            SendMessageW(ListView(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    // Selects a row of the list as its keyboard and mouse do: the list view's selection state,
    // which tells the dialog with LVN_ITEMCHANGED.
    void ClickRow(int index) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(ListView(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&state));
        driver_->Pump(150);
    }
};

TEST_F(BookmarkListTest, ShowsAGroupPerSheetWithTheCellsTextsAndFollowsTheSelection) {
    driver_->Select(u"B3:B4");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A2");
    Click(L"Veltrum_AddBookmark_Color_Green");
    Click(L"Veltrum_ListBookmark");
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(GetWindow(List(), GW_OWNER), Main());
    EXPECT_EQ(Rows(),
              (std::vector<std::wstring>{L"Summary|", L"    $B$3|1,250.00", L"    $B$4|980.00",
                                         L"Texts|", L"    $A$2|apple"}));
    // Selecting a row selects its cell (on its sheet).
    ClickRow(2);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$4");
    // Selecting a bookmarked cell in Excel selects its row.
    driver_->Select(u"B3");
    EXPECT_EQ(SelectedRow(), 1);
    // A group's row selects nothing.
    ClickRow(3);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    // An edited bookmarked cell shows its new text.
    driver_->Select(u"B4");
    driver_->Type(L"77");
    driver_->Key(VK_RETURN);
    driver_->Pump(100);
    EXPECT_EQ(Rows()[2], L"    $B$4|77.00");
}

TEST_F(BookmarkListTest, DeletingAndRenamingChangeTheOpenList) {
    driver_->Select(u"B3");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A2");
    Click(L"Veltrum_AddBookmark_Flag_Red");
    Click(L"Veltrum_ListBookmark");
    ASSERT_NE(List(), nullptr);
    // Deleting the only bookmark of a sheet removes its group.
    Click(L"Veltrum_DeleteBookmark");
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Summary|", L"    $B$3|1,250.00"}));
    // Renaming a sheet renames its group.
    ASSERT_TRUE(driver_->RenameSheet(u"Summary", L"Totals"));
    driver_->Pump(200);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Totals|", L"    $B$3|1,250.00"}));
    // Closed and opened again: rebuilt.
    SendMessageW(List(), WM_CLOSE, 0, 0);
    driver_->Pump(50);
    EXPECT_EQ(List(), nullptr);
    Click(L"Veltrum_ListBookmark");
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(Rows().size(), 2u);
}

// Not a check: pictures of the overlays and the list for docs/images, taken when
// GM_OVERLAY_SHOTS names a folder (Windows path) to write BMP files into. Run it inside a Wine
// virtual desktop (`wine explorer /desktop=shot,1280x1024 overlays_test.exe ...`) so that Wine
// draws the list's title bar and frame itself; without a desktop they are left to an absent
// window manager and the picture shows the client area alone.
TEST_F(BookmarkListTest, Screenshots) {
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"GM_OVERLAY_SHOTS", folder, MAX_PATH) == 0) {
        GTEST_SKIP() << "GM_OVERLAY_SHOTS is not set";
    }
    const std::wstring out = std::wstring(folder) + L"\\";
    driver_->Select(u"B3:C4");
    Click(L"Veltrum_AddBookmark_Flag_Blue");
    driver_->Select(u"E6");
    Click(L"Veltrum_AddBookmark_Flag_Red");
    driver_->Select(u"D7");
    Click(L"Veltrum_AddBookmark_Color_Yellow");
    driver_->Select(u"E7");
    Click(L"Veltrum_AddBookmark_Color_Green");
    driver_->Select(u"F7");
    Click(L"Veltrum_AddBookmark_Color_Black");
    driver_->Select(u"A10");
    Click(L"Veltrum_ShowHighLightCell");  // off: the marks alone
    driver_->Pump(200);
    HostDriver::CaptureWindow(Main()).SaveBmp(out + L"bookmarks.bmp");
    Click(L"Veltrum_ShowHighLightCell");  // on again
    driver_->Select(u"D5");
    driver_->Pump(200);
    HostDriver::CaptureWindow(Main()).SaveBmp(out + L"highlight.bmp");
    Click(L"Veltrum_ListBookmark");
    driver_->Pump(300);
    HostDriver::CaptureWindow(List()).SaveBmp(out + L"bookmark-list.bmp");
}

// The highlight with the arms the settings give it.
class HighlightTest : public OverlaysTest {
  protected:
    void BeforeLoad() override {
        for (const auto& [name, value] : arms_) {
            SetDword(L"HighLightCell", name, value);
        }
    }
    static void SetDword(const wchar_t* section, const wchar_t* name, DWORD value) {
        const std::wstring path =
            std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\" + section;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
        RegCloseKey(key);
    }
    HWND Highlight() const { return FindOverlay(L"Highlight", Main()); }
    static POINT Centre(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::uint32_t HighlightAt(std::u16string_view address) const {
        const POINT p = Centre(Cell(address));
        return PaintedBy(Highlight()).At(p.x, p.y);
    }

    std::vector<std::pair<const wchar_t*, DWORD>> arms_;
};

constexpr std::uint32_t kGreen = 0x00FF00;

class UpOnlyHighlightTest : public HighlightTest {
  protected:
    UpOnlyHighlightTest() {
        arms_ = {{L"Up", 1}, {L"Down", 0}, {L"Left", 0}, {L"Right", 0}, {L"Reversed", 0}};
    }
};

TEST_F(UpOnlyHighlightTest, OnlyUpPaintsTheBandAboveTheSelectionAndNothingElse) {
    ASSERT_NE(Highlight(), nullptr);
    driver_->Select(u"B5");
    driver_->Pump(150);
    ASSERT_TRUE(IsWindowVisible(Highlight()));
    for (const char16_t* address : {u"B1", u"B2", u"B3", u"B4"}) {
        EXPECT_EQ(HighlightAt(address), kGreen) << gridmate::U16ToAscii(address);
    }
    for (const char16_t* address : {u"B5", u"B6", u"A5", u"C5", u"A1", u"C2", u"B20"}) {
        EXPECT_EQ(HighlightAt(address), kKey) << gridmate::U16ToAscii(address);
    }
    // "HighLightCell\Opacity" 20 gives alpha 51.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Highlight(), &key, &alpha, &flags));
    EXPECT_EQ(key, kKeyColorref);
    EXPECT_EQ(alpha, 51);
    // It follows the selection.
    driver_->Select(u"D3");
    driver_->Pump(150);
    EXPECT_EQ(HighlightAt(u"D2"), kGreen);
    EXPECT_EQ(HighlightAt(u"B4"), kKey);
}

TEST_F(UpOnlyHighlightTest, TheToggleHidesItAtOnceAndAcrossLaterSelections) {
    driver_->Select(u"C4");
    driver_->Pump(150);
    ASSERT_TRUE(IsWindowVisible(Highlight()));
    Click(L"Veltrum_ShowHighLightCell");
    EXPECT_FALSE(IsWindowVisible(Highlight()));
    driver_->Select(u"D6");
    driver_->Pump(150);
    EXPECT_FALSE(IsWindowVisible(Highlight()));
    Click(L"Veltrum_ShowHighLightCell");
    driver_->Pump(150);
    EXPECT_TRUE(IsWindowVisible(Highlight()));
    EXPECT_EQ(HighlightAt(u"D5"), kGreen);
}

TEST_F(UpOnlyHighlightTest, ClickingIntoTheRibbonHidesItAndComingBackShowsIt) {
    driver_->Select(u"C4");
    driver_->Pump(150);
    ASSERT_TRUE(IsWindowVisible(Highlight()));
    // A click on an empty part of the ribbon strip.
    const HWND strip = host_->Active()->Ribbon()->Window();
    RECT client{};
    GetClientRect(strip, &client);
    const LPARAM at = MAKELPARAM(client.right - 5, client.bottom - 5);
    PostMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(strip, WM_LBUTTONUP, 0, at);
    driver_->Pump(150);
    ASSERT_EQ(GetFocus(), strip);
    EXPECT_FALSE(IsWindowVisible(Highlight()));
    // Back in the grid.
    driver_->Select(u"C5");
    driver_->Pump(150);
    EXPECT_TRUE(IsWindowVisible(Highlight()));
    EXPECT_EQ(HighlightAt(u"C4"), kGreen);
}

class ReversedHighlightTest : public HighlightTest {
  protected:
    ReversedHighlightTest() { arms_ = {{L"Reversed", 1}}; }
};

TEST_F(ReversedHighlightTest, ReversedTintsEverythingButTheSelection) {
    driver_->Select(u"C4:D5");
    driver_->Pump(150);
    for (const char16_t* address : {u"C4", u"D5"}) {
        EXPECT_EQ(HighlightAt(address), kKey) << gridmate::U16ToAscii(address);
    }
    for (const char16_t* address : {u"A1", u"B4", u"E5", u"C6", u"H12"}) {
        EXPECT_EQ(HighlightAt(address), kGreen) << gridmate::U16ToAscii(address);
    }
}

}  // namespace
}  // namespace xlsim::host
