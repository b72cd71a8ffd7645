#pragma once

#include <string_view>

namespace ExcelFormula {

// True when the text is the mantissa of a number in scientific notation up to its "E", so that a
// following sign belongs to the number (1.5E-3). Accepts exactly the texts that the ECMAScript
// regular expression ^[1-9]{1}(\.[0-9]+)?E{1}$ matches; hand-written because std::regex has no
// UTF-16 traits and this runs on every sign the tokenizer meets.
bool MatchesScientificNotation(std::u16string_view text);

}  // namespace ExcelFormula
