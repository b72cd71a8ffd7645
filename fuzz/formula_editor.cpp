// The Formula Editor's text on arbitrary input: the layout taken out, laid out for the editor
// with the options the first byte picks, laid out again, flattened for the cell. Besides memory
// and UB errors, fails when a constant is changed, or when a formula whose layout joins nothing
// new (the laid-out text without its layout is the text without its layout: no bracket or quote
// without its partner, no two operands side by side, which Excel refuses) is written differently
// once laid out or is laid out differently a second time. Input: bit 2 of the first byte: the
// rest as UTF-16 pairs; else one code unit per byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gridmate/formula/editor/formula_editor_session.h"

namespace {

using gridmate::FormulaEditorOptions;
using gridmate::FormulaEditorSession;

std::u16string Decode(const std::uint8_t* data, size_t size) {
    std::u16string text;
    if ((data[0] & 4) != 0) {
        for (size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        for (size_t i = 1; i < size; ++i) {
            text.push_back(static_cast<char16_t>(data[i]));
        }
    }
    return text;
}

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::u16string text = Decode(data, size);
    FormulaEditorOptions options;
    options.newLineBeforeParenthesis = (data[0] & 1) != 0;
    options.commaOnOwnLine = (data[0] & 2) != 0;

    const std::u16string stripped = FormulaEditorSession::WithoutLayout(text);
    const std::size_t start = text.find_first_not_of(u" \t\r\n");
    if (start == std::u16string::npos || text[start] != u'=') {
        Check(stripped == text);  // a constant is left alone
    }
    const std::u16string written = FormulaEditorSession::TextToWrite(text);
    const std::u16string shown = FormulaEditorSession::LaidOut(text, options);
    if (shown != text && !FormulaEditorSession::HasUnbalancedBrackets(text) &&
        FormulaEditorSession::WithoutLayout(shown) == FormulaEditorSession::WithoutLayout(text)) {
        // Laid out by the editor: the same formula is written, and laying it out again gives it
        // back.
        Check(FormulaEditorSession::TextToWrite(shown) == written);
        Check(FormulaEditorSession::LaidOut(shown, options) == shown);
    }
    FormulaEditorSession::LaidOut(shown, options);
    return 0;
}
