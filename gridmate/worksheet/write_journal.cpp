#include "gridmate/worksheet/write_journal.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <utility>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

namespace {

constexpr std::int32_t kMaxRows = 1048576;
constexpr std::int32_t kMaxColumns = 16384;

struct Area {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};

// One cell reference of an A1 address ("$B$3" or "B3"); pos moves past it.
bool ParseCell(std::u16string_view text, std::size_t& pos, std::int32_t& row,
               std::int32_t& column) {
    auto skipDollar = [&] {
        if (pos < text.size() && text[pos] == u'$') {
            ++pos;
        }
    };
    skipDollar();
    std::int64_t c = 0;
    std::size_t letters = 0;
    for (; pos < text.size() && letters < 4; ++pos, ++letters) {
        char16_t ch = text[pos];
        if (ch >= u'a' && ch <= u'z') {
            ch = static_cast<char16_t>(ch - u'a' + u'A');
        }
        if (ch < u'A' || ch > u'Z') {
            break;
        }
        c = c * 26 + (ch - u'A' + 1);
    }
    skipDollar();
    std::int64_t r = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && digits < 8 && text[pos] >= u'0' && text[pos] <= u'9';
         ++pos, ++digits) {
        r = r * 10 + (text[pos] - u'0');
    }
    if (letters == 0 || digits == 0 || c > kMaxColumns || r < 1 || r > kMaxRows) {
        return false;
    }
    row = static_cast<std::int32_t>(r);
    column = static_cast<std::int32_t>(c);
    return true;
}

// The areas of an A1 address such as "$A$1:$B$2,$D$4". False for anything else (whole rows or
// columns, names), which the journal does not take apart.
bool ParseAreas(std::u16string_view text, std::vector<Area>& areas) {
    areas.clear();
    std::size_t pos = 0;
    while (pos <= text.size()) {
        Area a;
        if (!ParseCell(text, pos, a.top, a.left)) {
            return false;
        }
        a.bottom = a.top;
        a.right = a.left;
        if (pos < text.size() && text[pos] == u':') {
            ++pos;
            if (!ParseCell(text, pos, a.bottom, a.right)) {
                return false;
            }
            if (a.bottom < a.top) {
                std::swap(a.bottom, a.top);
            }
            if (a.right < a.left) {
                std::swap(a.right, a.left);
            }
        }
        areas.push_back(a);
        if (pos == text.size()) {
            return true;
        }
        if (text[pos] != u',') {
            return false;
        }
        ++pos;
    }
    return false;
}

std::int64_t CellsOf(const std::vector<Area>& areas) {
    std::int64_t n = 0;
    for (const Area& a : areas) {
        n += (std::int64_t{a.bottom} - a.top + 1) * (std::int64_t{a.right} - a.left + 1);
    }
    return n;
}

std::u16string CellAddress(std::int32_t row, std::int32_t column) {
    std::u16string letters;
    for (std::int32_t c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    }
    return u"$" + letters + u"$" + AsciiToU16(std::to_string(row));
}

