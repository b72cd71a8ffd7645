// The Text window of the real Gridmate.dll in the visible simulated Excel, driven as a user drives
// it: the operation list, the boxes and buttons of its settings page, the rule lists, Apply, Undo
// and Redo. What it did is read back from the preview list, the status and error lines, the
// simulated workbook and the settings in the registry.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/resources/resource_ids.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

namespace xl = gridmate::excel;

// The ProgID passed to LoadAddin together with the DLL path in StartHost.
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr DWORD kTypingPause = 400;  // longer than the window's pause before a preview

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Reads at most 1023 characters of a caption. A zero or negative return, for an empty caption or a
// failed call, gives an empty string.
std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    const int length = GetWindowTextW(window, text, 1024);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Keeps ASCII characters and turns every other character into '?', so the expectations can be
// plain strings. Control characters such as the line break are below 128 and pass unchanged.
std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Widens each char16_t into a wchar_t, then narrows it the same way as the wide overload.
std::string Narrow(std::u16string_view text) {
    return Narrow(std::wstring(text.begin(), text.end()));
}

// Callback for EnumThreadWindows. It keeps windows that have the dialog class "#32770" and the
// caption "Text". It returns TRUE so the enumeration goes on past a match and finds every such
// window.
BOOL CALLBACK CollectTextWindows(HWND window, LPARAM data) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (TextOf(window) == L"Text" && std::wstring_view(name) == L"#32770") {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    }
    return TRUE;
}

// Searches only the top-level windows of the calling thread. The Text window must therefore belong
// to the test thread, which is the thread that pumps the host.
std::vector<HWND> TextWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &CollectTextWindows, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Asks the list view for the text of one cell: the row goes in wParam and the column in iSubItem.
// The message returns the number of characters copied, so an empty cell gives an empty string.
std::wstring ItemText(HWND list, int row, int column) {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                     reinterpret_cast<LPARAM>(&item));
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

// A list's rows as "column1|column2|..." (from the first column given).
std::vector<std::string> ListRows(HWND list, int firstColumn, int columns) {
    std::vector<std::string> rows;
    // The row count is read once. A list that changes while it is being read is not followed.
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string text;
        // The columns bound is an exclusive end index, not a count. ListRows(list, 1, 4) joins
        // columns 1, 2 and 3, leaving out column 0.
        for (int column = firstColumn; column < columns; ++column) {
            text += (column > firstColumn ? "|" : "") + Narrow(ItemText(list, row, column));
        }
        rows.push_back(text);
    }
    return rows;
}

using Rows = std::vector<std::string>;

