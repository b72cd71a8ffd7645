// The formula control in a real window under Wine: SciLexer.dll loaded from the test's own folder,
// our lexer set through SCI_SETILEXER, and the control's behaviour as a user types.
#include "shared/win/ea_scintilla_ctrl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/formula_lexer.h"
#include "shared/function_table.h"
#include "shared/win/scintilla_library.h"

namespace gridmate::win {
namespace {

// A plain top-level window to hold the control, shown so that the editor paints and reports.
class Host {
  public:
    // The window is shown, because the editor paints and sends its notifications only in a visible
    // window.
    Host() {
        window_.Reset(CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                                      nullptr));
    }
    HWND Get() const { return window_.Get(); }

  private:
    UniqueWindow window_;
};

// Forces an immediate repaint of the window and all its children, then drains every queued message
// of the thread. This lets the notifications the editor sends on painting or input reach the
// control before a test checks the result.
void Pump(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Each character goes through WM_CHAR, so the editor raises the same character notifications as
// real typing. A carriage return becomes SCI_NEWLINE, the Enter path. Pumping after each character
// lets the control react, with an indent, tip or list, before the next one arrives.
void Type(CEAScintillaCtrl& control, std::string_view text) {
    for (const char c : text) {
        if (c == '\r') {
            control.Editor().Call(SCI_NEWLINE);  // what Enter does
        } else {
            SendMessageW(control.Editor().Handle(), WM_CHAR, static_cast<WPARAM>(c), 0);
        }
        Pump(control.Handle());
    }
}

class FormulaControlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The library is loaded once for the suite, from the folder of the test when the module is
        // null.
        ASSERT_TRUE(ScintillaLibrary::Load(nullptr))
            << "SciLexer.dll not beside the test, error " << GetLastError();
    }

    void SetUp() override {
        ASSERT_TRUE(host_.Get());
        // Each test gets a fresh host and control; any missing piece stops the test before a Call
        // reaches an absent editor.
        ASSERT_TRUE(control_.Create(host_.Get(), RECT{0, 0, 600, 400}));
        ASSERT_TRUE(control_.HasEditor());
    }

    sptr_t Call(unsigned message, uptr_t wParam = 0, sptr_t lParam = 0) {
        return control_.Editor().Call(message, wParam, lParam);
    }

    // Styles the whole text now, as painting would.
    void SetText(std::wstring_view text) {
        control_.SetText(text);
        // Colourising from 0 to -1 styles the whole text at once, so style checks do not wait for
        // a paint.
        Call(SCI_COLOURISE, 0, -1);
        Pump(control_.Handle());
    }

    Host host_;
    CEAScintillaCtrl control_;
};

TEST_F(FormulaControlTest, TheEditorStylesFormulasWithOurLexer) {
    // Each token kind appears once. The colon at 7 is an operator between references, the doubled
    // quote inside "x""y" keeps 34 through 38 in one string, and #N/A at 41 is an error value.
    const std::string text = "=SUM(A1:A3)+'My Sheet'!B2*1.5E-3&\"x\"\"y\"&#N/A&TRUE";
    SetText(std::wstring(text.begin(), text.end()));
    EXPECT_EQ(Call(SCI_GETLEXER), 120);
    struct {
        Sci_Position at;
        char style;
    } const expected[] = {
        {0, FormulaStyle::kOperator},   {1, FormulaStyle::kFunction},
        {3, FormulaStyle::kFunction},   {4, FormulaStyle::kOperator},
        {5, FormulaStyle::kReference},  {7, FormulaStyle::kOperator},
        {12, FormulaStyle::kReference}, {24, FormulaStyle::kReference},
        {27, FormulaStyle::kNumber},    {31, FormulaStyle::kNumber},
        {32, FormulaStyle::kOperator},  {34, FormulaStyle::kString},
        {38, FormulaStyle::kString},    {41, FormulaStyle::kError},
        {46, FormulaStyle::kLogical},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(Call(SCI_GETSTYLEAT, static_cast<uptr_t>(e.at)), e.style) << "at " << e.at;
    }
    // Every byte as the portable lexer styles it.
    FormulaLexer lexer;
    // Only SUM is a function in this text, so "sum" alone gives the same styles as the full
    // function list. The lowercase set still matches the uppercase text.
    lexer.SetKeywords("sum");
    const std::string styles = lexer.Styles(text);
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(Call(SCI_GETSTYLEAT, i), styles[i]) << "at " << i;
    }
}

