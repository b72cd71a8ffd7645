/*
 * Implements the Formula Editor dialog around a FormulaEditorSession. On init, the dialog puts a
 * Scintilla-based editor over the placeholder, or a read-only Edit control when no editor is
 * available, and loads the stored options. It then shows the session's text laid out with those
 * options. Apply asks about unbalanced brackets and then writes through the session into the
 * shared write journal. The options menu switches editor options, which are saved in the settings
 * store, and relays out the shown text for the two layout options. Undo and Redo act only on this
 * window's journal steps. OpenFormulaEditor builds the session from the active cell and opens the
 * dialog through CDialogBase::OpenSelfDeleting.
 */
#include "gridmate/formula/editor/win/formula_editor.h"

#include <memory>
#include <utility>

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "ui/dpi.h"

namespace gridmate {

namespace keys = formula_editor_keys;

namespace {

// This size is scaled by ui::ScaleForDpi to the window's DPI each time the icon is loaded.
constexpr int kOptionsIconSize = 24;  // at 96 DPI
// The editor's place: the placeholder's rectangle grown by this much to the left and the top.
constexpr int kEditorOutset = 2;

constexpr wchar_t kUnbalancedQuestion[] =
    L"The formula has a bracket, brace or quote without its partner, and Excel will most likely "
    L"refuse it.\n\nApply it anyway?";
// These are shown when the journal reports skipped steps for an undo or redo.
constexpr wchar_t kNotUndone[] = L"Not undone: the cell was changed since it was written.";
constexpr wchar_t kNotRedone[] = L"Not redone: the cell was changed since.";
constexpr wchar_t kUndoFailed[] = L"The cell could not be written back.";

// Each code unit is copied as it is. On Windows, wchar_t is 16 bits, so UTF-16 passes through
// unchanged.
std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
std::u16string ToU16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// The editor's options and their keys, for the menu commands that switch them.
struct EditorOption {
    // Each entry is a menu command ID, its settings key, and the control's getter and setter for
    // it.
    int command;
    std::u16string_view key;
    bool (win::CEAScintillaCtrl::*get)() const;
    void (win::CEAScintillaCtrl::*set)(bool);
};
// Six options are switched in the control itself. The two layout options live in options_ instead,
// because they change how the text is laid out.
constexpr EditorOption kEditorOptions[] = {
    {ID_CURRENT_LINE_HIGHLIGHT, keys::kCurrentLineHighlight,
     &win::CEAScintillaCtrl::GetCurrentLineHighlight,
     &win::CEAScintillaCtrl::SetCurrentLineHighlight},
    {ID_FOLDING_ENABLEFOLDING, keys::kFolding, &win::CEAScintillaCtrl::GetFolding,
     &win::CEAScintillaCtrl::SetFolding},
    {ID_FORMULAEDITOR_SHOWFUNCTIONTIPS, keys::kFunctionTips,
     &win::CEAScintillaCtrl::GetFunctionTips, &win::CEAScintillaCtrl::SetFunctionTips},
    {ID_FORMULAEDITOR_ENABLEAUTOCOMPLETION, keys::kAutocompletion,
     &win::CEAScintillaCtrl::GetAutocompletion, &win::CEAScintillaCtrl::SetAutocompletion},
    {ID_FORMULAEDITOR_SHOWLINENUMBER, keys::kLineNumbers, &win::CEAScintillaCtrl::GetLineNumbers,
     &win::CEAScintillaCtrl::SetLineNumbers},
    {ID_FORMULAEDITOR_WRAP, keys::kWrap, &win::CEAScintillaCtrl::GetWrap,
     &win::CEAScintillaCtrl::SetWrap},
};

const EditorOption* FindEditorOption(int command) {
    for (const EditorOption& option : kEditorOptions) {
        if (option.command == command) {
            return &option;
        }
    }
    // A null result means the command is not one of these options.
    return nullptr;
}

}  // namespace

// The initializer reads session_ after it is moved in, so session_ must be declared before
// formulaText_.
CFormulaEditor::CFormulaEditor(FormulaEditorSession session)
    : CDialogBase(IDD_FORMULA_EDITOR),
      session_(std::move(session)),
      editor_(IDC_FORMULA_EDITOR),
      formulaText_(ToWide(session_.InitialText())) {}

bool CFormulaEditor::OnInitDialog() {
    CDialogBase::OnInitDialog();
    CreateEditor();
    // The icon is sized for the DPI the dialog opens at. OnDpiChanged reloads it later.
    SetOptionsIcon(ui::WindowDpi(hwnd_));
    AddToolTip(IDC_FORMULA_OPTIONS, L"Editor options, layout, Undo and Redo of Apply");
    AddToolTip(IDC_FORMULA_APPLY, L"Writes the formula to the cell and keeps the window open");

    AddAnchor(IDC_FORMULA_OPTIONS, ui::kBottomLeft);
    AddAnchor(IDC_FORMULA_STATUS, ui::kBottomLeft, ui::kBottomRight);
    AddAnchor(IDOK, ui::kBottomRight);
    AddAnchor(IDCANCEL, ui::kBottomRight);
    AddAnchor(IDC_FORMULA_APPLY, ui::kBottomRight);
    // The editor is anchored by its own control ID. The plain Edit control was created with
    // IDC_FORMULA_EDITOR.
    if (editor_.Handle() != nullptr) {
        AddAnchor(GetDlgCtrlID(editor_.Handle()), ui::kTopLeft, ui::kBottomRight);
    } else if (plainText_ != nullptr) {
        AddAnchor(IDC_FORMULA_EDITOR, ui::kTopLeft, ui::kBottomRight);
    }
    EnableSaveRestore(L"CFormulaEditor");

    // Options are loaded before the text is set, so the first layout uses the stored choices.
    options_ = FormulaEditorOptions::Load(CSettingsStore::Instance());
    ApplyEditorOptions();

    // The template's caption is kept before it is replaced. It is reused as the base for Caption
    // and as the title of the bracket question.
    baseCaption_ = Text();
    SetText(ToWide(session_.Caption(ToU16(baseCaption_))));
    if (!formulaText_.empty()) {
        // A copy is passed because SetFormulaText assigns formulaText_ from its argument, which
        // would otherwise be a view of that same string.
        SetFormulaText(std::wstring(formulaText_));
    }

    // When CanWrite is false, OK and Apply are disabled, Cancel becomes the default button, and
    // the focus moves to Cancel.
    if (!CanWrite()) {
        Control<ui::CButton>(IDOK).Enable(false);
        Control<ui::CButton>(IDC_FORMULA_APPLY).Enable(false);
        Send(DM_SETDEFID, IDCANCEL);
        SetStatus(kNoEditorText);
        SetFocus(Item(IDCANCEL));
    }
    // Returning false keeps the dialog manager from moving the focus set above.
    return false;  // the focus is set
}

void CFormulaEditor::CreateEditor() {
    RECT place = CWindow(Item(IDC_FORMULA_PLACEHOLDER)).WindowRect();
    // The placeholder's screen rectangle is mapped into dialog client coordinates. The RECT is
    // passed as two POINTs.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
    place.left -= kEditorOutset;
    place.top -= kEditorOutset;
    if (editor_.Create(hwnd_, place) && editor_.HasEditor()) {
        // First in the Tab order, before the buttons of the template.
        SetWindowPos(editor_.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The listener captures this and is cleared in OnDestroy, so it is not called after the
        // window is gone.
        editor_.SetDiagnosticListener([this](const std::wstring& message) { SetStatus(message); });
        SetFocus(editor_.Handle());
        return;
    }
    // No editor: the formula as plain read-only text in its place.
    if (editor_.Handle() != nullptr) {
        // A window created without a usable editor is removed before the Edit control takes its
        // place and ID.
        DestroyWindow(editor_.Handle());
    }
    plainText_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"Edit", L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
            ES_AUTOVSCROLL | ES_AUTOHSCROLL,
        place.left, place.top, place.right - place.left, place.bottom - place.top, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FORMULA_EDITOR)), Module(), nullptr);
    // If even the Edit control fails, EditorText falls back to formulaText_.
    if (plainText_ != nullptr) {
        SetWindowPos(plainText_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        CWindow(plainText_).SetFont(Font());
    }
}