// Turns a row number into the digits of an address, so 2000 becomes u"2000" for u"A" +
// Digits(2000).
std::u16string Digits(std::int32_t n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// Fixture for each test. The constructor builds Book1 with two sheets and makes Sheet1 active.
// SetUp enters a single-threaded COM apartment and starts the host. TearDown undoes both in
// reverse order. The tests drive the window only through the helpers below, which pump the host
// after every action so the window's handlers and preview have run before anything is read.
class TextDialogTest : public ::testing::Test {
  protected:
    // book_ is bound to a workbook owned by excel_. This works only because excel_ is declared
    // before book_, since members are initialized in declaration order.
    TextDialogTest() : book_(excel_.AddWorkbook(u"Book1.xlsx")) {
        sheet_ = &book_.AddSheet(u"Sheet1");
        book_.AddSheet(u"Sheet2");
        book_.SetActiveSheet(*sheet_);
    }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        StartHost();
    }
    // The host is stopped before CoUninitialize, so every COM object of the add-in is released
    // while COM is still initialized on the thread.
    void TearDown() override {
        StopHost();
        CoUninitialize();
    }
    // addin_ is created before host_ because the visible host keeps a reference to it. The window
    // is opened before the add-in is loaded. The final pump lets the load finish. The session test
    // also calls this again after StopHost to begin a second session on the same simulated Excel.
    void StartHost() {
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
    }
    // Any Text window still open is destroyed first. The driver then goes, the add-in is unloaded,
    // and host_ is released before addin_, the reverse of creation. host_ is null when SetUp
    // stopped before StartHost ran.
    void StopHost() {
        for (HWND window : TextWindows()) {
            DestroyWindow(window);
        }
        driver_.reset();
        if (host_) {
            host_->UnloadAddin();
        }
        host_.reset();
        addin_.reset();
    }

    // Selects address, then opens the window from the ribbon.
    HWND Open(std::u16string_view address) {
        EXPECT_TRUE(driver_->Select(address));
        EXPECT_TRUE(driver_->ClickRibbon(L"Veltrum_Text"));
        driver_->Pump(50);
        const std::vector<HWND> windows = TextWindows();
        EXPECT_EQ(windows.size(), 1u);
        // If more than one window was found, the expectation above fails, but the last one is
        // still used so later steps have a window to act on.
        dialog_ = windows.empty() ? nullptr : windows.back();
        // The settings page is a child control of the dialog whose ID is IDD_TEXT_SETTINGS. Every
        // box and rule list of the operations is looked up under it.
        page_ = dialog_ != nullptr ? GetDlgItem(dialog_, IDD_TEXT_SETTINGS) : nullptr;
        EXPECT_NE(page_, nullptr);
        return dialog_;
    }
    // BM_CLICK acts like a mouse click: a check box or radio button toggles and the parent gets
    // BN_CLICKED. The pump then lets the handler and the preview run.
    void Click(HWND window, int id, DWORD pump = 20) {
        SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
        driver_->Pump(pump);
    }
    void Choose(HWND window, int id, const wchar_t* text) {
        const HWND list = GetDlgItem(window, id);
        // The search starts from the top of the list and must find the whole text. A name that is
        // not in the list stops the test with that name in the message.
        const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        ASSERT_NE(index, CB_ERR) << Narrow(std::wstring_view(text));
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification the combo box would send for a
        // user's choice is sent to its parent by hand.
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        driver_->Pump(20);
    }
    void Operation(const wchar_t* name) { Choose(dialog_, IDC_TEXT_OPERATION, name); }
    // Types into a box of the page (replacing its text) and waits for the preview.
    void Type(int id, std::wstring_view text) {
        ASSERT_TRUE(driver_->TypeInto(page_, id, text));
        // For an empty text the box is also cleared directly, so it ends up empty whatever
        // TypeInto does with no characters.
        if (text.empty()) {
            SetWindowTextW(GetDlgItem(page_, id), L"");
        }
        driver_->Pump(kTypingPause);
    }
    // The focus leaves the box: its value is committed.
    void Leave() {
        // Moving the focus to the operation list makes the current box lose it, as a click
        // elsewhere would.
        SetFocus(GetDlgItem(dialog_, IDC_TEXT_OPERATION));
        driver_->Pump(20);
    }
    // Reads three columns: the cell address, its current text and its text after the operation,
    // for example "$A$1|HelloWorld|_Hello_World".
    Rows Preview() { return ListRows(GetDlgItem(dialog_, IDC_TEXT_PREVIEW), 0, 3); }
    std::string Status() { return Narrow(TextOf(GetDlgItem(dialog_, IDC_TEXT_STATUS))); }
    std::string Error() { return Narrow(TextOf(GetDlgItem(dialog_, IDC_TEXT_ERROR))); }
    void Apply() { Click(dialog_, IDC_APPLY, 50); }
    // Text cells come back narrowed and empty cells as "". Any other value is read as a number,
    // prefixed with "#" and formatted by std::to_string with six decimals, so 127 becomes
    // "#127.000000".
    std::string Cell(std::u16string_view address) {
        const Variant value = sheet_->ValueAt(address);
        if (value.IsString()) {
            return Narrow(value.AsString());
        }
        return value.IsEmpty() ? "" : "#" + std::to_string(value.AsDouble());
    }
    HWND List(int id) { return GetDlgItem(page_, id); }
    void SetCheck(int listId, int row, bool checked) {
        // Sets the state image of the row, which the list view reports to its parent as an item
        // change, as a click on the box would.
        ListView_SetCheckState(List(listId), row, checked ? TRUE : FALSE);
        driver_->Pump(20);
    }
    bool IsChecked(int listId, int row) {
        return ListView_GetCheckState(List(listId), row) != FALSE;
    }
    // A rule through the boxes under its list: a new row, its rule typed in and committed.
    void AddExtractRule(std::wstring_view rule, bool regex) {
        Click(page_, IDC_EXTRACT_ADD);
        Type(IDC_EXTRACT_RULE, rule);
        Leave();
        Click(page_, regex ? IDC_EXTRACT_REGEX : IDC_EXTRACT_WILDCARD);
    }
    // kind 0 is comma-delimited, 1 is regex and 2 is wildcard. A comma-delimited rule gets no
    // second click, because it takes no pattern kind.
    void AddReplaceRule(std::wstring_view find, std::wstring_view with, int kind) {
        Click(page_, IDC_REPLACE_ADD);
        Type(IDC_REPLACE_FIND, find);
        Leave();
        Type(IDC_REPLACE_WITH, with);
        Leave();
        Click(page_, kind == 0 ? IDC_REPLACE_COMMA_DELIMITED : IDC_REPLACE_NOT_DELIMITED);
        if (kind != 0) {
            Click(page_, kind == 1 ? IDC_REPLACE_REGEX : IDC_REPLACE_WILDCARD);
        }
    }
    // Clicks the check box in the header of a list's first column.
    void ClickHeaderCheck(int listId) {
        // The click is aimed at the centre of the first header item, in the header's own client
        // coordinates. A rectangle of 0..40 by 0..20 gives the point (20, 10). The button-down and
        // button-up pair makes the header see a full click.
        const HWND header = ListView_GetHeader(List(listId));
        RECT item{};
        Header_GetItemRect(header, 0, &item);
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        driver_->Pump(20);
    }

    // Declared first, so it is constructed before the host and destroyed after it. The registry
    // key is therefore restored only once the add-in has unloaded and written its settings.
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    Sheet* sheet_ = nullptr;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
    // Both handles are set by Open. They go stale once the window closes, until the next Open.
    HWND dialog_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(TextDialogTest, AddTextBeforeCapitalsPrefixSuffixAndInsert) {
    sheet_->SetValue(u"A1", Variant(u"HelloWorld")).SetValue(u"A2", Variant(u"abc"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    // The range box shows the selection as an absolute address.
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(dialog_, IDC_TEXT_RANGE))), "$A$1:$A$2");
    Operation(L"Add Text");
    // A "_" is added before each capital: "HelloWorld" becomes "_Hello_World". "abc" has no
    // capitals, so only one of the two cells will change.
    Type(IDC_ADD_CAPITAL, L"_");
    EXPECT_EQ(Preview(), (Rows{"$A$1|HelloWorld|_Hello_World", "$A$2|abc|abc"}));
    EXPECT_EQ(Status(), "2 cells in list, 1 will change");
    Type(IDC_ADD_PREFIX, L"[");
    Type(IDC_ADD_SUFFIX, L"]");
    Type(IDC_ADD_INSERT, L"-");
    // Together these give the following trace. The capitals step makes "_Hello_World". Inserting
    // "-" after the first character makes "_-Hello_World". The prefix and suffix make
    // "[_-Hello_World]". The same steps turn "abc" into "[a-bc]".
    Type(IDC_ADD_POSITION, L"1");
    EXPECT_EQ(Preview(), (Rows{"$A$1|HelloWorld|[_-Hello_World]", "$A$2|abc|[a-bc]"}));
    Apply();
    EXPECT_EQ(Cell(u"A1"), "[_-Hello_World]");
    EXPECT_EQ(Cell(u"A2"), "[a-bc]");
    // The preview shows what the cells hold now.
    EXPECT_EQ(Preview(),
              (Rows{"$A$1|[_-Hello_World]|[[-_-_Hello__World]]", "$A$2|[a-bc]|[[-a-bc]]"}));

    // Undo and Redo in the window.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_UNDO)));
    // Undo brings back both cells, and Redo writes the changed text again.
    Click(dialog_, IDC_UNDO);
    EXPECT_EQ(Cell(u"A1"), "HelloWorld");
    EXPECT_EQ(Cell(u"A2"), "abc");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_REDO)));
    Click(dialog_, IDC_REDO);
    EXPECT_EQ(Cell(u"A2"), "[a-bc]");
}

