/*
 * Reads and writes Excel through its automation objects for the tool windows: cell texts in
 * several forms, addresses, workbooks, sheets and ranges looked up by name, cell writes,
 * special-cell searches, moves of the selection and screen geometry. One WorksheetAccess, reached
 * through Instance, holds the application object, the desktop, a progress factory and the cached
 * screen resolution. Free helpers read A1 references and number formats so that a lookup or a
 * value text can be decided without further calls. Geometry goes from a range to the first window
 * of its workbook, then to the pane that shows the cell, then to the pane's point-to-pixel
 * conversions; KeepOffCell uses this to move a tool window off the cell before notifying it. A
 * failed call gives an empty result or false.
 */
#include "gridmate/worksheet/worksheet_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/scoped_flag.h"
#include "gridmate/worksheet/cell_kind_walk.h"
#include "gridmate/worksheet/range_union.h"

namespace gridmate {

namespace xl = excel;

namespace {

// snprintf cuts the text at 63 characters, enough for the short numbers and times formatted here.
std::u16string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return AsciiToU16(buffer);
}

// Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External).
InvokeResult AddressOf(const DispatchRef& range, std::int32_t style) {
    return range.Get(xl::range::kAddress,
                     {Variant(true), Variant(true), Variant(style), Variant(false)});
}

// A failed call or an answer that is not a string gives empty text.
std::u16string StringOf(const InvokeResult& r) {
    return r.ok() && r.value.IsString() ? r.value.AsString() : std::u16string();
}

// How many of the letters m, h and s the format's codes use. Quoted text, escaped characters
// (and the characters after _ and *, which also stand for themselves) and bracketed colours,
// conditions and locales are literal; elapsed-time brackets such as [h] or [mm] are codes.
int TimeLetterCount(std::u16string_view format) {
    bool m = false, h = false, s = false;
    auto note = [&](char16_t c) {
        m = m || c == u'm';
        h = h || c == u'h';
        s = s || c == u's';
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // A quoted run is skipped up to its closing quote, or to the end when there is none.
        if (c == u'"') {
            const std::size_t end = format.find(u'"', i + 1);
            i = end == std::u16string_view::npos ? format.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the one character that follows, which is literal.
            ++i;
        } else if (c == u'[') {
            const std::size_t end = format.find(u']', i + 1);
            const std::u16string_view inside = format.substr(
                i + 1, (end == std::u16string_view::npos ? format.size() : end) - i - 1);
            // Only a bracket that holds one letter repeated counts: "[hh]" notes h and "[mm]"
            // notes m, while "[Red]" or "[$-409]" note nothing. Example: "[h]:mm" counts 2,
            // "h:mm:ss" counts 3, "mm/dd/yyyy" counts 1.
            if (!inside.empty() &&
                (inside.front() == u'h' || inside.front() == u'm' || inside.front() == u's') &&
                inside.find_first_not_of(inside.front()) == std::u16string_view::npos) {
                note(inside.front());
            }
            i = end == std::u16string_view::npos ? format.size() : end;
        } else {
            note(c);
        }
    }
    return (m ? 1 : 0) + (h ? 1 : 0) + (s ? 1 : 0);
}

// One side of an A1 reference: a cell ("$B$2"), a column ("C") or a row ("$5").
enum class RefPart { Invalid, Cell, Column, Row };

// Reads an optional $, then at most three letters in either case, then an optional $ (only after
// letters), then digits, and it must use up the whole text. Example: "XFE" is column 16385 and so
// Invalid, "$B$0" has row 0 and is Invalid, "3B" stops at B and is Invalid, "$5" is a Row and "C"
// is a Column.
RefPart ReadRefPart(std::u16string_view p) {
    std::size_t i = 0;
    if (i < p.size() && p[i] == u'$') {
        ++i;
    }
    std::int32_t column = 0;
    std::size_t letters = 0;
    for (; i < p.size() && ((p[i] >= u'A' && p[i] <= u'Z') || (p[i] >= u'a' && p[i] <= u'z'));
         ++i, ++letters) {
        if (letters == 3) {
            return RefPart::Invalid;  // past XFD
        }
        column = column * 26 + ((p[i] | 0x20) - u'a' + 1);
    }
    if (column > 16384) {
        return RefPart::Invalid;
    }
    if (letters > 0 && i < p.size() && p[i] == u'$') {
        ++i;
    }
    std::int32_t row = 0;
    std::size_t digits = 0;
    // Digits stop being taken once the row passes 1048576, so the number cannot overflow; the
    // digits left over leave i short of the end and the part is Invalid.
    for (; i < p.size() && p[i] >= u'0' && p[i] <= u'9' && row <= 1048576; ++i, ++digits) {
        row = row * 10 + (p[i] - u'0');
    }
    if (i != p.size() || (digits > 0 && (row < 1 || row > 1048576))) {
        return RefPart::Invalid;
    }
    return letters && digits ? RefPart::Cell
           : letters         ? RefPart::Column
           : digits          ? RefPart::Row
                             : RefPart::Invalid;
}

// An A1 reference that names no sheet ("B2", "$A$1:C3", "A:C", "2:5"). Names never look like
// one, so Excel reads it as cells of whichever sheet it is asked on.
bool IsPlainReference(std::u16string_view text) {
    // Without a colon only a cell counts, so "C" or "5" alone are not plain. With a colon both
    // sides must be the same kind: "A:C" and "2:5" are plain, "A1:C" is not. A text with a comma
    // never is.
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
        return ReadRefPart(text) == RefPart::Cell;
    }
    const RefPart first = ReadRefPart(text.substr(0, colon));
    return first != RefPart::Invalid && first == ReadRefPart(text.substr(colon + 1));
}

}  // namespace