// Replacing keyword set 0 reaches the lexer: after only "max" is set, SUM at 1 falls to a name and
// MAX at 8 becomes a function.
TEST_F(FormulaControlTest, KeywordSetZeroStillArrivesThroughSetKeywords) {
    SetText(L"=SUM(1)+MAX(2)");
    EXPECT_EQ(Call(SCI_GETSTYLEAT, 1), FormulaStyle::kFunction);
    Call(SCI_SETKEYWORDS, 0, reinterpret_cast<sptr_t>("max"));
    Call(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(Call(SCI_GETSTYLEAT, 1), FormulaStyle::kName);
    EXPECT_EQ(Call(SCI_GETSTYLEAT, 8), FormulaStyle::kFunction);
}

TEST_F(FormulaControlTest, FoldLevelsAndTheFoldProperty) {
    SetText(L"=IF\r\n(\r\n\tA1>0,\r\n\tSUM\r\n\t(\r\n\t\tB1:B3\r\n\t)\r\n)\r\n");
    // The base fold level is 0x400, and 0x2000 is the header flag. A line that opens a parenthesis
    // is a header, and the lines after it sit one level deeper until the line after the closing
    // parenthesis.
    const int expected[] = {0x400, 0x2400, 0x401, 0x401, 0x2401, 0x402, 0x402, 0x401, 0x400};
    for (int line = 0; line < 9; ++line) {
        EXPECT_EQ(Call(SCI_GETFOLDLEVEL, static_cast<uptr_t>(line)), expected[line])
            << "line " << line;
    }
    EXPECT_TRUE(control_.GetFolding());
    EXPECT_GT(Call(SCI_GETMARGINWIDTHN, 2), 0);
    control_.ToggleAll();
    EXPECT_FALSE(Call(SCI_GETLINEVISIBLE, 2));
    // Turning folding off hides the fold margin and expands everything, so no line stays hidden.
    control_.SetFolding(false);
    EXPECT_FALSE(control_.GetFolding());
    EXPECT_EQ(Call(SCI_GETMARGINWIDTHN, 2), 0);
    EXPECT_TRUE(Call(SCI_GETLINEVISIBLE, 2));  // everything expanded
}

TEST_F(FormulaControlTest, SettingsOfTheControl) {
    EXPECT_EQ(Call(SCI_GETCODEPAGE), SC_CP_UTF8);
    EXPECT_EQ(Call(SCI_GETTABWIDTH), 4);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, FormulaStyle::kFunction), RGB(0, 0, 255));
    EXPECT_EQ(Call(SCI_STYLEGETBOLD, FormulaStyle::kFunction), 1);
    EXPECT_EQ(Call(SCI_STYLEGETSIZE, STYLE_DEFAULT), 11);
    EXPECT_EQ(Call(SCI_STYLEGETBACK, STYLE_BRACELIGHT), RGB(153, 204, 255));
    EXPECT_EQ(Call(SCI_GETMARGINTYPEN, 1), SC_MARGIN_NUMBER);
    EXPECT_EQ(static_cast<std::uint32_t>(Call(SCI_GETMARGINMASKN, 2)), SC_MASK_FOLDERS);
    EXPECT_TRUE(control_.GetCurrentLineHighlight());
    EXPECT_EQ(Call(SCI_GETCARETLINEBACK), RGB(255, 255, 176));
    control_.SetCurrentLineHighlight(false);
    EXPECT_FALSE(control_.GetCurrentLineHighlight());
    EXPECT_FALSE(control_.GetWrap());
    control_.SetWrap(true);
    EXPECT_TRUE(control_.GetWrap());
    EXPECT_TRUE(control_.GetLineNumbers());
    control_.SetLineNumbers(false);
    // Margin 1 holds the line numbers.
    EXPECT_EQ(Call(SCI_GETMARGINWIDTHN, 1), 0);
}

