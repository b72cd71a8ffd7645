// Range: what its cells hold (values, texts, formulas, number formats) and the cells
// SpecialCells picks by it.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "xlsim/number_format.h"
#include "xlsim/sim_objects.h"
#include "xlsim/sim_range.h"

namespace xlsim {

namespace {

// The value Range.Value shows for a stored value: a date under a date format.
Variant ShownValue(const Cell* cell) {
    if (!cell) {
        return {};
    }
    if (cell->value.IsDouble() && IsDateFormat(cell->numberFormat)) {
        const double v = cell->value.AsDouble();
        if (v >= 0 && v < 2958466.0) {
            return Variant::Date(v);
        }
    }
    return cell->value;
}

// The width in pixels of a text in the default font (11-point Calibri at 96 dpi): digits and most
// signs 7 pixels, narrow signs less, wide letters more.
std::int32_t TextPixels(std::u16string_view text) {
    std::int32_t pixels = 0;
    for (const char16_t c : text) {
        switch (c) {
            case u'.':
            case u',':
            case u':':
            case u';':
            case u'\'':
            case u'!':
            case u'i':
            case u'l':
            case u'I':
            case u'j':
            case u' ':
                pixels += 3;
                break;
            case u'-':
            case u'(':
            case u')':
            case u'/':
            case u'[':
            case u']':
                pixels += 4;
                break;
            case u'%':
            case u'@':
            case u'M':
            case u'W':
            case u'm':
            case u'w':
                pixels += 10;
                break;
            default:
                pixels += 7;
        }
    }
    return pixels;
}

// What a cell shows in its column. A number under a format other than General that does not fit
// the column's width shows as "#" signs filling the cell, and so does a negative date or time
// ("####" in Excel's words); General numbers are shortened as in a default-width column, texts
// run over into the next cells. The built-in short date (format 14, "m/d/yyyy" in NumberFormat)
// follows the system's short date format.
std::u16string ShownText(const SimState& state, const Sheet& sheet, std::int32_t column,
                         const Cell* cell) {
    if (cell == nullptr) {
        return {};
    }
    const bool shortDate = cell->numberFormat == u"m/d/yyyy";
    std::u16string text = FormatValue(
        cell->value, shortDate ? std::u16string_view(state.shortDateFormat) : cell->numberFormat);
    const bool number = cell->value.IsDouble() || cell->value.IsInt() || cell->value.IsDate();
    if (!number || cell->numberFormat.empty() || cell->numberFormat == u"General") {
        return text;
    }
    // Padding of 5 pixels; 96 pixels to 72 points.
    const auto room = static_cast<std::int32_t>(sheet.ColumnWidth(column) * 96.0 / 72.0 + 0.5) - 5;
    const bool negativeDate = IsDateFormat(cell->numberFormat) && cell->value.AsDouble() < 0;
    if (!negativeDate && TextPixels(text) <= room) {
        return text;
    }
    return std::u16string(static_cast<std::size_t>(std::max(1, room / 7)), u'#');
}

// Range.Formula of one cell: the formula, or the constant as text.
Variant CellFormula(const Cell* cell) {
    if (!cell) {
        return Variant(std::u16string());
    }
    if (!cell->formula.empty()) {
        return Variant(cell->formula);
    }
    if (cell->value.IsString()) {
        return cell->value;
    }
    return Variant(FormatValue(cell->value, u""));
}

// Rectangles covering sorted cell keys: runs along rows, joined downwards when equal.
std::vector<CellRect> RectsOfCells(const std::vector<std::uint64_t>& keys) {
    std::vector<CellRect> runs;
    for (std::uint64_t key : keys) {
        const auto r = static_cast<std::int32_t>(key >> 16);
        const auto c = static_cast<std::int32_t>(key & 0xFFFF);
        if (!runs.empty() && runs.back().top == r && runs.back().right + 1 == c) {
            runs.back().right = c;
        } else {
            runs.push_back(CellRect::Cell(r, c));
        }
    }
    std::vector<CellRect> rects;
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> open;  // (left, right) -> rect
    for (const CellRect& run : runs) {
        auto it = open.find({run.left, run.right});
        if (it != open.end() && rects[it->second].bottom + 1 == run.top) {
            rects[it->second].bottom = run.top;
        } else {
            open[{run.left, run.right}] = rects.size();
            rects.push_back(run);
        }
    }
    std::stable_sort(rects.begin(), rects.end(), [](const CellRect& a, const CellRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return rects;
}

// Whether Excel accepts the text as a formula. Excel refuses (run-time error 1004, "There's a
// problem with this formula" when typed) a formula with unbalanced parentheses, braces, double
// quotes or quoted sheet names, and one whose operator has no right operand ("=A1+",
// "=SUM(1*)"); this is that check, not a full parser.
bool IsAcceptedFormula(std::u16string_view formula) {
    if (formula.size() < 2 || formula.front() != u'=') {
        return false;
    }
    auto isOperator = [](char16_t c) {
        return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^' || c == u'&' ||
               c == u'=' || c == u'<' || c == u'>';
    };
    int parens = 0, braces = 0;
    char16_t pendingOperator = 0;  // an operator still waiting for its right operand
    for (std::size_t i = 1; i < formula.size(); ++i) {
        const char16_t c = formula[i];
        if (c == u'"' || c == u'\'') {
            // A string or a quoted sheet name, with its quote doubled inside.
            std::size_t j = i + 1;
            for (; j < formula.size(); ++j) {
                if (formula[j] == c) {
                    if (j + 1 < formula.size() && formula[j + 1] == c) {
                        ++j;
                    } else {
                        break;
                    }
                }
            }
            if (j >= formula.size()) {
                return false;
            }
            i = j;
            pendingOperator = 0;
            continue;
        }
        if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') {
            continue;  // a formula may be laid out on lines
        }
        if (c == u'(' || c == u'{') {
            (c == u'(' ? parens : braces)++;
            continue;  // an operand may follow
        }
        if (c == u')' || c == u'}' || c == u',') {
            if (pendingOperator != 0) {
                return false;
            }
            if (c == u')' && --parens < 0) {
                return false;
            }
            if (c == u'}' && --braces < 0) {
                return false;
            }
            continue;
        }
        pendingOperator = isOperator(c) ? c : 0;
    }
    return parens == 0 && braces == 0 && pendingOperator == 0;
}

}  // namespace

InvokeResult RangeObj::Value(Args args) {
    std::int32_t dataType = 0;
    if (!OptInt(args, 0, 10, dataType)) {
        return Fail(hr::kTypeMismatch);
    }
    switch (dataType) {
        case 10:
            return ReadValues(false);
        case 11:
            return ValueXml();
        default:
            return Fail(hr::kExcelError);
    }
}

InvokeResult RangeObj::ReadValues(bool raw) const {
    const CellRect& a = First();
    auto one = [&](std::int32_t row, std::int32_t column) {
        const Cell* cell = sheet_->CellAt(row, column);
        return raw ? (cell ? cell->value : Variant()) : ShownValue(cell);
    };
    // Value reads the first area only: when that is one cell, it is a single value (not an
    // array of one), whatever the other areas hold.
    if (a.IsSingleCell()) {
        return Ok(one(a.top, a.left));
    }
    if (a.CellCount() > 4'000'000) {
        return Fail(hr::kExcelError);  // out of memory, as Excel reports it
    }
    VariantArray array;
    array.rows = static_cast<std::int32_t>(a.RowCount());
    array.columns = static_cast<std::int32_t>(a.ColumnCount());
    array.items.resize(static_cast<std::size_t>(a.CellCount()));
    sheet_->ForEachStoredCell(a, [&](std::int32_t row, std::int32_t column, const Cell&) {
        array.At(row - a.top, column - a.left) = one(row, column);
    });
    return Ok(Variant::Array(std::move(array)));
}

InvokeResult RangeObj::Text(Args) {
    // The text of several cells is Null unless every cell holds the same content under the
    // same format; then it is what the first cell shows.
    const Cell* first = nullptr;
    bool firstSeen = false;
    bool differs = false;
    auto same = [](const Cell* a, const Cell* b) {
        const bool aUsed = a != nullptr && !a->IsUnused();
        const bool bUsed = b != nullptr && !b->IsUnused();
        if (!aUsed || !bUsed) {
            return aUsed == bUsed;
        }
        return a->value == b->value && a->formula == b->formula &&
               a->numberFormat == b->numberFormat;
    };
    std::int64_t stored = 0;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            ++stored;
            if (!firstSeen) {
                first = &cell;
                firstSeen = true;
            } else if (!same(first, &cell)) {
                differs = true;
            }
        });
    }
    if (stored < CellCount() && firstSeen && !same(first, nullptr)) {
        differs = true;  // some cells are empty, others are not
    }
    if (differs) {
        return Ok(Variant::Null());
    }
    const CellRect& a = First();
    return Ok(Variant(ShownText(*state_, *sheet_, a.left, sheet_->CellAt(a.top, a.left))));
}

