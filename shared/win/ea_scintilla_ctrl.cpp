/*
 * Puts a Scintilla editor inside a plain container window and sets it up for formula editing:
 * colouring through the formula lexer, brace matching, automatic indentation, call tips and
 * completion from the worksheet function table, highlighting of the selected word, folding, and
 * diagnostic squiggles. Create registers the container class once, creates the container with this
 * object as its creation parameter, then creates the editor as its child and configures it.
 * WindowProc routes the container's messages to the object, and OnNotify dispatches the editor's
 * notifications. A typed character drives call tips, completion and indentation, and each UI
 * update drives brace matching, word highlight and diagnostics. The call tip state is one static
 * object shared by every control in the module.
 */
#include "shared/win/ea_scintilla_ctrl.h"

#include <algorithm>
#include <cstring>

#include "shared/formula_lexer.h"
#include "shared/function_table.h"
#include "shared/win/formula_ilexer.h"
#include "shared/win/scintilla_library.h"

namespace gridmate::win {

namespace {

// Registered under this module's handle, so that GetClassInfoExW finds the class again on later
// calls to Create.
constexpr wchar_t kContainerClass[] = L"GridmateFormulaEditorControl";
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;  // 0x50010000
// Caps the length of a word copied out of the editor for a call tip or for completion. Longer runs
// of word characters are ignored.
constexpr std::size_t kLongestWord = 999;
// Upper bound on the number of spaces or tabs that AutoIndent inserts, whatever indentation the
// editor reports.
constexpr int kMaxIndent = 1024;
// Selections longer than this many bytes are not highlighted elsewhere in the text.
constexpr std::size_t kLongestHighlight = 50;

// The call tip being shown, shared by every control of the module: its signature and where in
// it the next argument begins.
struct CallTipState {
    std::string signature;
    // Byte offset in signature where the argument after the highlighted one begins. A value past
    // the end of signature means no argument remains, so the next comma closes the tip.
    std::size_t next = 0;
};

// A function-local static created on first use. Every control reads and writes the same state, so
// ActiveCallTip reports the last signature opened by any of them.
CallTipState& TheCallTip() {
    static CallTipState state;
    return state;
}

// Finds the module that holds this code from the address of this function, without adding a
// reference. The container class is therefore registered under the module that also holds
// WindowProc.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// strchr also matches the terminating NUL, so '\0' must be excluded explicitly. CharAt returns 0
// outside the text.
bool IsBrace(char c) {
    return std::strchr("()<>[]{}", c) != nullptr && c != '\0';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// bold and back are applied only when set, so a row can give just a style and a colour.
struct StyleSetting {
    int style;
    COLORREF fore;
    bool bold = false;
    bool hasBack = false;
    COLORREF back = 0;
};

// Argument highlight of the call tip: from the position to the next "," or else ")".
std::size_t ArgumentEnd(const std::string& signature, std::size_t from) {
    // A start beyond the end yields npos. A start equal to the size also yields npos, because both
    // searches find nothing.
    if (from > signature.size()) {
        return std::string::npos;
    }
    // The first comma ends the current argument; for the last argument, the closing ")" ends it.
    // For "ABS(number)" from 4 there is no comma, ")" is at 10, and the highlight 4..10 covers
    // "number".
    std::size_t end = signature.find(',', from);
    if (end == std::string::npos) {
        end = signature.find(')', from);
    }
    return end;
}

}  // namespace

// Only stores the id. No window exists until Create.
CEAScintillaCtrl::CEAScintillaCtrl(int controlId) : controlId_(controlId) {}

CEAScintillaCtrl::~CEAScintillaCtrl() {
    // The window procedure reaches this object until the window is gone.
    container_.Reset();
}

bool CEAScintillaCtrl::Create(HWND parent, const RECT& rect) {
    const HMODULE module = ThisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // The class is registered once per module; later controls find it and reuse it.
    if (!GetClassInfoExW(module, kContainerClass, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &CEAScintillaCtrl::WindowProc;
        windowClass.hInstance = module;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kContainerClass;
        if (RegisterClassExW(&windowClass) == 0) {
            return false;
        }
    }
    // The container gets child id controlId_ + 1 so that the editor can take controlId_ itself.
    // this goes in as lpCreateParams, which WindowProc stores on WM_NCCREATE.
    container_.Reset(CreateWindowExW(0, kContainerClass, L"", kChildStyle, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId_ + 1)),
                                     module, this));
    if (!container_) {
        return false;
    }
    if (!ScintillaLibrary::IsLoaded()) {
        return true;  // a container without an editor: every operation does nothing
    }
    RECT client{};
    GetClientRect(container_.Get(), &client);
    // Shrinking by one pixel on each side leaves the border that OnPaint frames.
    InflateRect(&client, -1, -1);
    // If the editor fails, Create still reports success, leaving a container whose operations do
    // nothing.
    if (!editor_.Create(container_.Get(), client, kChildStyle, controlId_)) {
        return true;
    }
    // Read once here and used by ContentHeight when a horizontal scroll bar takes room.
    scrollBarHeight_ = GetSystemMetrics(SM_CYHSCROLL);
    Configure();
    return true;
}

// Converts pixels at 96 DPI to the window's DPI. At 120 DPI, 11 becomes MulDiv(11, 120, 96) = 14.
// If the window is missing or reports 0, the value stays unscaled.
int CEAScintillaCtrl::Scale(int pixels) const {
    const UINT dpi = container_ ? GetDpiForWindow(container_.Get()) : 96;
    return MulDiv(pixels, dpi != 0 ? static_cast<int>(dpi) : 96, 96);
}

void CEAScintillaCtrl::Configure() {
    // The code page is UTF-8 from creation (CScintillaCtrl).
    const std::string keywords = FunctionKeywordList();
    // The lexer is installed first because the keyword list is handed to whichever lexer is
    // current.
    editor_.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(FormulaILexer::Create()));
    editor_.CallString(SCI_SETKEYWORDS, 0, keywords.c_str());
    // Dotted names (NORM.S.DIST) are one word for call tips, completion and selection.
    editor_.CallString(SCI_SETWORDCHARS, 0,
                       "_.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

    editor_.Call(SCI_STYLESETFORE, STYLE_DEFAULT, RGB(0, 0, 0));
    editor_.Call(SCI_STYLESETSIZE, STYLE_DEFAULT, 11);
    editor_.CallString(SCI_STYLESETFONT, STYLE_DEFAULT, "Verdana");
    // Each row colours one lexer style. Only the two brace styles also get a bold face and a
    // background. Styles not listed keep the editor's defaults.
    const StyleSetting styles[] = {
        {FormulaStyle::kError, RGB(128, 0, 0)},
        {FormulaStyle::kFunction, RGB(0, 0, 255), true},
        {FormulaStyle::kString, RGB(0, 128, 0)},
        {FormulaStyle::kLogical, RGB(0, 128, 0)},
        {FormulaStyle::kReference, RGB(32, 121, 131)},
        {FormulaStyle::kNumber, RGB(12, 137, 186)},
        {FormulaStyle::kOperator, RGB(0, 94, 0)},
        {STYLE_BRACELIGHT, RGB(0, 110, 0), true, true, RGB(153, 204, 255)},
        {STYLE_BRACEBAD, RGB(221, 0, 0), true, true, RGB(153, 204, 255)},
    };
    for (const StyleSetting& setting : styles) {
        editor_.Call(SCI_STYLESETFORE, static_cast<uptr_t>(setting.style), setting.fore);
        if (setting.bold) {
            editor_.Call(SCI_STYLESETBOLD, static_cast<uptr_t>(setting.style), 1);
        }
        if (setting.hasBack) {
            editor_.Call(SCI_STYLESETBACK, static_cast<uptr_t>(setting.style), setting.back);
        }
    }

    // Must be set before UpdateMarginWidth, which sets margin 1 to zero width while it is false.
    lineNumbers_ = true;
    editor_.Call(SCI_SETMARGINTYPEN, 1, SC_MARGIN_NUMBER);
    UpdateMarginWidth();

    editor_.Call(SCI_SETWRAPMODE, SC_WRAP_NONE);
    editor_.Call(SCI_SETTABWIDTH, static_cast<uptr_t>(halfTabWidth_ * 2));
    editor_.Call(SCI_SETINDENTATIONGUIDES, SC_IV_LOOKBOTH);

    // The lexer reads the fold property. Margin 2 holds the fold symbols and is clickable, and
    // SCN_MARGINCLICK in OnNotify toggles the clicked fold.
    editor_.SetProperty("fold", "1");
    editor_.Call(SCI_SETMARGINTYPEN, 2, SC_MARGIN_SYMBOL);
    editor_.Call(SCI_SETMARGINMASKN, 2, static_cast<sptr_t>(SC_MASK_FOLDERS));
    editor_.Call(SCI_SETMARGINWIDTHN, 2, Scale(11));
    editor_.Call(SCI_SETMARGINSENSITIVEN, 2, 1);
    editor_.Call(SCI_SETMARGINCURSORN, 2, SC_CURSORARROW);
    const struct {
        int marker;
        int symbol;
        COLORREF back;
    } markers[] = {
        {SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS, RGB(144, 144, 144)},
        {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS, RGB(220, 220, 220)},
        {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED, RGB(144, 144, 144)},
        {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUS, RGB(220, 220, 220)},
        {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE, RGB(144, 144, 144)},
        {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER, RGB(144, 144, 144)},
        {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNERCURVE, RGB(144, 144, 144)},
    };
    for (const auto& marker : markers) {
        editor_.Call(SCI_MARKERDEFINE, static_cast<uptr_t>(marker.marker), marker.symbol);
        editor_.Call(SCI_MARKERSETBACK, static_cast<uptr_t>(marker.marker), marker.back);
    }
    editor_.Call(SCI_SETFOLDFLAGS, SC_FOLDFLAG_LINEAFTER_CONTRACTED);

    // The caret line stays highlighted even when the editor lacks focus.
    editor_.Call(SCI_SETCARETLINEVISIBLEALWAYS, 1);
    editor_.Call(SCI_SETCARETLINEVISIBLE, 1);
    editor_.Call(SCI_SETCARETLINEBACK, RGB(255, 255, 176));

    // Case is ignored so that the upper-cased list still matches what the user typed in lower
    // case.
    editor_.Call(SCI_AUTOCSETIGNORECASE, 1);
    editor_.Call(SCI_AUTOCSETMAXHEIGHT, 10);

    // The scroll width starts small and grows as wider lines are shown. ContentHeight compares it
    // with the client width to decide whether a horizontal scroll bar takes room.
    editor_.Call(SCI_SETSCROLLWIDTHTRACKING, 1);
    editor_.Call(SCI_SETSCROLLWIDTH, 5);

    // Diagnostics: squiggles under the text, red for what Excel refuses, orange for slips; the
    // message shows in a tip when the mouse rests on one.
    editor_.Call(SCI_INDICSETSTYLE, kErrorIndicator, INDIC_SQUIGGLEPIXMAP);
    editor_.Call(SCI_INDICSETFORE, kErrorIndicator, RGB(220, 0, 0));
    editor_.Call(SCI_INDICSETSTYLE, kWarningIndicator, INDIC_SQUIGGLEPIXMAP);
    editor_.Call(SCI_INDICSETFORE, kWarningIndicator, RGB(230, 130, 0));
    // After the mouse rests for 500 ms the editor sends SCN_DWELLSTART, which OnNotify turns into
    // a diagnostic tip.
    editor_.Call(SCI_SETMOUSEDWELLTIME, 500);
}

LRESULT CALLBACK CEAScintillaCtrl::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    // WM_NCCREATE is the first message that carries lpCreateParams. Storing the object pointer
    // here lets every later message reach the object.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CEAScintillaCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no pointer and get default handling.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // WM_NCDESTROY is the window's last message. The pointer is cleared first so that nothing
    // later reaches the object. Both handles are then dropped without destroying anything, because
    // the system is already destroying the container and its editor child.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->editor_.Forget();  // destroyed with its parent
        self->container_.Detach();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!self->container_) {
        // Messages sent during CreateWindowEx, before the handle is stored.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT CEAScintillaCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = container_.Get();
    switch (message) {
        case WM_PAINT:
            OnPaint();
            return 0;
        // Keeps the editor one pixel inside the container on each side after every resize.
        case WM_SIZE:
            if (editor_.Exists()) {
                RECT client{};
                GetClientRect(window, &client);
                InflateRect(&client, -1, -1);
                MoveWindow(editor_.Handle(), client.left, client.top, client.right - client.left,
                           client.bottom - client.top, TRUE);
            }
            return 0;
        case WM_SETFOCUS:
            if (editor_.Exists()) {
                // Focus given to the container passes on to the editor, and Scintilla is told it
                // has focus.
                SetFocus(editor_.Handle());
                editor_.Call(SCI_SETFOCUS, 1);
            }
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Only notifications from this control's own editor are handled. The same lParam is
            // read as an SCNotification, whose first member is the NMHDR header.
            if (editor_.Exists() && header->hwndFrom == editor_.Handle()) {
                OnNotify(*reinterpret_cast<const SCNotification*>(lParam));
            }
            return 0;
        }
        case WM_COMMAND:
            if (editor_.Exists() && reinterpret_cast<HWND>(lParam) == editor_.Handle() &&
                HIWORD(wParam) == SCEN_SETFOCUS) {
                // Relays the editor's focus notice to the parent as a command from controlId_ with
                // code 0 and the container as sender, so the parent sees one control under its own
                // id.
                SendMessageW(GetParent(window), WM_COMMAND,
                             MAKEWPARAM(static_cast<WORD>(controlId_), 0),
                             reinterpret_cast<LPARAM>(window));
            }
            return 0;
        case WM_GETDLGCODE:
            // Asks the dialog manager to pass every key to the control, so that Tab, Enter and
            // Escape reach the editor instead of moving focus.
            return DLGC_WANTALLKEYS;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CEAScintillaCtrl::OnPaint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(container_.Get(), &paint);
    if (editor_.Exists()) {
        RECT client{};
        GetClientRect(container_.Get(), &client);
        // Frames the border left around the editor: red while markedCurrent_ is set, grey
        // otherwise. The brush is created per paint and deleted right after use.
        const HBRUSH brush = CreateSolidBrush(markedCurrent_ ? RGB(255, 0, 0) : RGB(100, 100, 100));
        FrameRect(dc, &client, brush);
        DeleteObject(brush);
    }
    EndPaint(container_.Get(), &paint);
}

