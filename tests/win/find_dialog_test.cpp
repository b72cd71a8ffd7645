// The Find and Replace window of the real Gridmate.dll in the visible simulated Excel, driven as a
// user drives it: the ribbon's Find button, typing into the boxes, the flat buttons, the lists.
// What it did is read back from the workbook, Excel's selection and the window's status line.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/resources/resource_ids.h"
#include "testing/win/progress_hand.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr wchar_t kCaption[] = L"Find & Replace";

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    const int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string Narrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
}

// The overlay that tints the found cell: a window of this thread with that name, or null.
BOOL CALLBACK CollectTint(HWND window, LPARAM found) {
    if (TextOf(window) == L"Found cell") {
        *reinterpret_cast<HWND*>(found) = window;
    }
    return TRUE;
}

HWND TintWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &CollectTint, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK CollectFindWindows(HWND window, LPARAM found) {
    if (TextOf(window) == kCaption) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> FindWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &CollectFindWindows, reinterpret_cast<LPARAM>(&found));
    return found;
}

class FindDialogTest : public ::testing::Test {
  protected:
    FindDialogTest() : book_(excel_.AddWorkbook(u"Book1.xlsx")) {
        Sheet& one = book_.AddSheet(u"Sheet1");
        one.SetValue(u"A1", Variant(u"x"))
            .SetValue(u"B1", Variant(u"apple"))
            .SetValue(u"A2", Variant(u"banana"))
            .SetValue(u"C3", Variant(u"grape"))
            .SetValue(u"A5", Variant(u"done"));
        Sheet& two = book_.AddSheet(u"Sheet2");
        two.SetValue(u"B2", Variant(u"papaya"));
        book_.SetActiveSheet(one);
    }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
    }
    void TearDown() override {
        for (HWND window : FindWindows()) {
            DestroyWindow(window);
        }
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    // Opens the window from the ribbon; the window itself.
    HWND OpenFind() {
        EXPECT_TRUE(driver_->ClickRibbon(L"Veltrum_Find"));
        driver_->Pump(50);
        const std::vector<HWND> windows = FindWindows();
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.back();
    }
    void Click(HWND dialog, int id) {
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        driver_->Pump(20);
    }
    // Chooses the entry of a list by its text, as picking it with the mouse does.
    void Choose(HWND dialog, int id, const wchar_t* text) {
        const HWND list = GetDlgItem(dialog, id);
        const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        ASSERT_NE(index, CB_ERR) << Narrow(text);
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        driver_->Pump(20);
    }
    std::wstring Status(HWND dialog) { return TextOf(GetDlgItem(dialog, IDC_STATUS)); }
    // The cells Find Next (or Previous) visits, by the status line, count times.
    std::vector<std::string> Visit(HWND dialog, int button, int count) {
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            Click(dialog, button);
            seen.push_back(Narrow(Status(dialog)));
        }
        return seen;
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

using Cells = std::vector<std::string>;

TEST_F(FindDialogTest, FindNextAndPreviousOverTheSheetByRowsAndByColumns) {
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // A single selected cell: the scope is the sheet.
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WITHIN)), L"Current Worksheet");
    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_PARAM1, L"a"));
    const std::u16string before = driver_->SelectionAddress();

    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 3),
              (Cells{"Sheet1!$B$1", "Sheet1!$A$2", "Sheet1!$C$3"}));
    // Excel's selection stays where it was.
    EXPECT_EQ(driver_->SelectionAddress(), before);
    // After the last match the search starts over.
    Click(dialog, IDC_FIND_NEXT);
    EXPECT_EQ(Narrow(Status(dialog)), "Sheet1!$C$3");  // nothing more: the status stays
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$B$1"}));

    // Backwards from a new start: from the last cell.
    driver_->TypeInto(dialog, IDC_PARAM1, L"ap");
    EXPECT_EQ(Visit(dialog, IDC_FIND_PREVIOUS, 2), (Cells{"Sheet1!$C$3", "Sheet1!$B$1"}));
}

