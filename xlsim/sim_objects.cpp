/*
 * Builds a simulated Excel object model as late-bound dispatch objects over one shared SimState:
 * application, workbooks, sheets, windows, panes, ranges, comments, hyperlinks and areas. Every
 * object derives from SimObject, which looks names up in the kNames table for its own kind and
 * passes each Invoke through the state's EnterCall gate before the subclass Dispatch runs. Most
 * objects keep shared pointers to workbook and sheet data and read them again on every call;
 * hyperlink and area collections instead copy their entries when they are made. A range is a list
 * of rectangles plus a mode that changes how Count and Item count. Writes, selection and
 * activation raise sheet events through SimState::Raise after the state has been updated.
 */
#include "xlsim/sim_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <type_traits>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/number_format.h"

namespace xlsim {

namespace xl = gridmate::excel;
namespace hr = gridmate::hr;
using gridmate::IdResult;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::VariantArray;
using Args = std::span<const Variant>;

namespace {

// ---- arguments and results ----

const Variant& Arg(Args args, std::size_t i) {
    // Indexes past the end yield this one static Missing value, so callers can read optional
    // arguments without checking the size, and the returned reference stays valid.
    static const Variant missing = Variant::Missing();
    return i < args.size() ? args[i] : missing;
}

bool Present(Args args, std::size_t i) {
    // An explicit Empty counts as absent, the same as an omitted or Missing argument, so the
    // caller's fallback applies.
    return i < args.size() && !args[i].IsMissing() && !args[i].IsEmpty();
}

// Absent arguments take the fallback and succeed. Strings are parsed as decimal integers and every
// other kind goes through Variant::ToInt; false means the value could not be read as an integer.
bool OptInt(Args args, std::size_t i, std::int32_t fallback, std::int32_t& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    if (args[i].IsString()) {
        char* end = nullptr;
        const std::string s = gridmate::U16ToAscii(args[i].AsString());
        const long v = std::strtol(s.c_str(), &end, 10);
        // The whole string must be consumed, so "12" gives 12 while "12a" and "" fail. Leading
        // whitespace is skipped by strtol.
        if (s.empty() || *end != '\0') {
            return false;
        }
        out = static_cast<std::int32_t>(v);
        return true;
    }
    return args[i].ToInt(out);
}

bool OptDouble(Args args, std::size_t i, double fallback, double& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    return args[i].ToDouble(out);
}

// Any value that converts to a double is accepted and every nonzero number counts as true, so 2
// and -1 give true and 0 gives false.
bool OptBool(Args args, std::size_t i, bool fallback, bool& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    double d = 0;
    if (!args[i].ToDouble(d)) {
        return false;
    }
    out = d != 0;
    return true;
}

// The default value is an empty Variant, for methods that return nothing.
InvokeResult Ok(Variant v = {}) {
    return {hr::kOk, std::move(v)};
}
// A failure carries no value; most errors in this file use the generic Excel error code.
InvokeResult Fail(HResult status = hr::kExcelError) {
    return {status, {}};
}
InvokeResult NoMember() {
    return Fail(hr::kMemberNotFound);
}
// Succeeds with a null object reference, which is how the object model reports that there is no
// such object; this is not an error.
InvokeResult Nothing() {
    return Ok(Variant(DispatchRef()));
}

// The value Range.Value shows for a stored value: a date under a date format.
Variant ShownValue(const Cell* cell) {
    // A missing cell shows as an empty Variant.
    if (!cell) {
        return {};
    }
    if (cell->value.IsDouble() && IsDateFormat(cell->numberFormat)) {
        const double v = cell->value.AsDouble();
        // Only doubles in the half-open interval [0, 2958466) under a date format become Date
        // values; negative or larger numbers come back as plain doubles.
        if (v >= 0 && v < 2958466.0) {
            return Variant::Date(v);
        }
    }
    return cell->value;
}

std::u16string CellText(const Cell* cell) {
    // An absent cell gives empty text; otherwise the stored value is formatted with the cell's own
    // number format.
    return cell ? FormatValue(cell->value, cell->numberFormat) : std::u16string();
}

// Range.Formula of one cell: the formula, or the constant as text.
Variant CellFormula(const Cell* cell) {
    // An absent cell gives an empty string rather than an empty Variant.
    if (!cell) {
        return Variant(std::u16string());
    }
    if (!cell->formula.empty()) {
        return Variant(cell->formula);
    }
    // String constants come back unchanged, while numbers and other constants are formatted with
    // an empty format string.
    if (cell->value.IsString()) {
        return cell->value;
    }
    return Variant(FormatValue(cell->value, u""));
}

// Areas of a union: repeated or contained areas are dropped and neighbours that form a
// rectangle with the previous area are joined.
void AddArea(std::vector<CellRect>& areas, const CellRect& a) {
    // A new area that lies inside any existing area is dropped. Only the last area is tried for
    // joining, so an area next to an earlier one is appended as it is, and an area that contains
    // earlier areas does not remove them. Example: last area A1:A3 and new area A4:A5 have the
    // same columns and touch, so they become A1:A5.
    for (const CellRect& existing : areas) {
        if (existing.Contains(a)) {
            return;
        }
    }
    if (!areas.empty()) {
        CellRect& last = areas.back();
        if (last.left == a.left && last.right == a.right &&
            (last.bottom + 1 == a.top || a.bottom + 1 == last.top)) {
            last = BoundingRect(last, a);
            return;
        }
        if (last.top == a.top && last.bottom == a.bottom &&
            (last.right + 1 == a.left || a.right + 1 == last.left)) {
            last = BoundingRect(last, a);
            return;
        }
    }
    areas.push_back(a);
}

// Rectangles covering sorted cell keys: runs along rows, joined downwards when equal.
std::vector<CellRect> RectsOfCells(const std::vector<std::uint64_t>& keys) {
    // Keys hold the row in the bits above 16 and the column in the low 16 bits, and they must come
    // in ascending order, which is row by row. This first pass joins horizontally adjacent cells
    // into runs within each row.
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
    // Maps each column span to the most recent rectangle with that span; a run extends that
    // rectangle only when it lies directly below it.
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> open;  // (left, right) -> rect
    for (const CellRect& run : runs) {
        auto it = open.find({run.left, run.right});
        // Example: cells B2, C2, B3 and C3 give the runs B2:C2 and B3:C3, and the second run
        // extends the first into B2:C3. A run with the same span that is not directly below starts
        // a new rectangle, and the map entry moves to that newer rectangle.
        if (it != open.end() && rects[it->second].bottom + 1 == run.top) {
            rects[it->second].bottom = run.top;
        } else {
            open[{run.left, run.right}] = rects.size();
            rects.push_back(run);
        }
    }
    // The result is sorted by top row and then by left column; the sort is stable, so rectangles
    // with the same corner keep their order.
    std::stable_sort(rects.begin(), rects.end(), [](const CellRect& a, const CellRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return rects;
}

// ---- names for late binding ----

struct NameEntry {
    // Names are looked up only among the entries of the calling object's kind, so the same name
    // can map to different ids for different kinds.
    ObjectKind kind;
    const char16_t* name;
    DispId id;
};

// Name lookup goes only through this table. An id that Dispatch handles cannot be reached by name
// unless its kind and name appear here.
const NameEntry kNames[] = {
    {ObjectKind::Application, u"Evaluate", xl::application::kEvaluate},
    {ObjectKind::Application, u"Selection", xl::application::kSelection},
    {ObjectKind::Application, u"Range", xl::application::kRange},
    {ObjectKind::Application, u"ActiveCell", xl::application::kActiveCell},
    {ObjectKind::Application, u"ActiveSheet", xl::application::kActiveSheet},
    {ObjectKind::Application, u"ActiveWorkbook", xl::application::kActiveWorkbook},
    {ObjectKind::Application, u"InputBox", xl::application::kInputBox},
    {ObjectKind::Application, u"Worksheets", xl::application::kWorksheets},
    {ObjectKind::Application, u"Workbooks", xl::application::kWorkbooks},
    {ObjectKind::Application, u"ActiveWindow", xl::application::kActiveWindow},
    {ObjectKind::Application, u"Union", xl::application::kUnion},
    {ObjectKind::Workbooks, u"Count", xl::collection::kCount},
    {ObjectKind::Workbooks, u"Item", xl::collection::kItem},
    {ObjectKind::Sheets, u"Count", xl::collection::kCount},
    {ObjectKind::Sheets, u"Item", xl::collection::kItem},
    {ObjectKind::Windows, u"Count", xl::collection::kCount},
    {ObjectKind::Windows, u"Item", xl::collection::kItem},
    {ObjectKind::Areas, u"Count", xl::collection::kCount},
    {ObjectKind::Areas, u"Item", xl::collection::kItem},
    {ObjectKind::Hyperlinks, u"Count", xl::collection::kCount},
    {ObjectKind::Hyperlinks, u"Item", xl::collection::kItem},
    {ObjectKind::Workbook, u"Name", xl::workbook::kName},
    {ObjectKind::Workbook, u"FullName", xl::workbook::kFullName},
    {ObjectKind::Workbook, u"Path", xl::workbook::kPath},
    {ObjectKind::Workbook, u"Activate", xl::workbook::kActivate},
    {ObjectKind::Workbook, u"Windows", xl::workbook::kWindows},
    {ObjectKind::Workbook, u"Sheets", xl::workbook::kSheets},
    {ObjectKind::Workbook, u"Worksheets", xl::workbook::kWorksheets},
    {ObjectKind::Sheet, u"Name", xl::worksheet::kName},
    {ObjectKind::Sheet, u"Parent", xl::worksheet::kParent},
    {ObjectKind::Sheet, u"Range", xl::worksheet::kRange},
    {ObjectKind::Sheet, u"Cells", xl::worksheet::kCells},
    {ObjectKind::Sheet, u"Activate", xl::worksheet::kActivate},
    {ObjectKind::Sheet, u"UsedRange", xl::worksheet::kUsedRange},
    {ObjectKind::Sheet, u"Hyperlinks", xl::worksheet::kHyperlinks},
    {ObjectKind::Range, u"Value", xl::range::kValue},
    {ObjectKind::Range, u"ClearContents", xl::range::kClearContents},
    {ObjectKind::Range, u"Count", xl::range::kCount},
    {ObjectKind::Range, u"Width", xl::range::kWidth},
    {ObjectKind::Range, u"Height", xl::range::kHeight},
    {ObjectKind::Range, u"Top", xl::range::kTop},
    {ObjectKind::Range, u"Left", xl::range::kLeft},
    {ObjectKind::Range, u"Text", xl::range::kText},
    {ObjectKind::Range, u"Parent", xl::range::kParent},
    {ObjectKind::Range, u"Item", xl::range::kItem},
    {ObjectKind::Range, u"NumberFormat", xl::range::kNumberFormat},
    {ObjectKind::Range, u"MergeCells", xl::range::kMergeCells},
    {ObjectKind::Range, u"Select", xl::range::kSelect},
    {ObjectKind::Range, u"Address", xl::range::kAddress},
    {ObjectKind::Range, u"Cells", xl::range::kCells},
    {ObjectKind::Range, u"Column", xl::range::kColumn},
    {ObjectKind::Range, u"Columns", xl::range::kColumns},
    {ObjectKind::Range, u"EntireColumn", xl::range::kEntireColumn},
    {ObjectKind::Range, u"EntireRow", xl::range::kEntireRow},
    {ObjectKind::Range, u"Offset", xl::range::kOffset},
    {ObjectKind::Range, u"Row", xl::range::kRow},
    {ObjectKind::Range, u"Rows", xl::range::kRows},
    {ObjectKind::Range, u"Formula", xl::range::kFormula},
    {ObjectKind::Range, u"HasFormula", xl::range::kHasFormula},
    {ObjectKind::Range, u"Activate", xl::range::kActivate},
    {ObjectKind::Range, u"Worksheet", xl::range::kWorksheet},
    {ObjectKind::Range, u"SpecialCells", xl::range::kSpecialCells},
    {ObjectKind::Range, u"Show", xl::range::kShow},
    {ObjectKind::Range, u"Areas", xl::range::kAreas},
    {ObjectKind::Range, u"Comment", xl::range::kComment},
    {ObjectKind::Range, u"MergeArea", xl::range::kMergeArea},
    {ObjectKind::Range, u"Value2", xl::range::kValue2},
    {ObjectKind::Range, u"Hyperlinks", xl::range::kHyperlinks},
    {ObjectKind::Comment, u"Text", xl::comment::kText},
    {ObjectKind::Comment, u"Visible", xl::comment::kVisible},
    {ObjectKind::Hyperlink, u"Range", xl::hyperlink::kRange},
    {ObjectKind::Hyperlink, u"Address", xl::hyperlink::kAddress},
    {ObjectKind::Hyperlink, u"SubAddress", xl::hyperlink::kSubAddress},
    {ObjectKind::Window, u"UsableHeight", xl::window::kUsableHeight},
    {ObjectKind::Window, u"UsableWidth", xl::window::kUsableWidth},
    {ObjectKind::Window, u"ActivePane", xl::window::kActivePane},
    {ObjectKind::Window, u"VisibleRange", xl::window::kVisibleRange},
    {ObjectKind::Window, u"Hwnd", xl::window::kHwnd},
    {ObjectKind::Pane, u"PointsToScreenPixelsX", xl::pane::kPointsToScreenPixelsX},
    {ObjectKind::Pane, u"PointsToScreenPixelsY", xl::pane::kPointsToScreenPixelsY},
};

// Folds only the ASCII letters A to Z; every other character must match exactly, and strings of
// different length never match.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') {
            x = static_cast<char16_t>(x + 32);
        }
        if (y >= u'A' && y <= u'Z') {
            y = static_cast<char16_t>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// ---- the objects ----

class SimObject : public gridmate::RefCountedDispatchObject {
  public:
    SimObject(std::shared_ptr<SimState> state, ObjectKind kind)
        : state_(std::move(state)), kind_(kind) {}

    // EnterCall can refuse a call; its failure code is returned before any subclass code runs.
    // Only PropertyPut sets put to true, and every other invoke kind is passed as false.
    InvokeResult Invoke(DispId id, InvokeKind kind, Args args) final {
        if (auto failure = state_->EnterCall(kind_, id)) {
            return Fail(*failure);
        }
        return Dispatch(id, kind == InvokeKind::PropertyPut, args);
    }

    // The first entry of this object's kind whose name matches without regard to case wins. An
    // unknown name gives kUnknownName and id 0.
    IdResult GetIdOfName(std::u16string_view name) final {
        for (const NameEntry& e : kNames) {
            if (e.kind == kind_ && SameNameIgnoringCase(e.name, name)) {
                return {hr::kOk, e.id};
            }
        }
        return {hr::kUnknownName, 0};
    }

  protected:
    // put is true for a property put; gets and method calls are treated alike, as Excel does.
    virtual InvokeResult Dispatch(DispId id, bool put, Args args) = 0;

    // Shared by every object made from the same application, so all of them see and change one
    // simulated session.
    std::shared_ptr<SimState> state_;
    ObjectKind kind_;
};

// Rows and Columns change how Count and Item count the first area; Cells, the default, counts
// single cells.
enum class RangeMode { Cells, Rows, Columns };

DispatchRef MakeRangeIn(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::vector<CellRect> areas, RangeMode mode = RangeMode::Cells);
DispatchRef MakeWindow(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book);

class RangeObj;
RangeObj* AsRange(const Variant& v);

// With worksheetsOnly set, chart sheets are left out of both Count and Item.
class SheetsObj : public SimObject {
  public:
    SheetsObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book, bool worksheetsOnly)
        : SimObject(std::move(state), ObjectKind::Sheets),
          book_(std::move(book)),
          worksheetsOnly_(worksheetsOnly) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put) {
            return NoMember();
        }
        // The list is rebuilt from the live workbook on every call, so sheets added or removed
        // after this object was made are reflected.
        std::vector<std::shared_ptr<Sheet>> list;
        for (const auto& s : book_->sheets) {
            if (!worksheetsOnly_ || !s->isChart) {
                list.push_back(s);
            }
        }
        if (id == xl::collection::kCount) {
            return Ok(Variant(static_cast<std::int32_t>(list.size())));
        }
        if (id == xl::collection::kItem) {
            // A string argument selects a sheet by name without regard to case; when no sheet
            // matches, the call fails with no fallback to numeric parsing.
            if (Arg(args, 0).IsString()) {
                for (const auto& s : list) {
                    if (SameNameIgnoringCase(s->name, Arg(args, 0).AsString())) {
                        return Ok(MakeSheet(state_, s));
                    }
                }
                return Fail(hr::kExcelError);
            }
            std::int32_t index = 0;
            // Indexes are counted from 1; a missing argument reads as 0 and fails the range check,
            // so Item() without an argument is an error.
            if (!OptInt(args, 0, 0, index) || index < 1 ||
                index > static_cast<std::int32_t>(list.size())) {
                return Fail(hr::kExcelError);
            }
            return Ok(MakeSheet(state_, list[static_cast<std::size_t>(index - 1)]));
        }
        return NoMember();
    }