void CEAScintillaCtrl::OnNotify(const SCNotification& notification) {
    switch (notification.nmhdr.code) {
        case SCN_CHARADDED:
            // Remembered for AutoIndent, which acts on it during the following SCN_UPDATEUI and
            // then clears it.
            lastChar_ = notification.ch;
            if (functionTips_) {
                ShowCallTip(notification.ch);
            }
            if (autocompletion_) {
                AutoComplete();
            }
            break;
        case SCN_UPDATEUI:
            MatchBraces();
            AutoIndent();
            // The equality test means word highlighting runs only when the selection is the sole
            // change, not when content changed with it.
            if (notification.updated == SC_UPDATE_SELECTION && wordHighlight_) {
                HighlightSelectedWord();
            }
            // Diagnostics are rebuilt only when the text changed. The caret report runs on every
            // update, because moving the caret can change which diagnostic lies under it.
            if ((notification.updated & SC_UPDATE_CONTENT) != 0) {
                UpdateDiagnostics();
            }
            ReportDiagnosticAtCaret();
            break;
        case SCN_MODIFIED: {
            const bool insert = (notification.modificationType & SC_MOD_INSERTTEXT) != 0;
            const bool remove = (notification.modificationType & SC_MOD_DELETETEXT) != 0;
            // The line-number margin is resized when lines are added or removed. It is also
            // resized when an insert leaves one byte, meaning the text was empty, or when a delete
            // empties the text.
            if ((insert || remove) &&
                (notification.linesAdded != 0 || (insert && editor_.Call(SCI_GETLENGTH) == 1) ||
                 (remove && editor_.Call(SCI_GETLENGTH) == 0))) {
                UpdateMarginWidth();
            }
            break;
        }
        case SCN_ZOOM:
            UpdateMarginWidth();
            break;
        case SCN_MARGINCLICK:
            editor_.Call(SCI_TOGGLEFOLD,
                         static_cast<uptr_t>(editor_.Call(
                             SCI_LINEFROMPOSITION, static_cast<uptr_t>(notification.position))));
            break;
        case SCN_DWELLSTART:
            // No dwell tip is shown over an active call tip, and the position is negative when the
            // mouse is not over text. dwellTip_ marks the tip as a dwell tip, so that SCN_DWELLEND
            // cancels only that kind.
            if (notification.position >= 0 && !editor_.Call(SCI_CALLTIPACTIVE)) {
                const FormulaDiagnostic* diagnostic =
                    DiagnosticAt(diagnostics_, static_cast<std::size_t>(notification.position));
                if (diagnostic != nullptr) {
                    editor_.CallString(SCI_CALLTIPSHOW, static_cast<uptr_t>(notification.position),
                                       diagnostic->message.c_str());
                    dwellTip_ = true;
                }
            }
            break;
        case SCN_DWELLEND:
            if (dwellTip_) {
                editor_.Call(SCI_CALLTIPCANCEL);
                dwellTip_ = false;
            }
            break;
        default:
            break;
    }
}

