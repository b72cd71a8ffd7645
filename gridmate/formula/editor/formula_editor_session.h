// What the Formula Editor window decides, apart from its controls: the cell it opened on, the
// text it shows, the options it keeps in the settings store, and the write back to that cell
// through the write journal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gridmate/core/automation/dispatch_ref.h"

namespace gridmate {

class CSettingsStore;
class CWriteJournal;
class WorksheetAccess;

// The eight options of the window's menu, stored under "FormulaEditor\\".
struct FormulaEditorOptions {
    bool folding = true;
    bool currentLineHighlight = true;
    bool functionTips = true;
    bool lineNumbers = true;
    bool autocompletion = true;
    bool wrap = false;
    bool commaOnOwnLine = false;           // "New Line After Comma"
    bool newLineBeforeParenthesis = true;  // "New Line After Parenthesis"

    static FormulaEditorOptions Load(const CSettingsStore& settings);
};

namespace formula_editor_keys {
inline constexpr std::u16string_view kFolding = u"FormulaEditor\\ID_FOLDING_ENABLEFOLDING";
inline constexpr std::u16string_view kCurrentLineHighlight =
    u"FormulaEditor\\ID_CURRENT_LINE_HIGHLIGHT";
inline constexpr std::u16string_view kFunctionTips =
    u"FormulaEditor\\ID_FORMULAEDITOR_SHOWFUNCTIONTIPS";
inline constexpr std::u16string_view kLineNumbers =
    u"FormulaEditor\\ID_FORMULAEDITOR_SHOWLINENUMBER";
inline constexpr std::u16string_view kAutocompletion =
    u"FormulaEditor\\ID_FORMULAEDITOR_ENABLEAUTOCOMPLETION";
inline constexpr std::u16string_view kWrap = u"FormulaEditor\\ID_FORMULAEDITOR_WRAP";
inline constexpr std::u16string_view kCommaNewLine =
    u"FormulaEditor\\ID_FORMULAEDITOR_COMMANEWLINE";
inline constexpr std::u16string_view kNewLineAfterParenthesis =
    u"FormulaEditor\\ID_FORMULAEDITOR_NEWLINEAFTERPARENTHESIS";
}  // namespace formula_editor_keys

// One editor window's cell. The cell is fixed when the window opens: the range object is kept,
// so Apply writes to that very cell whatever is selected later, in whichever workbook is active.
class FormulaEditorSession {
  public:
    // The active cell of the application: its formula, or its displayed value for a constant.
    // Nothing when there is no active cell.
    static std::optional<FormulaEditorSession> OpenOnActiveCell(const WorksheetAccess& access);

    FormulaEditorSession(DispatchRef cell, std::u16string initialText, std::u16string address,
                         std::u16string sheetName);

    // What the editor shows for a cell: its formula, or its displayed value for a constant.
    static std::u16string TextOf(const DispatchRef& cell, const WorksheetAccess& access);
    // The same for the window's cell as it is now (after an Undo or a Redo, say).
    std::u16string CellText(const WorksheetAccess& access) const;

    const std::u16string& InitialText() const { return initialText_; }
    const std::u16string& Address() const { return address_; }
    const std::u16string& SheetName() const { return sheetName_; }
    // "Formula Editor [Sheet1!$B$4]", or the base caption when the sheet name is empty.
    std::u16string Caption(std::u16string_view baseCaption) const;

    // A formula without the blanks that hold a line break or tab, outside its strings and quoted
    // sheet names: such a run goes, or becomes one space between two operands (an intersection,
    // as Excel reads it); a constant comes back as it is. The editor's own layout is whitespace of
    // this kind: taken out before the text is laid out again or written, it neither piles up in
    // the editor nor reaches the cell.
    static std::u16string WithoutLayout(std::u16string_view text);
    // The text the editor shows for a formula text: laid out, or the text itself when it gives
    // no tokens.
    static std::u16string LaidOut(std::u16string_view text, const FormulaEditorOptions& options);
    // The text written to the cell for the editor's text: flattened, or the text itself when it
    // gives no tokens.
    static std::u16string TextToWrite(std::u16string_view editorText);

    // Whether the editor's text has a bracket, brace, double quote or apostrophe without its
    // partner: Excel refuses such a formula, so the window asks before writing it. A text that
    // is not a formula is written as a value and is never asked about.
    static bool HasUnbalancedBrackets(std::u16string_view editorText);

    // Writes the editor's text to the cell as one action of the journal. False when Excel
    // rejects it or the cell is gone.
    bool Apply(std::u16string_view editorText, CWriteJournal& journal);
    // The journal's actions of this window carry this name.
    std::u16string ActionName() const;
    // Whether the journal's next Undo (Redo) is a write of this window.
    bool CanUndo(const CWriteJournal& journal) const;
    bool CanRedo(const CWriteJournal& journal) const;

  private:
    DispatchRef cell_;
    std::u16string initialText_;
    std::u16string address_;
    std::u16string sheetName_;
};

}  // namespace gridmate