// What the cell holds and its number format. False when a call fails.
bool ReadCell(const DispatchRef& cell, CellContent& content, std::u16string& format) {
    content = {};
    const InvokeResult hasFormula = cell.Get(xl::range::kHasFormula);
    if (!hasFormula.ok()) {
        return false;
    }
    if (hasFormula.value.AsBool()) {
        const InvokeResult formula = cell.Get(xl::range::kFormula);
        if (!formula.ok() || !formula.value.IsString()) {
            return false;
        }
        content.kind = CellContent::Kind::Formula;
        content.text = formula.value.AsString();
    } else {
        // Value2 gives the stored value without turning a currency into a rounded one.
        const InvokeResult value2 = cell.Get(xl::range::kValue2);
        if (!value2.ok()) {
            return false;
        }
        const Variant& v = value2.value;
        switch (v.kind()) {
            case Variant::Kind::Empty:
                break;
            case Variant::Kind::String:
                content.kind = CellContent::Kind::Text;
                content.text = v.AsString();
                break;
            case Variant::Kind::Bool:
                content.kind = CellContent::Kind::Bool;
                content.number = v.AsBool() ? 1 : 0;
                break;
            case Variant::Kind::Error:
                content.kind = CellContent::Kind::Error;
                content.number = v.AsError();
                break;
            case Variant::Kind::Int:
            case Variant::Kind::Double:
            case Variant::Kind::Date: {
                content.kind = CellContent::Kind::Number;
                content.number = v.AsDouble();
                // Value tells a date from a number.
                const InvokeResult value = cell.Get(xl::range::kValue, {Variant::Missing()});
                if (!value.ok()) {
                    return false;
                }
                if (value.value.IsDate()) {
                    content.kind = CellContent::Kind::Date;
                }
                break;
            }
            default:
                return false;
        }
    }
    const InvokeResult numberFormat = cell.Get(xl::range::kNumberFormat);
    if (!numberFormat.ok() || !numberFormat.value.IsString()) {
        return false;
    }
    format = numberFormat.value.AsString();
    return true;
}

bool PutValue(const DispatchRef& cell, const Variant& value) {
    return cell.Put(xl::range::kValue, value, {Variant::Missing()}).ok();
}

// Writes a text the add-in made: "=..." as a formula, another text as typed, "" clears.
bool PutText(const DispatchRef& range, std::u16string_view text) {
    if (text.empty()) {
        return range.Call(xl::range::kClearContents).ok();
    }
    if (text.front() == u'=') {
        return range.Put(xl::range::kFormula, Variant(text)).ok();
    }
    return PutValue(range, Variant(text));
}

// The text of a number as Excel's General format gives it while it fits: up to 15 significant
// digits.
std::u16string PlainNumberText(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", v);
    return AsciiToU16(buffer);
}

// Writes a text back as a text. Excel reads a text put into a cell as if typed: "00123" becomes a
// number, "1-2" a date (and the cell a date format), "TRUE" a logical value, "-x" a formula. The
// text goes in as it is when it stays a text (so the cell gets no apostrophe it did not have), or
// when plainNumbers is set and it becomes a number written exactly as the text ("7", "-2.5", but
// not "007" or "1E3"); else it goes in again with the leading apostrophe that keeps it a text,
// and the cell gets back the format it had (format, when known, saves reading it).
bool PutTextAsText(const DispatchRef& cell, const std::u16string& text, bool plainNumbers,
                   const std::u16string* format = nullptr) {
    const std::u16string quoted = u"'" + text;
    if (text.empty() || text.front() == u'=' || text.front() == u'\'') {
        return PutValue(cell, Variant(quoted));
    }
    std::u16string before;
    if (format) {
        before = *format;
    } else {
        const InvokeResult read = cell.Get(xl::range::kNumberFormat);
        if (!read.ok() || !read.value.IsString()) {
            return false;
        }
        before = read.value.AsString();
    }
    if (!PutValue(cell, Variant(text))) {
        // Excel refuses a text it would read as a broken formula ("-("): as a text it goes in.
        return PutValue(cell, Variant(quoted));
    }
    const InvokeResult stored = cell.Get(xl::range::kValue2);
    const InvokeResult hasFormula = cell.Get(xl::range::kHasFormula);
    const InvokeResult formatNow = cell.Get(xl::range::kNumberFormat);
    if (!stored.ok() || !hasFormula.ok() || !formatNow.ok() || !formatNow.value.IsString()) {
        return false;
    }
    if (hasFormula.value == Variant(false) && formatNow.value.AsString() == before) {
        const Variant& v = stored.value;
        if ((v.IsString() && v.AsString() == text) ||
            (plainNumbers && v.IsNumber() && PlainNumberText(v.AsDouble()) == text)) {
            return true;
        }
    }
    if (!PutValue(cell, Variant(quoted))) {
        return false;
    }
    const InvokeResult after = cell.Get(xl::range::kNumberFormat);
    return after.ok() && after.value.IsString() &&
           (after.value.AsString() == before ||
            cell.Put(xl::range::kNumberFormat, Variant(before)).ok());
}

