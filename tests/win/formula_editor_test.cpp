// The Formula Editor of the real Gridmate.dll in the visible simulated host, driven as a user
// drives it: a cell selected on the painted grid, the ribbon's Formula Editor button, typing into
// the editor, the options menu, Apply, OK, Cancel and Esc. What it did is read back from the
// editor (Scintilla's own messages), from the window's controls, from the workbook and from the
// settings in the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <Scintilla.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/variant.h"
#include "gridmate/formula/editor/formula_editor_session.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

using gridmate::FormulaEditorOptions;
using gridmate::FormulaEditorSession;
using gridmate::Variant;

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr wchar_t kCaption[] = L"Formula Editor";
constexpr wchar_t kRibbonButton[] = L"Veltrum_FormulaEditor";
constexpr int kApply = 1000;
constexpr int kEditor = 1001;
constexpr int kEditorContainer = 1002;
constexpr int kOptionsButton = 1044;
constexpr int kPlaceholder = 1051;
constexpr int kStatus = 1052;
constexpr int kFunctionStyle = 5;
constexpr int kOperatorStyle = 10;
constexpr int kReferenceStyle = 25;
constexpr int kNumberStyle = 26;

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

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

BOOL CALLBACK CollectEditors(HWND window, LPARAM found) {
    if (TextOf(window).starts_with(kCaption) && ClassOf(window) == L"#32770") {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

// The Formula Editors of this thread.
std::vector<HWND> Editors() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &CollectEditors, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A box or menu the window opens with a modal loop of its own is answered from a thread timer,
// which that loop runs: what it showed is recorded, then it is closed.
struct ModalAnswer {
    std::wstring caption;  // of the message box to answer
    int button = IDOK;     // the button pressed in it
    bool seen = false;
    std::wstring text;  // the box's message
    UINT icon = 0;      // the box's icon (its static with SS_ICON)
    // The menu: each item's text and state.
    std::vector<std::pair<std::wstring, UINT>> items;
};
ModalAnswer* theAnswer = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    if (ClassOf(window) == L"#32770" && TextOf(window) == theAnswer->caption &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectBoxText(HWND child, LPARAM answer) {
    auto* a = reinterpret_cast<ModalAnswer*>(answer);
    if (ClassOf(child) == L"Static") {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            a->icon = 1;
        } else if (!TextOf(child).empty()) {
            a->text = TextOf(child);
        }
    }
    return TRUE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr || theAnswer->seen) {
        return;
    }
    KillTimer(nullptr, timer);
    theAnswer->seen = true;
    EnumChildWindows(box, &CollectBoxText, reinterpret_cast<LPARAM>(theAnswer));
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(theAnswer->button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, theAnswer->button)));
}

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
    if (ClassOf(window) == L"#32768" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ReadMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND window = nullptr;
    EnumWindows(&FindMenuWindow, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr || theAnswer->seen) {
        return;
    }
    KillTimer(nullptr, timer);
    theAnswer->seen = true;
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    const auto collect = [](HMENU from, auto& self) -> void {
        for (int i = 0; i < GetMenuItemCount(from); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(from, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            const UINT state = GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION);
            theAnswer->items.emplace_back(text, state);
            if (HMENU sub = GetSubMenu(from, i); sub != nullptr) {
                self(sub, self);
            }
        }
    };
    if (menu != nullptr) {
        collect(menu, collect);
    }
    EndMenu();
}