  private:
    std::shared_ptr<Workbook> book_;
    bool worksheetsOnly_;
};

// Reads the state's workbook list on each call. Item works as in the sheets collection: a name
// without regard to case, or an index counted from 1.
class WorkbooksObj : public SimObject {
  public:
    explicit WorkbooksObj(std::shared_ptr<SimState> state)
        : SimObject(std::move(state), ObjectKind::Workbooks) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put) {
            return NoMember();
        }
        const auto& books = state_->workbooks;
        if (id == xl::collection::kCount) {
            return Ok(Variant(static_cast<std::int32_t>(books.size())));
        }
        if (id == xl::collection::kItem) {
            if (Arg(args, 0).IsString()) {
                for (const auto& b : books) {
                    if (SameNameIgnoringCase(b->name, Arg(args, 0).AsString())) {
                        return Ok(MakeWorkbook(state_, b));
                    }
                }
                return Fail(hr::kExcelError);
            }
            std::int32_t index = 0;
            if (!OptInt(args, 0, 0, index) || index < 1 ||
                index > static_cast<std::int32_t>(books.size())) {
                return Fail(hr::kExcelError);
            }
            return Ok(MakeWorkbook(state_, books[static_cast<std::size_t>(index - 1)]));
        }
        return NoMember();
    }
};