TEST_F(TextDialogTest, DeleteSeveralKinds) {
    sheet_->SetValue(u"A1", Variant(u"  a1   b2!  ")).SetValue(u"A2", Variant(u"Hello World"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    Operation(L"Delete");
    // Excessive, leading and trailing spaces together turn "  a1   b2!  " into "a1 b2!". "Hello
    // World" has none of these, so it stays the same.
    for (int id : {IDC_DELETE_EXCESSIVE, IDC_DELETE_LEADING, IDC_DELETE_TRAILING}) {
        Click(page_, id);
    }
    EXPECT_EQ(Preview(), (Rows{"$A$1|  a1   b2!  |a1 b2!", "$A$2|Hello World|Hello World"}));
    // Removing digits and symbols leaves "a b".
    Click(page_, IDC_DELETE_NUMBERS);
    Click(page_, IDC_DELETE_SYMBOLS);
    EXPECT_EQ(Preview()[0], "$A$1|  a1   b2!  |a b");
    // Each listed character is removed wherever it appears: "Hello World" loses every l and o and
    // becomes "He Wrd".
    Type(IDC_DELETE_CHARS, L"lo");
    EXPECT_EQ(Preview()[1], "$A$2|Hello World|He Wrd");
    // Removing the last 2 characters gives "a" from "a b" and "He W" from "He Wrd".
    Type(IDC_DELETE_LAST, L"2");
    EXPECT_EQ(Preview(), (Rows{"$A$1|  a1   b2!  |a", "$A$2|Hello World|He W"}));
    // Setting the count to 0 turns the last-characters deletion off. Positions 2 to 3, counted
    // from 1, then remove "e " from "He Wrd", giving "HWrd", and " b" from "a b", giving "a".
    Type(IDC_DELETE_LAST, L"0");
    Type(IDC_DELETE_FROM, L"2");
    Type(IDC_DELETE_TO, L"3");
    EXPECT_EQ(Preview()[1], "$A$2|Hello World|HWrd");
    Apply();
    EXPECT_EQ(Cell(u"A1"), "a");
    EXPECT_EQ(Cell(u"A2"), "HWrd");
}

TEST_F(TextDialogTest, ChangeCaseInFiveModesWithKeepWords) {
    sheet_->SetValue(u"A1", Variant(u"the SKU is x. done"))
        .SetValue(u"A2", Variant(u"hi.there!you"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    Operation(L"Change Case");
    struct Case {
        int mode;
        const char* a1;
        const char* a2;
    };
    // Each mode's expected text for both cells. In cell and sentence modes an existing capital
    // such as SKU stays as it is. In word mode, a letter after ".", "!" or a space is raised.
    const Case cases[] = {
        {IDC_CASE_UPPER, "THE SKU IS X. DONE", "HI.THERE!YOU"},
        {IDC_CASE_LOWER, "the sku is x. done", "hi.there!you"},
        {IDC_CASE_CELL, "The SKU is x. done", "Hi.there!you"},
        {IDC_CASE_WORD, "The SKU Is X. Done", "Hi.There!You"},
        {IDC_CASE_SENTENCE, "The SKU is x. done", "Hi.There!You"},
    };
    for (const Case& c : cases) {
        Click(page_, c.mode);
        const Rows rows = Preview();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].substr(rows[0].rfind('|') + 1), c.a1);
        EXPECT_EQ(rows[1].substr(rows[1].rfind('|') + 1), c.a2);
    }
    // Words kept as written in the list.
    Click(page_, IDC_CASE_LOWER);
    Click(page_, IDC_CASE_KEEP);
    Type(IDC_CASE_KEEP_LIST, L"SKU,DONE");
    Leave();
    EXPECT_EQ(Preview()[0], "$A$1|the SKU is x. done|the SKU is x. done");
    Click(page_, IDC_CASE_UPPER);
    // Upper mode with "is,hi" leaves those two words lower and raises the rest, which is what
    // Apply writes below.
    Type(IDC_CASE_KEEP_LIST, L"is,hi");
    Leave();
    Apply();
    EXPECT_EQ(Cell(u"A1"), "THE SKU is X. DONE");
    EXPECT_EQ(Cell(u"A2"), "hi.THERE!YOU");
}

TEST_F(TextDialogTest, ReverseWithEachSeparator) {
    sheet_->SetValue(u"A1", Variant(u"a b,c;d\ne#f"));
    ASSERT_NE(Open(u"A1"), nullptr);
    Operation(L"Reverse Text");
    struct Case {
        int separator;
        const char* other;
        std::u16string expected;
    };
    // The cell text is split at the chosen separator and the pieces are put in reverse order. With
    // a space, "a" and "b,c;d\ne#f" swap. With no separator, the characters themselves are
    // reversed.
    const Case cases[] = {
        {IDC_REVERSE_SPACE, nullptr, u"b,c;d\ne#f a"},
        {IDC_REVERSE_COMMA, nullptr, u"c;d\ne#f,a b"},
        {IDC_REVERSE_SEMICOLON, nullptr, u"d\ne#f;a b,c"},
        {IDC_REVERSE_LINE_BREAK, nullptr, u"e#f\na b,c;d"},
        {IDC_REVERSE_OTHER, "#", u"f#a b,c;d\ne"},
        {IDC_REVERSE_NONE, nullptr, u"f#e\nd;c,b a"},
    };
    for (const Case& c : cases) {
        if (c.other != nullptr) {
            // The one-character narrow literal becomes the wide text typed as the other separator.
            // It is typed before that separator's button is clicked.
            Type(IDC_REVERSE_OTHER_TEXT, std::wstring(c.other, c.other + 1));
        }
        Click(page_, c.separator);
        const Rows rows = Preview();
        ASSERT_EQ(rows.size(), 1u);
        // Takes the text after the second '|', the new-text column, so a '|' inside the new text
        // would not cut it short.
        EXPECT_EQ(rows[0].substr(rows[0].find('|', rows[0].find('|') + 1) + 1), Narrow(c.expected));
    }
    Apply();
    EXPECT_EQ(Cell(u"A1"), "f#e\nd;c,b a");
}

TEST_F(TextDialogTest, SortAlphabeticAndNumeric) {
    sheet_->SetValue(u"A1", Variant(u"b,a,c")).SetValue(u"A2", Variant(u"10,9,x,2.7"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    Operation(L"Sort Values Inside Each Cell ");
    // Comma is the separator. Alphabetic ascending order compares the pieces as text, so
    // "10,9,x,2.7" becomes "10,2.7,9,x".
    Click(page_, IDC_SORT_COMMA);
    EXPECT_EQ(Preview(), (Rows{"$A$1|b,a,c|a,b,c", "$A$2|10,9,x,2.7|10,2.7,9,x"}));
    Click(page_, IDC_SORT_ALPHA_DESCENDING);
    EXPECT_EQ(Preview()[0], "$A$1|b,a,c|c,b,a");
    // Per the expected rows, numeric order reads "x" as 0 and "2.7" as 2 before sorting, giving
    // "0,2,9,10". The same reading turns "b,a,c" into "0,0,0" on Apply below.
    Click(page_, IDC_SORT_NUMERIC_ASCENDING);
    EXPECT_EQ(Preview()[1], "$A$2|10,9,x,2.7|0,2,9,10");
    Click(page_, IDC_SORT_NUMERIC_DESCENDING);
    Apply();
    EXPECT_EQ(Cell(u"A2"), "10,9,2,0");
    EXPECT_EQ(Cell(u"A1"), "0,0,0");
}

TEST_F(TextDialogTest, ExtractWithAWildcardAndARegexRule) {
    sheet_->SetValue(u"A1", Variant(u"id-12 and id-7")).SetValue(u"A2", Variant(u"a1b22"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    Operation(L"Extract");
    // Rules are added in this order, and the list shows them newest first, so row 1 is the
    // wildcard rule and row 0 is the regex rule.
    AddExtractRule(L"id-?", false);
    AddExtractRule(L"(\\d+)", true);
    // Newest first; nothing checked yet: the boxes (the last rule) give the rule.
    EXPECT_EQ(ListRows(List(IDC_EXTRACT_LIST), 1, 4),
              (Rows{"Name 2|(\\d+)|Yes", "Name 1|id-?|No"}));
    // The regex rule collects every match and joins them: "12" and "7" give "127", and "1" and
    // "22" give "122".
    EXPECT_EQ(Preview(), (Rows{"$A$1|id-12 and id-7|127", "$A$2|a1b22|122"}));
    SetCheck(IDC_EXTRACT_LIST, 1, true);
    // The wildcard "id-?" matches "id-1" and "id-7". It finds nothing in A2, which gives an empty
    // result.
    EXPECT_EQ(Preview(), (Rows{"$A$1|id-12 and id-7|id-1id-7", "$A$2|a1b22|"}));
    // Checking the other rule clears the first.
    SetCheck(IDC_EXTRACT_LIST, 0, true);
    // Only one extract rule can be checked at a time, so Apply below runs the regex rule of row 0.
    EXPECT_FALSE(IsChecked(IDC_EXTRACT_LIST, 1));
    Apply();
    // A text that is a number written plainly becomes that number.
    EXPECT_EQ(Cell(u"A1"), "#127.000000");
    EXPECT_EQ(Cell(u"A2"), "#122.000000");
}

TEST_F(TextDialogTest, ReplaceWithSeveralCheckedRulesAndACommaDelimitedFind) {
    sheet_->SetValue(u"A1", Variant(u"cat dog bird")).SetValue(u"A2", Variant(u"a@b"));
    ASSERT_NE(Open(u"A1:A2"), nullptr);
    Operation(L"Replace");
    // Newest first, so row 2 is the comma-delimited rule, row 1 is the regex and row 0 is the
    // wildcard.
    AddReplaceRule(L"cat,dog", L"pet", 0);
    AddReplaceRule(L"(\\w)@(\\w)", L"\\2@\\1", 1);
    AddReplaceRule(L"b?rd", L"fowl", 2);
    EXPECT_EQ(ListRows(List(IDC_REPLACE_LIST), 1, 6),
              (Rows{"Name 3|b?rd|fowl|No|No", "Name 2|(\\w)@(\\w)|\\2@\\1|No|Yes",
                    "Name 1|cat,dog|pet|,|Yes"}));
    // The comma-delimited rule takes no pattern kind.
    SetCheck(IDC_REPLACE_LIST, 2, true);
    SetCheck(IDC_REPLACE_LIST, 1, true);
    EXPECT_EQ(Preview(), (Rows{"$A$1|cat dog bird|pet pet bird", "$A$2|a@b|b@a"}));
    SetCheck(IDC_REPLACE_LIST, 0, true);
    // The wildcard rule "b?rd" also matches "bird", which becomes "fowl".
    EXPECT_EQ(Preview()[0], "$A$1|cat dog bird|pet pet fowl");
    Apply();
    EXPECT_EQ(Cell(u"A1"), "pet pet fowl");
    EXPECT_EQ(Cell(u"A2"), "b@a");
}

TEST_F(TextDialogTest, ABadRegularExpressionInTheFirstCheckedRuleShowsItsErrorAndWritesNothing) {
    sheet_->SetValue(u"A1", Variant(u"abc"));
    ASSERT_NE(Open(u"A1"), nullptr);
    Operation(L"Replace");
    AddReplaceRule(L"b", L"B", 1);
    // Row 0 is "a(b", an unclosed group, and row 1 is the valid rule "b".
    AddReplaceRule(L"a(b", L"x", 1);
    SetCheck(IDC_REPLACE_LIST, 0, true);
    SetCheck(IDC_REPLACE_LIST, 1, true);
    EXPECT_NE(Error(), "");
    // The error line carries the text of the regular-expression error, streamed on failure.
    EXPECT_NE(Error().find("missing )"), std::string::npos) << Error();
    Apply();
    EXPECT_EQ(Cell(u"A1"), "abc");
    EXPECT_NE(Error(), "");
    // OK keeps the window open while the error stands.
    Click(dialog_, IDOK, 50);
    EXPECT_TRUE(IsWindow(dialog_));
    // The bad rule unchecked: the good one runs, the error goes.
    SetCheck(IDC_REPLACE_LIST, 0, false);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Preview(), (Rows{"$A$1|abc|aBc"}));
}

TEST_F(TextDialogTest, RuleListsAndHistoriesComeBackInANewSession) {
    sheet_->SetValue(u"A1", Variant(u"x"));
    ASSERT_NE(Open(u"A1"), nullptr);
    Operation(L"Extract");
    AddExtractRule(L"(a)", true);
    AddExtractRule(L"(b)", true);
    AddExtractRule(L"(c)", true);
    // Rename in place: F2 edits the caption of the focused row.
    const HWND extract = List(IDC_EXTRACT_LIST);
    // Row 1 is "Name 2", since the rows are newest first. F2 makes the list view open an Edit
    // child over its caption, and Return ends the edit and keeps the typed text.
    ListView_SetItemState(extract, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(extract);
    SendMessageW(extract, WM_KEYDOWN, VK_F2, 0);
    driver_->Pump(20);
    const HWND editor = FindWindowExW(extract, nullptr, L"Edit", nullptr);
    ASSERT_NE(editor, nullptr);
    SetWindowTextW(editor, L"Bees");
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    driver_->Pump(20);
    EXPECT_EQ(FindWindowExW(extract, nullptr, L"Edit", nullptr), nullptr);
    EXPECT_EQ(ListRows(extract, 1, 4), (Rows{"Name 3|(c)|Yes", "Bees|(b)|Yes", "Name 1|(a)|Yes"}));
    // Delete the first row: the row now at its place is selected.
    ListView_SetItemState(extract, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(extract, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Click(page_, IDC_EXTRACT_DELETE);
    EXPECT_EQ(ListRows(extract, 1, 3), (Rows{"Bees|(b)", "Name 1|(a)"}));
    // Searching from -1 returns the first selected row.
    EXPECT_EQ(ListView_GetNextItem(extract, -1, LVNI_SELECTED), 0);
    SetCheck(IDC_EXTRACT_LIST, 1, true);

    // Replace: the header check box follows the rows and checks or clears them all.
    Operation(L"Replace");
    AddReplaceRule(L"x", L"y", 1);
    AddReplaceRule(L"p,q", L"r", 0);
    SetCheck(IDC_REPLACE_LIST, 0, true);
    // Reads the image index of the first header column. The test expects 0 while any row is
    // unchecked and 1 once both rows are checked.
    const HWND header = ListView_GetHeader(List(IDC_REPLACE_LIST));
    const auto headerImage = [&] {
        HDITEMW item{};
        item.mask = HDI_IMAGE;
        Header_GetItem(header, 0, &item);
        return item.iImage;
    };
    EXPECT_EQ(headerImage(), 0);
    SetCheck(IDC_REPLACE_LIST, 1, true);
    EXPECT_EQ(headerImage(), 1);
    ClickHeaderCheck(IDC_REPLACE_LIST);
    EXPECT_FALSE(IsChecked(IDC_REPLACE_LIST, 0));
    EXPECT_FALSE(IsChecked(IDC_REPLACE_LIST, 1));
    EXPECT_EQ(headerImage(), 0);
    ClickHeaderCheck(IDC_REPLACE_LIST);
    EXPECT_TRUE(IsChecked(IDC_REPLACE_LIST, 0));
    EXPECT_TRUE(IsChecked(IDC_REPLACE_LIST, 1));
    // The comma-delimited row takes no pattern kind.
    ListView_SetItemState(List(IDC_REPLACE_LIST), 0, LVIS_SELECTED, LVIS_SELECTED);
    driver_->Pump(20);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_REPLACE_REGEX)));
    Click(page_, IDC_REPLACE_NOT_DELIMITED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_REPLACE_REGEX)));
    EXPECT_EQ(Narrow(ItemText(List(IDC_REPLACE_LIST), 0, 4)), "No");

    // The histories, and the word list of Change Case.
    Operation(L"Reverse Text");
    Type(IDC_REVERSE_OTHER_TEXT, L"|");
    Operation(L"Delete");
    Type(IDC_DELETE_WORD, L"foo");
    Operation(L"Change Case");
    Type(IDC_CASE_KEEP_LIST, L"SKU,ID");
    Click(dialog_, IDOK, 50);  // Apply saves, then the window closes
    EXPECT_TRUE(TextWindows().empty());
    // Each list's columns as the user left them, beside those the window defines.
    for (const wchar_t* section :
         {L"CTextDialog", L"CTextSettingDialog_Extract", L"CTextSettingDialog_Replace"}) {
        for (const wchar_t* value : {L"Default_Widths", L"Special_Widths", L"Special_Order"}) {
            wchar_t data[128] = {};
            DWORD size = sizeof(data);
            const std::wstring key =
                std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\" + section;
            EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr,
                                   data, &size),
                      ERROR_SUCCESS)
                << Narrow(std::wstring_view(section)) << " " << Narrow(std::wstring_view(value));
        }
    }

    // Excel's session ends; a new one opens a new window.
    StopHost();
    StartHost();
    ASSERT_NE(Open(u"A1"), nullptr);
    // The window reopens on the operation that was last chosen.
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(dialog_, IDC_TEXT_OPERATION))), "Change Case");
    // The rename and the deletion survive.
    EXPECT_EQ(ListRows(List(IDC_EXTRACT_LIST), 1, 4), (Rows{"Bees|(b)|Yes", "Name 1|(a)|Yes"}));
    EXPECT_FALSE(IsChecked(IDC_EXTRACT_LIST, 1));  // check marks are not kept
    // The "p,q" rule comes back as not delimited, as it was changed before closing.
    EXPECT_EQ(ListRows(List(IDC_REPLACE_LIST), 1, 6),
              (Rows{"Name 2|p,q|r|No|Yes", "Name 1|x|y|No|Yes"}));
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(page_, IDC_REVERSE_OTHER_TEXT))), "|");
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(page_, IDC_DELETE_WORD))), "foo");
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(page_, IDC_CASE_KEEP_LIST))), "SKU,ID");
}

