#pragma once

#include <string>

#include "gridmate/formula/token.h"

namespace ExcelFormula {

// The two writers behind Formula::Layout and Formula::Flatten, usable on any token sequence. Null
// entries are skipped. Both write the same characters (Flatten leaves out blanks at the end),
// Layout with line breaks and tabs between them; for the tokens of a parsed formula, the flat text
// parses into tokens that write it again.
std::u16string LayoutTokens(const TokenList& tokens, bool newLineBeforeParenthesis,
                            bool commaOnOwnLine);
std::u16string FlattenTokens(const TokenList& tokens);

}  // namespace ExcelFormula
