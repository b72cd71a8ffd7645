// One search: the criterion, its parameters, the options, where to look and what to replace with.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "gridmate/search/criterion_info.h"

namespace re2 {
class RE2;
}

namespace gridmate {

// A compiled pattern, shared read-only by every holder; empty when there is no pattern. A failed
// compile is still a pattern: it carries RE2's error code and text.
using CompiledPattern = std::shared_ptr<const re2::RE2>;

// Which text of a cell is searched.
enum LookIn : int {
    LookInText = 1,  // the displayed text
    LookInValue = 2,
    LookInFormula = 3,
    LookInComments = 4,
};

enum SearchWithin : int {
    WithinSelection = 0,
    WithinSheet = 1,
    WithinWorkbook = 2,
};

// What the Selection Helper selects for each match.
enum SelectionShape : int {
    SelectCells = 0,
    SelectEntireRows = 1,
    SelectEntireColumns = 2,
};

// Copies share the compiled pattern. Whoever changes the pattern text, the criterion or the flags
// builds new parameters, which compile afresh.
struct CSearchParams {
    CCriterionInfo criterion;
    std::u16string text1;  // the text to find, for pattern criteria
    std::u16string text2;
    bool matchCase = false;
    bool useRegex = false;
    std::u16string rangeAddress;  // for WithinSelection; may hold several areas
    std::u16string sheetName;     // the sheet rangeAddress refers to
    LookIn lookIn = LookInText;
    SearchWithin within = WithinSelection;
    bool byColumns = false;
    CompiledPattern pattern;  // filled by the first CompileSearchPattern
    SelectionShape selectObject = SelectCells;

    // The UTF-8 copy is what the regular-expression library rewrites with.
    void SetReplacement(std::u16string text);
    const std::u16string& Replacement() const { return replacement_; }
    const std::string& ReplacementUtf8() const { return replacementUtf8_; }

  private:
    std::u16string replacement_;
    std::string replacementUtf8_;
};

// True when text is a base-10 integer: optional leading blanks, an optional sign, then digits
// only. The parameter boxes of integer-only criteria keep nothing else. An empty text is false.
bool IsIntegerText(std::u16string_view text);

}  // namespace gridmate