class PaneObj : public SimObject {
  public:
    PaneObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Pane), book_(std::move(book)) {}

  protected:
    // Only the two points-to-pixels conversions exist; every other id, and any put, reports a
    // missing member.
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put ||
            (id != xl::pane::kPointsToScreenPixelsX && id != xl::pane::kPointsToScreenPixelsY)) {
            return NoMember();
        }
        const Sheet* sheet = book_->activeSheet.get();
        double points = 0;
        // The points argument is required, and the workbook must have an active sheet that is not
        // a chart.
        if (!sheet || sheet->isChart || !Present(args, 0) || !OptDouble(args, 0, 0, points)) {
            return Fail(hr::kExcelError);
        }
        const WindowGeometry& g = book_->window;
        double pixels = 0;
        if (id == xl::pane::kPointsToScreenPixelsX) {
            // Points are measured from the left edge of the window's first scrolled column, scaled
            // by pixelsPerPoint and shifted by the window's screen origin. Example: screenX 100,
            // scroll column starting at 50 points, input 80 points and 1.5 pixels per point give
            // 100 + 30 × 1.5 = 145.
            pixels = g.screenX + (points - sheet->ColumnLeft(g.scrollColumn)) * g.pixelsPerPoint;
        } else {
            pixels = g.screenY + (points - sheet->RowTop(g.scrollRow)) * g.pixelsPerPoint;
        }
        // std::lround rounds halves away from zero, so 144.5 becomes 145.
        return Ok(Variant(static_cast<std::int32_t>(std::lround(pixels))));
    }

  private:
    std::shared_ptr<Workbook> book_;
};

class WindowObj : public SimObject {
  public:
    WindowObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Window), book_(std::move(book)) {}
    // The key is the address of the workbook's window geometry, so every WindowObj made for the
    // same workbook reports the same key.
    const void* IdentityKey() const override { return &book_->window; }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args) override {
        if (put) {
            return NoMember();
        }
        const WindowGeometry& g = book_->window;
        switch (id) {
            case xl::window::kUsableWidth:
                return Ok(Variant(g.usableWidth));
            case xl::window::kUsableHeight:
                return Ok(Variant(g.usableHeight));
            case xl::window::kHwnd:
                return Ok(Variant(g.hwnd));
            case xl::window::kActivePane:
                return Ok(gridmate::MakeDispatch<PaneObj>(state_, book_));
            case xl::window::kVisibleRange: {
                const auto& sheet = book_->activeSheet;
                if (!sheet || sheet->isChart) {
                    return Fail(hr::kExcelError);
                }
                // Starts at the scroll cell and adds columns while the summed width is still below
                // the usable width, stopping at kMaxColumns; rows are added in the same way. A
                // column or row that is only partly visible is included. Example: columns 50
                // points wide and a usable width of 120 give widths 50, 100 and then 150, so three
                // columns.
                CellRect r = CellRect::Cell(g.scrollRow, g.scrollColumn);
                for (double w = sheet->ColumnWidth(r.right);
                     w < g.usableWidth && r.right < kMaxColumns;) {
                    ++r.right;
                    w += sheet->ColumnWidth(r.right);
                }
                for (double h = sheet->RowHeight(r.bottom);
                     h < g.usableHeight && r.bottom < kMaxRows;) {
                    ++r.bottom;
                    h += sheet->RowHeight(r.bottom);
                }
                return Ok(MakeRangeIn(state_, sheet, {r}));
            }
            default:
                return NoMember();
        }
    }

  private:
    std::shared_ptr<Workbook> book_;
};

class WindowsObj : public SimObject {
  public:
    WindowsObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Windows), book_(std::move(book)) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put) {
            return NoMember();
        }
        if (id == xl::collection::kCount) {
            // Each workbook has exactly one window, so Count is always 1 and Item accepts only
            // index 1.
            return Ok(Variant(1));
        }
        if (id == xl::collection::kItem) {
            std::int32_t index = 0;
            if (!OptInt(args, 0, 0, index) || index != 1) {
                return Fail(hr::kExcelError);
            }
            return Ok(MakeWindow(state_, book_));
        }
        return NoMember();
    }

  private:
    std::shared_ptr<Workbook> book_;
};

class WorkbookObj : public SimObject {
  public:
    WorkbookObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Workbook), book_(std::move(book)) {}
    // Keyed on the workbook itself, so separate WorkbookObj instances for one workbook report the
    // same key.
    const void* IdentityKey() const override { return book_.get(); }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args) override {
        if (put) {
            return NoMember();
        }
        switch (id) {
            case xl::workbook::kName:
                return Ok(Variant(book_->name));
            case xl::workbook::kFullName:
                return Ok(Variant(book_->FullName()));
            case xl::workbook::kPath:
                return Ok(Variant(book_->path));
            case xl::workbook::kActivate:
                // Activation only changes the active workbook: it raises no event and leaves the
                // workbook's active sheet as it was.
                state_->activeWorkbook = book_;
                return Ok();
            case xl::workbook::kWindows:
                return Ok(gridmate::MakeDispatch<WindowsObj>(state_, book_));
            case xl::workbook::kSheets:
                // Sheets includes chart sheets and Worksheets leaves them out.
                return Ok(gridmate::MakeDispatch<SheetsObj>(state_, book_, false));
            case xl::workbook::kWorksheets:
                return Ok(gridmate::MakeDispatch<SheetsObj>(state_, book_, true));
            default:
                return NoMember();
        }
    }

  private:
    std::shared_ptr<Workbook> book_;
};