// The object is never deleted, so no destruction at process exit can touch it or its Excel
// objects.
WorksheetAccess& WorksheetAccess::Instance() {
    static WorksheetAccess* instance = new WorksheetAccess();  // lives until the process ends
    return *instance;
}

// The cached resolution is cleared so that PointsToPixels reads it again from the new desktop.
void WorksheetAccess::SetDesktop(std::shared_ptr<IDesktopInfo> desktop) {
    desktop_ = std::move(desktop);
    dpiX_ = dpiY_ = 0;
}

// ---- texts ----

bool WorksheetAccess::IsRange(const DispatchRef& object) {
    // Only a Range has areas; asking for the member's id calls nothing in Excel.
    return object && object.GetIdOfName(u"Areas").status == hr::kOk;
}

// Selection can be an object other than a range; such a selection gives an empty result.
DispatchRef WorksheetAccess::SelectedRange() const {
    DispatchRef selection = application_.Get(xl::application::kSelection).Object();
    return IsRange(selection) ? selection : DispatchRef();
}

std::u16string WorksheetAccess::ValueText(const DispatchRef& cell) const {
    std::u16string text;
    TryValueText(cell, text);
    return text;
}

// Reads NumberFormat, Value2 and Value, and Range.Text only when the plan asks for it; any failed
// read leaves the text empty and returns false. A Text of only '#' characters, a column too narrow
// to show the value, is replaced by the value formatted with the cell's local format.
bool WorksheetAccess::TryValueText(const DispatchRef& cell, std::u16string& text) const {
    text.clear();
    if (!cell) {
        return false;
    }
    const InvokeResult format = cell.Get(xl::range::kNumberFormat);
    if (!format.ok()) {
        return false;
    }
    InvokeResult value2 = cell.Get(xl::range::kValue2);
    if (!value2.ok()) {
        return false;
    }
    const InvokeResult value = cell.Get(xl::range::kValue, {Variant::Missing()});
    if (!value.ok()) {
        return false;
    }
    ValueTextPlan plan = PlanValueText(format.value, value2.value, value.value);
    if (plan.needsText) {
        const InvokeResult shownText = cell.Get(xl::range::kText);
        if (!shownText.ok()) {
            return false;
        }
        plan.shown = IsColumnTooNarrowText(shownText.value) ? TextOfValue(cell, value2.value)
                                                            : shownText.value;
        if (plan.shown.IsEmpty()) {
            return false;  // "####", and its value's text could not be had
        }
    }
    text = ValueTextOf(plan.shown);
    return true;
}

// Example: "###" is true, "#1" and "" are false, and a non-string is false.
bool IsColumnTooNarrowText(const Variant& shown) {
    return shown.IsString() && !shown.AsString().empty() &&
           shown.AsString().find_first_not_of(u'#') == std::u16string::npos;
}

// Formats Value2 with WorksheetFunction.Text and the cell's NumberFormatLocal, with the member ids
// looked up by name. Any step that fails gives an empty Variant, which TryValueText treats as
// failure.
Variant WorksheetAccess::TextOfValue(const DispatchRef& cell, const Variant& value2) const {
    const IdResult localId = cell.GetIdOfName(u"NumberFormatLocal");
    if (localId.status != hr::kOk) {
        return {};
    }
    const InvokeResult format = cell.Get(localId.id);
    const DispatchRef& app = application_;
    const IdResult functionsId = app.GetIdOfName(u"WorksheetFunction");
    if (!format.ok() || !format.value.IsString() || functionsId.status != hr::kOk) {
        return {};
    }
    const DispatchRef functions = app.Get(functionsId.id).Object();
    const IdResult textId = functions.GetIdOfName(u"Text");
    if (textId.status != hr::kOk) {
        return {};
    }
    const InvokeResult text = functions.Call(textId.id, {value2, format.value});
    return text.ok() && text.value.IsString() ? text.value : Variant();
}

