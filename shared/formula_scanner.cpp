/*
 * Splits formula text into lexemes, each a byte range with a kind and whether its quote or bracket
 * closed. ScanFormula walks the text once and picks each lexeme by its first byte: blanks,
 * strings, error literals, numbers, words, two-byte comparators or single punctuation. Any other
 * byte becomes a one-byte Other lexeme. A word followed, across blanks, by "(" is a function;
 * other words are sorted by spelling into logical, reference or name. A last pass over the
 * finished list turns whole-column and whole-row ends beside a range colon into references, so A
 * or 2 depends on its neighbours.
 */
#include "shared/formula_scanner.h"

#include <array>

namespace gridmate {

namespace {

// Held in upper case and matched without regard to case; no literal is a prefix of another, so
// their order does not change which one matches.
constexpr std::array<std::string_view, 7> kErrorLiterals = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                            "#NAME?", "#NUM!",   "#N/A"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// ASCII only; UTF-8 bytes are admitted to words through IsHighByte instead.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsHighByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

// Characters that may begin a name or reference (besides a quote or bracket).
bool IsWordStart(char c) {
    return IsLetter(c) || IsHighByte(c) || c == '_' || c == '\\' || c == '$';
}

// Characters that may continue one. "!" joins a sheet to its cell; "?" and "." occur in names.
bool IsWordPart(char c) {
    // Because "!" and "." are word parts, "Sheet2!C3" and "NORM.S.DIST" each scan as one word.
    return IsWordStart(c) || IsDigit(c) || c == '.' || c == '?' || c == '!';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the first argument is folded, so the second must already be upper case.
bool EqualsNoCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i]) {
            return false;
        }
    }
    return true;
}

// Length of the error literal that begins at the position, or 0.
std::size_t ErrorLiteralAt(std::string_view text, std::size_t at) {
    for (const std::string_view literal : kErrorLiterals) {
        if (EqualsNoCase(text.substr(at, literal.size()), literal)) {
            return literal.size();
        }
    }
    return 0;
}

// End of a literal that starts with the quote character at the position; a doubled quote stays
// inside. Sets closed to whether the closing quote was found.
std::size_t QuotedEnd(std::string_view text, std::size_t at, char quote, bool& closed) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            closed = true;
            return i + 1;
        }
        ++i;
    }
    closed = false;
    return i;
}

// End of a bracketed part ([Book1.xlsx], Table1[[#Headers],[Col]]) starting at "[".
std::size_t BracketEnd(std::string_view text, std::size_t at, bool& closed) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '[') {
            ++depth;
        } else if (text[i] == ']' && --depth == 0) {
            closed = true;
            return i + 1;
        }
    }
    closed = false;
    return text.size();
}

std::size_t DigitsEnd(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

// End of a number at the position (digits, a fraction, an exponent with at least one digit).
std::size_t NumberEnd(std::string_view text, std::size_t at) {
    std::size_t i = DigitsEnd(text, at);
    if (i < text.size() && text[i] == '.') {
        i = DigitsEnd(text, i + 1);
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const std::size_t digits = DigitsEnd(text, j);
        if (digits > j) {
            i = digits;
        }
    }
    return i;
}

// A cell in A1 notation: column letters (at most three) and a row number, each may be absolute.
bool IsCell(std::string_view word) {
    std::size_t i = 0;
    if (i < word.size() && word[i] == '$') {
        ++i;
    }
    const std::size_t letters = i;
    while (i < word.size() && IsLetter(word[i])) {
        ++i;
    }
    if (i == letters || i - letters > 3) {
        return false;
    }
    if (i < word.size() && word[i] == '$') {
        ++i;
    }
    const std::size_t digits = i;
    i = DigitsEnd(word, i);
    return i > digits && i - digits <= 7 && i == word.size() && word[digits] != '0';
}

// Whole columns or rows (A, $XFD, 12, $3) are references only as one end of a range.
bool IsColumnOrRow(std::string_view word) {
    std::size_t i = word.empty() || word[0] != '$' ? 0 : 1;
    if (i == word.size()) {
        return false;
    }
    if (IsDigit(word[i])) {
        return DigitsEnd(word, i) == word.size() && word.size() - i <= 7;
    }
    const std::size_t letters = i;
    while (i < word.size() && IsLetter(word[i])) {
        ++i;
    }
    return i == word.size() && i - letters <= 3;
}

// Any "!", "[", "'" or "#" makes a reference ("'My Sheet'!A1", "A1#"). After that come TRUE and
// FALSE, then the cell shape; anything else, such as TaxRate, is a name.
LexemeKind ClassifyWord(std::string_view word) {
    if (word.find_first_of("!['#") != std::string_view::npos) {
        return LexemeKind::Reference;  // sheet-qualified, external, structured or spilled
    }
    if (EqualsNoCase(word, "TRUE") || EqualsNoCase(word, "FALSE")) {
        return LexemeKind::Logical;
    }
    return IsCell(word) ? LexemeKind::Reference : LexemeKind::Name;
}

// End of a word (name or reference) starting at the position, quoted and bracketed parts and a
// trailing error literal ("Sheet1!#REF!") or spill mark ("A1#") included.
std::size_t WordEnd(std::string_view text, std::size_t at, bool& closed) {
    std::size_t i = at;
    closed = true;
    while (i < text.size() && closed) {
        const char c = text[i];
        if (c == '\'') {
            i = QuotedEnd(text, i, '\'', closed);
        } else if (c == '[') {
            i = BracketEnd(text, i, closed);
        } else if (IsWordPart(c)) {
            ++i;
        } else if (c == '#' && i > at) {
            const std::size_t literal = ErrorLiteralAt(text, i);
            return i + (literal != 0 ? literal : 1);
        } else {
            break;
        }
    }
    return i;
}

// Blanks include line breaks, so "SUM\r\n(" still scans SUM as a call.
bool FollowedByParenthesis(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i < text.size() && text[i] == '(';
}

// A Reference end always qualifies, so "A1:B" also turns B into a reference; numbers and names
// qualify only in whole-column or whole-row shape.
bool IsRangeEnd(const Lexeme& lexeme, std::string_view text) {
    const std::string_view word = text.substr(lexeme.start, lexeme.length);
    switch (lexeme.kind) {
        case LexemeKind::Reference:
            return true;
        case LexemeKind::Number:
        case LexemeKind::Name:
            return IsColumnOrRow(word);
        default:
            return false;
    }
}

// A:C and 2:5 are ranges: their ends are references only next to a range colon.
void MarkWholeColumnsAndRows(std::vector<Lexeme>& lexemes, std::string_view text) {
    for (std::size_t k = 1; k + 1 < lexemes.size(); ++k) {
        if (lexemes[k].kind != LexemeKind::Operator || text[lexemes[k].start] != ':') {
            continue;
        }
        Lexeme& before = lexemes[k - 1];
        Lexeme& after = lexemes[k + 1];
        if (IsRangeEnd(before, text) && IsRangeEnd(after, text)) {
            before.kind = LexemeKind::Reference;
            after.kind = LexemeKind::Reference;
        }
    }
}

}  // namespace