class FormulaEditorTest : public ::testing::Test {
  protected:
    FormulaEditorTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")),
          sheet_(book_.AddSheet(u"Sheet1")),
          other_(book_.AddSheet(u"Sheet2")) {
        sheet_.SetValue(u"A1", Variant(1.0)).SetValue(u"A2", Variant(2.0));
        sheet_.SetValue(u"A3", Variant(3.0)).SetValue(u"C2", Variant(2.5));
        sheet_.SetFormula(u"B4", u"=SUM(A1:A3)", Variant(6.0));
    }

    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(200);
    }
    void TearDown() override {
        for (HWND editor : Editors()) {
            DestroyWindow(editor);
        }
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    // Selects the cell and clicks the ribbon's button: the new editor.
    HWND OpenOn(std::u16string_view address) {
        const std::vector<HWND> before = Editors();
        driver_->Select(address);
        EXPECT_TRUE(driver_->ClickRibbon(kRibbonButton));
        driver_->Pump(100);
        for (HWND editor : Editors()) {
            if (std::find(before.begin(), before.end(), editor) == before.end()) {
                return editor;
            }
        }
        return nullptr;
    }

    static HWND Scintilla(HWND editor) {
        return GetDlgItem(GetDlgItem(editor, kEditorContainer), kEditor);
    }
    static sptr_t Sci(HWND editor, UINT message, uptr_t wParam = 0, sptr_t lParam = 0) {
        return SendMessageW(Scintilla(editor), message, wParam, lParam);
    }
    static std::string EditorText(HWND editor) {
        const auto length = static_cast<std::size_t>(Sci(editor, SCI_GETLENGTH));
        std::string text(length + 1, '\0');
        Sci(editor, SCI_GETTEXT, length + 1, reinterpret_cast<sptr_t>(text.data()));
        text.resize(length);
        return text;
    }
    static void SetEditorText(HWND editor, const char* text) {
        Sci(editor, SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text));
    }
    static std::string LaidOut(std::u16string_view formula, bool newLineAfterParenthesis = true,
                               bool commaOnOwnLine = false) {
        FormulaEditorOptions options;
        options.newLineBeforeParenthesis = newLineAfterParenthesis;
        options.commaOnOwnLine = commaOnOwnLine;
        return gridmate::U16ToAscii(FormulaEditorSession::LaidOut(formula, options));
    }

    void Click(HWND editor, int id) {
        SendMessageW(GetDlgItem(editor, id), BM_CLICK, 0, 0);
        driver_->Pump(50);
    }
    // A command of the options menu, as chosen there.
    void Choose(HWND editor, int command) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        driver_->Pump(50);
    }
    // Clicks a button that opens a modal box or menu, answered as answer says.
    void ClickAnswering(HWND editor, int id, ModalAnswer& answer, TIMERPROC proc = &AnswerBox) {
        theAnswer = &answer;
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, proc);
        SendMessageW(GetDlgItem(editor, id), BM_CLICK, 0, 0);
        KillTimer(nullptr, timer);
        driver_->Pump(50);
        theAnswer = nullptr;
    }

    static DWORD StoredSetting(const wchar_t* section, const wchar_t* entry, DWORD missing) {
        const std::wstring key =
            std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\" + section;
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_REG_DWORD, nullptr, &value,
                         &size) != ERROR_SUCCESS) {
            return missing;
        }
        return value;
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    Sheet& sheet_;
    Sheet& other_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

TEST_F(FormulaEditorTest, OpensOnTheActiveCellWithTheFormulaLaidOutAndColoured) {
    const HWND editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(TextOf(editor), L"Formula Editor [Sheet1!$B$4]");
    EXPECT_EQ(GetWindow(editor, GW_OWNER), host_->Active()->Main());
    // The lines =SUM, (, <tab>A1:A3, ) each ended by a line break.
    EXPECT_EQ(EditorText(editor), "=SUM\r\n(\r\n\tA1:A3\r\n)\r\n");
    EXPECT_EQ(Sci(editor, SCI_GETLINECOUNT), 5);
    EXPECT_EQ(GetFocus(), Scintilla(editor));
    EXPECT_EQ(Sci(editor, SCI_CANUNDO), 0);  // the shown text is not an edit

    // The styles of the formula lexer: "=" operator, SUM function, "(" operator, A1:A3 reference.
    driver_->Pump(50);
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 0), kOperatorStyle);
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 1), kFunctionStyle);
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 3), kFunctionStyle);
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 6), kOperatorStyle);    // (
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 10), kReferenceStyle);  // A1:A3 after "\r\n\t"
    EXPECT_EQ(Sci(editor, SCI_GETSTYLEAT, 14), kReferenceStyle);
    EXPECT_EQ(Sci(editor, SCI_GETLEXER), 120);
    // The default options: line numbers, folding, the caret line.
    EXPECT_GT(Sci(editor, SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_GT(Sci(editor, SCI_GETMARGINWIDTHN, 2), 0);
    EXPECT_EQ(Sci(editor, SCI_GETCARETLINEVISIBLE), 1);
    EXPECT_EQ(Sci(editor, SCI_GETWRAPMODE), SC_WRAP_NONE);

    // Template 162 at its size; the editor over the placeholder, grown 2 pixels left and up.
    RECT units{0, 0, 311, 210};
    MapDialogRect(editor, &units);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    const auto inDialog = [editor](int id) {
        RECT rect{};
        GetWindowRect(GetDlgItem(editor, id), &rect);
        MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT placeholder = inDialog(kPlaceholder);
    const RECT control = inDialog(kEditorContainer);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(editor, kPlaceholder)));
    EXPECT_EQ(control.left, placeholder.left - 2);
    EXPECT_EQ(control.top, placeholder.top - 2);
    EXPECT_EQ(control.right, placeholder.right);
    EXPECT_EQ(control.bottom, placeholder.bottom);
    EXPECT_NE(SendDlgItemMessageW(editor, kOptionsButton, BM_GETIMAGE, IMAGE_ICON, 0), 0);

    // Made larger, the editor grows with it; the buttons keep to their corners.
    const RECT okBefore = inDialog(IDOK);
    const RECT optionsBefore = inDialog(kOptionsButton);
    RECT frame{};
    GetWindowRect(editor, &frame);
    SetWindowPos(editor, nullptr, 0, 0, frame.right - frame.left + 120,
                 frame.bottom - frame.top + 90, SWP_NOMOVE | SWP_NOZORDER);
    driver_->Pump(50);
    const RECT grown = inDialog(kEditorContainer);
    EXPECT_EQ(grown.right - grown.left, control.right - control.left + 120);
    EXPECT_EQ(grown.bottom - grown.top, control.bottom - control.top + 90);
    EXPECT_EQ(inDialog(IDOK).left, okBefore.left + 120);
    EXPECT_EQ(inDialog(IDOK).top, okBefore.top + 90);
    EXPECT_EQ(inDialog(kOptionsButton).left, optionsBefore.left);
    EXPECT_EQ(inDialog(kOptionsButton).top, optionsBefore.top + 90);
}