// Keeps the cell position rather than the comment, so each call looks the comment up again and
// fails once it has been deleted.
class CommentObj : public SimObject {
  public:
    CommentObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet, std::int32_t row,
               std::int32_t column)
        : SimObject(std::move(state), ObjectKind::Comment),
          sheet_(std::move(sheet)),
          row_(row),
          column_(column) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        Cell* cell = sheet_->CellAt(row_, column_);
        if (!cell || !cell->comment) {
            return Fail(hr::kExcelError);  // the comment was deleted
        }
        CommentData& c = *cell->comment;
        if (id == xl::comment::kVisible) {
            if (put) {
                bool visible = false;
                // The new value is the last argument. With no arguments the index wraps around,
                // Arg returns Missing, and visible falls back to false.
                if (!OptBool(args, args.size() - 1, false, visible)) {
                    return Fail(hr::kTypeMismatch);
                }
                c.visible = visible;
                return Ok();
            }
            return Ok(Variant(c.visible));
        }
        // Text is a method: called with text it edits the comment and returns the result, and
        // called without arguments it only returns the current text.
        if (id == xl::comment::kText && !put) {
            if (Present(args, 0)) {
                if (!Arg(args, 0).IsString()) {
                    return Fail(hr::kTypeMismatch);
                }
                const std::u16string& text = Arg(args, 0).AsString();
                std::int32_t start = 0;
                bool overwrite = false;
                if (!OptInt(args, 1, 0, start) || !OptBool(args, 2, false, overwrite)) {
                    return Fail(hr::kTypeMismatch);
                }
                if (start <= 0) {
                    c.text = text;  // without a start the whole text is replaced
                } else {
                    // The start is a 1-based character position, clamped to the end of the text.
                    // Example: in "abc" with start 2, inserting "X" gives "aXbc" and overwriting
                    // gives "aXc"; start 10 appends.
                    const std::size_t at =
                        std::min(c.text.size(), static_cast<std::size_t>(start - 1));
                    if (overwrite) {
                        // When the new text reaches past the end, replace overwrites up to the end
                        // and then extends the text.
                        c.text.replace(at, text.size(), text);
                    } else {
                        c.text.insert(at, text);
                    }
                }
            }
            return Ok(Variant(c.text));
        }
        return NoMember();
    }

  private:
    std::shared_ptr<Sheet> sheet_;
    std::int32_t row_;
    std::int32_t column_;
};

// Holds its own copy of the link, so the object keeps the address and rectangle it had when it was
// made.
class HyperlinkObj : public SimObject {
  public:
    HyperlinkObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet, HyperlinkData link)
        : SimObject(std::move(state), ObjectKind::Hyperlink),
          sheet_(std::move(sheet)),
          link_(std::move(link)) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args) override {
        if (put) {
            return NoMember();
        }
        switch (id) {
            case xl::hyperlink::kAddress:
                return Ok(Variant(link_.address));
            case xl::hyperlink::kSubAddress:
                return Ok(Variant(link_.subAddress));
            case xl::hyperlink::kRange:
                // The range is made on the sheet the link came from, with the link's single
                // rectangle as its only area.
                return Ok(MakeRangeIn(state_, sheet_, {link_.range}));
            default:
                return NoMember();
        }
    }

  private:
    std::shared_ptr<Sheet> sheet_;
    HyperlinkData link_;
};

// A collection over a fixed list of a sheet's entries: Count, and Item(index) counted from 1.
template <ObjectKind Kind, typename Entry>
class SheetListObj : public SimObject {
  public:
    SheetListObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet,
                 std::vector<Entry> entries)
        : SimObject(std::move(state), Kind),
          sheet_(std::move(sheet)),
          entries_(std::move(entries)) {}

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put) {
            return NoMember();
        }
        if (id == xl::collection::kCount) {
            return Ok(Variant(static_cast<std::int32_t>(entries_.size())));
        }
        if (id == xl::collection::kItem) {
            std::int32_t index = 0;
            // A missing index reads as 0, and 0 or any index past the count fails.
            if (!OptInt(args, 0, 0, index) || index < 1 ||
                index > static_cast<std::int32_t>(entries_.size())) {
                return Fail(hr::kExcelError);
            }
            return Ok(Item(entries_[static_cast<std::size_t>(index - 1)]));
        }
        return NoMember();
    }

  private:
    // Hyperlink entries become HyperlinkObj objects; any other entry type, here CellRect, becomes
    // a one-area range on the same sheet.
    DispatchRef Item(const Entry& entry) const {
        if constexpr (std::is_same_v<Entry, HyperlinkData>) {
            return gridmate::MakeDispatch<HyperlinkObj>(state_, sheet_, entry);
        } else {
            return MakeRangeIn(state_, sheet_, {entry});
        }
    }

    std::shared_ptr<Sheet> sheet_;
    std::vector<Entry> entries_;
};

using HyperlinksObj = SheetListObj<ObjectKind::Hyperlinks, HyperlinkData>;
using AreasObj = SheetListObj<ObjectKind::Areas, CellRect>;

bool IsActiveSheet(const SimState& state, const Sheet& sheet) {
    // Compares addresses, so it is true only for the very sheet object that the state reports as
    // active.
    return state.ActiveSheet() == &sheet;
}

void ActivateSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet) {
    // A sheet whose workbook no longer exists is ignored, with no change and no event.
    auto book = sheet->workbook.lock();
    if (!book) {
        return;
    }
    // The previous sheet counts only if its workbook was already the active one, so switching
    // workbooks raises SheetActivate without a matching SheetDeactivate.
    std::shared_ptr<Sheet> old = state->activeWorkbook == book ? book->activeSheet : nullptr;
    state->activeWorkbook = book;
    book->activeSheet = sheet;
    // Activating the sheet that is already active raises nothing. Otherwise the state is updated
    // first, and then Deactivate is raised before Activate.
    if (old != sheet) {
        if (old) {
            state->Raise(xl::event::kSheetDeactivate, {MakeSheet(state, old)});
        }
        state->Raise(xl::event::kSheetActivate, {MakeSheet(state, sheet)});
    }
}

class SheetObj : public SimObject {
  public:
    SheetObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet)
        : SimObject(std::move(state), ObjectKind::Sheet), sheet_(std::move(sheet)) {}
    // Keyed on the sheet, so every SheetObj for one sheet reports the same key.
    const void* IdentityKey() const override { return sheet_.get(); }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override;

  private:
    std::shared_ptr<Sheet> sheet_;
};

class RangeObj : public SimObject {
  public:
    // The areas must not be empty: First() reads the front area, and every property get calls it.
    RangeObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet,
             std::vector<CellRect> areas, RangeMode mode)
        : SimObject(std::move(state), ObjectKind::Range),
          sheet_(std::move(sheet)),
          areas_(std::move(areas)),
          mode_(mode) {}

    const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
    const std::vector<CellRect>& areas() const { return areas_; }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override;

  private:
    const CellRect& First() const { return areas_.front(); }
    // Sums the cell count of each area, so cells where areas overlap are counted once per area.
    std::int64_t CellCount() const {
        std::int64_t n = 0;
        for (const CellRect& a : areas_) {
            n += a.CellCount();
        }
        return n;
    }
    // Builds a new range on the same sheet; mode defaults to Cells, so derived ranges lose Rows or
    // Columns mode unless it is passed again.
    DispatchRef Derived(std::vector<CellRect> areas, RangeMode mode = RangeMode::Cells) const {
        return MakeRangeIn(state_, sheet_, std::move(areas), mode);
    }
    InvokeResult Address(Args args) const;
    InvokeResult Item(Args args) const;
    InvokeResult Value(bool raw) const;
    InvokeResult Text() const;
    InvokeResult Formula() const;
    InvokeResult HasFormula() const;
    InvokeResult NumberFormat() const;
    InvokeResult MergeArea() const;
    InvokeResult MergeCells() const;
    InvokeResult SpecialCells(Args args) const;
    InvokeResult PutValue(const Variant& value, bool asFormula);
    InvokeResult PutNumberFormat(const Variant& value);
    InvokeResult Select();
    InvokeResult Activate();
    InvokeResult Show();
    InvokeResult ClearContents();

    std::shared_ptr<Sheet> sheet_;
    std::vector<CellRect> areas_;
    RangeMode mode_;
};

RangeObj* AsRange(const Variant& v) {
    // Gives null for any value that is not an object and for objects of any other class.
    return v.IsObject() ? dynamic_cast<RangeObj*>(v.AsObject().get()) : nullptr;
}

