/*
 * Holds the Formula Editor's logic apart from its window. OpenOnActiveCell captures the active
 * cell's range object, its text, address and sheet name once, and the session keeps writing to
 * that range from then on. Editor text goes through WithoutLayout before it is parsed, so LaidOut
 * (for display) and TextToWrite (for the cell) both start from the same flat form. Apply writes
 * inside a journal action named by ActionName, and CanUndo and CanRedo compare the journal's next
 * name with that name. FormulaEditorOptions::Load reads the eight menu options from the settings
 * store, keeping each field's default when a key is absent.
 */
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
    // Reserving one byte per code unit covers ASCII text. Longer sequences grow the string as
    // needed.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is combined. For example, D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600, which is written as four bytes.
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pre-increment consumes the low surrogate, so the loop's ++i moves past both
            // units.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A lone low surrogate, or a high surrogate at the end or before a non-low unit,
            // becomes U+FFFD. That is three bytes in UTF-8.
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
    // Each option is passed its own struct default as the fallback, so a missing key leaves the
    // value from the header unchanged.
    options.folding = settings.GetBool(keys::kFolding, options.folding);
    options.currentLineHighlight =
        settings.GetBool(keys::kCurrentLineHighlight, options.currentLineHighlight);
    options.functionTips = settings.GetBool(keys::kFunctionTips, options.functionTips);
    options.lineNumbers = settings.GetBool(keys::kLineNumbers, options.lineNumbers);
    options.autocompletion = settings.GetBool(keys::kAutocompletion, options.autocompletion);
    options.wrap = settings.GetBool(keys::kWrap, options.wrap);
    options.commaOnOwnLine = settings.GetBool(keys::kCommaNewLine, options.commaOnOwnLine);
    // The field newLineBeforeParenthesis is read from kNewLineAfterParenthesis, the same key
    // ToggleLayoutOption writes for it.
    options.newLineBeforeParenthesis =
        settings.GetBool(keys::kNewLineAfterParenthesis, options.newLineBeforeParenthesis);
    return options;
}

std::optional<FormulaEditorSession> FormulaEditorSession::OpenOnActiveCell(
    const WorksheetAccess& access) {
    // A failed ActiveCell call yields an empty reference, which the check below turns into
    // nullopt.
    const DispatchRef cell = access.Application().Get(xl::application::kActiveCell).Object();
    if (!cell) {
        return std::nullopt;
    }
    std::u16string text = TextOf(cell, access);
    std::u16string address = access.AddressText(cell);
    std::u16string sheetName = access.SheetNameOf(cell);
    return FormulaEditorSession(cell, std::move(text), std::move(address), std::move(sheetName));
}

std::u16string FormulaEditorSession::TextOf(const DispatchRef& cell,
                                            const WorksheetAccess& access) {
    const InvokeResult formula = cell.Get(xl::range::kFormula);
    // Only a string that starts with '=' counts as a formula. Constants and empty cells fall
    // through to the displayed text, for example "2.5" for 2.5 and "" for an empty cell.
    if (formula.ok() && formula.value.IsString() && !formula.value.AsString().empty() &&
        formula.value.AsString().front() == u'=') {
        return formula.value.AsString();
    }
    return access.DisplayedText(cell);
}

std::u16string FormulaEditorSession::CellText(const WorksheetAccess& access) const {
    return TextOf(cell_, access);
}

FormulaEditorSession::FormulaEditorSession(DispatchRef cell, std::u16string initialText,
                                           std::u16string address, std::u16string sheetName)
    : cell_(std::move(cell)),
      initialText_(std::move(initialText)),
      address_(std::move(address)),
      sheetName_(std::move(sheetName)) {}

std::u16string FormulaEditorSession::Caption(std::u16string_view baseCaption) const {
    std::u16string caption(baseCaption);
    // With an empty sheet name, the address is left out as well and the base caption comes back
    // unchanged.
    if (!sheetName_.empty()) {
        caption += u" [" + sheetName_ + u"!" + address_ + u"]";
    }
    return caption;
}