bool PutContent(const DispatchRef& cell, const CellContent& content) {
    switch (content.kind) {
        case CellContent::Kind::Empty:
            return cell.Call(xl::range::kClearContents).ok();
        case CellContent::Kind::Formula:
            return cell.Put(xl::range::kFormula, Variant(content.text)).ok();
        case CellContent::Kind::Text:
            return PutTextAsText(cell, content.text, false);
        case CellContent::Kind::Number:
            return PutValue(cell, Variant(content.number));
        case CellContent::Kind::Date:
            return PutValue(cell, Variant::Date(content.number));
        case CellContent::Kind::Bool:
            return PutValue(cell, Variant(content.number != 0));
        case CellContent::Kind::Error:
            return PutValue(cell, Variant::Error(static_cast<HResult>(content.number)));
        case CellContent::Kind::Unknown:
            break;
    }
    return false;
}

// Rows take 21 bits (up to 1,048,576), columns 15 (up to 16,384); the top bit tells a comment.
std::uint64_t CellKey(std::uint32_t sheet, std::int32_t row, std::int32_t column, bool comment) {
    return (comment ? std::uint64_t{1} << 63 : 0) | (std::uint64_t{sheet} << 36) |
           (static_cast<std::uint64_t>(row) << 15) | static_cast<std::uint64_t>(column);
}

// The comment of a cell: its text, or Empty when the cell has none. False when a call fails.
bool ReadComment(const DispatchRef& cell, CellContent& content) {
    content = {};
    const InvokeResult r = cell.Get(xl::range::kComment);
    if (!r.ok()) {
        return false;
    }
    const DispatchRef comment = r.Object();
    if (!comment) {
        return true;
    }
    const Variant m = Variant::Missing();
    const InvokeResult text = comment.Call(xl::comment::kText, {m, m, m});
    if (!text.ok() || !text.value.IsString()) {
        return false;
    }
    content.kind = CellContent::Kind::Text;
    content.text = text.value.AsString();
    return true;
}

// Gives an existing comment the text; a cell without a comment gets none.
bool PutComment(const DispatchRef& cell, const CellContent& content) {
    if (content.kind != CellContent::Kind::Text) {
        return false;
    }
    const DispatchRef comment = cell.Get(xl::range::kComment).Object();
    return comment && comment.Call(xl::comment::kText, {Variant(content.text)}).ok();
}

// The row and column of a range of one cell, from its address.
bool CellPosition(const DispatchRef& cell, std::int32_t& row, std::int32_t& column) {
    const InvokeResult address =
        cell.Get(xl::range::kAddress,
                 {Variant(true), Variant(true), Variant(xl::reference_style::kA1), Variant(false)});
    std::size_t pos = 0;
    return address.ok() && address.value.IsString() &&
           ParseCell(address.value.AsString(), pos, row, column) &&
           pos == address.value.AsString().size();
}

}  // namespace

bool SameContent(const CellContent& a, const CellContent& b) {
    using Kind = CellContent::Kind;
    if (a.kind == Kind::Unknown || b.kind == Kind::Unknown) {
        return false;
    }
    const auto numeric = [](Kind k) { return k == Kind::Number || k == Kind::Date; };
    if (numeric(a.kind) && numeric(b.kind)) {
        return a.number == b.number;
    }
    return a.kind == b.kind && a.number == b.number && a.text == b.text;
}

CWriteJournal& CWriteJournal::Instance() {
    static CWriteJournal* instance =
        new CWriteJournal(WorksheetAccess::Instance());  // lives until the process ends
    return *instance;
}