TEST_F(FormulaEditorTest, AConstantOpensWithItsDisplayedValueAndEachClickOpensAWindow) {
    const HWND first = OpenOn(u"C2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EditorText(first), "2.5");
    const HWND second = OpenOn(u"D9");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EditorText(second), "");
    EXPECT_EQ(TextOf(second), L"Formula Editor [Sheet1!$D$9]");
    EXPECT_EQ(Editors().size(), 2u);
    // Apply of the constant writes it back as a value.
    Click(first, kApply);
    EXPECT_EQ(sheet_.ValueAt(u"C2"), Variant(2.5));
}

TEST_F(FormulaEditorTest, TypingShowsTheCallTipCompletesNamesAndReportsDiagnostics) {
    const HWND editor = OpenOn(u"D9");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(GetFocus(), Scintilla(editor));
    driver_->Type(L"=SUMIF(");
    EXPECT_EQ(EditorText(editor), "=SUMIF(");
    EXPECT_EQ(Sci(editor, SCI_CALLTIPACTIVE), 1);
    // The unclosed parenthesis is marked and told in the status line.
    EXPECT_EQ(Sci(editor, SCI_INDICATORVALUEAT, 9, 6), 1);

    SetEditorText(editor, "");
    driver_->Type(L"=VLO");
    EXPECT_EQ(Sci(editor, SCI_AUTOCACTIVE), 1);
    char current[64] = {};
    Sci(editor, SCI_AUTOCGETCURRENTTEXT, 0, reinterpret_cast<sptr_t>(current));
    EXPECT_STREQ(current, "VLOOKUP");
    driver_->Key(VK_RETURN);  // takes the offered name
    EXPECT_EQ(EditorText(editor).rfind("=VLOOKUP", 0), 0u);
    EXPECT_EQ(Sci(editor, SCI_AUTOCACTIVE), 0);

    // The message of the diagnostic under the caret, in the status line.
    SetEditorText(editor, "=SUMX(1)");
    Sci(editor, SCI_GOTOPOS, 3);
    driver_->Pump(50);
    EXPECT_EQ(TextOf(GetDlgItem(editor, kStatus)), L"SUMX is not a known worksheet function.");
    EXPECT_EQ(Sci(editor, SCI_INDICATORVALUEAT, 10, 2), 1);
}

