// CFormulaEditor: the Formula Editor window. It opens on the active cell, shows the cell's formula
// laid out on indented lines in the formula control (colours, folding, call tips, completion,
// live diagnostics) and writes the text back to that same cell with Apply or OK, through the
// write journal, so that its writes can be undone from its options menu. The options button opens
// menu 351: the six editor options and the two layout options, kept under "FormulaEditor\\".
//
// Without the Scintilla library the window still opens: it shows the formula as plain read-only
// text, says in its status line that the editor component could not be loaded, and cannot write
// (Apply and OK are disabled, so nothing can clear the cell by accident).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "gridmate/formula/editor/formula_editor_session.h"
#include "shared/win/ea_scintilla_ctrl.h"
#include "ui/dialog_base.h"
#include "ui/gdi.h"

namespace gridmate {

class CFormulaEditor final : public ui::CDialogBase {
  public:
    explicit CFormulaEditor(FormulaEditorSession session);

    // Keeps the text as the formula text; once the window exists, shows it laid out with the two
    // layout options (the text unchanged when it gives no tokens), with an empty undo history.
    void SetFormulaText(std::wstring_view text);
    // Writes the editor's text to the window's cell; false when nothing was written (no editor,
    // the user declined the question about an unbalanced bracket, or Excel refused the text, which
    // the error box has then said).
    bool Apply();

    // Whether the window has the Scintilla editor and so may write to its cell.
    bool CanWrite() const { return editor_.HasEditor(); }
    win::CEAScintillaCtrl& Editor() { return editor_; }
    const FormulaEditorOptions& Options() const { return options_; }
    const FormulaEditorSession& Session() const { return session_; }

    // Esc in the editor closes the window unless a list or tip of the editor is open (the editor
    // takes every key, so the dialog would never see it).
    bool IsDialogMessage(const HookMessage& message) override;

    // The status line's texts.
    static constexpr std::wstring_view kNoEditorText =
        L"The editor component (SciLexer.dll) could not be loaded: the formula is shown read-only "
        L"and cannot be written.";

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;
    void OnDestroy() override;

  private:
    void CreateEditor();
    void SetOptionsIcon(UINT dpi);
    void ApplyEditorOptions();
    void ShowOptionsMenu();
    void ToggleEditorOption(int command);
    void ToggleLayoutOption(int command);
    void UndoOrRedo(bool undo);
    std::wstring EditorText() const;
    void SetStatus(std::wstring_view text) const;

    FormulaEditorSession session_;
    FormulaEditorOptions options_;
    win::CEAScintillaCtrl editor_;
    HWND plainText_ = nullptr;  // the read-only text shown instead of the editor
    std::wstring formulaText_;
    std::wstring baseCaption_;
    ui::UniqueIcon optionsIcon_;
};

// Opens a new Formula Editor on the active cell of Excel, owned by owner (may be null). The
// window, or null when there is no active cell or no window could be made.
HWND OpenFormulaEditor(HWND owner);

}  // namespace gridmate