char CEAScintillaCtrl::CharAt(Sci_Position position) const {
    // SCI_GETCHARAT gives 0 for a position outside the text, and IsBrace and AutoIndent rely on
    // that.
    return static_cast<char>(editor_.Call(SCI_GETCHARAT, static_cast<uptr_t>(position)));
}

void CEAScintillaCtrl::UpdateMarginWidth() {
    if (!editor_.Exists()) {
        return;
    }
    if (!lineNumbers_) {
        editor_.Call(SCI_SETMARGINWIDTHN, 1, 0);
        return;
    }
    // Measures the line count as text in the line-number style, so a document of 120 lines sizes
    // the margin to "120" plus 5 scaled pixels.
    const std::string count = std::to_string(editor_.Call(SCI_GETLINECOUNT));
    const sptr_t width = editor_.CallString(SCI_TEXTWIDTH, STYLE_LINENUMBER, count.c_str());
    editor_.Call(SCI_SETMARGINWIDTHN, 1, width + Scale(5));
}

void CEAScintillaCtrl::MatchBraces() {
    const Sci_Position caret = editor_.Call(SCI_GETCURRENTPOS);
    // Runs only when the caret has moved, using lastCaret_ from the previous update.
    if (caret == lastCaret_) {
        return;
    }
    lastCaret_ = caret;
    Sci_Position brace = -1;
    // A brace just before the caret takes priority over one just after it. In "(a)" with the caret
    // at 3, the ")" at 2 is chosen.
    if (caret > 0 && IsBrace(CharAt(caret - 1))) {
        brace = caret - 1;
    } else if (IsBrace(CharAt(caret))) {
        brace = caret;
    }
    if (brace < 0) {
        editor_.Call(SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(-1), -1);
        editor_.Call(SCI_SETHIGHLIGHTGUIDE, 0);
        return;
    }
    const Sci_Position match = editor_.Call(SCI_BRACEMATCH, static_cast<uptr_t>(brace), 0);
    // A matched pair is highlighted and gets an indentation guide at the brace's column. An
    // unmatched brace is shown in the bad-brace style.
    if (match >= 0) {
        editor_.Call(SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(brace), match);
        editor_.Call(SCI_SETHIGHLIGHTGUIDE,
                     static_cast<uptr_t>(editor_.Call(SCI_GETCOLUMN, static_cast<uptr_t>(brace))));
    } else {
        editor_.Call(SCI_BRACEBADLIGHT, static_cast<uptr_t>(brace));
        editor_.Call(SCI_SETHIGHLIGHTGUIDE, 0);
    }
}