TEST_F(TextDialogTest, SkipEmptyAndSkipHasFormulaAndFormulasWritten) {
    // A2 stays empty, and A3 holds the formula =A1, which shows "1+2".
    sheet_->SetValue(u"A1", Variant(u"1+2")).SetFormula(u"A3", u"=A1", Variant(u"1+2"));
    ASSERT_NE(Open(u"A1:A3"), nullptr);
    Operation(L"Add Text");
    Type(IDC_ADD_PREFIX, L"=");
    // Only A1 is listed, so both skip boxes start checked. The click below lists empty A2 as well,
    // and an empty text becomes "=".
    EXPECT_EQ(Preview(), (Rows{"$A$1|1+2|=1+2"}));
    Click(dialog_, IDC_TEXT_SKIP_EMPTY);
    EXPECT_EQ(Preview(), (Rows{"$A$1|1+2|=1+2", "$A$2||="}));
    Click(dialog_, IDC_TEXT_SKIP_EMPTY);
    Click(dialog_, IDC_TEXT_SKIP_FORMULA);
    // Formula cells come first, by their displayed text.
    EXPECT_EQ(Preview(), (Rows{"$A$3|1+2|=1+2", "$A$1|1+2|=1+2"}));
    Click(dialog_, IDC_TEXT_SKIP_FORMULA);
    // Treated as formulas, skip has-formula has no meaning.
    Choose(dialog_, IDC_TEXT_TREAT_AS, L"Formula");
    // Going back to Value re-enables the box. The box was checked again above, so Apply skips A3.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, IDC_TEXT_SKIP_FORMULA)));
    Choose(dialog_, IDC_TEXT_TREAT_AS, L"Value");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_TEXT_SKIP_FORMULA)));
    Apply();
    // The text "=1+2" is written as a formula. A3 keeps its own formula because it was skipped.
    EXPECT_EQ(Narrow(sheet_->FormulaAt(u"A1")), "=1+2");
    EXPECT_EQ(Narrow(sheet_->FormulaAt(u"A3")), "=A1");
}