TEST_F(FindDialogTest, TheFoundCellIsTintedAndTheTintFollowsScrollingAndTheSheet) {
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    const std::u16string before = driver_->SelectionAddress();
    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_PARAM1, L"done"));
    Click(dialog, IDC_FIND_NEXT);
    ASSERT_EQ(Narrow(Status(dialog)), "Sheet1!$A$5");
    const auto tintRect = [] {
        const RECT r = HostDriver::WindowRect(TintWindow());
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    const auto cellRect = [this](std::int32_t row, std::int32_t column) {
        const RECT r = driver_->CellScreenRect(row, column);
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    // The tint covers the found cell; Excel's selection is unchanged; the tint never takes the
    // focus.
    ASSERT_NE(TintWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(TintWindow()));
    EXPECT_EQ(tintRect(), cellRect(5, 1));
    EXPECT_EQ(driver_->SelectionAddress(), before);
    EXPECT_NE(GetForegroundWindow(), TintWindow());
    EXPECT_NE(GetWindowLongW(TintWindow(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);

    // Excel's window scrolls: the tint moves with the cell.
    const std::vector<LONG> unscrolled = cellRect(5, 1);
    driver_->Wheel(-1);
    driver_->Pump(200);
    ASSERT_NE(cellRect(5, 1), unscrolled);
    EXPECT_TRUE(IsWindowVisible(TintWindow()));
    EXPECT_EQ(tintRect(), cellRect(5, 1));

    // Another sheet in front: no tint; back on the match's sheet: the tint again.
    ASSERT_TRUE(driver_->ClickTab(u"Sheet2"));
    driver_->Pump(200);
    EXPECT_FALSE(IsWindowVisible(TintWindow()));
    ASSERT_TRUE(driver_->ClickTab(u"Sheet1"));
    driver_->Pump(200);
    EXPECT_TRUE(IsWindowVisible(TintWindow()));

    // No more matches: the tint goes; closing the window takes the overlay with it.
    Click(dialog, IDC_FIND_NEXT);
    EXPECT_FALSE(IsWindowVisible(TintWindow()));
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    driver_->Pump(50);
    EXPECT_EQ(TintWindow(), nullptr);
}

TEST_F(FindDialogTest, AllSheetsAndTheSelection) {
    book_.FindSheet(u"Sheet1")->Select(u"A1:B2");
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WITHIN)), L"Selection");
    driver_->TypeInto(dialog, IDC_PARAM1, L"a");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 3),
              (Cells{"Sheet1!$B$1", "Sheet1!$A$2", "Sheet1!$A$2"}));  // no third one
    // By columns (the by-rows toggle off), a filled block is walked down each column.
    book_.FindSheet(u"Sheet1")->SetValue(u"B2", Variant(u"kiwa"));
    Click(dialog, IDC_BY_ROWS);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_BY_ROWS), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 3),
              (Cells{"Sheet1!$A$2", "Sheet1!$B$1", "Sheet1!$B$2"}));
    Click(dialog, IDC_BY_ROWS);

    Choose(dialog, IDC_WITHIN, L"All Worksheets");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 5),
              (Cells{"Sheet1!$B$1", "Sheet1!$A$2", "Sheet1!$B$2", "Sheet1!$C$3", "Sheet2!$B$2"}));
    // The found cell's sheet is brought to the front.
    EXPECT_EQ(book_.activeSheet->name, u"Sheet2");
}

TEST_F(FindDialogTest, ReplaceAllWithARegularExpressionCountsAndUndoesInOneStep) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    sheet.SetFormula(u"D1", u"=LEN(\"an\")", Variant(2.0));
    sheet.SetValue(u"D2", Variant(u"007")).SetNumberFormat(u"D2", u"@");
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_SWITCH_REPLACE);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_REPLACEMENT)));
    Click(dialog, IDC_REGEX);
    driver_->TypeInto(dialog, IDC_PARAM1, L"(a)(n)");
    driver_->TypeInto(dialog, IDC_REPLACEMENT, L"\\2\\1");
    Click(dialog, IDC_REPLACE_ALL);
    EXPECT_EQ(sheet.ValueAt(u"A2"), Variant(u"bnanaa"));
    EXPECT_EQ(Status(dialog), L"1 cell replaced");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_UNDO)));

    // Wildcards, case on and off, over texts, a formula and a number stored as text.
    Click(dialog, IDC_REGEX);
    driver_->TypeInto(dialog, IDC_PARAM1, L"*P*");
    driver_->TypeInto(dialog, IDC_REPLACEMENT, L"z");
    Click(dialog, IDC_MATCH_CASE);
    Click(dialog, IDC_REPLACE_ALL);
    EXPECT_EQ(Status(dialog), L"0 cells replaced");
    Click(dialog, IDC_MATCH_CASE);
    Click(dialog, IDC_REPLACE_ALL);
    EXPECT_EQ(Status(dialog), L"2 cells replaced");  // apple, grape
    EXPECT_EQ(sheet.ValueAt(u"B1"), Variant(u"z"));
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(u"z"));

    Click(dialog, IDC_UNDO);
    EXPECT_EQ(sheet.ValueAt(u"B1"), Variant(u"apple"));
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(u"grape"));
    EXPECT_EQ(sheet.FormulaAt(u"D1"), u"=LEN(\"an\")");
    EXPECT_EQ(sheet.ValueAt(u"D2"), Variant(u"007"));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_UNDO)));
}

