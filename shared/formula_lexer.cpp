/*
 * Turns formula text into editor style bytes and fold levels, using the lexemes of ScanFormula.
 * Styles and Lex both map each lexeme kind to a style number. A Function lexeme becomes kFunction
 * only when its upper-cased name is in the set built by SetKeywords, otherwise kName, so keywords
 * must be set before lexing. Lex reads the whole document, writes one style per byte starting at
 * position 0, and then walks the same lexemes line by line to give every line a fold level.
 */
#include "shared/formula_lexer.h"

#include <algorithm>
#include <vector>

#include "shared/formula_scanner.h"

namespace gridmate {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The deepest nesting a fold level can hold.
constexpr int kMaxDepth = FoldLevel::kNumberMask - FoldLevel::kBase;

// Parentheses and braces nest alike; strings and quoted names are single lexemes, so brackets
// inside them never count.
int DepthChange(LexemeKind kind) {
    switch (kind) {
        case LexemeKind::Open:
        case LexemeKind::ArrayOpen:
            return 1;
        case LexemeKind::Close:
        case LexemeKind::ArrayClose:
            return -1;
        default:
            return 0;
    }
}

}  // namespace

// Replaces the whole set and splits on runs of blanks: "  sum\tmax\r\n" yields SUM and MAX, and
// duplicates collapse.
void FormulaLexer::SetKeywords(std::string_view list) {
    keywords_.clear();
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsBlank(list[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < list.size() && !IsBlank(list[end])) {
            ++end;
        }
        if (end > i) {
            std::string word(list.substr(i, end - i));
            AsciiUpper(word);
            keywords_.insert(std::move(word));
        }
        i = end;
    }
}

// Only ASCII letters are folded, so "Max" matches MAX while bytes of 0x80 and above must match
// exactly.
bool FormulaLexer::IsKeyword(std::string_view name) const {
    std::string word(name);
    AsciiUpper(word);
    return keywords_.contains(word);
}

std::string FormulaLexer::Styles(std::string_view text) const {
    return StylesOf(text, ScanFormula(text));
}

std::string FormulaLexer::StylesOf(std::string_view text,
                                   const std::vector<Lexeme>& lexemes) const {
    // Bytes of Blank and Other lexemes keep kDefault.
    std::string styles(text.size(), FormulaStyle::kDefault);
    for (const Lexeme& lexeme : lexemes) {
        char style = FormulaStyle::kDefault;
        switch (lexeme.kind) {
            case LexemeKind::Blank:
            case LexemeKind::Other:
                break;
            case LexemeKind::Operator:
            case LexemeKind::Open:
            case LexemeKind::Close:
            case LexemeKind::ArrayOpen:
            case LexemeKind::ArrayClose:
            case LexemeKind::Comma:
            case LexemeKind::Semicolon:
                style = FormulaStyle::kOperator;
                break;
            case LexemeKind::Number:
                style = FormulaStyle::kNumber;
                break;
            case LexemeKind::String:
                style = FormulaStyle::kString;
                break;
            case LexemeKind::Error:
                style = FormulaStyle::kError;
                break;
            case LexemeKind::Logical:
                style = FormulaStyle::kLogical;
                break;
            case LexemeKind::Function:
                style = IsKeyword(text.substr(lexeme.start, lexeme.length))
                            ? FormulaStyle::kFunction
                            : FormulaStyle::kName;
                break;
            case LexemeKind::Name:
                style = FormulaStyle::kName;
                break;
            case LexemeKind::Reference:
                style = FormulaStyle::kReference;
                break;
        }
        // Every lexeme must lie within the text, since the style string holds exactly text.size()
        // bytes.
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lexeme.start), lexeme.length,
                    style);
    }
    return styles;
}

void FormulaLexer::Lex(ILexerDocument& document) const {
    const std::size_t length = document.Length();
    std::string text(length, '\0');
    // An empty document is neither read nor styled, but it still gets a fold level for its single
    // line.
    if (length != 0) {
        document.GetCharRange(text.data(), 0, length);
    }
    const std::vector<Lexeme> lexemes = ScanFormula(text);

    if (length != 0) {
        const std::string styles = StylesOf(text, lexemes);
        document.StartStyling(0);
        document.SetStyles(length, styles.data());
    }

    // Fold levels: the depth at the start of each line, a header where the line opens more than
    // it closes. Surplus closers never take the depth below zero.
    const std::size_t lastLine = document.LineFromPosition(length);
    std::size_t next = 0;  // first lexeme not yet counted
    int depth = 0;
    for (std::size_t line = 0; line <= lastLine; ++line) {
        // A lexeme counts on the line where it starts, so a string spanning a line break changes
        // nothing.
        const std::size_t end = line < lastLine ? document.LineStart(line + 1) : length;
        const int startDepth = depth;
        while (next < lexemes.size() && lexemes[next].start < end) {
            // Clamping keeps surplus closers from going negative: "=SUM(1)))" ends at depth 0, not
            // -2, so a later "(" gives depth 1.
            depth = std::clamp(depth + DepthChange(lexemes[next].kind), 0, kMaxDepth);
            ++next;
        }
        int level = FoldLevel::kBase + startDepth;
        if (depth > startDepth) {
            level |= FoldLevel::kHeaderFlag;
        }
        document.SetLevel(line, level);
    }
}

}  // namespace gridmate