InvokeResult RangeObj::Formula(Args) {
    const CellRect& a = First();
    if (areas_.size() == 1 && a.IsSingleCell()) {
        return Ok(CellFormula(sheet_->CellAt(a.top, a.left)));
    }
    if (a.CellCount() > 4'000'000) {
        return Fail(hr::kExcelError);
    }
    VariantArray array;
    array.rows = static_cast<std::int32_t>(a.RowCount());
    array.columns = static_cast<std::int32_t>(a.ColumnCount());
    array.items.resize(static_cast<std::size_t>(a.CellCount()), Variant(std::u16string()));
    sheet_->ForEachStoredCell(a, [&](std::int32_t row, std::int32_t column, const Cell& cell) {
        array.At(row - a.top, column - a.left) = CellFormula(&cell);
    });
    return Ok(Variant::Array(std::move(array)));
}

InvokeResult RangeObj::Locked(Args) {
    // True when every cell is locked, False when none is, Null when some are.
    std::int64_t locked = 0;
    for (const CellRect& a : areas_) {
        std::int64_t open = 0;
        for (const CellRect& u : sheet_->unlocked) {
            if (auto part = Intersection(a, u)) {
                open += part->CellCount();
            }
        }
        locked += open == 0 ? a.CellCount() : 0;
        if (open > 0) {
            for (std::int32_t r = a.top; r <= a.bottom; ++r) {
                for (std::int32_t c = a.left; c <= a.right; ++c) {
                    locked += sheet_->IsLocked(r, c) ? 1 : 0;
                }
            }
        }
    }
    if (locked == 0) {
        return Ok(Variant(false));
    }
    return Ok(locked == CellCount() ? Variant(true) : Variant::Null());
}