CWriteJournal::CWriteJournal(const WorksheetAccess& access) : access_(access) {}

void CWriteJournal::ReadLimits() {
    const auto read = [this](std::u16string_view key, std::int32_t fallback) -> std::int64_t {
        return readSetting_ ? readSetting_(key, fallback) : fallback;
    };
    limits_.maxEntries = read(kJournalMaxEntriesKey, kJournalDefaultMaxEntries);
    limits_.maxCells = read(kJournalMaxCellsKey, kJournalDefaultMaxCells);
}

void CWriteJournal::BeginAction(std::u16string_view name) {
    if (depth_++ > 0) {
        return;
    }
    ReadLimits();
    action_ = Building{};
    action_.name = std::u16string(name);
}

void CWriteJournal::EndAction() {
    if (depth_ == 0 || --depth_ > 0) {
        return;
    }
    FinishAction();
}

void CWriteJournal::FinishAction() {
    Building done = std::move(action_);
    action_ = Building{};
    if (done.unrecorded) {
        // Writes the journal could not keep: there is no way back past them.
        Clear();
        return;
    }
    if (done.cells.empty()) {
        return;
    }
    try {
        undo_.push_back(Entry{std::move(done.name), std::move(done.sheets), std::move(done.formats),
                              std::move(done.cells)});
        storedCells_ += static_cast<std::int64_t>(undo_.back().cells.size());
    } catch (const std::exception&) {
        Clear();  // out of memory: the action cannot be kept
        return;
    }
    Trim();
}

void CWriteJournal::Clear() {
    undo_.clear();
    redo_.clear();
    storedCells_ = 0;
    if (depth_ > 0) {
        // What the open action wrote so far is forgotten too, so the rest of it cannot be undone
        // alone.
        Unrecorded();
    }
}

void CWriteJournal::Unrecorded() {
    action_.unrecorded = true;
    action_.cells.clear();
    action_.cellIndex.clear();
}

void CWriteJournal::DropOldest() {
    std::deque<Entry>& side = !undo_.empty() ? undo_ : redo_;
    if (side.empty()) {
        return;
    }
    storedCells_ -= static_cast<std::int64_t>(side.front().cells.size());
    side.pop_front();
}

void CWriteJournal::Trim() {
    while (EntryCount() > 0 && (static_cast<std::int64_t>(EntryCount()) > limits_.maxEntries ||
                                storedCells_ > limits_.maxCells)) {
        DropOldest();
    }
}

std::u16string CWriteJournal::UndoName() const {
    return CanUndo() ? undo_.back().name : std::u16string();
}

std::u16string CWriteJournal::RedoName() const {
    return CanRedo() ? redo_.back().name : std::u16string();
}

std::uint32_t CWriteJournal::SheetIndex(const DispatchRef& sheet) {
    const void* key = sheet.IdentityKey();
    for (std::size_t i = action_.sheets.size(); i-- > 0;) {
        if (action_.sheets[i].IdentityKey() == key) {
            return static_cast<std::uint32_t>(i);
        }
    }
    action_.sheets.push_back(sheet);
    return static_cast<std::uint32_t>(action_.sheets.size() - 1);
}

std::uint32_t CWriteJournal::FormatIndex(const std::u16string& format) {
    const auto [it, added] =
        action_.formatIndex.try_emplace(format, static_cast<std::uint32_t>(action_.formats.size()));
    if (added) {
        action_.formats.push_back(format);
    }
    return it->second;
}