void CFormulaEditor::SetOptionsIcon(UINT dpi) {
    const int size = ui::ScaleForDpi(kOptionsIconSize, dpi);
    ui::UniqueIcon icon(static_cast<HICON>(
        LoadImageW(Module(), MAKEINTRESOURCEW(IDI_FORMULA_OPTIONS), IMAGE_ICON, size, size, 0)));
    // If the icon cannot be loaded, the button keeps its previous image.
    if (!icon) {
        return;
    }
    Control<ui::CButton>(IDC_FORMULA_OPTIONS)
        .Send(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon.Get()));
    // The new icon is set on the button before the old one is released, so the button never shows
    // a freed icon.
    optionsIcon_ = std::move(icon);  // the one shown before is no longer in use
}

void CFormulaEditor::OnDpiChanged(UINT dpi, const RECT& suggested) {
    CDialogBase::OnDpiChanged(dpi, suggested);
    SetOptionsIcon(dpi);
}

void CFormulaEditor::ApplyEditorOptions() {
    // The plain Edit control has none of these features.
    if (!editor_.HasEditor()) {
        return;
    }
    editor_.SetCurrentLineHighlight(options_.currentLineHighlight);
    editor_.SetFolding(options_.folding);
    editor_.SetFunctionTips(options_.functionTips);
    editor_.SetAutocompletion(options_.autocompletion);
    editor_.SetLineNumbers(options_.lineNumbers);
    editor_.SetWrap(options_.wrap);
}