void CEAScintillaCtrl::AutoIndent() {
    // Each typed character is acted on once, because lastChar_ is cleared before any edit is made.
    const int added = lastChar_;
    if (added == 0) {
        return;
    }
    lastChar_ = 0;
    const Sci_Position caret = editor_.Call(SCI_GETCURRENTPOS);
    const Sci_Position line = editor_.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    if (added == '}' || added == ')' || added == '>' || added == ']') {
        // A closing brace is re-indented only if the byte before it is blank. The word-start check
        // then confirms that only blanks precede it on the line.
        if (caret < 2 || !IsBlank(CharAt(caret - 2))) {
            return;
        }
        const Sci_Position lineStart =
            editor_.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        if (editor_.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret - 1), 0) != lineStart) {
            return;
        }
        const Sci_Position match = editor_.Call(SCI_BRACEMATCH, static_cast<uptr_t>(caret - 1), 0);
        if (match < 0) {
            return;
        }
        const sptr_t indent = editor_.Call(
            SCI_GETLINEINDENTATION,
            static_cast<uptr_t>(editor_.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(match))));
        // The blanks before the brace are replaced by spaces matching the indentation of the line
        // with the opening brace. "\t\t)" whose "(" sits on a line indented 4 becomes "    )".
        const std::string spaces(
            static_cast<std::size_t>(std::clamp<sptr_t>(indent, 0, kMaxIndent)), ' ');
        editor_.Call(SCI_SETTARGETSTART, static_cast<uptr_t>(lineStart));
        editor_.Call(SCI_SETTARGETEND, static_cast<uptr_t>(caret - 1));
        editor_.Call(SCI_REPLACETARGET, spaces.size(), reinterpret_cast<sptr_t>(spaces.c_str()));
    } else if (added == '\n' && line > 0) {
        // Previous line indentation is converted to tabs at 4 columns each, and one more tab is
        // added if that line ends in an opening brace. An indentation of 8 ending in "(" gives 3
        // tabs.
        sptr_t tabs = editor_.Call(SCI_GETLINEINDENTATION, static_cast<uptr_t>(line - 1)) / 4;
        const Sci_Position previousStart =
            editor_.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line - 1));
        // Starts at caret - 2 to skip the newline just typed. With "\r\n", the '\r' there is a
        // blank and is skipped as well.
        Sci_Position at = caret - 2;
        while (at >= previousStart && IsBlank(CharAt(at))) {
            --at;
        }
        if (at >= previousStart && std::strchr("{([<", CharAt(at)) != nullptr &&
            CharAt(at) != '\0') {
            ++tabs;
        }
        const std::string inserted(
            static_cast<std::size_t>(std::clamp<sptr_t>(tabs, 0, kMaxIndent)), '\t');
        editor_.CallString(SCI_REPLACESEL, 0, inserted.c_str());
    }
}