void CWriteJournal::Record(std::uint32_t sheet, std::int32_t row, std::int32_t column,
                           CellContent before, const std::u16string& formatBefore,
                           CellContent after, const std::u16string& formatAfter, bool comment) {
    ++lastChanges_;
    const std::uint64_t key = CellKey(sheet, row, column, comment);
    if (const auto it = action_.cellIndex.find(key); it != action_.cellIndex.end()) {
        // Written again in the same action: the first state before stays the one to go back to.
        JournalCell& cell = action_.cells[it->second];
        cell.after = std::move(after);
        cell.formatAfter = FormatIndex(formatAfter);
        return;
    }
    if (action_.cells.empty()) {
        // A new action that changes something ends what could be redone.
        storedCells_ -= [this] {
            std::int64_t n = 0;
            for (const Entry& e : redo_) {
                n += static_cast<std::int64_t>(e.cells.size());
            }
            return n;
        }();
        redo_.clear();
    }
    action_.cells.push_back(JournalCell{sheet, row, column, FormatIndex(formatBefore),
                                        FormatIndex(formatAfter), std::move(before),
                                        std::move(after), nullptr, comment});
    action_.cellIndex.emplace(key, action_.cells.size() - 1);
    // Older entries make room first.
    while (CellCount() > limits_.maxCells && EntryCount() > 0) {
        DropOldest();
    }
}

bool CWriteJournal::WriteCell(const DispatchRef& range, std::u16string_view text, WriteAs mode) {
    if (depth_ > 0) {
        return WriteRange(range, text, mode);
    }
    JournalAction action(*this, u"");
    return WriteRange(range, text, mode);
}

bool CWriteJournal::WriteCell(std::u16string_view address, std::u16string_view sheetName,
                              std::u16string_view text, WriteAs mode) {
    return WriteCell(access_.FindRange(address, sheetName, u""), text, mode);
}

bool CWriteJournal::WriteRange(const DispatchRef& range, std::u16string_view text, WriteAs mode) {
    lastChanges_ = 0;
    try {
        return WriteAndRecord(range, text, mode);
    } catch (const std::exception&) {
        // Out of memory: what was written, if anything, cannot be given back.
        Unrecorded();
        return false;
    }
}

bool CWriteJournal::WriteComment(const DispatchRef& cell, std::u16string_view text) {
    lastChanges_ = 0;
    if (depth_ == 0) {
        JournalAction action(*this, u"");
        return WriteComment(cell, text);
    }
    try {
        return WriteAndRecordComment(cell, text);
    } catch (const std::exception&) {
        Unrecorded();
        return false;
    }
}

bool CWriteJournal::WriteAndRecordComment(const DispatchRef& cell, std::u16string_view text) {
    CellContent before;
    if (!cell || !ReadComment(cell, before) || before.kind != CellContent::Kind::Text) {
        return false;
    }
    const CellContent wanted{CellContent::Kind::Text, 0, std::u16string(text)};
    if (action_.unrecorded || limits_.maxEntries <= 0 || limits_.maxCells <= 0) {
        Unrecorded();
        const bool written = PutComment(cell, wanted);
        lastChanges_ = written ? 1 : 0;
        return written;
    }
    std::int32_t row = 0, column = 0;
    const DispatchRef sheet = cell.Get(xl::range::kWorksheet).Object();
    if (!sheet || !CellPosition(cell, row, column)) {
        return false;
    }
    const bool written = PutComment(cell, wanted);
    CellContent after;
    if (!ReadComment(cell, after) && !ReadComment(cell, after)) {
        if (!written) {
            return false;
        }
        after = CellContent{CellContent::Kind::Unknown, 0, {}};
    } else if (SameContent(after, before)) {
        return written;
    }
    Record(SheetIndex(sheet), row, column, std::move(before), {}, std::move(after), {}, true);
    if (CellCount() > limits_.maxCells) {
        Unrecorded();
    }
    return written;
}

