// The Selection Helper and Modify Selection windows of the real Gridmate.dll in the visible
// simulated Excel, driven as a user drives them. What they did is read back from Excel's selection
// and the windows' own texts.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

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

// ProgID that LoadAddin in SetUp uses, together with the path of Gridmate.dll, to load the add-in.
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";

// Builds a path to a file in the running executable's own folder. It keeps the module path up to
// and including its last backslash or slash, then appends the name, so "C:\t\tests.exe" plus
// "Gridmate.dll" gives "C:\t\Gridmate.dll".
std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Reads up to 511 characters of a window's text. A non-positive length from GetWindowTextW yields
// an empty string rather than a bad size.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    const int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Casts each UTF-16 unit to one char, so the result only matches for ASCII text such as the sheet
// addresses compared below.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Passed to CollectByCaption through the LPARAM: the caption to match and every window found so
// far.
struct Search {
    std::wstring caption;
    std::vector<HWND> found;
};

// Compares captions exactly. It always returns TRUE, so enumeration continues and all matching
// windows are collected, not just the first.
BOOL CALLBACK CollectByCaption(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (TextOf(window) == search->caption) {
        search->found.push_back(window);
    }
    return TRUE;
}

// Lists the top-level windows of a thread, by default the caller's, whose caption equals the given
// text, in enumeration order. The dialogs are looked up this way because the host and its dialogs
// run on the test's thread.
std::vector<HWND> WindowsCalled(const wchar_t* caption, DWORD thread = GetCurrentThreadId()) {
    Search search{caption, {}};
    EnumThreadWindows(thread, &CollectByCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The constructor fills the book before SetUp. Sheet1 holds "a" in A1, "ba" in A2, "c" in A3 and
// "b" in C5, and Sheet2 holds "a" in B2. Searching for "a" thus matches A1 and A2 on Sheet1, and
// "b" matches A2 and C5.
class SelectionDialogsTest : public ::testing::Test {
  protected:
    // book_ binds to a workbook owned by excel_, which works only because excel_ is declared
    // before book_.
    SelectionDialogsTest() : book_(excel_.AddWorkbook(u"Book1.xlsx")) {
        Sheet& one = book_.AddSheet(u"Sheet1");
        one.SetValue(u"A1", Variant(u"a")).SetValue(u"A2", Variant(u"ba"));
        one.SetValue(u"A3", Variant(u"c")).SetValue(u"C5", Variant(u"b"));
        Sheet& two = book_.AddSheet(u"Sheet2");
        two.SetValue(u"B2", Variant(u"a"));
        book_.SetActiveSheet(one);
    }

    // The order matters. COM comes first, then the simulated add-in host over excel_ and the
    // visible host built on it. The workbook window is opened before the add-in loads, and the
    // driver is created last. The pump runs whatever the load queued before a test starts.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
    }
    // Dialogs left open by a failed assertion are destroyed while the add-in is still loaded. The
    // rest is then undone in the reverse order of SetUp, with CoUninitialize last.
    void TearDown() override {
        for (const wchar_t* caption : {L"Modify Selection", L"Selection Helper"}) {
            for (HWND window : WindowsCalled(caption)) {
                DestroyWindow(window);
            }
        }
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    // Expects exactly one Selection Helper after the ribbon click. It returns nullptr when none
    // opened, so callers assert on the result.
    HWND OpenHelper() {
        EXPECT_TRUE(driver_->ClickRibbon(L"Veltrum_Selection"));
        driver_->Pump(50);
        const std::vector<HWND> windows = WindowsCalled(L"Selection Helper");
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.back();
    }
    // BM_CLICK makes the button notify its dialog as a mouse click would. The pump lets the dialog
    // act on it.
    void Click(HWND dialog, int id) {
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        driver_->Pump(20);
    }
    // CB_SETCURSEL alone sends no notification, so CBN_SELCHANGE is sent to the dialog by hand,
    // with the control id and list handle a real choice would carry. A text not in the list fails
    // the test here.
    void Choose(HWND dialog, int id, const wchar_t* text) {
        const HWND list = GetDlgItem(dialog, id);
        const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        ASSERT_NE(index, CB_ERR);
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        driver_->Pump(20);
    }
    // Returns Excel's selection address after the click, for example "Sheet1!$A$1:$A$2".
    std::string Apply(HWND dialog) {
        Click(dialog, IDC_APPLY);
        return Narrow(driver_->SelectionAddress());
    }
    std::wstring Result(HWND dialog) { return TextOf(GetDlgItem(dialog, IDC_RESULT)); }

    // Declared first, it is destroyed after every other member, well after TearDown has unloaded
    // the add-in.
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

TEST_F(SelectionDialogsTest, ApplySelectsEveryMatchAndSaysHowMany) {
    ASSERT_TRUE(driver_->Select(u"A1:A3"));
    const HWND dialog = OpenHelper();
    ASSERT_NE(dialog, nullptr);
    // Several cells selected: the scope is the selection, its address in the box.
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WITHIN)), L"Selection");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_ADDRESS)));
    // "a" within A1:A3 matches A1 ("a") and A2 ("ba") but not A3 ("c").
    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_PARAM1, L"a"));
    EXPECT_EQ(Apply(dialog), "Sheet1!$A$1:$A$2");
    EXPECT_EQ(Result(dialog), L"2 cells selected");

    Choose(dialog, IDC_SELECT_OBJECT, L"Entire Row");
    // The scope is typed again as A1:A3, so the row and column variants search the same three
    // cells: matches in rows 1 and 2, both in column A.
    ASSERT_TRUE(driver_->TypeInto(dialog, IDC_ADDRESS, L"$A$1:$A$3"));
    EXPECT_EQ(Apply(dialog), "Sheet1!$1:$2");
    Choose(dialog, IDC_SELECT_OBJECT, L"Entire Column");
    EXPECT_EQ(Apply(dialog), "Sheet1!$A:$A");
    Choose(dialog, IDC_SELECT_OBJECT, L"Cell");

    // The select list: the first match only, or every match but the first.
    Choose(dialog, IDC_SELECT_RANGE, L"First Cell Only");
    EXPECT_EQ(Apply(dialog), "Sheet1!$A$1");
    EXPECT_EQ(Result(dialog), L"1 cells selected");
    Choose(dialog, IDC_SELECT_RANGE, L"Except First Cell");
    EXPECT_EQ(Apply(dialog), "Sheet1!$A$2");
    Choose(dialog, IDC_SELECT_RANGE, L"Select All");

    // Every sheet: the matches of the active sheet are selected, those of the others counted.
    Choose(dialog, IDC_WITHIN, L"All Worksheets");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_ADDRESS)));
    Apply(dialog);
    EXPECT_EQ(Result(dialog), L"3 cells selected");
    EXPECT_EQ(Narrow(book_.FindSheet(u"Sheet2")->name), "Sheet2");
}