// Starts from Value2. A number under a format with at least two of m, h and s becomes an hh:mm:ss
// text; "mm/dd" counts one letter and so leaves the number as it is. Range.Text is needed when
// Value is a date, when the format has a '%' (D2's 0.25 under "0%"), or when the value is logical;
// that text then replaces whatever shown holds.
ValueTextPlan PlanValueText(const Variant& format, const Variant& value2, const Variant& value) {
    const std::u16string_view formatText =
        format.IsString() ? std::u16string_view(format.AsString()) : std::u16string_view();
    ValueTextPlan plan{value2, false};
    // Only a number reads as a time; a text stays the text it is.
    if (TimeLetterCount(formatText) >= 2 && (plan.shown.IsNumber() || plan.shown.IsDate())) {
        const ClockTime t = ClockTimeOfOleDate(plan.shown.AsDouble());
        plan.shown = Variant(Printf("%02d:%02d:%02d", t.hour, t.minute, t.second));
    }
    // Logical values show as Excel displays them (TRUE or FALSE).
    plan.needsText =
        value.IsDate() || formatText.find(u'%') != std::u16string_view::npos || plan.shown.IsBool();
    return plan;
}

// When Value is a date or Value2 is logical, PlanValueText asks for Range.Text whatever the format
// is, so the format need not be read.
bool ValueTextNeedsFormat(const Variant& value2, const Variant& value) {
    return !value.IsDate() && !value2.IsBool();
}

// %.15G keeps 15 significant digits with an upper-case exponent: 0.1 gives "0.1" and 1e20 gives
// "1E+20". Kinds other than string and number give empty text.
std::u16string ValueTextOf(const Variant& shown) {
    switch (shown.kind()) {
        case Variant::Kind::String:
            return shown.AsString();
        case Variant::Kind::Int:
            return Printf("%d", shown.AsInt());
        case Variant::Kind::Double:
        case Variant::Kind::Date:
            return Printf("%.15G", shown.AsDouble());
        default:
            return {};
    }
}

std::u16string WorksheetAccess::DisplayedText(const DispatchRef& range) const {
    return range.GetText(xl::range::kText);
}

// True whenever Range.Text could be read, even when its answer is not a string and the text is
// therefore empty.
bool WorksheetAccess::TryDisplayedText(const DispatchRef& range, std::u16string& text) const {
    const InvokeResult r = range.Get(xl::range::kText);
    text = StringOf(r);
    return r.ok();
}

std::u16string WorksheetAccess::FormulaText(const DispatchRef& range) const {
    std::u16string formula;
    TryFormulaText(range, formula);
    return formula;
}

// Only a text that begins with '=' is kept, so a constant cell gives empty text and true.
bool WorksheetAccess::TryFormulaText(const DispatchRef& range, std::u16string& text) const {
    const InvokeResult r = range.Get(xl::range::kFormula);
    text = StringOf(r);
    if (text.empty() || text.front() != u'=') {
        text.clear();
    }
    return r.ok();
}

std::u16string WorksheetAccess::CommentText(const DispatchRef& range) const {
    std::u16string text;
    TryCommentText(range, text);
    return text;
}

// A cell without a comment gives empty text and true. The comment's Text is read by passing all
// three of its arguments as Missing.
bool WorksheetAccess::TryCommentText(const DispatchRef& range, std::u16string& text) const {
    text.clear();
    const InvokeResult r = range.Get(xl::range::kComment);
    if (!r.ok()) {
        return false;
    }
    const DispatchRef comment = r.Object();
    if (!comment) {
        return true;
    }
    const Variant m = Variant::Missing();
    const InvokeResult commentText = comment.Call(xl::comment::kText, {m, m, m});
    text = StringOf(commentText);
    return commentText.ok();
}

// A text with a comma names several areas and goes to AreasAddressText. For one area the merge
// area's address is returned: B1 inside a merged A1:B2 gives "$A$1:$B$2", and an unmerged cell's
// merge area is the cell itself.
std::u16string WorksheetAccess::AddressText(const DispatchRef& range) const {
    const InvokeResult address = AddressOf(range, xl::reference_style::kA1);
    if (!address.ok() || !address.value.IsString()) {
        return {};
    }
    const std::u16string& text = address.value.AsString();
    if (text.find(u',') != std::u16string::npos) {
        return AreasAddressText(range, text);
    }
    // A cell inside a merged area stands for the whole area.
    const DispatchRef area = range.Get(xl::range::kMergeArea).Object();
    const InvokeResult areaAddress = AddressOf(area, xl::reference_style::kA1);
    if (!areaAddress.ok() || !areaAddress.value.IsString()) {
        return {};
    }
    return areaAddress.value.AsString() != address.value.AsString() ? areaAddress.value.AsString()
                                                                    : address.value.AsString();
}

