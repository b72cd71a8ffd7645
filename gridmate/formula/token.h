#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// The text of a token. The tokenizer makes it a view into the formula text it keeps with the
// tokens (or into a constant), so that parsing allocates nothing per token; a text given as a
// string is kept by the token itself. Reads like a std::u16string_view.
class TokenText {
  public:
    static constexpr std::size_t npos = std::u16string_view::npos;

    TokenText() = default;
    TokenText(std::u16string text)
        : owned_(std::make_shared<const std::u16string>(std::move(text))) {
        data_ = owned_->data();
        size_ = owned_->size();
    }
    static TokenText View(std::u16string_view text) {
        TokenText t;
        t.data_ = text.data();
        t.size_ = text.size();
        return t;
    }

    std::u16string_view view() const { return std::u16string_view(data_, size_); }
    operator std::u16string_view() const { return view(); }
    std::u16string str() const { return std::u16string(view()); }

    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }
    std::size_t length() const { return size(); }
    char16_t front() const { return view().front(); }
    char16_t back() const { return view().back(); }
    char16_t operator[](std::size_t i) const { return view()[i]; }
    auto begin() const { return view().begin(); }
    auto end() const { return view().end(); }
    std::size_t find(std::u16string_view part, std::size_t from = 0) const {
        return view().find(part, from);
    }
    std::size_t find(char16_t c, std::size_t from = 0) const { return view().find(c, from); }
    std::size_t find_first_of(std::u16string_view set, std::size_t from = 0) const {
        return view().find_first_of(set, from);
    }
    std::size_t find_first_not_of(std::u16string_view set, std::size_t from = 0) const {
        return view().find_first_not_of(set, from);
    }

    friend bool operator==(const TokenText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const TokenText& a, const TokenText& b) { return a.view() == b.view(); }

  private:
    const char16_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::shared_ptr<const std::u16string> owned_;  // a text of its own; shared by copies
};

// One piece of a formula. The tokens of a parse live together in one store, shared by the token
// list's pointers; a token is never copied once made, and the classification pass changes them in
// place.
struct Token {
    TokenText text;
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