TEST_F(TextDialogTest, TwoThousandCellsAtMostAndASecondPreviewReadsNothing) {
    for (std::int32_t row = 1; row <= 2500; ++row) {
        sheet_->SetCellValue(row, 1, Variant(u"v"));
    }
    // A range taller than the grid shows, typed into the range box.
    ASSERT_NE(Open(u"A1"), nullptr);
    // Typing into the range box replaces the selected range with 2500 rows.
    ASSERT_TRUE(driver_->TypeInto(dialog_, IDC_TEXT_RANGE, L"A1:A2500"));
    driver_->Pump(kTypingPause);
    Operation(L"Add Text");
    Type(IDC_ADD_PREFIX, L"w");
    // The list stops at 2000 cells.
    EXPECT_EQ(Status(), "2000 cells in list, 2000 will change");
    // Typing a parameter asks Excel for no cell text again.
    excel_.ResetCalls();
    Type(IDC_ADD_PREFIX, L"ww");
    const Rows rows = Preview();
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows[1999], "$A$2000|v|wwv");
    // The call report is streamed on failure to show which calls were made.
    EXPECT_EQ(excel_.Calls(ObjectKind::Range, xl::range::kValue2), 0) << excel_.CallReport();
    EXPECT_EQ(excel_.Calls(ObjectKind::Range, xl::range::kText), 0) << excel_.CallReport();
    EXPECT_EQ(excel_.Calls(ObjectKind::Range, xl::range::kSpecialCells), 0);
    Apply();
    // Apply writes only the listed cells, so A2001 keeps "v".
    EXPECT_EQ(Cell(u"A2000"), "wwv");
    EXPECT_EQ(Cell(u"A2001"), "v");
}