// Range(cell1[, cell2]) of a worksheet or of the application.
InvokeResult RangeOf(const std::shared_ptr<SimState>& state, std::shared_ptr<Sheet> sheet,
                     bool mayNameSheet, Args args) {
    // The first argument is required; without it the call fails with kParamNotFound.
    if (!Present(args, 0)) {
        return Fail(hr::kParamNotFound);
    }
    std::vector<CellRect> areas;
    // Reads at most two arguments and stops at the first absent one, so a second argument after a
    // missing first one is never reached.
    for (std::size_t i = 0; i < 2 && Present(args, i); ++i) {
        const Variant& a = args[i];
        std::shared_ptr<Sheet> target;
        std::vector<CellRect> part;
        // A Range argument contributes its own sheet and all of its areas.
        if (RangeObj* r = AsRange(a)) {
            target = r->sheet();
            part = r->areas();
        } else if (a.IsString()) {
            auto ref = ParseReference(a.AsString());
            if (!ref) {
                return Fail(hr::kExcelError);
            }
            target = sheet;
            // A sheet-qualified string is resolved against the whole state. Through a worksheet's
            // Range (mayNameSheet false), the qualifier must name that same worksheet.
            if (!ref->sheet.empty()) {
                auto resolved = ResolveReference(*state, a.AsString());
                if (!resolved || (!mayNameSheet && resolved->sheet != sheet)) {
                    return Fail(hr::kExcelError);
                }
                target = resolved->sheet;
            }
            part = ref->areas;
        } else {
            return Fail(hr::kTypeMismatch);
        }
        // A second argument must lie on the sheet chosen by the first. Chart sheets fail, as does
        // a null sheet when the application has no active sheet and the string names none.
        if (!target || target->isChart || (i > 0 && target != sheet)) {
            return Fail(hr::kExcelError);
        }
        sheet = target;
        areas.insert(areas.end(), part.begin(), part.end());
    }
    // With two arguments the result is the bounding box of all collected areas: Range("A1","C3")
    // is A1:C3 and Range("B2:B3","D1") is B1:D3. With one argument, multi-area references keep
    // their areas.
    if (Present(args, 1)) {
        CellRect box = areas.front();
        for (const CellRect& a : areas) {
            box = BoundingRect(box, a);
        }
        areas = {box};
    }
    return Ok(MakeRangeIn(state, sheet, std::move(areas)));
}

InvokeResult SheetObj::Dispatch(DispId id, bool put, Args args) {
    // Name is the only property that can be set; every other put fails below.
    if (id == xl::worksheet::kName) {
        if (!put) {
            return Ok(Variant(sheet_->name));
        }
        const Variant& v = Arg(args, args.size() - 1);
        auto book = sheet_->workbook.lock();
        // A new name is rejected if it is not a string, if it is empty, or if FindSheet finds a
        // sheet of that name while the name differs from this sheet's current name. A sheet whose
        // workbook no longer exists skips the duplicate check.
        if (!v.IsString() || v.AsString().empty() ||
            (book && book->FindSheet(v.AsString()) && v.AsString() != sheet_->name)) {
            return Fail(hr::kExcelError);
        }
        sheet_->name = v.AsString();
        return Ok();
    }
    if (put) {
        return NoMember();
    }
    // Parent and Activate also work on chart sheets; the cell-based members that follow do not.
    switch (id) {
        case xl::worksheet::kParent: {
            auto book = sheet_->workbook.lock();
            return book ? Ok(MakeWorkbook(state_, book)) : Fail(hr::kExcelError);
        }
        case xl::worksheet::kActivate:
            ActivateSheet(state_, sheet_);
            return Ok();
        default:
            break;
    }
    if (sheet_->isChart) {
        return NoMember();  // a chart sheet has no cells
    }
    switch (id) {
        case xl::worksheet::kRange:
            return RangeOf(state_, sheet_, false, args);
        case xl::worksheet::kCells:
            // Cells covers the whole grid, from row 1, column 1 to kMaxRows, kMaxColumns.
            return Ok(MakeRangeIn(state_, sheet_, {{1, 1, kMaxRows, kMaxColumns}}));
        case xl::worksheet::kUsedRange:
            return Ok(MakeRangeIn(state_, sheet_, {sheet_->UsedRange()}));
        case xl::worksheet::kHyperlinks:
            // The collection copies every hyperlink of the sheet as it is now.
            return Ok(gridmate::MakeDispatch<HyperlinksObj>(state_, sheet_, sheet_->hyperlinks));
        default:
            return NoMember();
    }
}

InvokeResult RangeObj::Dispatch(DispId id, bool put, Args args) {
    if (put) {
        // Only Value, Formula and NumberFormat can be set, and the new value is the last argument.
        const Variant& value = Arg(args, args.size() - 1);
        switch (id) {
            case xl::range::kValue:
                return PutValue(value, false);
            case xl::range::kFormula:
                return PutValue(value, true);
            case xl::range::kNumberFormat:
                return PutNumberFormat(value);
            default:
                return NoMember();
        }
    }
    // Position, size and the Rows or Columns counts all use only the first area.
    const CellRect& a = First();
    switch (id) {
        case xl::range::kValue:
            return Value(false);
        case xl::range::kValue2:
            return Value(true);
        case xl::range::kText:
            return Text();
        case xl::range::kFormula:
            return Formula();
        case xl::range::kHasFormula:
            return HasFormula();
        case xl::range::kNumberFormat:
            return NumberFormat();
        case xl::range::kAddress:
            return Address(args);
        case xl::range::kRow:
            return Ok(Variant(a.top));
        case xl::range::kColumn:
            return Ok(Variant(a.left));
        case xl::range::kCount: {
            // Rows mode counts the rows of the first area and Columns mode its columns, so
            // Range("A1:B3").Rows.Count is 3. Cells mode counts the cells of all areas.
            std::int64_t n = mode_ == RangeMode::Rows      ? a.RowCount()
                             : mode_ == RangeMode::Columns ? a.ColumnCount()
                                                           : CellCount();
            if (n > 0x7FFFFFFF) {
                return Fail(hr::kOverflow);  // Count is 32-bit; Excel has CountLarge for this
            }
            return Ok(Variant(static_cast<std::int32_t>(n)));
        }
        case xl::range::kItem:
            return Item(args);
        case xl::range::kRows:
            return Ok(Derived(areas_, RangeMode::Rows));
        case xl::range::kColumns:
            return Ok(Derived(areas_, RangeMode::Columns));
        case xl::range::kCells:
            return Ok(Derived(areas_));
        case xl::range::kAreas:
            return Ok(gridmate::MakeDispatch<AreasObj>(state_, sheet_, areas_));
        case xl::range::kOffset: {
            // Missing offsets count as 0. Every area moves by the same amount, and if any area
            // leaves the sheet the whole call fails with no partial result.
            std::int32_t dr = 0, dc = 0;
            if (!OptInt(args, 0, 0, dr) || !OptInt(args, 1, 0, dc)) {
                return Fail(hr::kTypeMismatch);
            }
            std::vector<CellRect> moved;
            for (CellRect r : areas_) {
                r.top += dr;
                r.bottom += dr;
                r.left += dc;
                r.right += dc;
                if (!r.IsOnSheet()) {
                    return Fail(hr::kExcelError);
                }
                moved.push_back(r);
            }
            return Ok(Derived(std::move(moved)));
        }
        case xl::range::kEntireRow:
        case xl::range::kEntireColumn: {
            std::vector<CellRect> whole;
            for (const CellRect& r : areas_) {
                // Each area is widened to full rows or full columns and then passed through
                // AddArea, so A1 and C2 become rows 1:1 and 2:2, which join into 1:2.
                AddArea(whole, id == xl::range::kEntireRow
                                   ? CellRect{r.top, 1, r.bottom, kMaxColumns}
                                   : CellRect{1, r.left, kMaxRows, r.right});
            }
            return Ok(Derived(std::move(whole)));
        }
        case xl::range::kMergeArea:
            return MergeArea();
        case xl::range::kMergeCells:
            return MergeCells();
        case xl::range::kSpecialCells:
            return SpecialCells(args);
        case xl::range::kWorksheet:
        case xl::range::kParent:
            return Ok(MakeSheet(state_, sheet_));
        case xl::range::kLeft:
            return Ok(Variant(sheet_->ColumnLeft(a.left)));
        case xl::range::kTop:
            return Ok(Variant(sheet_->RowTop(a.top)));
        case xl::range::kWidth:
            // Width and height are the distance between the first area's leading edge and the edge
            // just past its last column or row.
            return Ok(Variant(sheet_->ColumnLeft(a.right + 1) - sheet_->ColumnLeft(a.left)));
        case xl::range::kHeight:
            return Ok(Variant(sheet_->RowTop(a.bottom + 1) - sheet_->RowTop(a.top)));
        case xl::range::kSelect:
            return Select();
        case xl::range::kActivate:
            return Activate();
        case xl::range::kShow:
            return Show();
        case xl::range::kClearContents:
            return ClearContents();
        case xl::range::kComment: {
            // Only the first area's top-left cell is checked; without a comment the result is
            // Nothing rather than an error.
            const Cell* cell = sheet_->CellAt(a.top, a.left);
            if (!cell || !cell->comment) {
                return Nothing();
            }
            return Ok(gridmate::MakeDispatch<CommentObj>(state_, sheet_, a.top, a.left));
        }
        case xl::range::kHyperlinks: {
            // Each sheet hyperlink that meets any area is taken once (the inner loop breaks on the
            // first hit), in the sheet's order.
            std::vector<HyperlinkData> links;
            for (const HyperlinkData& h : sheet_->hyperlinks) {
                for (const CellRect& r : areas_) {
                    if (r.Intersects(h.range)) {
                        links.push_back(h);
                        break;
                    }
                }
            }
            return Ok(gridmate::MakeDispatch<HyperlinksObj>(state_, sheet_, std::move(links)));
        }
        default:
            return NoMember();
    }
}