TEST_F(FormulaControlTest, TheNumberMarginWidensAtTenLines) {
    // Nine lines need one digit; Enter makes a tenth, and the number margin must grow to fit two
    // digits.
    SetText(L"=1\n+2\n+3\n+4\n+5\n+6\n+7\n+8\n+9");
    const sptr_t nineLines = Call(SCI_GETMARGINWIDTHN, 1);
    Call(SCI_DOCUMENTEND);
    Type(control_, "\r");
    EXPECT_EQ(Call(SCI_GETLINECOUNT), 10);
    EXPECT_GT(Call(SCI_GETMARGINWIDTHN, 1), nineLines);
}

TEST_F(FormulaControlTest, TextRoundTripsAndLoadingIsNotUndoable) {
    // The emoji lies outside the Basic Multilingual Plane, so the round trip covers a surrogate
    // pair in each direction of the UTF-8 conversion.
    const std::wstring text = L"=\"Gr\u00f6\u00dfe \u20ac\"&'Blatt \U0001F600'!A1";
    control_.SetText(text);
    EXPECT_EQ(control_.GetText(), text);
    // SetText leaves nothing to undo.
    EXPECT_FALSE(Call(SCI_CANUNDO));
}

TEST_F(FormulaControlTest, TypingAnOpeningParenthesisShowsTheSignature) {
    SetText(L"=");
    Call(SCI_DOCUMENTEND);
    Type(control_, "SUMIF(");
    EXPECT_TRUE(Call(SCI_CALLTIPACTIVE));
    EXPECT_EQ(CEAScintillaCtrl::ActiveCallTip(), "SUMIF(range,criteria,[sum_range])");
    // Each comma moves to the next argument; a list of names would close the tip, so none shows.
    control_.SetAutocompletion(false);
    Type(control_, "A1,1,");
    EXPECT_TRUE(Call(SCI_CALLTIPACTIVE));
    // After the comma following sum_range, no argument remains, so the tip closes.
    Type(control_, "B1,");
    EXPECT_FALSE(Call(SCI_CALLTIPACTIVE));  // past the last argument
    Type(control_, ")+sum(");
    // The lowercase sum matches no signature.
    EXPECT_FALSE(Call(SCI_CALLTIPACTIVE));  // names compare case-sensitively
}

TEST_F(FormulaControlTest, TypingPartOfANameOffersTheFunctions) {
    SetText(L"=");
    Call(SCI_DOCUMENTEND);
    // A prefix opens the list on its first matching function; "qqq" matches none, so no list
    // shows.
    Type(control_, "VLO");
    ASSERT_TRUE(Call(SCI_AUTOCACTIVE));
    char current[64] = {};
    Call(SCI_AUTOCGETCURRENTTEXT, 0, reinterpret_cast<sptr_t>(current));
    EXPECT_STREQ(current, "VLOOKUP");
    Call(SCI_AUTOCCANCEL);
    SetText(L"=");
    Call(SCI_DOCUMENTEND);
    Type(control_, "qqq");
    EXPECT_FALSE(Call(SCI_AUTOCACTIVE));
}

TEST_F(FormulaControlTest, EnterAfterAnOpeningParenthesisIndents) {
    SetText(L"=SUM(");
    Call(SCI_DOCUMENTEND);
    Type(control_, "\r");
    // Enter after an opening parenthesis adds CRLF and one tab.
    EXPECT_EQ(control_.GetText(), L"=SUM(\r\n\t");
}

TEST_F(FormulaControlTest, SelectingAWordHighlightsItsOccurrences) {
    SetText(L"=A1+B1*A1");
    // Selecting A1 at 1 to 3 marks both of its occurrences, at 1 and 7, but not B1 at 4.
    Call(SCI_SETSEL, 1, 3);
    Pump(control_.Handle());
    EXPECT_EQ(Call(SCI_INDICATORVALUEAT, CEAScintillaCtrl::kWordIndicator, 1), 1);
    EXPECT_EQ(Call(SCI_INDICATORVALUEAT, CEAScintillaCtrl::kWordIndicator, 7), 1);
    EXPECT_EQ(Call(SCI_INDICATORVALUEAT, CEAScintillaCtrl::kWordIndicator, 4), 0);
}