TEST_F(FindDialogTest, CancelInTheMiddleOfALongReplaceAllKeepsWhatItReplacedForUndo) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    constexpr std::int32_t kRows = 100000;
    for (std::int32_t row = 1; row <= kRows; ++row) {
        sheet.SetCellValue(row, 6, Variant(u"qq"));
    }
    const auto cellsHolding = [&](const char16_t* text) {
        std::int32_t count = 0;
        for (std::int32_t row = 1; row <= kRows; ++row) {
            const Cell* cell = sheet.CellAt(row, 6);
            count += cell != nullptr && cell->value == Variant(text) ? 1 : 0;
        }
        return count;
    };
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_SWITCH_REPLACE);
    driver_->TypeInto(dialog, IDC_PARAM1, L"qq");
    driver_->TypeInto(dialog, IDC_REPLACEMENT, L"r");
    gridmate::testing::CancelHand hand;  // presses Cancel as soon as the progress window shows
    Click(dialog, IDC_REPLACE_ALL);
    hand.Stop();
    ASSERT_NE(hand.Pressed(), nullptr);

    // The cells replaced before Cancel are kept, the first ones in search order, and counted.
    const std::int32_t replaced = cellsHolding(u"r");
    EXPECT_GT(replaced, 0);
    EXPECT_LT(replaced, kRows);
    const Cell* last = sheet.CellAt(replaced, 6);
    EXPECT_TRUE(last != nullptr && last->value == Variant(u"r"));
    EXPECT_EQ(Status(dialog), std::to_wstring(replaced) + L" cells replaced; stopped by Cancel");
    EXPECT_FALSE(IsWindow(hand.Pressed()));

    // They are one step of Undo.
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_UNDO)));
    Click(dialog, IDC_UNDO);
    EXPECT_EQ(cellsHolding(u"qq"), kRows);
}

TEST_F(FindDialogTest, ABadRegularExpressionIsNamedInTheStatusLine) {
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_REGEX);
    driver_->TypeInto(dialog, IDC_PARAM1, L"a(");
    Click(dialog, IDC_FIND_NEXT);
    const std::string status = Narrow(Status(dialog));
    EXPECT_NE(status.find("missing )"), std::string::npos) << status;
    // Mended, the search finds again.
    driver_->TypeInto(dialog, IDC_PARAM1, L"a(p)");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$B$1"}));
}

TEST_F(FindDialogTest, CriteriaOtherThanText) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    sheet.SetComment(u"C3", u"note");
    sheet.SetValue(u"B4", Variant(5.0)).SetValue(u"C4", Variant(50.0));
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);

    Choose(dialog, IDC_CRITERION, L"Has Comment");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_PARAM1)));
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$C$3"}));

    Choose(dialog, IDC_CRITERION, L"Between");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_PARAM2)));
    driver_->TypeInto(dialog, IDC_PARAM1, L"1");
    driver_->TypeInto(dialog, IDC_PARAM2, L"10");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$B$4"}));

    // The used range is A1:D5 here; its empty cells, row by row.
    Choose(dialog, IDC_CRITERION, L"Empty Cells");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 2), (Cells{"Sheet1!$C$1", "Sheet1!$B$2"}));
}