InvokeResult RangeObj::Address(Args args) const {
    AddressStyle style;
    std::int32_t referenceStyle = xl::reference_style::kA1;
    bool external = false;
    // Arguments in order: row absolute, column absolute, reference style, external, relative-to.
    // The defaults are absolute A1 style and not external.
    if (!OptBool(args, 0, true, style.rowAbsolute) ||
        !OptBool(args, 1, true, style.columnAbsolute) ||
        !OptInt(args, 2, xl::reference_style::kA1, referenceStyle) ||
        !OptBool(args, 3, false, external)) {
        return Fail(hr::kTypeMismatch);
    }
    // Only the A1 and R1C1 constants are accepted; any other number fails with the Excel error.
    if (referenceStyle != xl::reference_style::kA1 &&
        referenceStyle != xl::reference_style::kR1C1) {
        return Fail(hr::kExcelError);
    }
    style.r1c1 = referenceStyle == xl::reference_style::kR1C1;
    if (Present(args, 4)) {
        // The relative-to argument must be a range; the top-left cell of its first area becomes
        // the base that FormatAreas receives.
        RangeObj* relativeTo = AsRange(args[4]);
        if (!relativeTo) {
            return Fail(hr::kTypeMismatch);
        }
        style.relativeRow = relativeTo->areas().front().top;
        style.relativeColumn = relativeTo->areas().front().left;
    }
    std::u16string text = FormatAreas(areas_, style);
    if (external) {
        auto book = sheet_->workbook.lock();
        // The prefix uses the workbook name, or an empty name if the sheet's workbook no longer
        // exists.
        text = ExternalPrefix(book ? book->name : u"", sheet_->name) + text;
    }
    return Ok(Variant(std::move(text)));
}

InvokeResult RangeObj::Item(Args args) const {
    const CellRect& a = First();
    std::int32_t i = 0, j = 0;
    // The first index is required; a missing second index reads as 0 and is used only when it is
    // present.
    if (!Present(args, 0) || !OptInt(args, 0, 0, i) || !OptInt(args, 1, 0, j)) {
        return Fail(hr::kExcelError);
    }
    CellRect r;
    // Rows mode picks row i of the first area across that area's columns; Columns mode picks
    // column i down the area's rows. Neither is limited to the area's size.
    if (mode_ == RangeMode::Rows) {
        r = {a.top + i - 1, a.left, a.top + i - 1, a.right};
    } else if (mode_ == RangeMode::Columns) {
        r = {a.top, a.left + i - 1, a.bottom, a.left + i - 1};
    } else if (!Present(args, 1)) {
        // A single index runs row by row through the first area's width, also below it.
        const std::int64_t width = a.ColumnCount();
        const std::int64_t k = std::int64_t{i} - 1;
        // Floor division lets the index wrap into rows above and below the first area. Example
        // with B2:D3 (width 3): Item(5) gives k 4, row 1, column 1, so C3; Item(0) gives k -1, row
        // -1, column 2, so D1.
        const std::int64_t row = k >= 0 ? k / width : -((-k + width - 1) / width);
        const std::int64_t col = k - row * width;
        r = CellRect::Cell(static_cast<std::int32_t>(a.top + row),
                           static_cast<std::int32_t>(a.left + col));
    } else {
        // Two indexes count from the first area's top-left cell and may point outside the area.
        r = CellRect::Cell(a.top + i - 1, a.left + j - 1);
    }
    // The target must lie on the sheet; for example, Item(0) on A1 fails.
    if (!r.IsOnSheet()) {
        return Fail(hr::kExcelError);
    }
    return Ok(Derived({r}));
}

InvokeResult RangeObj::Value(bool raw) const {
    const CellRect& a = First();
    auto one = [&](std::int32_t row, std::int32_t column) {
        const Cell* cell = sheet_->CellAt(row, column);
        // Value2 (raw) returns the stored value; Value shows dates for date-formatted numbers
        // through ShownValue.
        return raw ? (cell ? cell->value : Variant()) : ShownValue(cell);
    };
    // Only a one-area, one-cell range gives a scalar; any other range returns an array of its
    // first area only.
    if (areas_.size() == 1 && a.IsSingleCell()) {
        return Ok(one(a.top, a.left));
    }
    // Areas over four million cells fail before the array is allocated.
    if (a.CellCount() > 4'000'000) {
        return Fail(hr::kExcelError);  // out of memory, as Excel reports it
    }
    VariantArray array;
    array.rows = static_cast<std::int32_t>(a.RowCount());
    array.columns = static_cast<std::int32_t>(a.ColumnCount());
    // Slots start default-constructed; only stored cells are written, each at its offset from the
    // area's top-left corner.
    array.items.resize(static_cast<std::size_t>(a.CellCount()));
    sheet_->ForEachStoredCell(a, [&](std::int32_t row, std::int32_t column, const Cell&) {
        array.At(row - a.top, column - a.left) = one(row, column);
    });
    return Ok(Variant::Array(std::move(array)));
}

InvokeResult RangeObj::Text() const {
    // One text when every cell shows the same, else Null.
    std::optional<std::u16string> common;
    std::int64_t stored = 0;
    bool differs = false;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            ++stored;
            std::u16string t = CellText(&cell);
            if (!common) {
                common = std::move(t);
            } else if (*common != t) {
                differs = true;
            }
        });
    }
    // Cells that are not stored count as empty text. Example: A1 showing "x" and an unstored A2
    // give Null, while a range with no stored cells gives "".
    if (stored < CellCount()) {
        if (common && !common->empty()) {
            differs = true;
        }
        common = common.value_or(u"");
    }
    if (differs) {
        return Ok(Variant::Null());
    }
    return Ok(Variant(common.value_or(u"")));
}

InvokeResult RangeObj::Formula() const {
    // Like Value, this reads only the first area; unstored cells in the array read as empty
    // strings.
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
    array.items.assign(static_cast<std::size_t>(a.CellCount()), Variant(std::u16string()));
    sheet_->ForEachStoredCell(a, [&](std::int32_t row, std::int32_t column, const Cell& cell) {
        array.At(row - a.top, column - a.left) = CellFormula(&cell);
    });
    return Ok(Variant::Array(std::move(array)));
}

InvokeResult RangeObj::HasFormula() const {
    std::int64_t formulas = 0;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            formulas += cell.formula.empty() ? 0 : 1;
        });
    }
    if (formulas == 0) {
        return Ok(Variant(false));
    }
    // CellCount includes unstored cells, so a range with some empty cells and some formulas gives
    // Null.
    return Ok(formulas == CellCount() ? Variant(true) : Variant::Null());
}