// Cancel in the progress window stops the Apply between two cells: the cells written so far keep
// their new text, the others their old one, and Undo gives back exactly the cells written.
TEST_F(TextDialogTest, CancelInTheMiddleKeepsWhatWasWrittenAndUndoTakesExactlyThatBack) {
    for (std::int32_t row = 1; row <= 2000; ++row) {
        sheet_->SetCellValue(row, 1, Variant(u"v"));
    }
    ASSERT_NE(Open(u"A1"), nullptr);
    ASSERT_TRUE(driver_->TypeInto(dialog_, IDC_TEXT_RANGE, L"A1:A2000"));
    driver_->Pump(kTypingPause);
    Operation(L"Add Text");
    Type(IDC_ADD_PREFIX, L"x");
    ASSERT_EQ(Status(), "2000 cells in list, 2000 will change");

    // A hand on another thread presses Cancel once a tenth of the cells is done.
    std::atomic<bool> cancelled{false};
    std::thread hand([&] {
        // The thread gives up after 30 seconds. cancelled then stays false and the assertion below
        // fails, instead of the join hanging.
        const ULONGLONG end = GetTickCount64() + 30000;
        while (GetTickCount64() < end) {
            const HWND progress = FindWindowW(L"#32770", L"Progress");
            const HWND bar = progress != nullptr ? GetDlgItem(progress, IDC_PROGRESS_BAR) : nullptr;
            // PBM_GETPOS is sent across threads, so it is answered only while the test thread
            // pumps messages during Apply. The same holds for the Cancel command.
            if (bar != nullptr && SendMessageW(bar, PBM_GETPOS, 0, 0) >= 10) {
                // WM_COMMAND with IDCANCEL and no control handle, as a dialog gets when Cancel is
                // pressed.
                SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
                cancelled = true;
                return;
            }
            Sleep(1);
        }
    });
    // Apply blocks until the writing stops. The join comes before cancelled is read, so the
    // thread's write is seen.
    Apply();
    hand.join();
    ASSERT_TRUE(cancelled);
    // The cells written are the first ones, in order.
    std::int32_t written = 0;
    // Counts the leading run of changed cells. Every cell after that run must still hold "v".
    while (written < 2000 && Cell(u"A" + Digits(written + 1)) == "xv") {
        ++written;
    }
    EXPECT_GE(written, 200);
    EXPECT_LT(written, 2000);
    for (std::int32_t row = written + 1; row <= 2000; ++row) {
        ASSERT_EQ(Cell(u"A" + Digits(row)), "v") << row;
    }
    // Undo must restore every cell, including the written ones.
    Click(dialog_, IDC_UNDO, 50);
    for (std::int32_t row = 1; row <= 2000; ++row) {
        ASSERT_EQ(Cell(u"A" + Digits(row)), "v") << row;
    }
    // Redo writes back exactly the same run: the last written cell is changed again and the next
    // one is not.
    Click(dialog_, IDC_REDO, 50);
    EXPECT_EQ(Cell(u"A" + Digits(written)), "xv");
    EXPECT_EQ(Cell(u"A" + Digits(written + 1)), "v");
}