// Each A1 area address holds no comma, so the commas count the areas that the text names.
std::u16string WorksheetAccess::AreasAddressText(const DispatchRef& range,
                                                 const std::u16string& text) const {
    // Excel's Address text ends after 255 characters, leaving out the areas that do not fit:
    // when it names fewer areas than the range has, the text is made from the areas one by one.
    const auto named = std::count(text.begin(), text.end(), u',') + 1;
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t count = 0;
    if (!areas.GetInt(xl::collection::kCount, count)) {
        return {};
    }
    if (count <= named) {
        return text;
    }
    std::u16string whole;
    for (std::int32_t i = 1; i <= count; ++i) {
        const DispatchRef area = areas.Get(xl::collection::kItem, {Variant(i)}).Object();
        const InvokeResult areaAddress = AddressOf(area, xl::reference_style::kA1);
        if (!areaAddress.ok() || !areaAddress.value.IsString()) {
            return {};
        }
        if (i > 1) {
            whole += u',';
        }
        whole += areaAddress.value.AsString();
    }
    return whole;
}

std::u16string WorksheetAccess::SheetNameOf(const DispatchRef& range) const {
    return range.Get(xl::range::kWorksheet).Object().GetText(xl::worksheet::kName);
}

std::u16string WorksheetAccess::ActiveSheetName() const {
    return application_.Get(xl::application::kActiveSheet).Object().GetText(xl::worksheet::kName);
}

// A merged active cell is reported as its whole merged area.
std::u16string WorksheetAccess::ActiveCellAddress() const {
    const DispatchRef cell = application_.Get(xl::application::kActiveCell).Object();
    return cell ? AddressText(cell) : std::u16string();
}

// ---- positions ----