std::u16string FormulaEditorSession::WithoutLayout(std::u16string_view text) {
    // Leading blanks before '=' are copied through unchanged by the substr below. A text whose
    // first non-blank is not '=' is returned whole.
    const std::size_t start = text.find_first_not_of(u" \t\r\n");
    if (start == std::u16string_view::npos || text[start] != u'=') {
        return std::u16string(text);  // a constant keeps its line breaks and tabs
    }
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; };
    const auto isWordChar = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c >= 0x80 || std::u16string_view(u"_.$#%").find(c) != std::u16string_view::npos;
    };
    std::u16string out(text.substr(0, start));
    char16_t quote = 0;  // inside a string ("), a quoted sheet name (') or neither
    for (std::size_t i = start; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quote != 0) {
            // Given "a""b", the first doubled quote closes the string and the second reopens it,
            // so its content is never treated as layout.
            quote = c == quote ? 0 : quote;  // a doubled quote closes and opens again
            out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            out += c;
            continue;
        }
        if (c != u' ' && !isBreak(c)) {
            out += c;
            continue;
        }
        // A run of blanks: with a line break or tab in it, it is layout, and goes; only between
        // two operands (an intersection, "A1:C3 B2:B9" or "(A1:B2) (B1:C3)") it leaves a space.
        std::size_t end = i;
        bool layout = false;
        while (end < text.size() && (text[end] == u' ' || isBreak(text[end]))) {
            layout = layout || isBreak(text[end]);
            ++end;
        }
        if (!layout) {
            out.append(text.substr(i, end - i));  // the user's spaces: the tokenizer reads them
        } else if (!out.empty() && end < text.size()) {
            const char16_t before = out.back();
            const char16_t after = text[end];
            const bool operandBefore = isWordChar(before) || before == u')' || before == u']' ||
                                       before == u'"' || before == u'\'';
            const bool operandAfter = isWordChar(after) || after == u'(' || after == u'[' ||
                                      after == u'"' || after == u'\'';
            // For "=SUM\r\n(", the letter M and '(' are both operands, but they form a call, so
            // the run goes and "=SUM(" results. For "A1:C3\r\nB2:B9", 3 and B give one space, an
            // intersection.
            const bool call = isWordChar(before) && after == u'(';  // a name and its "("
            if (operandBefore && operandAfter && !call) {
                out += u' ';
            }
        }
        // Setting i to end - 1 lets the loop's ++i land on the first character after the run.
        i = end - 1;
    }
    return out;
}

std::u16string FormulaEditorSession::LaidOut(std::u16string_view text,
                                             const FormulaEditorOptions& options) {
    ExcelFormula::Formula formula;
    // Parsing the flat form keeps layout from an earlier LaidOut from being laid out again on top
    // of itself.
    formula.Parse(WithoutLayout(text));
    std::u16string laidOut =
        formula.Layout(options.newLineBeforeParenthesis, options.commaOnOwnLine);
    // When the layout is empty, as with a constant like "2.5", the original text is shown
    // unchanged.
    return laidOut.empty() ? std::u16string(text) : laidOut;
}

std::u16string FormulaEditorSession::TextToWrite(std::u16string_view editorText) {
    ExcelFormula::Formula formula;
    formula.Parse(WithoutLayout(editorText));
    // Flatten gives the single-line formula. An empty result, such as from a constant or "", falls
    // back to the editor text, so constants keep their line breaks.
    std::u16string flat = formula.Flatten();
    return flat.empty() ? std::u16string(editorText) : flat;
}

std::u16string FormulaEditorSession::ActionName() const {
    // Windows on the same sheet and address share this name, so the CanUndo and CanRedo checks
    // below cannot tell them apart.
    return sheetName_.empty() ? u"Formula Editor"
                              : u"Formula Editor " + sheetName_ + u"!" + address_;
}

bool FormulaEditorSession::HasUnbalancedBrackets(std::u16string_view editorText) {
    // Only the first character is checked for '='.
    if (editorText.empty() || editorText.front() != u'=') {
        return false;  // a constant: Excel takes any text as a value
    }
    // DiagnoseFormula takes UTF-8, hence the conversion. Diagnostics other than unbalanced ones,
    // such as an unknown function, are ignored.
    for (const FormulaDiagnostic& diagnostic : DiagnoseFormula(ToUtf8(editorText))) {
        if (diagnostic.IsUnbalanced()) {
            return true;
        }
    }
    return false;
}

bool FormulaEditorSession::Apply(std::u16string_view editorText, CWriteJournal& journal) {
    // The action lives until the return, so the cell write is recorded under this window's name as
    // one undo step.
    JournalAction action(journal, ActionName());
    return journal.WriteCell(cell_, TextToWrite(editorText));
}

bool FormulaEditorSession::CanUndo(const CWriteJournal& journal) const {
    // Both the availability and the name must match. After another window's write, the name
    // differs and this returns false.
    return journal.CanUndo() && journal.UndoName() == ActionName();
}

bool FormulaEditorSession::CanRedo(const CWriteJournal& journal) const {
    return journal.CanRedo() && journal.RedoName() == ActionName();
}

}  // namespace gridmate