void CEAScintillaCtrl::ShowCallTip(int character) {
    CallTipState& tip = TheCallTip();
    const Sci_Position caret = editor_.Call(SCI_GETCURRENTPOS);
    if (character == '(') {
        const Sci_Position end = caret - 1;
        // The word before the "(" is taken with word characters only, which include '.', so a
        // dotted name such as NORM.S.DIST is one word. Lookup is case-sensitive, so a lower-case
        // name gets no tip.
        const Sci_Position start = editor_.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(end), 1);
        if (end <= start || static_cast<std::size_t>(end - start) > kLongestWord) {
            return;
        }
        const WorksheetFunction* function = FindWorksheetFunction(editor_.GetTextRange(start, end));
        if (function == nullptr) {
            return;
        }
        tip.signature = std::string(function->signature);
        // The first argument starts after "(". For the IF signature, first is 3 and the comma at
        // 15 ends "logical_test", so the highlight covers 3..15 and next becomes 16.
        const std::size_t first = tip.signature.find('(') + 1;
        const std::size_t argumentEnd = ArgumentEnd(tip.signature, first);
        if (dwellTip_) {
            // The new call tip replaces any dwell tip. Clearing the flag keeps SCN_DWELLEND from
            // cancelling the call tip.
            dwellTip_ = false;
        }
        editor_.CallString(SCI_CALLTIPSHOW, static_cast<uptr_t>(caret), tip.signature.c_str());
        if (argumentEnd != std::string::npos) {
            editor_.Call(SCI_CALLTIPSETHLT, first, static_cast<sptr_t>(argumentEnd));
            tip.next = argumentEnd + 1;
        } else {
            // With no end found, next lies past the signature, so the next comma closes the tip.
            tip.next = tip.signature.size() + 1;
        }
    } else if (character == ')') {
        editor_.Call(SCI_CALLTIPCANCEL);
        tip = {};
    } else if (character == ',') {
        if (!editor_.Call(SCI_CALLTIPACTIVE) || tip.signature.empty()) {
            return;
        }
        // For IF, the commas highlight 16..31 "[value_if_true]" and then 32..48
        // "[value_if_false]". A third comma starts at 49, the size, finds nothing and closes the
        // tip.
        const std::size_t argumentEnd = ArgumentEnd(tip.signature, tip.next);
        if (argumentEnd == std::string::npos) {
            editor_.Call(SCI_CALLTIPCANCEL);
            tip = {};
            return;
        }
        editor_.Call(SCI_CALLTIPSETHLT, tip.next, static_cast<sptr_t>(argumentEnd));
        tip.next = argumentEnd + 1;
    }
}

