#include "gridmate/search/cell_criteria.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/pattern.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// The numeric criteria read what the cell shows, which is only fetched under Look in Text; under
// another Look in they read an empty text.
bool ReadShownText(const CSearchParams& params, ICellView& cell, std::u16string& text) {
    if (params.lookIn != LookInText) {
        text.clear();
        return true;
    }
    return cell.DisplayedText(text);
}

// The target of the cell's first hyperlink: its address, or its sub-address when it has none.
bool ReadLinkText(const DispatchRef& cell, std::u16string& text) {
    text.clear();
    const DispatchRef links = cell.Get(xl::range::kHyperlinks).Object();
    std::int32_t count = 0;
    if (!links.GetInt(xl::collection::kCount, count) || count < 1) {
        return false;
    }
    const DispatchRef link = links.Get(xl::collection::kItem, {Variant(1)}).Object();
    const InvokeResult address = link.Get(xl::hyperlink::kAddress);
    if (address.ok() && address.value.IsString() && !address.value.AsString().empty()) {
        text = address.value.AsString();
        return true;
    }
    const InvokeResult sub = link.Get(xl::hyperlink::kSubAddress);
    if (sub.ok() && sub.value.IsString()) {
        text = sub.value.AsString();
    }
    return !text.empty();
}

}  // namespace

bool ReadCellText(const DispatchRef& cell, LookIn lookIn, std::u16string& text) {
    CSingleCellView view(cell);
    return ReadCellText(view, lookIn, text);
}

bool ReadCellText(ICellView& cell, LookIn lookIn, std::u16string& text) {
    switch (lookIn) {
        case LookInText:
            return cell.DisplayedText(text);
        case LookInValue:
            return cell.ValueText(text);
        case LookInFormula:
            return cell.FormulaText(text);
        case LookInComments:
            return cell.CommentText(text);
    }
    text.clear();
    return false;
}

bool CellAccepted(CSearchParams& params, const DispatchRef& cell) {
    CSingleCellView view(cell);
    return CellAccepted(params, view);
}

bool CellAccepted(CSearchParams& params, ICellView& cell) {
    const int id = params.criterion.id;
    std::u16string text;
    if (UsesPattern(id)) {
        if (params.text1.empty() || !ReadCellText(cell, params.lookIn, text)) {
            return false;
        }
        return TextMatches(params, text) != IsNegativeTextCriterion(id);
    }
    switch (id) {
        case IDS_CRIT_TEXT_LENGTH: {
            if (!ReadShownText(params, cell, text)) {
                return false;
            }
            const auto length = static_cast<std::int64_t>(text.size());
            return IntegerReading(params.text1) <= length && length <= IntegerReading(params.text2);
        }
        case IDS_CRIT_BETWEEN:
        case IDS_CRIT_NOT_BETWEEN: {
            if (!ReadShownText(params, cell, text)) {
                return false;
            }
            const double x = NumberReading(text);
            const bool between =
                NumberReading(params.text1) <= x && x <= NumberReading(params.text2);
            return between == (id == IDS_CRIT_BETWEEN);
        }
        case IDS_CRIT_GREATER_OR_EQUAL:
        case IDS_CRIT_LESS_OR_EQUAL: {
            if (!ReadShownText(params, cell, text)) {
                return false;
            }
            const double x = NumberReading(text);
            const double bound = NumberReading(params.text1);
            return id == IDS_CRIT_GREATER_OR_EQUAL ? bound <= x : bound >= x;
        }
        case IDS_CRIT_ODD_NUMBERS:
        case IDS_CRIT_EVEN_NUMBERS: {
            if (!ReadShownText(params, cell, text)) {
                return false;
            }
            const std::int32_t n = IntegerReading(text);
            return id == IDS_CRIT_ODD_NUMBERS ? n % 2 != 0 : n != 0 && n % 2 == 0;
        }
        case IDS_CRIT_FALSE:
        case IDS_CRIT_TRUE:
            return ReadShownText(params, cell, text) &&
                   text == (id == IDS_CRIT_TRUE ? u"TRUE" : u"FALSE");
        case IDS_CRIT_FORMULA_REF_FILE:
        case IDS_CRIT_FORMULA_REF_SHEET: {
            if (!cell.FormulaText(text)) {
                return false;
            }
            const bool file = Contains(text, u":\\");
            return id == IDS_CRIT_FORMULA_REF_FILE ? file : !file && Contains(text, u"!");
        }
        case IDS_CRIT_MERGED_CELLS:
        case IDS_CRIT_UNMERGED_CELLS: {
            bool merged = false;
            if (!cell.MergeCells(merged)) {
                return false;
            }
            return merged == (id == IDS_CRIT_MERGED_CELLS);
        }
        case IDS_CRIT_LINK_TO_SHEET:
        case IDS_CRIT_LINK_TO_FILE:
        case IDS_CRIT_LINK_TO_WEB: {
            if (!ReadLinkText(cell.Object(), text)) {
                return false;
            }
            const bool web = Contains(text, u"://") || Contains(text, u"mailto:");
            if (id == IDS_CRIT_LINK_TO_WEB) {
                return web;
            }
            const bool sheet = Contains(text, u"!");
            return id == IDS_CRIT_LINK_TO_SHEET ? sheet : !sheet && !web;
        }
        default:
            return false;
    }
}

double NumberReading(std::u16string_view text) {
    std::string kept;
    for (char16_t c : text) {
        if (IsDigit(c) || c == u'+' || c == u'-' || c == u'.') {
            kept.push_back(static_cast<char>(c));
        } else if (c == u'e' || c == u'E' || c == u'd' || c == u'D') {
            kept.push_back('e');
        }
    }
    // from_chars reads the longest valid number but takes no plus sign.
    const char* first = kept.data();
    const char* last = first + kept.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last || *first == '+' || *first == '-') {
        return 0;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // As the runtime does: infinity for an overflow, zero for an underflow.
        const std::string_view number(first, static_cast<std::size_t>(end - first));
        const std::size_t e = number.find('e');
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

std::int32_t IntegerReading(std::u16string_view text) {
    std::size_t i = 0;
    auto kept = [&](char16_t c) { return IsDigit(c) || c == u'+' || c == u'-'; };
    auto next = [&]() -> int {
        while (i < text.size() && !kept(text[i])) {
            ++i;
        }
        return i < text.size() ? text[i++] : -1;
    };
    int c = next();
    bool negative = false;
    if (c == u'+' || c == u'-') {
        negative = c == u'-';
        c = next();
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (c >= u'0' && c <= u'9') {
        value = std::min(value * 10 + (c - u'0'), kLimit);
        c = next();
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace gridmate
