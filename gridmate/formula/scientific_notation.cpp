#include "gridmate/formula/scientific_notation.h"

namespace ExcelFormula {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

bool MatchesScientificNotation(std::u16string_view text) {
    // Shortest match is "1E": a leading digit 1-9 and the final "E".
    if (text.size() < 2 || text.back() != u'E' || text.front() < u'1' || text.front() > u'9') {
        return false;
    }
    const std::u16string_view middle = text.substr(1, text.size() - 2);
    if (middle.empty()) {
        return true;
    }
    // Optional fraction: a point and at least one digit.
    if (middle.front() != u'.' || middle.size() < 2) {
        return false;
    }
    for (const char16_t c : middle.substr(1)) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace ExcelFormula