void CEAScintillaCtrl::AutoComplete() {
    const Sci_Position caret = editor_.Call(SCI_GETCURRENTPOS);
    if (caret < 1) {
        return;
    }
    const Sci_Position start =
        editor_.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret - 1), 1);
    const Sci_Position end = editor_.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(caret - 1), 0);
    if (end <= start || static_cast<std::size_t>(end - start) > kLongestWord) {
        return;
    }
    std::string typed = editor_.GetTextRange(start, end);
    AsciiUpper(typed);
    std::vector<std::string_view> names;
    for (const WorksheetFunction& function : WorksheetFunctions()) {
        // The upper-cased word is matched anywhere in a name, not just at its start, so "cos"
        // offers ACOS, COS, IMCOS and the others that contain COS.
        if (function.name.find(typed) != std::string_view::npos) {
            names.push_back(function.name);
        }
    }
    if (names.empty()) {
        return;
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string_view name : names) {
        if (!list.empty()) {
            list += ' ';
        }
        list += name;
    }
    // typed.size() tells the list how many characters are already entered.
    editor_.CallString(SCI_AUTOCSHOW, typed.size(), list.c_str());
}

void CEAScintillaCtrl::HighlightSelectedWord() {
    const Sci_Position start = editor_.Call(SCI_GETSELECTIONSTART);
    const Sci_Position end = editor_.Call(SCI_GETSELECTIONEND);
    // Empty selections, selections longer than kLongestHighlight and selections with spaces, tabs
    // or line feeds leave the previous highlight in place.
    if (end <= start || static_cast<std::size_t>(end - start) > kLongestHighlight) {
        return;
    }
    const std::string word = editor_.GetTextRange(start, end);
    if (word.find_first_of(" \t\n") != std::string::npos) {
        return;
    }
    const Sci_Position length = editor_.Call(SCI_GETLENGTH);
    editor_.Call(SCI_SETINDICATORCURRENT, kWordIndicator);
    // The old highlight is cleared over the whole text before the new word is marked.
    editor_.Call(SCI_INDICATORCLEARRANGE, 0, length);
    editor_.Call(SCI_INDICSETSTYLE, kWordIndicator, INDIC_STRAIGHTBOX);
    editor_.Call(SCI_INDICSETUNDER, kWordIndicator, 1);
    editor_.Call(SCI_INDICSETFORE, kWordIndicator, RGB(0, 255, 0));
    editor_.Call(SCI_INDICSETOUTLINEALPHA, kWordIndicator, 90);
    editor_.Call(SCI_INDICSETALPHA, kWordIndicator, 80);
    // Search flags of 0 give a case-sensitive plain search, so selecting "A1" in "=A1+a1" marks
    // only 1..3.
    editor_.Call(SCI_SETSEARCHFLAGS, 0);
    Sci_Position from = 0;
    while (from < length) {
        editor_.Call(SCI_SETTARGETSTART, static_cast<uptr_t>(from));
        editor_.Call(SCI_SETTARGETEND, static_cast<uptr_t>(length));
        const Sci_Position found =
            editor_.CallString(SCI_SEARCHINTARGET, word.size(), word.c_str());
        if (found < 0) {
            break;
        }
        const Sci_Position foundEnd = editor_.Call(SCI_GETTARGETEND);
        editor_.Call(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(found), foundEnd - found);
        // The search resumes at the match's end, with a minimum step of one byte, so the loop
        // always advances. Matches never overlap: in "aaa", "aa" is marked only at 0.
        from = std::max(foundEnd, found + 1);
    }
}