bool CWriteJournal::WriteAndRecord(const DispatchRef& range, std::u16string_view text,
                                   WriteAs mode) {
    if (!range) {
        return false;
    }
    const auto put = [&] {
        Unrecorded();
        if (mode == WriteAs::KeepText && !text.empty() && text.front() != u'=') {
            // Value2 of one cell is its value; of several, an array.
            const InvokeResult held = range.Get(xl::range::kValue2);
            if (!held.ok()) {
                return false;
            }
            if (held.value.IsString()) {
                return PutTextAsText(range, std::u16string(text), true);
            }
        }
        return PutText(range, text);
    };
    const auto unrecorded = [&](std::int64_t cells) {
        const bool written = put();
        lastChanges_ = written ? cells : 0;
        return written;
    };
    if (action_.unrecorded || limits_.maxEntries <= 0 || limits_.maxCells <= 0) {
        return unrecorded(1);
    }
    const InvokeResult address = range.Get(
        xl::range::kAddress,
        {Variant(true), Variant(true), Variant(xl::reference_style::kA1), Variant(false)});
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    if (!address.ok() || !address.value.IsString() || !sheet) {
        return false;
    }
    std::vector<Area> areas;
    if (!ParseAreas(address.value.AsString(), areas)) {
        return unrecorded(1);
    }
    if (CellsOf(areas) > limits_.maxCells) {
        return unrecorded(CellsOf(areas));
    }

    struct Seen {
        std::int32_t row = 0;
        std::int32_t column = 0;
        DispatchRef cell;
        CellContent content;
        std::u16string format;
    };
    std::vector<Seen> cells;
    const bool single = CellsOf(areas) == 1;
    for (const Area& a : areas) {
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                Seen seen{r, c, range, {}, {}};
                if (!single) {
                    seen.cell =
                        sheet.Get(xl::worksheet::kRange, {Variant(CellAddress(r, c))}).Object();
                }
                // A cell whose content is unknown is not written: it could not be given back.
                if (!seen.cell || !ReadCell(seen.cell, seen.content, seen.format)) {
                    return false;
                }
                cells.push_back(std::move(seen));
            }
        }
    }

    // A single cell that held a text keeps one when asked to.
    const bool asText = mode == WriteAs::KeepText && single && !text.empty() &&
                        text.front() != u'=' &&
                        cells.front().content.kind == CellContent::Kind::Text;
    const bool written =
        asText ? PutTextAsText(range, std::u16string(text), true, &cells.front().format)
               : PutText(range, text);
    const std::uint32_t sheetIndex = SheetIndex(sheet);
    for (Seen& seen : cells) {
        CellContent after;
        std::u16string format;
        // Read twice before giving up: what was written must be known to be given back.
        if (!ReadCell(seen.cell, after, format) && !ReadCell(seen.cell, after, format)) {
            if (!written) {
                continue;  // most likely untouched; nothing to give back
            }
            // Written, but what it holds now is unknown: Undo will leave it alone.
            after = CellContent{CellContent::Kind::Unknown, 0, {}};
            format = seen.format;
        } else if (SameContent(after, seen.content) && after.kind == seen.content.kind &&
                   format == seen.format) {
            continue;  // unchanged
        }
        Record(sheetIndex, seen.row, seen.column, std::move(seen.content), seen.format,
               std::move(after), format);
        if (CellCount() > limits_.maxCells) {
            Unrecorded();
            break;
        }
    }
    return written;
}

JournalResult CWriteJournal::Undo() {
    return ApplyGuarded(true);
}

JournalResult CWriteJournal::Redo() {
    return ApplyGuarded(false);
}

JournalResult CWriteJournal::ApplyGuarded(bool undo) {
    JournalResult result;
    try {
        Apply(undo, result);
    } catch (const std::exception&) {
        // Out of memory while entries were moved: what the journal holds can no longer be trusted.
        Clear();
        result.failed = true;
    }
    return result;
}

