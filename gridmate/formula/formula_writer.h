#pragma once

#include <string>

#include "gridmate/formula/token.h"

namespace ExcelFormula {

// The two writers behind Formula::Layout and Formula::Flatten, usable on any token sequence. Null
// entries are skipped.
std::u16string LayoutTokens(const TokenList& tokens, bool newLineBeforeParenthesis,
                            bool commaOnOwnLine);
std::u16string FlattenTokens(const TokenList& tokens);

}  // namespace ExcelFormula