TEST_F(FindDialogTest, PickingFromTheHistoryRestartsTheSearch) {
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    driver_->TypeInto(dialog, IDC_PARAM1, L"grape");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$C$3"}));
    driver_->TypeInto(dialog, IDC_PARAM1, L"apple");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$B$1"}));
    // The history holds both, newest first; picking "grape" starts a new search for it.
    const HWND box = GetDlgItem(dialog, IDC_PARAM1);
    ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PARAM1, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$C$3"}));
}

TEST_F(FindDialogTest, ReplaceChangesTheFoundCellOnlyAndGoesOnToTheNext) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_SWITCH_REPLACE);
    driver_->TypeInto(dialog, IDC_PARAM1, L"ap");
    driver_->TypeInto(dialog, IDC_REPLACEMENT, L"_");
    // Nothing found yet: the first Replace only finds.
    Click(dialog, IDC_REPLACE_NEXT);
    EXPECT_EQ(Narrow(Status(dialog)), "Sheet1!$B$1");
    EXPECT_EQ(sheet.ValueAt(u"B1"), Variant(u"apple"));
    // Each further Replace changes the cell found and finds the next one.
    Click(dialog, IDC_REPLACE_NEXT);
    EXPECT_EQ(sheet.ValueAt(u"B1"), Variant(u"_ple"));
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(u"grape"));
    EXPECT_EQ(Narrow(Status(dialog)), "Sheet1!$C$3");
    // Find Next passes a match by without changing it.
    Click(dialog, IDC_FIND_NEXT);
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(u"grape"));
    // Started over, the next match is C3 again (B1 no longer matches); Replace changes it.
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 1), (Cells{"Sheet1!$C$3"}));
    Click(dialog, IDC_REPLACE_NEXT);
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(u"gr_e"));
    // Nothing else was touched.
    EXPECT_EQ(sheet.ValueAt(u"A2"), Variant(u"banana"));
    EXPECT_EQ(sheet.ValueAt(u"A1"), Variant(u"x"));
}

TEST_F(FindDialogTest, LookInCommentsStepsThroughTheCommentsOnly) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    sheet.SetComment(u"C3", u"a note");
    sheet.SetComment(u"A5", u"Note two");
    sheet.SetComment(u"B1", u"nothing here");
    sheet.SetValue(u"D1", Variant(u"note"));  // a value, not a comment
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, IDC_LOOK_IN, L"Comments");
    driver_->TypeInto(dialog, IDC_PARAM1, L"note");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 2), (Cells{"Sheet1!$C$3", "Sheet1!$A$5"}));
    EXPECT_EQ(Visit(dialog, IDC_FIND_PREVIOUS, 1), (Cells{"Sheet1!$C$3"}));
    // With the case matched only the first comment is found.
    Click(dialog, IDC_MATCH_CASE);
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 2), (Cells{"Sheet1!$C$3", "Sheet1!$C$3"}));
    // Every comment with an "o", row by row; D1's value is not looked at.
    Click(dialog, IDC_MATCH_CASE);
    driver_->TypeInto(dialog, IDC_PARAM1, L"o");
    EXPECT_EQ(Visit(dialog, IDC_FIND_NEXT, 3),
              (Cells{"Sheet1!$B$1", "Sheet1!$C$3", "Sheet1!$A$5"}));
}

TEST_F(FindDialogTest, TheScopeAndLookInListsDropDownWideEnoughForTheirTexts) {
    const HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    for (int id : {IDC_WITHIN, IDC_LOOK_IN}) {
        const HWND list = GetDlgItem(dialog, id);
        const HDC dc = GetDC(list);
        const HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
        LONG widest = 0;
        const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            SIZE size{};
            GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
            widest = std::max(widest, size.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        ASSERT_GT(count, 2) << id;
        // The widest text and a scroll bar fit in the dropped list.
        EXPECT_GE(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0),
                  widest + GetSystemMetrics(SM_CXVSCROLL))
            << id;
    }
}

TEST_F(FindDialogTest, TheReplaceRowChangesTheHeightAndIsRemembered) {
    HWND dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    const RECT closed = HostDriver::WindowRect(dialog);
    Click(dialog, IDC_SWITCH_REPLACE);
    const RECT open = HostDriver::WindowRect(dialog);
    EXPECT_GT(open.bottom - open.top, closed.bottom - closed.top);
    DestroyWindow(dialog);
    driver_->Pump(20);
    dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_REPLACEMENT)));
}

}  // namespace
}  // namespace xlsim::host