void CWriteJournal::Apply(bool undo, JournalResult& result) {
    std::deque<Entry>& from = undo ? undo_ : redo_;
    std::deque<Entry>& to = undo ? redo_ : undo_;
    if (depth_ > 0 || from.empty()) {
        return;
    }
    Entry entry = std::move(from.back());
    from.pop_back();
    storedCells_ -= static_cast<std::int64_t>(entry.cells.size());
    result.applied = true;
    result.name = entry.name;

    // Undo goes from the last cell back, Redo from the first on.
    const std::size_t n = entry.cells.size();
    std::vector<JournalCell> done;
    std::size_t failedAt = n;  // in the order of going
    for (std::size_t step = 0; step < n; ++step) {
        JournalCell& c = entry.cells[undo ? n - 1 - step : step];
        const CellContent& source = c.left ? *c.left : undo ? c.after : c.before;
        const CellContent& target = undo ? c.before : c.after;
        const std::u16string& sourceFormat = entry.formats[undo ? c.formatAfter : c.formatBefore];
        const std::u16string& targetFormat = entry.formats[undo ? c.formatBefore : c.formatAfter];

        const DispatchRef cell =
            entry.sheets[c.sheet]
                .Get(xl::worksheet::kRange, {Variant(CellAddress(c.row, c.column))})
                .Object();
        CellContent now;
        std::u16string nowFormat;
        if (!cell || !(c.comment ? ReadComment(cell, now) : ReadCell(cell, now, nowFormat))) {
            failedAt = step;
            break;
        }
        if (!SameContent(now, source)) {
            ++result.skipped;  // changed since: it is no longer the journal's to write
            continue;
        }
        if (c.comment) {
            if (!PutComment(cell, target)) {
                CellContent after;
                const bool read = ReadComment(cell, after);
                if (!read || !SameContent(after, target)) {
                    if (read) {
                        c.left = std::make_unique<CellContent>(std::move(after));
                    }
                    failedAt = step;
                    break;
                }
            }
            ++result.restored;
            c.left.reset();
            done.push_back(std::move(c));
            continue;
        }
        // A format someone changed since stays as they left it.
        const std::u16string wantFormat =
            c.left || nowFormat == sourceFormat ? targetFormat : nowFormat;
        if (!PutContent(cell, target)) {
            CellContent after;
            std::u16string afterFormat;
            const bool read = ReadCell(cell, after, afterFormat);
            if (!read || !SameContent(after, target)) {
                if (read) {
                    c.left = std::make_unique<CellContent>(std::move(after));
                }
                failedAt = step;
                break;
            }
        }
        // The content is back (and the write may have brought a format of its own); then the
        // format. Should that fail, the cell is tried again from its content as it is now.
        const InvokeResult format = cell.Get(xl::range::kNumberFormat);
        if (!format.ok() || !format.value.IsString() ||
            (format.value.AsString() != wantFormat &&
             !cell.Put(xl::range::kNumberFormat, Variant(wantFormat)).ok())) {
            c.left = std::make_unique<CellContent>(target);
            failedAt = step;
            break;
        }
        ++result.restored;
        c.left.reset();
        done.push_back(std::move(c));
    }

    if (failedAt < n) {
        result.failed = true;
        // The cells not reached stay where they were, to be tried again.
        std::vector<JournalCell> rest;
        if (undo) {
            rest.assign(std::make_move_iterator(entry.cells.begin()),
                        std::make_move_iterator(entry.cells.begin() +
                                                static_cast<std::ptrdiff_t>(n - failedAt)));
        } else {
            rest.assign(std::make_move_iterator(entry.cells.begin() +
                                                static_cast<std::ptrdiff_t>(failedAt)),
                        std::make_move_iterator(entry.cells.end()));
        }
        storedCells_ += static_cast<std::int64_t>(rest.size());
        from.push_back(Entry{entry.name, entry.sheets, entry.formats, std::move(rest)});
    }
    if (!done.empty()) {
        if (undo) {
            std::reverse(done.begin(), done.end());
        }
        storedCells_ += static_cast<std::int64_t>(done.size());
        to.push_back(Entry{std::move(entry.name), std::move(entry.sheets), std::move(entry.formats),
                           std::move(done)});
    }
    Trim();
}

}  // namespace gridmate