void CFormulaEditor::SetFormulaText(std::wstring_view text) {
    formulaText_ = std::wstring(text);
    // Before the window exists, the text is only stored. OnInitDialog shows it later.
    if (hwnd_ == nullptr) {
        return;
    }
    // The stored text is the raw text. Only what is shown is laid out, with the current options_.
    const std::wstring shown = ToWide(FormulaEditorSession::LaidOut(ToU16(formulaText_), options_));
    if (editor_.HasEditor()) {
        editor_.SetText(shown);
    } else if (plainText_ != nullptr) {
        CWindow(plainText_).SetText(shown);
    }
}

std::wstring CFormulaEditor::EditorText() const {
    if (editor_.HasEditor()) {
        return editor_.GetText();
    }
    // The fallback order is the editor, then the Edit control, then the last text set.
    return plainText_ != nullptr ? CWindow(plainText_).Text() : formulaText_;
}

void CFormulaEditor::SetStatus(std::wstring_view text) const {
    if (hwnd_ != nullptr) {
        Control<ui::CStatic>(IDC_FORMULA_STATUS).SetText(text);
    }
}

bool CFormulaEditor::Apply() {
    if (!CanWrite()) {
        return false;  // the window shows the text only: writing it could clear the cell
    }
    // The flat form of this text is what TextToWrite will later produce.
    const std::u16string text = ToU16(editor_.GetText());
    if (FormulaEditorSession::HasUnbalancedBrackets(text) &&
        MessageBoxW(hwnd_, kUnbalancedQuestion, baseCaption_.c_str(),
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        return false;
    }
    if (!session_.Apply(text, CWriteJournal::Instance())) {
        const std::wstring message = ToWide(ResourceString(IDS_FORMULA_APPLY_FAILED));
        const std::wstring caption = ToWide(ResourceString(IDS_ERROR));
        MessageBoxW(hwnd_, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return false;
    }
    SetStatus(L"Written to " + ToWide(session_.SheetName()) + L"!" + ToWide(session_.Address()) +
              L".");
    return true;
}

void CFormulaEditor::OnOK() {
    // The dialog closes only after a successful write. A refused question or a failed write keeps
    // it open.
    if (Apply()) {
        CDialogBase::OnOK();
    }
}

void CFormulaEditor::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_FORMULA_OPTIONS:
            if (code == BN_CLICKED) {
                ShowOptionsMenu();
            }
            return;
        case IDC_FORMULA_APPLY:
            if (code == BN_CLICKED) {
                Apply();
            }
            return;
        case ID_FOLDING_TOGGLEALL:
            editor_.ToggleAll();
            return;
        case ID_FOLDING_EXPANDALL:
            editor_.ExpandAll();
            return;
        case ID_FORMULAEDITOR_COMMANEWLINE:
        case ID_FORMULAEDITOR_NEWLINEAFTERPARENTHESIS:
            // Both layout commands share one handler that flips the matching field of options_.
            ToggleLayoutOption(id);
            return;
        case ID_FORMULAEDITOR_UNDO:
        case ID_FORMULAEDITOR_REDO:
            UndoOrRedo(id == ID_FORMULAEDITOR_UNDO);
            return;
        default:
            break;
    }
    // Menu commands arrive with no control handle. A notification from a control that happens to
    // use the same ID goes on to the base class.
    if (control == nullptr && FindEditorOption(id) != nullptr) {
        ToggleEditorOption(id);
        return;
    }
    CDialogBase::OnCommand(id, code, control);
}

