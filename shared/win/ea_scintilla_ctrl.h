// CEAScintillaCtrl: the formula text control. A small container window that holds one Scintilla
// editor set up for worksheet formulas: our formula lexer with the worksheet functions as keywords,
// colours, line numbers, folding, brace matching, automatic indentation, call tips, autocompletion
// of function names, highlighting of the selected word, and live diagnostics.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/win/unique_handle.h"
#include "shared/formula_diagnostics.h"
#include "shared/win/scintilla_ctrl.h"

namespace gridmate::win {

class CEAScintillaCtrl {
  public:
    // Indicators of the control: the selected word's occurrences, and the two kinds of
    // diagnostics (what Excel refuses, and what is likely a slip).
    static constexpr int kWordIndicator = 8;
    static constexpr int kErrorIndicator = 9;
    static constexpr int kWarningIndicator = 10;

    explicit CEAScintillaCtrl(int controlId = 1001);
    ~CEAScintillaCtrl();
    CEAScintillaCtrl(const CEAScintillaCtrl&) = delete;
    CEAScintillaCtrl& operator=(const CEAScintillaCtrl&) = delete;

    // Creates the container (id = control id + 1) and, when the Scintilla library is loaded, the
    // editor inside it (id = control id), and sets the editor up. False when not even the
    // container could be made; HasEditor tells whether the editor exists.
    bool Create(HWND parent, const RECT& rect);

    HWND Handle() const { return container_.Get(); }
    bool HasEditor() const { return editor_.Exists(); }
    CScintillaCtrl& Editor() { return editor_; }
    const CScintillaCtrl& Editor() const { return editor_; }
    int ControlId() const { return controlId_; }

    // Replaces the text and empties the undo history.
    void SetText(std::wstring_view text);
    std::wstring GetText() const;

    void SetCurrentLineHighlight(bool on);
    bool GetCurrentLineHighlight() const;
    void SetFolding(bool on);
    bool GetFolding() const;
    void ExpandAll();
    void ToggleAll();
    void SetFunctionTips(bool on) { functionTips_ = on; }
    bool GetFunctionTips() const { return functionTips_; }
    void SetAutocompletion(bool on) { autocompletion_ = on; }
    bool GetAutocompletion() const { return autocompletion_; }
    void SetLineNumbers(bool on);
    bool GetLineNumbers() const { return lineNumbers_; }
    void SetWrap(bool on);
    bool GetWrap() const;
    void SetWordHighlight(bool on) { wordHighlight_ = on; }
    // Draws the frame red instead of grey; the owner redraws the container afterwards.
    void SetMarkedCurrent(bool on) { markedCurrent_ = on; }
    bool IsMarkedCurrent() const { return markedCurrent_; }
    // The pixel height that shows every display line.
    int ContentHeight() const;

    // Live diagnostics: on by default. The listener hears the message of the diagnostic under the
    // caret whenever it changes (an empty text when there is none).
    void SetDiagnostics(bool on);
    const std::vector<FormulaDiagnostic>& Diagnostics() const { return diagnostics_; }
    std::wstring DiagnosticAtCaret() const;
    void SetDiagnosticListener(std::function<void(const std::wstring&)> listener) {
        diagnosticListener_ = std::move(listener);
    }

    // The signature of the function tip being shown by any control of the module; empty when
    // none is.
    static std::string ActiveCallTip();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnNotify(const SCNotification& notification);

    void Configure();
    int Scale(int pixels) const;
    void UpdateMarginWidth();
    void MatchBraces();
    void AutoIndent();
    void ShowCallTip(int character);
    void AutoComplete();
    void HighlightSelectedWord();
    void UpdateDiagnostics();
    void ReportDiagnosticAtCaret();
    char CharAt(Sci_Position position) const;

    int controlId_;
    UniqueWindow container_;
    CScintillaCtrl editor_;
    Sci_Position lastCaret_ = 0;
    bool lineNumbers_ = false;
    int halfTabWidth_ = 2;
    int lastChar_ = 0;
    bool autocompletion_ = true;
    bool functionTips_ = true;
    bool wordHighlight_ = true;
    bool markedCurrent_ = false;
    int scrollBarHeight_ = 0;
    bool diagnosticsOn_ = true;
    std::vector<FormulaDiagnostic> diagnostics_;
    std::wstring reportedDiagnostic_;
    bool dwellTip_ = false;
    std::function<void(const std::wstring&)> diagnosticListener_;
};

}  // namespace gridmate::win