InvokeResult RangeObj::NumberFormat() const {
    std::optional<std::u16string> common;
    std::int64_t stored = 0;
    bool differs = false;
    for (const CellRect& a : areas_) {
        sheet_->ForEachStoredCell(a, [&](std::int32_t, std::int32_t, const Cell& cell) {
            ++stored;
            // An empty stored format means General, and cells that are not stored also count as
            // General.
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
    // Returns Null when the formats differ; common is always set here, because either a stored
    // cell set it or the unstored branch did.
    return Ok(differs ? Variant::Null() : Variant(*common));
}

InvokeResult RangeObj::MergeArea() const {
    const CellRect& a = First();
    if (areas_.size() == 1) {
        // Only a one-area range that lies wholly inside the merge region found at its top-left
        // cell widens to that region: with A1:B2 merged, A1 gives A1:B2, but A1:C1 stays A1:C1.
        if (auto m = sheet_->MergedAreaAt(a.top, a.left); m && m->Contains(a)) {
            return Ok(Derived({*m}));
        }
    }
    // In every other case the result is the range's own areas, even when they touch merged cells.
    return Ok(Derived(areas_));
}

InvokeResult RangeObj::MergeCells() const {
    std::int64_t covered = 0;
    for (const CellRect& m : sheet_->merged) {
        for (const CellRect& a : areas_) {
            // Adds up the overlap of every merged region with every area; the result is compared
            // against CellCount to tell none, all or some.
            if (auto part = Intersection(m, a)) {
                covered += part->CellCount();
            }
        }
    }
    if (covered == 0) {
        return Ok(Variant(false));
    }
    return Ok(covered == CellCount() ? Variant(true) : Variant::Null());
}

InvokeResult RangeObj::SpecialCells(Args args) const {
    std::int32_t type = 0, filter = xl::cell_value::kAll;
    // The cell type is required; the value filter defaults to all value kinds.
    if (!Present(args, 0) || !OptInt(args, 0, 0, type) ||
        !OptInt(args, 1, xl::cell_value::kAll, filter)) {
        return Fail(hr::kExcelError);
    }
    // Excel looks at the whole used range when asked about a single cell.
    const CellRect used = sheet_->UsedRange();
    std::vector<CellRect> scope = areas_;
    if (areas_.size() == 1 && areas_.front().IsSingleCell()) {
        scope = {used};
    }
    // Visible returns the whole scope; hidden rows and columns are not checked.
    if (type == xl::cell_type::kVisible) {
        return Ok(Derived(scope));
    }
    // LastCell is the bottom-right cell of the used range whatever the scope.
    if (type == xl::cell_type::kLastCell) {
        return Ok(Derived({CellRect::Cell(used.bottom, used.right)}));
    }
    // Each value kind maps to one filter flag that is ANDed with the filter. Empty, string and any
    // other kind count as text, so a formula cell with an empty value matches the text flag.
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
    // The set keeps each cell once even when areas overlap, and yields keys in the ascending order
    // that RectsOfCells needs.
    std::set<std::uint64_t> found;
    for (const CellRect& area : scope) {
        // Every search is clipped to the used range, so blanks outside it are never found.
        auto clip = Intersection(area, used);
        if (!clip) {
            continue;
        }
        // Blanks visit every cell of the clipped area, since cells that are not stored are blank
        // too.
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
                // Constants are cells with no formula and a non-empty value whose kind passes the
                // filter.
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

InvokeResult RangeObj::PutValue(const Variant& value, bool asFormula) {
    auto write = [&](Cell& cell, const Variant& v) {
        // Text starting with '=' is stored as a formula with an empty value. Other text goes
        // through ReadTypedText, and an implied format is applied only to a cell that has no
        // format yet.
        if (v.IsString()) {
            const std::u16string& s = v.AsString();
            if (!s.empty() && s.front() == u'=') {
                cell.formula = s;
                cell.value = Variant();  // no calculation here
                return;
            }
            TypedValue typed = ReadTypedText(s);
            cell.formula.clear();
            cell.value = typed.value;
            if (!typed.impliedFormat.empty() && cell.numberFormat.empty()) {
                cell.numberFormat = typed.impliedFormat;
            }
            // Text that reads back as an empty string is stored as Empty, so writing "" clears the
            // cell.
            if (cell.value.IsString() && cell.value.AsString().empty()) {
                cell.value = Variant();
            }
            return;
        }
        cell.formula.clear();
        // Dates and integers are stored as doubles; other values are stored as given.
        cell.value = v.IsDate() || v.IsInt() ? Variant(v.AsDouble()) : v;
    };
    (void)asFormula;  // Formula put stores constants the way Value put does
    // Objects and any other kind not listed fail before anything is written.
    if (!value.IsEmpty() && !value.IsNull() && !value.IsBool() && !value.IsNumber() &&
        !value.IsDate() && !value.IsString() && !value.IsError() && !value.IsArray()) {
        return Fail(hr::kTypeMismatch);
    }
    // Sizes are checked for every area before any write, so an oversized area leaves the sheet
    // untouched.
    for (const CellRect& a : areas_) {
        if (a.CellCount() > 4'000'000) {
            return Fail(hr::kExcelError);
        }
    }
    for (const CellRect& a : areas_) {
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                Variant v = value;
                if (value.IsArray()) {
                    const VariantArray& arr = value.AsArray();
                    const std::int32_t i = r - a.top, j = c - a.left;
                    // Each area reads the array from its own top-left corner; cells beyond the
                    // array's rows or columns are written Empty. Example: a 2×2 array put into
                    // A1:C3 clears row 3 and column C.
                    v = i < arr.rows && j < arr.columns ? arr.At(i, j) : Variant();
                }
                write(sheet_->Touch(r, c), v);
                sheet_->Prune(r, c);
            }
        }
    }
    // SheetChange is raised once after all writes, with the sheet and a new range over the written
    // areas.
    state_->Raise(xl::event::kSheetChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

InvokeResult RangeObj::PutNumberFormat(const Variant& value) {
    if (!value.IsString()) {
        return Fail(hr::kTypeMismatch);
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

InvokeResult RangeObj::Select() {
    // Selecting works only on the active sheet; on any other sheet it fails and leaves the
    // selection as it was.
    if (!IsActiveSheet(*state_, *sheet_)) {
        return Fail(hr::kExcelError);  // "Select method of Range class failed"
    }
    // The selection is replaced by all areas; the active cell becomes the first area's top-left
    // cell.
    sheet_->selection = areas_;
    sheet_->activeRow = First().top;
    sheet_->activeColumn = First().left;
    state_->Raise(xl::event::kSheetSelectionChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

InvokeResult RangeObj::Activate() {
    if (!IsActiveSheet(*state_, *sheet_)) {
        return Fail(hr::kExcelError);
    }
    const CellRect& a = First();
    // A single cell that lies inside the current selection only moves the active cell and raises
    // no event; any other range is selected as a whole.
    if (areas_.size() == 1 && a.IsSingleCell()) {
        for (const CellRect& s : sheet_->selection) {
            if (s.Contains(a)) {
                // Inside the selection only the active cell moves.
                sheet_->activeRow = a.top;
                sheet_->activeColumn = a.left;
                return Ok();
            }
        }
    }
    return Select();
}

InvokeResult RangeObj::Show() {
    auto book = sheet_->workbook.lock();
    if (!IsActiveSheet(*state_, *sheet_) || !book) {
        return Fail(hr::kExcelError);
    }
    WindowGeometry& g = book->window;
    const CellRect& a = First();
    const double left = sheet_->ColumnLeft(g.scrollColumn);
    const double top = sheet_->RowTop(g.scrollRow);
    // The cell counts as visible when it is at or past the scroll position and its right and
    // bottom edges fit within the usable size. Otherwise the window scrolls so that the first
    // area's top-left cell becomes its top-left cell.
    const bool visible = a.left >= g.scrollColumn && a.top >= g.scrollRow &&
                         sheet_->ColumnLeft(a.left + 1) - left <= g.usableWidth &&
                         sheet_->RowTop(a.top + 1) - top <= g.usableHeight;
    if (!visible) {
        g.scrollColumn = a.left;
        g.scrollRow = a.top;
    }
    return Ok();
}

InvokeResult RangeObj::ClearContents() {
    for (const CellRect& a : areas_) {
        // Positions are collected first so that the clearing and pruning happen outside
        // ForEachStoredCell's traversal. Only values and formulas are cleared; formats and
        // comments stay.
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
    // The change event is raised even when no cell in the range was stored.
    state_->Raise(xl::event::kSheetChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

class ApplicationObj : public SimObject {
  public:
    explicit ApplicationObj(std::shared_ptr<SimState> state)
        : SimObject(std::move(state), ObjectKind::Application) {}
    // Keyed on the shared state, so every ApplicationObj over one state reports the same key.
    const void* IdentityKey() const override { return state_.get(); }

    gridmate::HResult Advise(std::shared_ptr<gridmate::IEventSink> sink,
                             std::uint32_t& cookie) override {
        // A null sink fails with kPointer and gives cookie 0. Otherwise cookies are handed out in
        // increasing order from nextCookie.
        if (!sink) {
            cookie = 0;
            return hr::kPointer;
        }
        cookie = state_->nextCookie++;
        state_->sinks[cookie] = std::move(sink);
        return hr::kOk;
    }
    gridmate::HResult Unadvise(std::uint32_t cookie) override {
        // An unknown cookie returns a fixed failure code and changes nothing.
        return state_->sinks.erase(cookie) ? hr::kOk : static_cast<HResult>(0x80040200u);
    }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        if (put) {
            return NoMember();
        }
        const auto& book = state_->activeWorkbook;
        Sheet* active = state_->ActiveSheet();
        // The active sheet is known here only as a raw pointer, so shared_from_this recovers the
        // shared owner needed to build objects.
        std::shared_ptr<Sheet> sheet = active ? active->shared_from_this() : nullptr;
        switch (id) {
            case xl::application::kWorkbooks:
                return Ok(gridmate::MakeDispatch<WorkbooksObj>(state_));
            case xl::application::kActiveWorkbook:
                return book ? Ok(MakeWorkbook(state_, book)) : Nothing();
            case xl::application::kActiveSheet:
                return sheet ? Ok(MakeSheet(state_, sheet)) : Nothing();
            case xl::application::kActiveWindow:
                return book ? Ok(MakeWindow(state_, book)) : Nothing();
            case xl::application::kWorksheets:
                // Unlike ActiveWorkbook, which gives Nothing, Worksheets with no active workbook
                // is an error.
                if (!book) {
                    return Fail(hr::kExcelError);
                }
                return Ok(gridmate::MakeDispatch<SheetsObj>(state_, book, true));
            case xl::application::kActiveCell:
                if (!sheet) {
                    return Nothing();
                }
                // No active sheet gives Nothing, but a chart sheet fails, because a chart has no
                // cells.
                if (sheet->isChart) {
                    return Fail(hr::kExcelError);
                }
                return Ok(MakeRangeIn(state_, sheet,
                                      {CellRect::Cell(sheet->activeRow, sheet->activeColumn)}));
            case xl::application::kSelection:
                if (!sheet || sheet->isChart) {
                    return Nothing();
                }
                return Ok(MakeRangeIn(state_, sheet, sheet->selection));
            case xl::application::kRange:
                // Without an active sheet the call can succeed only when the first argument is a
                // string containing '!', so RangeOf takes the sheet from the qualifier.
                if (!sheet && !(Arg(args, 0).IsString() &&
                                Arg(args, 0).AsString().find(u'!') != std::u16string::npos)) {
                    return Fail(hr::kExcelError);
                }
                return RangeOf(state_, sheet, true, args);
            case xl::application::kUnion:
                return Union(args);
            case xl::application::kEvaluate:
                return Evaluate(args);
            case xl::application::kInputBox:
                return InputBox(args);
            default:
                return NoMember();
        }
    }

  private:
    InvokeResult Union(Args args) {
        // More arguments than the limit fail at once with kBadParamCount.
        if (args.size() > static_cast<std::size_t>(xl::application::kUnionMaxArguments)) {
            return Fail(hr::kBadParamCount);
        }
        std::shared_ptr<Sheet> sheet;
        std::vector<CellRect> areas;
        int given = 0;
        // Missing arguments are skipped. Every other argument must be a range, and all of them
        // must be on one sheet.
        for (const Variant& a : args) {
            if (a.IsMissing()) {
                continue;
            }
            RangeObj* r = AsRange(a);
            if (!r) {
                return Fail(hr::kTypeMismatch);
            }
            if (sheet && r->sheet() != sheet) {
                return Fail(hr::kExcelError);  // ranges on different sheets
            }
            sheet = r->sheet();
            for (const CellRect& area : r->areas()) {
                AddArea(areas, area);
            }
            ++given;
        }
        // Fewer than two given ranges fail, even when the argument list was long.
        if (given < 2) {
            return Fail(hr::kParamNotFound);
        }
        return Ok(MakeRangeIn(state_, sheet, std::move(areas)));
    }

    InvokeResult Evaluate(Args args) {
        if (!Arg(args, 0).IsString()) {
            return Fail(hr::kTypeMismatch);
        }
        std::u16string_view text = Arg(args, 0).AsString();
        // One leading '=' is dropped. The text is not calculated: only a reference, a literal
        // number or a boolean gives a result, and anything else returns the #NAME? error value.
        if (!text.empty() && text.front() == u'=') {
            text.remove_prefix(1);
        }
        if (auto ref = ResolveReference(*state_, text)) {
            return Ok(MakeRangeIn(state_, ref->sheet, ref->areas));
        }
        TypedValue typed = ReadTypedText(text);
        if (typed.value.IsDouble() || typed.value.IsBool()) {
            return Ok(typed.value);
        }
        return Ok(ErrorValue(CellError::Name));
    }

    InvokeResult InputBox(Args args) {
        // The first argument is the prompt, the second the title and the eighth the Type; every
        // request is recorded before an answer is taken.
        InputBoxRequest request;
        request.prompt = Arg(args, 0).AsString();
        request.title = Arg(args, 1).AsString();
        if (!OptInt(args, 7, 0, request.type)) {
            return Fail(hr::kTypeMismatch);
        }
        state_->inputBoxRequests.push_back(request);
        // With no queued answer the result is false, as for Cancel.
        if (state_->inputBoxAnswers.empty()) {
            return Ok(Variant(false));  // Cancel
        }
        Variant answer = state_->inputBoxAnswers.front();
        state_->inputBoxAnswers.pop_front();
        // For the range-reference type, a string answer is resolved to a range, and a string that
        // does not resolve returns false. All other answers are returned as they were queued.
        if (request.type == xl::input_type::kRangeReference && answer.IsString()) {
            auto ref = ResolveReference(*state_, answer.AsString());
            if (!ref) {
                return Ok(Variant(false));
            }
            return Ok(MakeRangeIn(state_, ref->sheet, ref->areas));
        }
        return Ok(answer);
    }
};

DispatchRef MakeRangeIn(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::vector<CellRect> areas, RangeMode mode) {
    return gridmate::MakeDispatch<RangeObj>(state, sheet, std::move(areas), mode);
}

DispatchRef MakeWindow(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book) {
    return gridmate::MakeDispatch<WindowObj>(state, book);
}

}  // namespace

DispatchRef MakeApplication(const std::shared_ptr<SimState>& state) {
    return gridmate::MakeDispatch<ApplicationObj>(state);
}

DispatchRef MakeWorkbook(const std::shared_ptr<SimState>& state,
                         const std::shared_ptr<Workbook>& book) {
    return gridmate::MakeDispatch<WorkbookObj>(state, book);
}

DispatchRef MakeSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet) {
    return gridmate::MakeDispatch<SheetObj>(state, sheet);
}

DispatchRef MakeRange(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::vector<CellRect> areas) {
    return MakeRangeIn(state, sheet, std::move(areas));
}

// Parses the text and picks the workbook named by the reference, or the active workbook when none
// is named.
std::optional<ResolvedReference> ResolveReference(const SimState& state, std::u16string_view text) {
    auto ref = ParseReference(text);
    if (!ref) {
        return std::nullopt;
    }
    std::shared_ptr<Workbook> book = state.activeWorkbook;
    if (!ref->book.empty()) {
        book = nullptr;
        // The loop does not stop at the first match, so when several workbook names match without
        // regard to case, the last one wins; the sheet search below works the same way.
        for (const auto& b : state.workbooks) {
            if (SameNameIgnoringCase(b->name, ref->book)) {
                book = b;
            }
        }
    }
    if (!book) {
        return std::nullopt;
    }
    // Without a sheet qualifier the workbook's active sheet is used, which may be null.
    std::shared_ptr<Sheet> sheet = book->activeSheet;
    if (!ref->sheet.empty()) {
        sheet = nullptr;
        for (const auto& s : book->sheets) {
            if (SameNameIgnoringCase(s->name, ref->sheet)) {
                sheet = s;
            }
        }
    }
    // Chart sheets and unresolved names give no result, so callers never receive a reference to a
    // chart.
    if (!sheet || sheet->isChart) {
        return std::nullopt;
    }
    return ResolvedReference{sheet, ref->areas};
}

}  // namespace xlsim