// A number shown rounded keeps its value when the operation leaves its text as it is.
TEST_F(TextDialogTest, ARoundedNumberWhoseTextStaysIsNotWritten) {
    // The value 3.14159 with the format "0.00" shows as "3.14".
    sheet_->SetValue(u"A1", Variant(3.14159)).SetNumberFormat(u"A1", u"0.00");
    ASSERT_NE(Open(u"A1"), nullptr);
    Operation(L"Add Text");
    // All four text boxes are emptied, so the new text equals the shown text.
    for (int id : {IDC_ADD_PREFIX, IDC_ADD_SUFFIX, IDC_ADD_CAPITAL, IDC_ADD_INSERT}) {
        Type(id, L"");
    }
    EXPECT_EQ(Preview(), (Rows{"$A$1|3.14|3.14"}));
    EXPECT_EQ(Status(), "1 cells in list, 0 will change");
    Apply();
    // The cell keeps its full value rather than the rounded text. With nothing written, Undo stays
    // disabled.
    EXPECT_EQ(sheet_->ValueAt(u"A1"), Variant(3.14159));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, IDC_UNDO)));
    // Shown only when the list holds changes only: the row goes.
    Click(dialog_, IDC_TEXT_CHANGED_ONLY);
    EXPECT_TRUE(Preview().empty());
    EXPECT_EQ(Status(), "0 cells in list, 0 will change");
}

}  // namespace
}  // namespace xlsim::host
