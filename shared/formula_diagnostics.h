#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

// What the live check of the formula editor finds: what Excel would reject, or what is likely a
// slip.
enum class DiagnosticKind {
    UnmatchedOpening,    // "(" or "{" never closed
    UnmatchedClosing,    // ")" or "}" with nothing (or the other kind) open
    UnterminatedString,  // a string without its closing double quote
    UnterminatedName,    // a quoted sheet name without its closing apostrophe, or an open "["
    UnknownFunction,     // a called name that is not in the function table
    MissingArgument,     // an empty or absent argument the function requires
    TooManyArguments,    // more arguments than the function's signature takes
};

struct FormulaDiagnostic {
    DiagnosticKind kind;
    std::size_t start = 0;   // byte position in the UTF-8 text
    std::size_t length = 0;  // at least 1 where the text has a byte to mark
    std::string message;     // for the user, UTF-8

    std::size_t End() const { return start + length; }
    // Whether Excel refuses such a formula outright (brackets and quotes that do not pair).
    bool IsUnbalanced() const {
        return kind == DiagnosticKind::UnmatchedOpening ||
               kind == DiagnosticKind::UnmatchedClosing ||
               kind == DiagnosticKind::UnterminatedString ||
               kind == DiagnosticKind::UnterminatedName;
    }
};

// Checks a formula text (UTF-8, as the editor holds it, laid out or not). Function names and
// argument counts come from the table of worksheet functions; names compare without regard to
// case, as Excel reads them. The result is in the order of the text.
std::vector<FormulaDiagnostic> DiagnoseFormula(std::string_view text);

// The diagnostic whose range holds the position, or the one that ends there (the caret stands
// just after a marked character), or null.
const FormulaDiagnostic* DiagnosticAt(const std::vector<FormulaDiagnostic>& diagnostics,
                                      std::size_t position);

}  // namespace gridmate
