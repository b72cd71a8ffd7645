#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "shared/formula_scanner.h"

namespace gridmate {

// The style numbers the formula lexer gives; the editor control sets their colours.
namespace FormulaStyle {
constexpr char kDefault = 0;     // blanks and bytes that fit nowhere
constexpr char kError = 4;       // #N/A, #REF! ...
constexpr char kFunction = 5;    // a function name of keyword set 0
constexpr char kString = 6;      // "text"
constexpr char kLogical = 7;     // TRUE, FALSE
constexpr char kOperator = 10;   // operators, parentheses, braces, separators
constexpr char kName = 11;       // defined names, and calls of functions not in keyword set 0
constexpr char kReference = 25;  // cells, ranges, sheet-qualified and structured references
constexpr char kNumber = 26;     // 12, 1.5E-3
}  // namespace FormulaStyle

// Fold levels as the editor expects them: the base level plus the nesting depth of calls,
// subexpressions and array constants at the start of the line, and the header flag on a line
// after which the depth is greater.
namespace FoldLevel {
constexpr int kBase = 0x400;
constexpr int kHeaderFlag = 0x2000;
constexpr int kNumberMask = 0x0FFF;
}  // namespace FoldLevel

// The part of an editor document the lexer reads and writes; positions count bytes of UTF-8.
// Line ends are those of the editor (CR LF, CR or LF).
class ILexerDocument {
  public:
    virtual ~ILexerDocument() = default;
    virtual std::size_t Length() const = 0;
    virtual void GetCharRange(char* buffer, std::size_t position, std::size_t length) const = 0;
    virtual std::size_t LineFromPosition(std::size_t position) const = 0;
    virtual std::size_t LineStart(std::size_t line) const = 0;
    virtual void StartStyling(std::size_t position) = 0;
    virtual void SetStyles(std::size_t length, const char* styles) = 0;
    virtual void SetLevel(std::size_t line, int level) = 0;
};

// Colours formula text and gives its lines fold levels. Formulas are short (Excel takes at most
// 8,192 characters), so every run styles the whole document from its start: a change anywhere,
// such as an opening parenthesis typed after a name on the line above, is always seen.
class FormulaLexer {
  public:
    // Keyword set 0: the function names, separated by blanks, in any case.
    void SetKeywords(std::string_view list);
    bool IsKeyword(std::string_view name) const;

    // Styles every byte of the document and sets the fold level of every line.
    void Lex(ILexerDocument& document) const;

    // The styles of a text, one per byte (for tests and benchmarks).
    std::string Styles(std::string_view text) const;

  private:
    std::string StylesOf(std::string_view text, const std::vector<Lexeme>& lexemes) const;

    std::unordered_set<std::string> keywords_;  // upper case
};

}  // namespace gridmate
