#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/formula/token.h"

namespace ExcelFormula {

// Splits the text of a worksheet formula (A1 notation, comma separator, leading "=") into typed
// tokens, and writes tokens back as laid-out or flat text. Parsing never fails: text that cannot be
// placed ends up inside operand or unexpected tokens. One object per editor; not thread-safe.
class Formula {
  public:
    Formula() = default;

    // Replaces the tokens with those of the text. A text that does not begin with "=" or is shorter
    // than two characters after trimming gives no tokens.
    void Parse(std::u16string_view text);

    const TokenList& Tokens() const { return tokens_; }
    // The text given to the last Parse, without the spaces and tabs at its ends.
    const std::u16string& Source() const;

    // One token per line, calls indented by tabs; empty when there are no tokens.
    std::u16string Layout(bool newLineBeforeParenthesis, bool commaOnOwnLine) const;
    // The formula text rebuilt from the tokens; empty when there are none or they hold nothing
    // but blanks. Parsing what it gives and flattening again gives the same text.
    std::u16string Flatten() const;

    // The source and the tokens of one parse in contiguous storage (token.h): the list's pointers
    // share it, so tokens handed out outlive the next Parse, which then starts a store of its own.
    struct Store;

  private:
    void List(bool storeMoved);
    void Resize(std::size_t count);

    std::shared_ptr<Store> store_;
    TokenList tokens_;
    // Handles into the store left over from earlier parses: pointing one at a token again costs
    // no change of the store's use count.
    TokenList spare_;
};

}  // namespace ExcelFormula
