// The parameters of the seven text operations, as the Text settings page reads them from its
// controls. Number fields hold -1 when their box is empty or not a number.
#pragma once

#include <cstdint>
#include <string>

#include "gridmate/search/search_params.h"

namespace gridmate {

// Also the item data of the Text dialog's operation list.
enum class TextOperation : std::int32_t {
    None = 0,
    AddText = 1,
    Extract = 2,
    Delete = 3,
    ChangeCase = 4,
    ReverseText = 5,
    Replace = 6,
    SortValues = 7,
};

// Which text of a cell is worked on; also the item data of the dialog's treat-as list.
enum class TreatCellsAs : std::int32_t {
    DisplayedText = 1,
    Value = 2,
    Formula = 3,  // empty for a cell without a formula
};

struct AddTextParams {
    std::u16string prefix;
    std::u16string suffix;
    std::u16string beforeCapital;
    std::u16string insertText;
    std::int32_t insertPosition = -1;
};

// One Extract or Replace rule. The compiled pattern is cached on first use and serves every cell
// until the rule is set again.
struct PatternRule {
    std::u16string caption;  // shown in the rule lists only
    std::u16string findPattern;
    bool wildcard = false;
    bool regex = true;            // the opposite of wildcard
    std::u16string replacement;   // Replace only
    bool commaDelimited = false;  // Replace only: "a,b" finds a or b

    // Filled by the first compile: compiled tells an empty pattern (pattern null) from one not yet
    // compiled; a failed compile keeps RE2's error in pattern.
    bool compiled = false;
    CompiledPattern pattern;
    std::string replacementUtf8;
};

struct DeleteParams {
    bool deleteExcessiveSpaces = false;
    bool deleteLeadingSpaces = false;
    bool deleteTrailingSpaces = false;
    bool deleteAllSpaces = false;
    bool deleteNumbers = false;
    bool deleteTextCharacters = false;
    bool deleteEnglishLetters = false;
    bool deleteNonPrinting = false;
    bool deleteSymbols = false;
    std::u16string customChars;
    std::u16string customWord;
    std::int32_t firstN = -1;
    std::int32_t lastN = -1;
    std::int32_t from = -1;
    std::int32_t to = -1;
};

struct ChangeCaseParams {
    bool upper = true;
    bool lower = false;
    bool cellStart = false;
    bool wordStart = false;
    bool sentenceStart = false;
    bool keepWords = false;
    std::u16string keepWordList;  // words separated by commas, used exactly as written
};

// The separator of Reverse Text (and, without none, of Sort).
struct SeparatorChoice {
    bool none = true;
    bool space = false;
    bool comma = false;
    bool lineBreak = false;
    bool semicolon = false;
    bool other = false;
    std::u16string otherText;  // only its first character counts
};

struct SortParams {
    bool space = true;
    bool comma = false;
    bool lineBreak = false;
    bool semicolon = false;
    bool alphaAscending = true;
    bool alphaDescending = false;
    bool numericAscending = false;
    bool numericDescending = false;
    bool other = false;
    std::u16string otherText;
};

}  // namespace gridmate
