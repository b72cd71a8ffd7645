// The formula lexer and the live diagnostics of the formula editor on arbitrary bytes, as the
// editor holds them (UTF-8 or not). Besides memory and UB errors, fails when a byte is left
// unstyled or styled twice over the end, when a line has no fold level or a level below the base,
// or when a diagnostic marks text outside the formula.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/formula_diagnostics.h"
#include "shared/formula_lexer.h"
#include "testing/fake_lexer_document.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

const gridmate::FormulaLexer& Lexer() {
    static const gridmate::FormulaLexer lexer = [] {
        gridmate::FormulaLexer l;
        l.SetKeywords("sum if vlookup index match round iferror and or not len");
        return l;
    }();
    return lexer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    gridmate::testing::FakeLexerDocument document(text);
    Lexer().Lex(document);
    Check(!document.WroteOutOfRange());
    for (const int style : document.StylesWritten()) {
        Check(style != gridmate::testing::FakeLexerDocument::kUnstyled);
    }
    for (size_t line = 0; line < document.LineCount(); ++line) {
        const int level = document.Levels()[line];
        Check(level != gridmate::testing::FakeLexerDocument::kNoLevel);
        Check((level & gridmate::FoldLevel::kNumberMask) >= gridmate::FoldLevel::kBase);
        Check(document.Depth(line) >= 0);
    }

    size_t previousStart = 0;
    for (const gridmate::FormulaDiagnostic& diagnostic : gridmate::DiagnoseFormula(text)) {
        Check(diagnostic.start >= previousStart);
        Check(diagnostic.length >= 1 && diagnostic.End() <= size);
        Check(!diagnostic.message.empty());
        previousStart = diagnostic.start;
    }
    return 0;
}