void CFormulaEditor::ShowOptionsMenu() {
    ui::UniqueMenu menu(LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_FORMULA_EDITOR_MENU)));
    const HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
    if (popup == nullptr) {
        return;
    }
    const auto check = [popup](int command, bool on) {
        CheckMenuItem(popup, static_cast<UINT>(command),
                      MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    };
    const auto enable = [popup](int command, bool on) {
        EnableMenuItem(popup, static_cast<UINT>(command),
                       MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    for (const EditorOption& option : kEditorOptions) {
        // Without an editor, every option shows as unchecked and disabled.
        check(option.command, editor_.HasEditor() && (editor_.*option.get)());
        enable(option.command, editor_.HasEditor());
    }
    enable(ID_FOLDING_TOGGLEALL, editor_.HasEditor());
    enable(ID_FOLDING_EXPANDALL, editor_.HasEditor());
    check(ID_FORMULAEDITOR_COMMANEWLINE, options_.commaOnOwnLine);
    check(ID_FORMULAEDITOR_NEWLINEAFTERPARENTHESIS, options_.newLineBeforeParenthesis);
    const CWriteJournal& journal = CWriteJournal::Instance();
    // Undo and Redo are enabled only when the journal's next step carries this window's action
    // name.
    enable(ID_FORMULAEDITOR_UNDO, CanWrite() && session_.CanUndo(journal));
    enable(ID_FORMULAEDITOR_REDO, CanWrite() && session_.CanRedo(journal));

    // At the mouse when the button was clicked; under the button when it was pressed with the
    // keyboard.
    POINT at{};
    GetCursorPos(&at);
    const RECT button = CWindow(Item(IDC_FORMULA_OPTIONS)).WindowRect();
    // For a keyboard press, the cursor is usually elsewhere, so the menu drops from the button's
    // bottom-left corner instead.
    if (!PtInRect(&button, at)) {
        at = POINT{button.left, button.bottom};
    }
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_,
                   nullptr);
}

void CFormulaEditor::ToggleEditorOption(int command) {
    const EditorOption* option = FindEditorOption(command);
    if (option == nullptr || !editor_.HasEditor()) {
        return;
    }
    // The state is read from the control, not from options_, so it matches what is actually shown.
    const bool on = !(editor_.*option->get)();
    (editor_.*option->set)(on);
    // Only the control and the stored setting change. options_ keeps the value loaded at init.
    CSettingsStore::Instance().SetBool(option->key, on);
}

void CFormulaEditor::ToggleLayoutOption(int command) {
    bool& option = command == ID_FORMULAEDITOR_COMMANEWLINE ? options_.commaOnOwnLine
                                                            : options_.newLineBeforeParenthesis;
    option = !option;
    CSettingsStore::Instance().SetBool(command == ID_FORMULAEDITOR_COMMANEWLINE
                                           ? keys::kCommaNewLine
                                           : keys::kNewLineAfterParenthesis,
                                       option);
    // The text shown is what is laid out again: the user's edits stay.
    SetFormulaText(EditorText());
}

void CFormulaEditor::UndoOrRedo(bool undo) {
    CWriteJournal& journal = CWriteJournal::Instance();
    // This repeats the menu's enabling check, so a command sent when the menu was not shown still
    // cannot undo another window's step.
    if (!CanWrite() || !(undo ? session_.CanUndo(journal) : session_.CanRedo(journal))) {
        return;
    }
    const JournalResult result = undo ? journal.Undo() : journal.Redo();
    // A failure is reported before skipped steps. The "done" message appears only when neither
    // occurred.
    if (result.failed) {
        SetStatus(kUndoFailed);
    } else if (result.skipped > 0) {
        SetStatus(undo ? kNotUndone : kNotRedone);
    } else {
        SetStatus(undo ? L"Undone: the cell holds what it held before." : L"Redone.");
    }
    // The editor shows what the cell holds now.
    SetFormulaText(ToWide(session_.CellText(WorksheetAccess::Instance())));
}

bool CFormulaEditor::IsDialogMessage(const HookMessage& message) {
    // While an autocompletion list or call tip is open, Escape goes to Scintilla to close it. Only
    // a second Escape cancels the dialog.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && editor_.HasEditor() &&
        reinterpret_cast<HWND>(message.window) == editor_.Editor().Handle() &&
        editor_.Editor().Call(SCI_AUTOCACTIVE) == 0 &&
        editor_.Editor().Call(SCI_CALLTIPACTIVE) == 0) {
        OnCancel();
        // Returning true marks the message as handled, so it is not dispatched further.
        return true;
    }
    return CDialogBase::IsDialogMessage(message);
}

void CFormulaEditor::OnDestroy() {
    editor_.SetDiagnosticListener(nullptr);
    CDialogBase::OnDestroy();
}

// This returns null when there is no active cell or the dialog could not be opened.
HWND OpenFormulaEditor(HWND owner) {
    std::optional<FormulaEditorSession> session =
        FormulaEditorSession::OpenOnActiveCell(WorksheetAccess::Instance());
    if (!session) {
        return nullptr;
    }
    CFormulaEditor* editor = ui::CDialogBase::OpenSelfDeleting(
        std::make_unique<CFormulaEditor>(std::move(*session)), owner);
    return editor != nullptr ? editor->Handle() : nullptr;
}

}  // namespace gridmate