TEST_F(SelectionDialogsTest, UndoRedoAndResetSelection) {
    // With a single cell selected, the scope starts as the current worksheet, and Undo and Redo
    // start disabled.
    ASSERT_TRUE(driver_->Select(u"D4"));
    const HWND dialog = OpenHelper();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WITHIN)), L"Current Worksheet");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_UNDO)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_REDO)));
    driver_->TypeInto(dialog, IDC_PARAM1, L"a");
    EXPECT_EQ(Apply(dialog), "Sheet1!$A$1:$A$2");
    driver_->TypeInto(dialog, IDC_PARAM1, L"b");
    // "b" matches A2 ("ba") and C5. Sheet2 is outside this scope.
    EXPECT_EQ(Apply(dialog), "Sheet1!$A$2,$C$5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_UNDO)));

    Click(dialog, IDC_UNDO);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$A$1:$A$2");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_REDO)));
    Click(dialog, IDC_REDO);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$A$2,$C$5");
    Click(dialog, IDC_UNDO);
    Click(dialog, IDC_UNDO);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$D$4");  // before the first Apply

    // Reset goes back to the selection from before the first Apply, even after the user moved the
    // selection to F9.
    ASSERT_TRUE(driver_->Select(u"F9"));
    Click(dialog, IDC_RESET_SELECTION);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$D$4");
}

TEST_F(SelectionDialogsTest, CancelInTheMiddleOfALongApplyLeavesTheSelection) {
    Sheet& sheet = *book_.FindSheet(u"Sheet1");
    // Fills 200000 cells of column B with "x", so the search for "x" runs long enough for the
    // progress window to appear and be cancelled.
    for (std::int32_t row = 1; row <= 200000; ++row) {
        sheet.SetCellValue(row, 2, Variant(u"x"));
    }
    ASSERT_TRUE(driver_->Select(u"D4"));
    const HWND dialog = OpenHelper();
    ASSERT_NE(dialog, nullptr);
    driver_->TypeInto(dialog, IDC_PARAM1, L"x");
    gridmate::testing::CancelHand hand;  // presses Cancel as soon as the progress window shows
    EXPECT_EQ(Apply(dialog), "Sheet1!$D$4");
    // Stops the hand before its Pressed result is read.
    hand.Stop();
    ASSERT_NE(hand.Pressed(), nullptr);
    EXPECT_EQ(Result(dialog), L"0 cells selected");
    // The progress window and its thread ended with the Apply.
    EXPECT_FALSE(IsWindow(hand.Pressed()));
}

