#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

// What a piece of formula text is, as the editor colours and checks it. The scanner works on the
// editor's UTF-8 text; positions and lengths count bytes, and every byte belongs to exactly one
// lexeme.
enum class LexemeKind : std::uint8_t {
    Blank,       // spaces, tabs and line breaks
    Operator,    // + - * / ^ & = < > <= >= <> % @ : and a stray #
    Open,        // (
    Close,       // )
    ArrayOpen,   // {
    ArrayClose,  // }
    Comma,       // , (argument separator or union)
    Semicolon,   // ; (row separator of an array constant)
    Number,      // 12, 1.5E-3, .5
    String,      // "text" with doubled quotes inside
    Error,       // #N/A and the other error literals
    Logical,     // TRUE, FALSE
    Function,    // a name followed, after blanks only, by "("
    Name,        // a defined name or any other word that is no reference
    Reference,   // A1, $B$4, A:A, 1:3, Sheet1!A1, 'My sheet'!A1:B2, [Book]Sheet!A1, Table[Col]
    Other,       // a byte that fits nowhere
};

struct Lexeme {
    std::size_t start = 0;
    std::size_t length = 0;
    LexemeKind kind = LexemeKind::Other;
    // False for a string, quoted sheet name or bracket that the text ends inside.
    bool closed = true;

    std::size_t End() const { return start + length; }
};

// Cuts formula text into lexemes, in order, covering every byte. Never fails: text that fits no
// rule becomes Name or Other lexemes. A leading "=" is an operator like any other.
std::vector<Lexeme> ScanFormula(std::string_view text);

// Upper-cases the ASCII letters of a word; function names compare without regard to case.
void AsciiUpper(std::string& word);

}  // namespace gridmate