RowColumn WorksheetAccess::RowColumnOf(const DispatchRef& range) const {
    // Reads the R1C1 address: for "R5C3", the digits before C become the row and the digits after
    // it the column. ok stays false when no digits follow C, for example when the address could
    // not be read. Non-ASCII characters become '?', which atoi does not read.
    RowColumn rc;
    const std::u16string text = StringOf(AddressOf(range, xl::reference_style::kR1C1));
    std::string collected;
    for (char16_t c : text) {
        if (c == u'R') {
            continue;
        }
        if (c == u'C') {
            rc.row = std::atoi(collected.c_str());
            collected.clear();
            continue;
        }
        collected.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    if (!collected.empty()) {
        rc.column = std::atoi(collected.c_str());
        rc.ok = true;
    }
    return rc;
}

RowColumn WorksheetAccess::RowColumnAt(std::u16string_view address,
                                       std::u16string_view sheetName) const {
    const DispatchRef range = FindRange(address, sheetName, u"");
    return range ? RowColumnOf(range) : RowColumn{};
}

// ---- lookup ----

WorksheetAccess::Lookup WorksheetAccess::LookupByName(const DispatchRef& collection,
                                                      std::u16string_view name, DispatchRef& out) {
    // Walks Item(1) to Item(Count) and compares names exactly, case included; the first match
    // wins. A failed Count or Name read gives Failed, and a walk with no match gives NotFound.
    out.Reset();
    std::int32_t n = 0;
    if (!collection.GetInt(xl::collection::kCount, n)) {
        return Lookup::Failed;
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        const DispatchRef item = collection.Get(xl::collection::kItem, {Variant(i)}).Object();
        const InvokeResult itemName = item.Get(xl::worksheet::kName);
        if (!itemName.ok()) {
            return Lookup::Failed;
        }
        if (itemName.value.IsString() && itemName.value.AsString() == name) {
            out = item;
            return Lookup::Found;
        }
    }
    return Lookup::NotFound;
}

WorksheetAccess::Lookup WorksheetAccess::LookupWorkbook(std::u16string_view name,
                                                        DispatchRef& out) const {
    const DispatchRef books = application_.Get(xl::application::kWorkbooks).Object();
    if (!books) {
        out.Reset();
        return Lookup::Failed;
    }
    return LookupByName(books, name, out);
}

WorksheetAccess::Lookup WorksheetAccess::LookupWorksheet(const DispatchRef& workbook,
                                                         std::u16string_view name,
                                                         DispatchRef& out) const {
    // With no workbook the application's Worksheets are searched, which belong to the active
    // workbook.
    const DispatchRef sheets = workbook ? workbook.Get(xl::workbook::kWorksheets).Object()
                                        : application_.Get(xl::application::kWorksheets).Object();
    if (!sheets) {
        out.Reset();
        return Lookup::Failed;
    }
    return LookupByName(sheets, name, out);
}

DispatchRef WorksheetAccess::FindWorkbook(std::u16string_view name) const {
    DispatchRef book;
    LookupWorkbook(name, book);
    return book;
}

DispatchRef WorksheetAccess::FindWorksheet(const DispatchRef& workbook,
                                           std::u16string_view name) const {
    DispatchRef sheet;
    LookupWorksheet(workbook, name, sheet);
    return sheet;
}

// Passing the address as both Range arguments gives the range of that one address on this sheet.
DispatchRef WorksheetAccess::RangeByAddress(std::u16string_view address,
                                            const DispatchRef& worksheet) const {
    const Variant cell{address};
    if (worksheet) {
        if (DispatchRef range = worksheet.Get(xl::worksheet::kRange, {cell, cell}).Object()) {
            return range;
        }
        // The application would read plain cells on the active sheet, not on this one: the
        // sheet's own answer stands.
        if (IsPlainReference(address)) {
            return {};
        }
    }
    // A sheet's Range does not know a workbook-level name that refers to another sheet; the
    // application resolves it wherever it points.
    return application_.Get(xl::application::kRange, {cell, cell}).Object();
}

// An empty book name leaves book empty, so sheets are searched in the active workbook; a book that
// is not found does the same. Only a failed lookup ends the search.
DispatchRef WorksheetAccess::FindRange(std::u16string_view address, std::u16string_view sheetName,
                                       std::u16string_view bookName) const {
    if (address.empty() || !application_) {
        return {};
    }
    DispatchRef book;
    if (!bookName.empty() && LookupWorkbook(bookName, book) == Lookup::Failed) {
        return {};
    }
    DispatchRef sheet;
    // A sheet that does not exist means the active sheet; a lookup that failed means nothing.
    if (!sheetName.empty() && LookupWorksheet(book, sheetName, sheet) == Lookup::Failed) {
        return {};
    }
    if (address.find(u',') == std::u16string_view::npos) {
        return RangeByAddress(address, sheet);
    }
    // Each part stands alone: the parts that resolve are united, the others left out.
    std::vector<DispatchRef> parts;
    // Running until start passes the end also reads the part after the last comma. Example:
    // "$B$3,$C$9" gives two parts and one Union call.
    for (std::size_t start = 0; start <= address.size();) {
        std::size_t comma = address.find(u',', start);
        if (comma == std::u16string_view::npos) {
            comma = address.size();
        }
        if (DispatchRef part = RangeByAddress(address.substr(start, comma - start), sheet)) {
            parts.push_back(std::move(part));
        }
        start = comma + 1;
    }
    return UniteRangeList(application_, parts, progress_);
}

// ---- writing ----

bool WorksheetAccess::IsSheetProtected(const DispatchRef& range) const {
    // Only a ProtectContents that is read as True counts; a failed read counts as unprotected.
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    const InvokeResult contents = sheet.Get(xl::worksheet::kProtectContents);
    return contents.ok() && contents.value.IsBool() && contents.value.AsBool();
}

// Example: on a protected sheet, Locked True or Null is protected and only an all-False Locked is
// writable; a failed read of Locked gives false.
bool WorksheetAccess::IsWriteProtected(const DispatchRef& range) const {
    if (!IsSheetProtected(range)) {
        return false;
    }
    // Locked is True, False, or Null when some cells are locked.
    const InvokeResult locked = range.Get(xl::range::kLocked);
    return locked.ok() && !(locked.value.IsBool() && !locked.value.AsBool());
}

// Empty text clears the contents, a text that starts with '=' is written as a formula, and any
// other text goes to Value for Excel to read as it would typed input.
bool WorksheetAccess::WriteCellText(std::u16string_view address, std::u16string_view sheetName,
                                    std::u16string_view text) const {
    const DispatchRef range = FindRange(address, sheetName, u"");
    if (!range) {
        return false;
    }
    if (text.empty()) {
        return range.Call(xl::range::kClearContents).ok();
    }
    if (text.front() == u'=') {
        return range.Put(xl::range::kFormula, Variant(text)).ok();
    }
    return range.Put(xl::range::kValue, Variant(text), {Variant::Missing()}).ok();
}

// ---- special cells ----

DispatchRef WorksheetAccess::SpecialCellsUnion(const DispatchRef& range, std::int32_t type1,
                                               std::int32_t value1, std::int32_t type2,
                                               std::int32_t value2, std::int32_t type3,
                                               std::int32_t value3) {
    // busy_ is held through ScopedFlag for the whole search, including the cell walks.
    ScopedFlag busy(busy_);
    const std::pair<std::int32_t, std::int32_t> kinds[] = {
        {type1, value1}, {type2, value2}, {type3, value3}};
    std::vector<DispatchRef> found;
    // Excel refuses SpecialCells on a protected sheet just as it answers a kind without cells;
    // there the cells are read instead, asked once whether the sheet is protected.
    std::optional<bool> protectedSheet;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [type, value] = kinds[i];
        // The first kind is always asked for; the second and third only when their type is not 0.
        if (i > 0 && type == 0) {
            continue;
        }
        // A value of 0 passes Missing, so every kind of value is taken.
        const Variant filter = value == 0 ? Variant::Missing() : Variant(value);
        DispatchRef cells = range.Call(xl::range::kSpecialCells, {Variant(type), filter}).Object();
        // The protection check runs only after a SpecialCells call gives nothing, and at most once
        // per search. On an unprotected sheet an empty answer means no cell of that kind.
        if (!cells && range) {
            if (!protectedSheet) {
                protectedSheet = IsSheetProtected(range);
            }
            if (*protectedSheet) {
                cells =
                    WalkSpecialCells(application_, range, type, value, blockCellLimit_, progress_);
            }
        }
        if (cells) {
            found.push_back(std::move(cells));
        }
    }
    // One result is returned as it is. None gives an empty range through UniteRangeList, and two
    // or three are joined by a single Union.
    if (found.size() == 1) {
        return found.front();
    }
    return UniteRangeList(application_, found, progress_);
}