InvokeResult RangeObj::HasFormula(Args) {
    std::int64_t formulas = 0;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            formulas += cell.formula.empty() ? 0 : 1;
        });
    }
    if (formulas == 0) {
        return Ok(Variant(false));
    }
    return Ok(formulas == CellCount() ? Variant(true) : Variant::Null());
}

InvokeResult RangeObj::NumberFormat(Args) {
    std::optional<std::u16string> common;
    std::int64_t stored = 0;
    bool differs = false;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            ++stored;
            std::u16string f = cell.numberFormat.empty() ? u"General" : cell.numberFormat;
            if (!common) {
                common = std::move(f);
            } else if (*common != f) {
                differs = true;
            }
        });
    }
    if (stored < CellCount()) {
        if (common && *common != u"General") {
            differs = true;
        }
        common = common.value_or(u"General");
    }
    return Ok(differs ? Variant::Null() : Variant(*common));
}

InvokeResult RangeObj::SpecialCells(Args args) {
    std::int32_t type = 0, filter = xl::cell_value::kAll;
    if (!Present(args, 0) || !OptInt(args, 0, 0, type) ||
        !OptInt(args, 1, xl::cell_value::kAll, filter)) {
        return Fail(hr::kExcelError);
    }
    // On a protected sheet Excel refuses SpecialCells ("Unable to get the SpecialCells property
    // of the Range class", run-time error 1004), whatever kind is asked for; the same call works
    // again once the sheet is unprotected.
    if (sheet_->contentsProtected) {
        return Fail(hr::kExcelError);
    }
    // Excel looks at the whole used range when asked about a single cell.
    const CellRect used = sheet_->UsedRange();
    std::vector<CellRect> scope = areas_;
    if (areas_.size() == 1 && areas_.front().IsSingleCell()) {
        scope = {used};
    }
    if (type == xl::cell_type::kVisible) {
        return Ok(Derived(scope));
    }
    if (type == xl::cell_type::kLastCell) {
        return Ok(Derived({CellRect::Cell(used.bottom, used.right)}));
    }
    auto valueKind = [](const Variant& v) {
        switch (v.kind()) {
            case Variant::Kind::Double:
            case Variant::Kind::Int:
            case Variant::Kind::Date:
                return xl::cell_value::kNumbers;
            case Variant::Kind::Bool:
                return xl::cell_value::kLogical;
            case Variant::Kind::Error:
                return xl::cell_value::kErrors;
            default:
                return xl::cell_value::kTextValues;
        }
    };
    std::set<std::uint64_t> found;
    for (const CellRect& area : scope) {
        auto clip = Intersection(area, used);
        if (!clip) {
            continue;
        }
        if (type == xl::cell_type::kBlanks) {
            for (std::int32_t r = clip->top; r <= clip->bottom; ++r) {
                for (std::int32_t c = clip->left; c <= clip->right; ++c) {
                    const Cell* cell = sheet_->CellAt(r, c);
                    if (!cell || !cell->HasContent()) {
                        found.insert(Sheet::Key(r, c));
                    }
                }
            }
            continue;
        }
        sheet_->ForEachStoredCell(*clip, [&](std::int32_t r, std::int32_t c, const Cell& cell) {
            bool take = false;
            if (type == xl::cell_type::kConstants) {
                take = cell.formula.empty() && !cell.value.IsEmpty() &&
                       (valueKind(cell.value) & filter) != 0;
            } else if (type == xl::cell_type::kFormulas) {
                take = !cell.formula.empty() && (valueKind(cell.value) & filter) != 0;
            } else if (type == xl::cell_type::kComments) {
                take = cell.comment.has_value();
            }
            if (take) {
                found.insert(Sheet::Key(r, c));
            }
        });
    }
    if (found.empty()) {
        return Fail(hr::kExcelError);  // "No cells were found."
    }
    return Ok(Derived(RectsOfCells(std::vector<std::uint64_t>(found.begin(), found.end()))));
}