void CEAScintillaCtrl::SetDiagnostics(bool on) {
    diagnosticsOn_ = on;
    UpdateDiagnostics();
    ReportDiagnosticAtCaret();
}

void CEAScintillaCtrl::UpdateDiagnostics() {
    if (!editor_.Exists()) {
        return;
    }
    const Sci_Position length = editor_.Call(SCI_GETLENGTH);
    // Both indicators are cleared first, so switching diagnostics off also removes squiggles
    // already drawn.
    for (const int indicator : {kErrorIndicator, kWarningIndicator}) {
        editor_.Call(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(indicator));
        editor_.Call(SCI_INDICATORCLEARRANGE, 0, length);
    }
    diagnostics_.clear();
    if (!diagnosticsOn_) {
        return;
    }
    // The character pointer gives the whole text as one contiguous buffer, without copying it.
    const auto* text = reinterpret_cast<const char*>(editor_.Call(SCI_GETCHARACTERPOINTER));
    if (text == nullptr) {
        return;
    }
    diagnostics_ = DiagnoseFormula(std::string_view(text, static_cast<std::size_t>(length)));
    for (const FormulaDiagnostic& diagnostic : diagnostics_) {
        // Unbalanced-text diagnostics get the red error squiggle; every other diagnostic gets the
        // orange one.
        editor_.Call(
            SCI_SETINDICATORCURRENT,
            static_cast<uptr_t>(diagnostic.IsUnbalanced() ? kErrorIndicator : kWarningIndicator));
        editor_.Call(SCI_INDICATORFILLRANGE, diagnostic.start,
                     static_cast<sptr_t>(diagnostic.length));
    }
}

std::wstring CEAScintillaCtrl::DiagnosticAtCaret() const {
    if (!editor_.Exists()) {
        return {};
    }
    const FormulaDiagnostic* diagnostic =
        DiagnosticAt(diagnostics_, static_cast<std::size_t>(editor_.Call(SCI_GETCURRENTPOS)));
    // Messages are stored in UTF-8 and converted for the listener. Without a diagnostic at the
    // caret, the result is empty.
    return diagnostic != nullptr ? FromUtf8(diagnostic->message) : std::wstring();
}