// ---- moving the selection ----

void WorksheetAccess::GoToRange(std::u16string_view address, std::u16string_view sheetName,
                                std::u16string_view bookName) const {
    // Activate runs before Select; a range that is not found or a failed call does nothing and
    // reports nothing.
    if (const DispatchRef range = FindRange(address, sheetName, bookName)) {
        range.Call(xl::range::kActivate);
        range.Call(xl::range::kSelect);
    }
}

// Evaluate resolves a reference such as one with a sheet name, on any sheet. Its sheet is
// activated first because Excel cannot select a range on a sheet that is not active. False when
// any step fails.
bool WorksheetAccess::GoToReference(std::u16string_view reference) const {
    const DispatchRef range =
        application_.Call(xl::application::kEvaluate, {Variant(reference)}).Object();
    if (!range) {
        return false;
    }
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    return sheet.Call(xl::worksheet::kActivate).ok() && range.Call(xl::range::kActivate).ok() &&
           range.Call(xl::range::kSelect).ok();
}

// Offset of one row up or down in the same column, then Select.
void WorksheetAccess::StepActiveCell(bool up) const {
    const DispatchRef cell = application_.Get(xl::application::kActiveCell).Object();
    const DispatchRef next =
        cell.Get(xl::range::kOffset, {Variant(up ? -1 : 1), Variant(0)}).Object();
    next.Call(xl::range::kSelect);
}

// ---- geometry ----

double WorksheetAccess::PointsToPixels(double points, bool horizontal) {
    // The resolution is read once and cached until SetDesktop; 96 is used when there is no
    // desktop. At 72 points per inch, 15 points at 96 dpi give 20 pixels.
    if (dpiX_ == 0) {
        dpiX_ = desktop_ ? desktop_->DpiX() : 96;
        dpiY_ = desktop_ ? desktop_->DpiY() : 96;
    }
    return points * (horizontal ? dpiX_ : dpiY_) / 72;
}

// The first window of the workbook that holds the range's sheet.
DispatchRef WorksheetAccess::WindowOfRange(const DispatchRef& range) const {
    const DispatchRef book =
        range.Get(xl::range::kWorksheet).Object().Get(xl::worksheet::kParent).Object();
    return book.Get(xl::workbook::kWindows)
        .Object()
        .Get(xl::collection::kItem, {Variant(1)})
        .Object();
}

namespace {

// The point value is cut to a whole number, so 12.75 is passed as 12.
bool ScreenPixels(const DispatchRef& pane, DispId id, double points, double& out) {
    // Excel takes whole points here.
    const InvokeResult r = pane.Call(id, {Variant(static_cast<std::int32_t>(points))});
    return r.ok() && r.value.ToDouble(out);
}

}  // namespace

// The first pane whose visible range holds the cell; the active pane when none does.
const DispatchRef& WindowPanes::PaneFor(std::int32_t row, std::int32_t column) const {
    for (const Pane& p : panes) {
        if (p.Shows(row, column)) {
            return p.pane;
        }
    }
    return active;
}