TEST_F(SelectionDialogsTest, ModifySelectionTakesTheHelpersPlaceAndMovesTheSelection) {
    // Starts from B2:C3. Each step below moves or resizes the previous result.
    ASSERT_TRUE(driver_->Select(u"B2:C3"));
    const HWND helper = OpenHelper();
    ASSERT_NE(helper, nullptr);
    Click(helper, IDC_MODIFY_SELECTION);
    const std::vector<HWND> found = WindowsCalled(L"Modify Selection");
    ASSERT_EQ(found.size(), 1u);
    const HWND modify = found.front();
    EXPECT_FALSE(IsWindowVisible(helper));
    EXPECT_TRUE(IsWindowVisible(modify));

    // The Move/Resize page: its buttons act on Excel's selection.
    const HWND tabs = GetDlgItem(modify, IDC_TABS);
    // TCM_SETCURSEL does not notify the parent, so the TCN_SELCHANGE that a user's tab click sends
    // is delivered here by hand, letting the dialog switch to page 1.
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    NMHDR change{tabs, static_cast<UINT_PTR>(IDC_TABS), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(modify, WM_NOTIFY, IDC_TABS, reinterpret_cast<LPARAM>(&change));
    HWND page = nullptr;
    // The page is the child window that itself holds the Move Down button. If several do, the last
    // one in z-order is kept.
    for (HWND child = GetWindow(modify, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, IDC_MOVE_DOWN) != nullptr) {
            page = child;
        }
    }
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    struct Step {
        int button;
        const char* selection;
    };
    const Step steps[] = {
        {IDC_MOVE_DOWN, "Sheet1!$B$3:$C$4"},
        {IDC_MOVE_RIGHT, "Sheet1!$C$3:$D$4"},
        {IDC_RESIZE_TOP_GROW, "Sheet1!$C$2:$D$4"},
        {IDC_RESIZE_RIGHT_SHRINK, "Sheet1!$C$2:$C$4"},
        {IDC_RESIZE_RIGHT_SHRINK, "Sheet1!$C$2:$C$4"},  // never below one column
        {IDC_EXTEND_LAST_ROW, "Sheet1!$C$2:$C$5"},      // the used range ends in row 5
        {IDC_MOVE_LEFT, "Sheet1!$B$2:$B$5"},
        {IDC_MOVE_LEFT, "Sheet1!$A$2:$A$5"},
        {IDC_MOVE_LEFT, "Sheet1!$A$2:$A$5"},  // the sheet's left edge
    };
    for (const Step& step : steps) {
        SendMessageW(GetDlgItem(page, step.button), BM_CLICK, 0, 0);
        driver_->Pump(20);
        EXPECT_EQ(Narrow(driver_->SelectionAddress()), step.selection) << step.button;
    }
    // Undo reverts only the last move, from column A back to column B. Reset then returns to the
    // B2:C3 the dialog started from.
    Click(modify, IDC_UNDO);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$B$2:$B$5");
    Click(modify, IDC_RESET_SELECTION);
    EXPECT_EQ(Narrow(driver_->SelectionAddress()), "Sheet1!$B$2:$C$3");

    // Closing Modify Selection with OK brings the Selection Helper back.
    Click(modify, IDOK);
    EXPECT_TRUE(WindowsCalled(L"Modify Selection").empty());
    EXPECT_TRUE(IsWindowVisible(helper));
}

TEST_F(SelectionDialogsTest, TheFilterPageSubtractsTheNextSelection) {
    ASSERT_TRUE(driver_->Select(u"A1:A3"));
    const HWND helper = OpenHelper();
    ASSERT_NE(helper, nullptr);
    Click(helper, IDC_MODIFY_SELECTION);
    const std::vector<HWND> found = WindowsCalled(L"Modify Selection");
    ASSERT_EQ(found.size(), 1u);
    HWND page = nullptr;
    // The same child-window search as above, this time for the page holding the subtract check
    // box.
    for (HWND child = GetWindow(found.front(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, IDC_SUBTRACT_FROM_SELECTION) != nullptr) {
            page = child;
        }
    }
    ASSERT_NE(page, nullptr);
    SendMessageW(GetDlgItem(page, IDC_SUBTRACT_FROM_SELECTION), BM_CLICK, 0, 0);
    driver_->Pump(20);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SUBTRACT_FROM_SELECTION), BST_CHECKED);
    Click(found.front(), IDOK);

    driver_->TypeInto(helper, IDC_PARAM1, L"a");
    // The matches A1 and A2 are subtracted from the present selection A1:A3, leaving only A3.
    EXPECT_EQ(Apply(helper), "Sheet1!$A$3");  // A1:A3 without A1 and A2
    EXPECT_EQ(Result(helper), L"1 cells selected");

    // Choosing it again takes the choice back: the next selection replaces the present one.
    Click(helper, IDC_MODIFY_SELECTION);
    const std::vector<HWND> again = WindowsCalled(L"Modify Selection");
    ASSERT_EQ(again.size(), 1u);
    // The reopened dialog is a new window, so its page is looked up again.
    for (HWND child = GetWindow(again.front(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, IDC_SUBTRACT_FROM_SELECTION) != nullptr) {
            page = child;
        }
    }
    // The choice persists across reopening. Clicking the box again clears it.
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SUBTRACT_FROM_SELECTION), BST_CHECKED);
    SendMessageW(GetDlgItem(page, IDC_SUBTRACT_FROM_SELECTION), BM_CLICK, 0, 0);
    Click(again.front(), IDOK);
    // The selection is now A3, so the scope is set back to A1:A3 before the plain, non-subtracting
    // Apply.
    ASSERT_TRUE(driver_->TypeInto(helper, IDC_ADDRESS, L"$A$1:$A$3"));
    EXPECT_EQ(Apply(helper), "Sheet1!$A$1:$A$2");
}

}  // namespace
}  // namespace xlsim::host