TEST_F(FormulaControlTest, DiagnosticsAreMarkedWhereTheyAre) {
    std::vector<std::wstring> heard;
    control_.SetDiagnosticListener([&](const std::wstring& message) { heard.push_back(message); });
    struct {
        const wchar_t* text;
        int indicator;
        Sci_Position from;
        Sci_Position to;
    } const cases[] = {
        {L"=SUM(1", CEAScintillaCtrl::kErrorIndicator, 4, 5},
        {L"=FOO(1)+1", CEAScintillaCtrl::kWarningIndicator, 1, 4},
        {L"=VLOOKUP(A1,,2)", CEAScintillaCtrl::kWarningIndicator, 11, 13},
    };
    for (const auto& c : cases) {
        SetText(c.text);
        const Sci_Position length = Call(SCI_GETLENGTH);
        // Every position is checked, so a mark that is too long or too short also fails.
        for (Sci_Position at = 0; at < length; ++at) {
            const bool inside = at >= c.from && at < c.to;
            EXPECT_EQ(Call(SCI_INDICATORVALUEAT, static_cast<uptr_t>(c.indicator),
                           static_cast<sptr_t>(at)),
                      inside ? 1 : 0)
                << "at " << at;
        }
    }
    // The VLOOKUP text from the last case is still loaded, so caret 2 sits outside every mark and
    // caret 12 sits inside the warning.
    Call(SCI_GOTOPOS, 2);
    Pump(control_.Handle());
    EXPECT_EQ(control_.DiagnosticAtCaret(), L"");
    Call(SCI_GOTOPOS, 12);
    Pump(control_.Handle());
    EXPECT_NE(control_.DiagnosticAtCaret().find(L"table_array"), std::wstring::npos);
    ASSERT_FALSE(heard.empty());
    // The listener heard the message of the warning once the caret moved into it.
    EXPECT_EQ(heard.back(), control_.DiagnosticAtCaret());
}

// What the module's own DllCanUnloadNow answers, and how often it was asked.
HRESULT moduleAnswer = S_OK;
int moduleAsked = 0;
// Counts each question and returns whatever answer the test has set.
HRESULT ModuleCanUnloadNow() {
    ++moduleAsked;
    return moduleAnswer;
}

// Last, as it frees the library the tests above share.
TEST(ScintillaLibraryUnload, NotWhileAnEditorLivesAndTheLibraryGoesBeforeTheModule) {
    ASSERT_TRUE(ScintillaLibrary::Load(nullptr));
    // No editor may remain from the tests above, since every fixture control is gone by now.
    ASSERT_EQ(ScintillaLibrary::EditorCount(), 0);

    // While an editor is alive, the library refuses to unload without asking the module.
    ScintillaLibrary::EditorCreated();
    EXPECT_EQ(ScintillaLibrary::CanUnloadNow(&ModuleCanUnloadNow), S_FALSE);
    EXPECT_EQ(moduleAsked, 0);
    ScintillaLibrary::EditorDestroyed();

    // Once no editor remains, the module is asked; its refusal keeps the library loaded.
    moduleAnswer = S_FALSE;  // objects of the module still alive
    EXPECT_EQ(ScintillaLibrary::CanUnloadNow(&ModuleCanUnloadNow), S_FALSE);
    EXPECT_EQ(moduleAsked, 1);
    EXPECT_TRUE(ScintillaLibrary::IsLoaded());

    moduleAnswer = S_OK;
    // When the module agrees, the library is freed and the answer passes on as S_OK.
    EXPECT_EQ(ScintillaLibrary::CanUnloadNow(&ModuleCanUnloadNow), S_OK);
    EXPECT_FALSE(ScintillaLibrary::IsLoaded());
}

}  // namespace
}  // namespace gridmate::win
