#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ExcelFormula {

enum class TokenType : std::int32_t {
    Operand = 0,
    Function = 1,
    Array = 2,
    ArrayRow = 3,
    Subexpression = 4,
    Argument = 5,
    OperatorPrefix = 6,
    OperatorInfix = 7,
    OperatorPostfix = 8,
    Whitespace = 9,
    Unexpected = 10,
};

enum class TokenSubtype : std::int32_t {
    Nothing = 0,
    Start = 1,
    Stop = 2,
    Text = 3,
    Number = 4,
    Logical = 5,
    Error = 6,
    Range = 7,
    Math = 8,
    Concatenation = 9,
    Intersection = 10,
    Union = 11,
};

// One piece of a formula. Tokens are shared between the token lists and the nesting stack and are
// never copied once made; the classification pass changes them in place.
struct Token {
    std::u16string text;
    TokenType type = TokenType::Operand;
    TokenSubtype subtype = TokenSubtype::Nothing;

    bool IsStart() const { return subtype == TokenSubtype::Start; }
    bool IsStop() const { return subtype == TokenSubtype::Stop; }
    // Function calls and parenthesised subexpressions are the tokens the layout indents for.
    bool IsCall() const { return type == TokenType::Function || type == TokenType::Subexpression; }
};

using TokenPtr = std::shared_ptr<Token>;
using TokenList = std::vector<TokenPtr>;

}  // namespace ExcelFormula