TEST_F(FormulaEditorTest, TheMenuShowsTheOptionsAndALayoutOptionReLaysOutAndIsStored) {
    const HWND editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    ModalAnswer menu;
    ClickAnswering(editor, kOptionsButton, menu, &ReadMenu);
    ASSERT_TRUE(menu.seen);
    const auto state = [&menu](const wchar_t* text) -> UINT {
        for (const auto& [item, itemState] : menu.items) {
            if (item == text) {
                return itemState;
            }
        }
        ADD_FAILURE() << "no menu item " << Narrow(text);
        return 0;
    };
    for (const wchar_t* on :
         {L"Enable Folding", L"Current Line Highlight", L"Show Function Tips", L"Show Line Number",
          L"Enable Autocompletion", L"New Line After Parenthesis"}) {
        EXPECT_TRUE(state(on) & MF_CHECKED) << Narrow(on);
    }
    for (const wchar_t* off : {L"Wrap", L"New Line After Comma"}) {
        EXPECT_FALSE(state(off) & MF_CHECKED) << Narrow(off);
    }
    EXPECT_TRUE(state(L"Undo Apply") & MF_GRAYED);  // nothing written yet
    EXPECT_FALSE(state(L"Expand All") & MF_GRAYED);

    // The user's edit is laid out again at once, without the line break before "(".
    SetEditorText(editor, "=SUM\r\n(\r\n\tA1:A3,B1\r\n)");
    Choose(editor, 32778);
    EXPECT_EQ(EditorText(editor), LaidOut(u"=SUM(A1:A3,B1)", false));
    EXPECT_EQ(StoredSetting(L"FormulaEditor", L"ID_FORMULAEDITOR_NEWLINEAFTERPARENTHESIS", 9), 0u);
    Choose(editor, 32777);  // and a comma on its own line
    EXPECT_EQ(EditorText(editor), LaidOut(u"=SUM(A1:A3,B1)", false, true));
    EXPECT_EQ(StoredSetting(L"FormulaEditor", L"ID_FORMULAEDITOR_COMMANEWLINE", 9), 1u);

    // An editor option switches the editor and is stored.
    Choose(editor, 32775);  // Show Line Number
    EXPECT_EQ(Sci(editor, SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_EQ(StoredSetting(L"FormulaEditor", L"ID_FORMULAEDITOR_SHOWLINENUMBER", 9), 0u);
    Choose(editor, 32776);  // Wrap
    EXPECT_NE(Sci(editor, SCI_GETWRAPMODE), SC_WRAP_NONE);

    // The next editor opens with what was stored.
    const HWND next = OpenOn(u"B4");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(EditorText(next), LaidOut(u"=SUM(A1:A3)", false, true));
    EXPECT_EQ(Sci(next, SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_NE(Sci(next, SCI_GETWRAPMODE), SC_WRAP_NONE);
}

TEST_F(FormulaEditorTest, ApplyWritesToTheCellOfTheWindowAndUndoRestoresIt) {
    const HWND editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    // The edited text is written flat: the layout stays in the editor.
    const std::u16string written = u"=SUM(A1:A2)";
    SetEditorText(editor, "=SUM\r\n(\r\n\tA1:A2\r\n)\r\n");
    driver_->Select(u"D7");  // the selection moves on; the window keeps its cell
    Click(editor, kApply);
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), written);
    EXPECT_EQ(sheet_.ValueAt(u"D7"), Variant());
    EXPECT_EQ(TextOf(GetDlgItem(editor, kStatus)), L"Written to Sheet1!$B$4.");

    Choose(editor, 32779);  // Undo Apply
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");
    EXPECT_EQ(EditorText(editor), LaidOut(u"=SUM(A1:A3)"));  // the cell as it is again
    Choose(editor, 32780);                                   // Redo Apply
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), written);

    // No text at all clears the cell; Undo brings the formula back.
    Sci(editor, SCI_CLEARALL);
    Click(editor, kApply);
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"");
    EXPECT_EQ(sheet_.ValueAt(u"B4"), Variant());
    Choose(editor, 32779);
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), written);

    // Another sheet in front changes nothing either.
    driver_->ClickTab(u"Sheet2");
    SetEditorText(editor, "=A1*2");
    Click(editor, kApply);
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=A1*2");
    EXPECT_EQ(other_.FormulaAt(u"B4"), u"");
}

TEST_F(FormulaEditorTest, OkWritesAndClosesCancelAndEscCloseWithoutWriting) {
    HWND editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    SetEditorText(editor, "=MAX(A1:A3)");
    Click(editor, IDCANCEL);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");

    editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(GetFocus(), Scintilla(editor));
    driver_->Type(L" ");
    driver_->Key(VK_ESCAPE);  // in the editor, through the add-in's message hook
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");

    editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    SetEditorText(editor, "=MAX(A1:A3)");
    Click(editor, IDOK);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=MAX(A1:A3)");
    EXPECT_TRUE(Editors().empty());
}

TEST_F(FormulaEditorTest, ARejectedFormulaShowsTheErrorBoxAndKeepsTheWindow) {
    const HWND editor = OpenOn(u"B4");
    ASSERT_NE(editor, nullptr);
    SetEditorText(editor, "=A1+");  // xlsim refuses an operator without its operand, as Excel
    ModalAnswer error;
    error.caption = L"Error";
    ClickAnswering(editor, IDOK, error);
    ASSERT_TRUE(error.seen);
    EXPECT_EQ(error.text, L"Try to apply the formula failed. Please correct the error.");
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_EQ(EditorText(editor), "=A1+");
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");

    // An unbalanced parenthesis is asked about first; No writes nothing and shows no error.
    SetEditorText(editor, "=SUM(A1:A3");
    ModalAnswer question;
    question.caption = L"Formula Editor";
    question.button = IDNO;
    ClickAnswering(editor, kApply, question);
    ASSERT_TRUE(question.seen);
    EXPECT_NE(question.text.find(L"without its partner"), std::wstring::npos);
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_EQ(sheet_.FormulaAt(u"B4"), u"=SUM(A1:A3)");
}

}  // namespace
}  // namespace xlsim::host