bool WindowPanes::AnyShows(std::int32_t row, std::int32_t column) const {
    for (const Pane& p : panes) {
        if (p.Shows(row, column)) {
            return true;
        }
    }
    return false;
}

// Panes are listed only when the window has more than one, as when split or frozen; otherwise only
// active is set. Any pane, visible range or active pane that cannot be read gives an empty
// WindowPanes, which makes CellScreenRect fail.
WindowPanes WorksheetAccess::ReadPanes(const DispatchRef& window) const {
    // A pane that cannot be read could be the one that shows a cell: then no cell is placed.
    WindowPanes out;
    const DispatchRef panes = window.Get(xl::window::kPanes).Object();
    std::int32_t count = 0;
    if (!panes.GetInt(xl::collection::kCount, count)) {
        return out;
    }
    for (std::int32_t i = 1; count > 1 && i <= count; ++i) {
        WindowPanes::Pane p;
        p.pane = panes.Get(xl::collection::kItem, {Variant(i)}).Object();
        const DispatchRef visible = p.pane.Get(xl::pane::kVisibleRange).Object();
        std::int32_t rows = 0, columns = 0;
        if (!p.pane || !visible.GetInt(xl::range::kRow, p.top) ||
            !visible.GetInt(xl::range::kColumn, p.left) ||
            !visible.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows) ||
            !visible.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns)) {
            return WindowPanes{};
        }
        // Bounds are inclusive: a visible range that starts at row 5 with 20 rows covers rows 5 to
        // 24.
        p.bottom = p.top + rows - 1;
        p.right = p.left + columns - 1;
        out.panes.push_back(std::move(p));
    }
    out.active = window.Get(xl::window::kActivePane).Object();
    if (!out.active) {
        return WindowPanes{};
    }
    return out;
}

ScreenRect WorksheetAccess::CellScreenRect(const DispatchRef& range) const {
    return CellScreenRect(range, ReadPanes(WindowOfRange(range)));
}

// Converts the left, top, right and bottom edges in points through the pane's
// PointsToScreenPixels, and the sizes are the pixel differences. Example: Left 48 and Width 64
// convert 48 and 112. Row and Column are read only for a window in panes, to choose the pane; any
// failure leaves ok false.
ScreenRect WorksheetAccess::CellScreenRect(const DispatchRef& range,
                                           const WindowPanes& panes) const {
    ScreenRect rect;
    double left = 0, width = 0, top = 0, height = 0;
    if (!range.GetDouble(xl::range::kLeft, left) || !range.GetDouble(xl::range::kWidth, width) ||
        !range.GetDouble(xl::range::kTop, top) || !range.GetDouble(xl::range::kHeight, height)) {
        return rect;
    }
    // Frozen rows or columns are mapped by their own pane, the rest by the pane that scrolls.
    std::int32_t row = 0, column = 0;
    if (panes.Split() &&
        (!range.GetInt(xl::range::kRow, row) || !range.GetInt(xl::range::kColumn, column))) {
        return rect;
    }
    const DispatchRef& pane = panes.Split() ? panes.PaneFor(row, column) : panes.active;
    if (!pane) {
        return rect;
    }
    double x = 0, y = 0, right = 0, bottom = 0;
    if (!ScreenPixels(pane, xl::pane::kPointsToScreenPixelsX, left, x) ||
        !ScreenPixels(pane, xl::pane::kPointsToScreenPixelsY, top, y) ||
        !ScreenPixels(pane, xl::pane::kPointsToScreenPixelsX, left + width, right) ||
        !ScreenPixels(pane, xl::pane::kPointsToScreenPixelsY, top + height, bottom)) {
        return rect;
    }
    // fabs keeps the width and height positive whichever way the conversion runs.
    rect = {x, y, std::fabs(right - x), std::fabs(bottom - y), true};
    return rect;
}