void CEAScintillaCtrl::ReportDiagnosticAtCaret() {
    std::wstring message = DiagnosticAtCaret();
    // The listener hears only changes, including the change to an empty message when the caret
    // leaves a diagnostic.
    if (message == reportedDiagnostic_) {
        return;
    }
    reportedDiagnostic_ = std::move(message);
    if (diagnosticListener_) {
        diagnosticListener_(reportedDiagnostic_);
    }
}

void CEAScintillaCtrl::SetText(std::wstring_view text) {
    if (!editor_.Exists()) {
        return;
    }
    editor_.SetText(text);
    // Emptying the undo buffer keeps undo from going back past text set by the program.
    editor_.Call(SCI_EMPTYUNDOBUFFER);
    UpdateDiagnostics();
    ReportDiagnosticAtCaret();
}

std::string CEAScintillaCtrl::ActiveCallTip() {
    // Reads the module-wide state, so the answer does not depend on which control is asked. It is
    // empty after ")" or after a surplus comma closes the tip.
    return TheCallTip().signature;
}

std::wstring CEAScintillaCtrl::GetText() const {
    return editor_.GetText();
}

void CEAScintillaCtrl::SetCurrentLineHighlight(bool on) {
    editor_.Call(SCI_SETCARETLINEVISIBLE, on ? 1 : 0);
}

bool CEAScintillaCtrl::GetCurrentLineHighlight() const {
    return editor_.Call(SCI_GETCARETLINEVISIBLE) == 1;
}

void CEAScintillaCtrl::SetFolding(bool on) {
    if (!editor_.Exists()) {
        return;
    }
    editor_.SetProperty("fold", on ? "1" : "0");
    // When folding is switched off, the margin is hidden and every fold is expanded, so no lines
    // stay hidden without a margin to reopen them.
    editor_.Call(SCI_SETMARGINWIDTHN, 2, on ? Scale(11) : 0);
    if (!on) {
        editor_.Call(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
    }
}

bool CEAScintillaCtrl::GetFolding() const {
    return editor_.GetProperty("fold") == "1";
}

void CEAScintillaCtrl::ExpandAll() {
    editor_.Call(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
}

void CEAScintillaCtrl::ToggleAll() {
    editor_.Call(SCI_FOLDALL, SC_FOLDACTION_TOGGLE);
}

void CEAScintillaCtrl::SetLineNumbers(bool on) {
    lineNumbers_ = on;
    // A width of 0 from UpdateMarginWidth hides the numbers while the margin keeps its number
    // type.
    editor_.Call(SCI_SETMARGINTYPEN, 1, SC_MARGIN_NUMBER);
    UpdateMarginWidth();
}

void CEAScintillaCtrl::SetWrap(bool on) {
    editor_.Call(SCI_SETWRAPMODE, on ? SC_WRAP_WORD : SC_WRAP_NONE);
}

bool CEAScintillaCtrl::GetWrap() const {
    // Any wrap mode other than none counts as on.
    return editor_.Call(SCI_GETWRAPMODE) != 0;
}

int CEAScintillaCtrl::ContentHeight() const {
    if (!editor_.Exists()) {
        return 0;
    }
    const sptr_t lineHeight = editor_.Call(SCI_TEXTHEIGHT, 0);
    const sptr_t lines = editor_.Call(SCI_GETLINECOUNT);
    // The editor wraps lines when it next paints or idles, at the width it then has; making the
    // last line visible wraps them all now, at the present width, so that they are counted so.
    editor_.Call(SCI_ENSUREVISIBLE, static_cast<uptr_t>(std::max<sptr_t>(lines - 1, 0)));
    sptr_t displayLines = 0;
    for (sptr_t line = 0; line < lines; ++line) {
        displayLines += editor_.Call(SCI_WRAPCOUNT, static_cast<uptr_t>(line));
    }
    // Height is the line height times the displayed lines plus 4, with at least one line for empty
    // text. Three lines, one wrapping into two, at a line height of 18 give 18 * 4 + 4 = 76.
    int height = static_cast<int>(lineHeight * std::max<sptr_t>(displayLines, 1)) + 4;
    RECT client{};
    GetClientRect(container_.Get(), &client);
    // When the scroll width reaches the client width, a horizontal scroll bar is assumed, and its
    // height is added.
    if (editor_.Call(SCI_GETSCROLLWIDTH) >= client.right - client.left) {
        height += scrollBarHeight_;
    }
    return height;
}

}  // namespace gridmate::win