// Folds only a to z, leaving UTF-8 bytes as they are.
void AsciiUpper(std::string& word) {
    for (char& c : word) {
        c = Upper(c);
    }
}

std::vector<Lexeme> ScanFormula(std::string_view text) {
    std::vector<Lexeme> lexemes;
    // The reserve only presizes the vector; it still grows if more lexemes come.
    lexemes.reserve(text.size() / 3 + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Other, length 1, is the fallback; the switch below only sets a kind, so unlisted bytes
        // stay Other.
        Lexeme lexeme{i, 1, LexemeKind::Other, true};
        if (IsBlank(c)) {
            std::size_t end = i + 1;
            while (end < text.size() && IsBlank(text[end])) {
                ++end;
            }
            lexeme = {i, end - i, LexemeKind::Blank, true};
        } else if (c == '"') {
            bool closed = true;
            const std::size_t end = QuotedEnd(text, i, '"', closed);
            lexeme = {i, end - i, LexemeKind::String, closed};
        } else if (c == '#') {
            // A "#" that starts no error literal is a one-byte operator.
            const std::size_t literal = ErrorLiteralAt(text, i);
            lexeme = literal != 0 ? Lexeme{i, literal, LexemeKind::Error, true}
                                  : Lexeme{i, 1, LexemeKind::Operator, true};
        } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
            const std::size_t end = NumberEnd(text, i);
            // "2024!A1" or "3rd_Qtr" continue as words, while "15%" stays a number because "%" is
            // no word part.
            const bool glued = end < text.size() && (IsWordPart(text[end]) || text[end] == '[');
            if (!glued) {
                lexeme = {i, end - i, LexemeKind::Number, true};
            } else {
                // A word that begins with digits (a sheet named 2024, a name like 3rd_Qtr).
                bool closed = true;
                const std::size_t wordEnd = WordEnd(text, i, closed);
                lexeme = {i, wordEnd - i, ClassifyWord(text.substr(i, wordEnd - i)), closed};
            }
        } else if (IsWordStart(c) || c == '\'' || c == '[') {
            bool closed = true;
            const std::size_t end = WordEnd(text, i, closed);
            // A quoted or bracketed start, or an unclosed word, is never a function: "'a(b'!A1"
            // stays a reference even when "(" follows.
            const LexemeKind kind =
                closed && FollowedByParenthesis(text, end) && c != '\'' && c != '['
                    ? LexemeKind::Function
                    : ClassifyWord(text.substr(i, end - i));
            lexeme = {i, end - i, kind, closed};
        } else if (c == '<' && i + 1 < text.size() && (text[i + 1] == '=' || text[i + 1] == '>')) {
            lexeme = {i, 2, LexemeKind::Operator, true};
        } else if (c == '>' && i + 1 < text.size() && text[i + 1] == '=') {
            lexeme = {i, 2, LexemeKind::Operator, true};
        } else {
            switch (c) {
                case '(':
                    lexeme.kind = LexemeKind::Open;
                    break;
                case ')':
                    lexeme.kind = LexemeKind::Close;
                    break;
                case '{':
                    lexeme.kind = LexemeKind::ArrayOpen;
                    break;
                case '}':
                    lexeme.kind = LexemeKind::ArrayClose;
                    break;
                case ',':
                    lexeme.kind = LexemeKind::Comma;
                    break;
                case ';':
                    lexeme.kind = LexemeKind::Semicolon;
                    break;
                case '+':
                case '-':
                case '*':
                case '/':
                case '^':
                case '&':
                case '=':
                case '<':
                case '>':
                case '%':
                case '@':
                case ':':
                    lexeme.kind = LexemeKind::Operator;
                    break;
                default:
                    break;
            }
        }
        lexemes.push_back(lexeme);
        // Moving i to the lexeme's end means each byte is scanned exactly once.
        i = lexeme.End();
    }
    // This pass runs after the scan because each colon needs the lexemes on both sides of it.
    MarkWholeColumnsAndRows(lexemes, text);
    return lexemes;
}

}  // namespace gridmate