// Finds the XLDESK window from the focus, or else as a child of XLMAIN, reached from the window's
// Hwnd or the foreground window or from their parent. Its client origin and the window's usable
// size in points give the rectangle. Unless skipRefinement is set, the top-left edge is moved to
// the screen position of the first visible cell of the top-left pane.
ScreenRect WorksheetAccess::GridScreenRect(const DispatchRef& window, bool skipRefinement) {
    ScreenRect rect;
    if (!desktop_) {
        return rect;
    }
    std::int32_t hwnd = 0;  // stays 0 when Excel cannot give it
    window.GetInt(xl::window::kHwnd, hwnd);
    // The XLDESK window holds the workbook windows; find it from the focus or the main window.
    WindowId area = desktop_->FocusWindow();
    if (!area || desktop_->ClassName(area) != u"XLDESK") {
        // Hwnd is a 32-bit value; it is widened without sign extension.
        WindowId main = hwnd ? static_cast<WindowId>(static_cast<std::uint32_t>(hwnd))
                             : desktop_->ForegroundWindow();
        if (desktop_->ClassName(main) != u"XLMAIN") {
            main = desktop_->Parent(main);
            if (!main || desktop_->ClassName(main) != u"XLMAIN") {
                return rect;
            }
        }
        area = desktop_->FirstChild(main);
        while (area && desktop_->ClassName(area) != u"XLDESK") {
            area = desktop_->NextSibling(area);
        }
        if (!area) {
            return rect;
        }
    }
    int originX = 0, originY = 0;
    double usableWidth = 0, usableHeight = 0;
    if (!desktop_->ClientOrigin(area, originX, originY) ||
        !window.GetDouble(xl::window::kUsableWidth, usableWidth) ||
        !window.GetDouble(xl::window::kUsableHeight, usableHeight)) {
        return rect;
    }
    rect.x = originX;
    rect.y = originY;
    rect.width = PointsToPixels(usableWidth, true);
    rect.height = PointsToPixels(usableHeight, true);
    if (!skipRefinement) {
        // A window in panes starts with its top-left pane, whichever pane is active.
        const DispatchRef panes = window.Get(xl::window::kPanes).Object();
        std::int32_t count = 0;
        const DispatchRef firstPane = panes.GetInt(xl::collection::kCount, count) && count > 1
                                          ? panes.Get(xl::collection::kItem, {Variant(1)}).Object()
                                          : DispatchRef();
        const DispatchRef first = (firstPane ? firstPane.Get(xl::pane::kVisibleRange)
                                             : window.Get(xl::window::kVisibleRange))
                                      .Object()
                                      .Get(xl::range::kItem, {Variant(1), Variant(1)})
                                      .Object();
        // With no first visible cell the rectangle is kept unrefined and counted as good, whatever
        // its origin.
        if (!first) {
            rect.ok = true;
            return rect;
        }
        const DispatchRef pane =
            firstPane ? firstPane : window.Get(xl::window::kActivePane).Object();
        if (!pane) {
            return rect;
        }
        double left = 0, top = 0, pixels = 0;
        if (first.GetDouble(xl::range::kLeft, left) &&
            ScreenPixels(pane, xl::pane::kPointsToScreenPixelsX, left, pixels)) {
            // Example: origin x 100 and the first cell at pixel 130 shrink the width by 30 and set
            // x to 130.
            rect.width -= pixels - rect.x;
            rect.x = pixels;
        }
        if (first.GetDouble(xl::range::kTop, top) &&
            ScreenPixels(pane, xl::pane::kPointsToScreenPixelsY, top, pixels)) {
            rect.height -= pixels - rect.y;
            rect.y = pixels;
        }
    }
    // An origin of (0, 0) or a height of 0 or less counts as not found.
    rect.ok = !(rect.x == 0 && rect.y == 0) && rect.height > 0;
    return rect;
}

// When the tool window covers the cell, tries in turn to place it 5 pixels right of, below, left
// of and above the cell, taking the first that fits on the screen and keeping the other
// coordinate; it moves only when the position changed. Example: cell right edge 400, window width
// 300, screen width 1920 give x = 405. The notification is sent even when the cell's rectangle
// could not be read.
void WorksheetAccess::KeepOffCell(ISelectionFollower& dialog, const DispatchRef& range) const {
    const ScreenRect cellRect = CellScreenRect(range);
    if (cellRect.ok && desktop_) {
        const PixelRect cell{static_cast<int>(cellRect.x), static_cast<int>(cellRect.y),
                             static_cast<int>(cellRect.x + cellRect.width),
                             static_cast<int>(cellRect.y + cellRect.height)};
        const PixelRect window = dialog.WindowRect();
        if (window.Intersects(cell)) {
            const int screenWidth = desktop_->FullScreenWidth();
            const int screenHeight = desktop_->FullScreenHeight();
            const int w = window.Width();
            const int h = window.Height();
            int x = window.left;
            int y = window.top;
            if (w + cell.right < screenWidth - 5) {
                x = cell.right + 5;
            } else if (h + cell.bottom < screenHeight - 5) {
                y = cell.bottom + 5;
            } else if (cell.left - w - 5 > 0) {
                x = cell.left - w - 5;
            } else if (cell.top - h - 5 > 0) {
                y = cell.top - h - 5;
            }
            if (x != window.left || y != window.top) {
                dialog.MoveTo(x, y);
            }
        }
    }
    dialog.SelectionNotification(SheetNameOf(range), AddressText(range));
}

}  // namespace gridmate