InvokeResult RangeObj::PutValue(Args args) {
    const Variant& value = PutArg(args);
    auto write = [&](Cell& cell, const Variant& v) {
        if (v.IsString()) {
            const std::u16string& s = v.AsString();
            // The text format keeps what is put as it is: no formula, no number. A leading
            // apostrophe is still taken as the mark of a text, not kept in the value.
            if (cell.numberFormat == u"@") {
                cell.formula.clear();
                cell.value = !s.empty() && s.front() == u'\'' ? Variant(s.substr(1)) : v;
                if (cell.value.AsString().empty()) {
                    cell.value = Variant();
                }
                return;
            }
            // Anything else is read as if typed (English, United States): numbers, currency,
            // percentages, dates, times, logical and error values, and formulas, also "-x".
            TypedValue typed = ReadTypedText(s, state_->currentYear);
            if (!typed.formula.empty()) {
                cell.formula = std::move(typed.formula);
                cell.value = Variant();  // no calculation here
                return;
            }
            cell.formula.clear();
            cell.value = typed.value;
            // The format a typed value implies replaces General, and a date or a time replaces a
            // format that shows neither.
            if (!typed.impliedFormat.empty() &&
                (cell.numberFormat.empty() || cell.numberFormat == u"General" ||
                 (IsDateFormat(typed.impliedFormat) && !IsDateFormat(cell.numberFormat)))) {
                cell.numberFormat = typed.impliedFormat;
            }
            if (cell.value.IsString() && cell.value.AsString().empty()) {
                cell.value = Variant();
            }
            return;
        }
        cell.formula.clear();
        cell.value = v.IsDate() || v.IsInt() ? Variant(v.AsDouble()) : v;
        // A date put into a General cell gets the short date format (14, m/d/yyyy with en-US
        // settings), a date with a time of day also the time, a time alone a time format.
        if (v.IsDate() && (cell.numberFormat.empty() || cell.numberFormat == u"General")) {
            const double serial = v.AsDouble();
            cell.numberFormat = serial < 1 ? u"h:mm:ss AM/PM"
                                : serial == static_cast<double>(static_cast<std::int64_t>(serial))
                                    ? u"m/d/yyyy"
                                    : u"m/d/yyyy h:mm";
        }
    };
    if (!value.IsEmpty() && !value.IsNull() && !value.IsBool() && !value.IsNumber() &&
        !value.IsDate() && !value.IsString() && !value.IsError() && !value.IsArray()) {
        return Fail(hr::kTypeMismatch);
    }
    for (const CellRect& a : areas_) {
        if (a.CellCount() > 4'000'000) {
            return Fail(hr::kExcelError);
        }
    }
    // "The cell or chart you're trying to change is on a protected sheet": run-time error 1004,
    // and nothing is written.
    if (sheet_->RefusesChanges(areas_)) {
        return Fail(hr::kExcelError);
    }
    // A formula Excel cannot read is refused (1004) and nothing is written.
    if (value.IsString()) {
        const Cell* first = sheet_->CellAt(First().top, First().left);
        const TypedValue typed = ReadTypedText(value.AsString(), state_->currentYear);
        if (!(first && first->numberFormat == u"@") && !typed.formula.empty() &&
            !IsAcceptedFormula(typed.formula)) {
            return Fail(hr::kExcelError);
        }
    }
    // "Cannot change part of a merged cell" (1004). Of a merged area, only the top-left cell
    // holds a value: what is written to its other cells is dropped.
    if (sheet_->CutsMergedArea(areas_)) {
        return Fail(hr::kExcelError);
    }
    for (const CellRect& a : areas_) {
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                if (sheet_->IsHiddenMergedCell(r, c)) {
                    continue;
                }
                Variant v = value;
                if (value.IsArray()) {
                    // An array of one row (or column) is repeated down (or across) the range;
                    // beyond a larger array's size the cells get #N/A.
                    const VariantArray& arr = value.AsArray();
                    const std::int32_t i = arr.rows == 1 ? 0 : r - a.top;
                    const std::int32_t j = arr.columns == 1 ? 0 : c - a.left;
                    v = i < arr.rows && j < arr.columns ? arr.At(i, j) : ErrorValue(CellError::NA);
                }
                write(sheet_->Touch(r, c), v);
                sheet_->Prune(r, c);
            }
        }
    }
    state_->Raise(xl::event::kSheetChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

InvokeResult RangeObj::PutNumberFormat(Args args) {
    const Variant& value = PutArg(args);
    if (!value.IsString()) {
        return Fail(hr::kTypeMismatch);
    }
    if (sheet_->RefusesChanges(areas_)) {
        return Fail(hr::kExcelError);  // formatting locked cells of a protected sheet
    }
    for (const CellRect& a : areas_) {
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                sheet_->Touch(r, c).numberFormat =
                    value.AsString() == u"General" ? u"" : value.AsString();
                sheet_->Prune(r, c);
            }
        }
    }
    return Ok();
}

InvokeResult RangeObj::ClearContents(Args) {
    if (sheet_->RefusesChanges(areas_) || sheet_->CutsMergedArea(areas_)) {
        return Fail(hr::kExcelError);
    }
    for (const CellRect& a : areas_) {
        std::vector<std::pair<std::int32_t, std::int32_t>> hit;
        sheet_->ForEachStoredCell(
            a, [&](std::int32_t r, std::int32_t c, const Cell&) { hit.emplace_back(r, c); });
        for (auto [r, c] : hit) {
            Cell* cell = sheet_->CellAt(r, c);
            cell->value = Variant();
            cell->formula.clear();
            sheet_->Prune(r, c);
        }
    }
    state_->Raise(xl::event::kSheetChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

}  // namespace xlsim
