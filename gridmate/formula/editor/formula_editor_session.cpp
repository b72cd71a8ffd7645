#include "gridmate/formula/editor/formula_editor_session.h"

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/variant.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/formula/formula.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "shared/formula_diagnostics.h"

namespace gridmate {

namespace keys = formula_editor_keys;
namespace xl = excel;

namespace {

// The editor holds UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

FormulaEditorOptions FormulaEditorOptions::Load(const CSettingsStore& settings) {
    FormulaEditorOptions options;
    options.folding = settings.GetBool(keys::kFolding, options.folding);
    options.currentLineHighlight =
        settings.GetBool(keys::kCurrentLineHighlight, options.currentLineHighlight);
    options.functionTips = settings.GetBool(keys::kFunctionTips, options.functionTips);
    options.lineNumbers = settings.GetBool(keys::kLineNumbers, options.lineNumbers);
    options.autocompletion = settings.GetBool(keys::kAutocompletion, options.autocompletion);
    options.wrap = settings.GetBool(keys::kWrap, options.wrap);
    options.commaOnOwnLine = settings.GetBool(keys::kCommaNewLine, options.commaOnOwnLine);
    options.newLineBeforeParenthesis =
        settings.GetBool(keys::kNewLineAfterParenthesis, options.newLineBeforeParenthesis);
    return options;
}

std::optional<FormulaEditorSession> FormulaEditorSession::OpenOnActiveCell(
    const WorksheetAccess& access) {
    const DispatchRef cell = access.Application().Get(xl::application::kActiveCell).Object();
    if (!cell) {
        return std::nullopt;
    }
    std::u16string text;
    const InvokeResult formula = cell.Get(xl::range::kFormula);
    if (formula.ok() && formula.value.IsString() && !formula.value.AsString().empty() &&
        formula.value.AsString().front() == u'=') {
        text = formula.value.AsString();
    } else {
        text = access.DisplayedText(cell);
    }
    std::u16string address = access.AddressText(cell);
    std::u16string sheetName = access.SheetNameOf(cell);
    return FormulaEditorSession(cell, std::move(text), std::move(address), std::move(sheetName));
}

FormulaEditorSession::FormulaEditorSession(DispatchRef cell, std::u16string initialText,
                                           std::u16string address, std::u16string sheetName)
    : cell_(std::move(cell)),
      initialText_(std::move(initialText)),
      address_(std::move(address)),
      sheetName_(std::move(sheetName)) {}

std::u16string FormulaEditorSession::Caption(std::u16string_view baseCaption) const {
    std::u16string caption(baseCaption);
    if (!sheetName_.empty()) {
        caption += u" [" + sheetName_ + u"!" + address_ + u"]";
    }
    return caption;
}

std::u16string FormulaEditorSession::LaidOut(std::u16string_view text,
                                             const FormulaEditorOptions& options) {
    ExcelFormula::Formula formula;
    formula.Parse(text);
    std::u16string laidOut =
        formula.Layout(options.newLineBeforeParenthesis, options.commaOnOwnLine);
    return laidOut.empty() ? std::u16string(text) : laidOut;
}

std::u16string FormulaEditorSession::TextToWrite(std::u16string_view editorText) {
    ExcelFormula::Formula formula;
    formula.Parse(editorText);
    std::u16string flat = formula.Flatten();
    return flat.empty() ? std::u16string(editorText) : flat;
}

std::u16string FormulaEditorSession::ActionName() const {
    return sheetName_.empty() ? u"Formula Editor"
                              : u"Formula Editor " + sheetName_ + u"!" + address_;
}

bool FormulaEditorSession::HasUnbalancedBrackets(std::u16string_view editorText) {
    for (const FormulaDiagnostic& diagnostic : DiagnoseFormula(ToUtf8(editorText))) {
        if (diagnostic.IsUnbalanced()) {
            return true;
        }
    }
    return false;
}

bool FormulaEditorSession::Apply(std::u16string_view editorText, CWriteJournal& journal) {
    JournalAction action(journal, ActionName());
    return journal.WriteCell(cell_, TextToWrite(editorText));
}

bool FormulaEditorSession::CanUndo(const CWriteJournal& journal) const {
    return journal.CanUndo() && journal.UndoName() == ActionName();
}

bool FormulaEditorSession::CanRedo(const CWriteJournal& journal) const {
    return journal.CanRedo() && journal.RedoName() == ActionName();
}

}  // namespace gridmate
