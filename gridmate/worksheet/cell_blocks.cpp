/*
 * Serves one cell view at a time over a worksheet area, answering from blocks of cells whose
 * Value2, Value, Formula, NumberFormat and MergeCells each take one Excel call for the whole
 * block. CBlockReader::At loads the block holding the asked cell, shaped by the walk's direction
 * and by a cell cap that doubles after each load, then points its single View at that cell. The
 * View answers from the block where that settles the question, and otherwise asks the cell through
 * CSingleCellView. ReadDisplayedTexts groups scattered addresses into rectangles read this way.
 */
#include "gridmate/worksheet/cell_blocks.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/block_formats.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

// ---- CSingleCellView ----

bool CSingleCellView::DisplayedText(std::u16string& text) {
    // The single-cell answers, asked of WorksheetAccess for cell_ alone. The block view falls back
    // on these whenever the block cannot settle a question.
    return WorksheetAccess::Instance().TryDisplayedText(cell_, text);
}

bool CSingleCellView::ValueText(std::u16string& text) {
    return WorksheetAccess::Instance().TryValueText(cell_, text);
}

bool CSingleCellView::FormulaText(std::u16string& text) {
    return WorksheetAccess::Instance().TryFormulaText(cell_, text);
}

bool CSingleCellView::CommentText(std::u16string& text) {
    return WorksheetAccess::Instance().TryCommentText(cell_, text);
}

bool CSingleCellView::MergeCells(bool& merged) {
    // Fails and leaves merged untouched when the call fails or answers with anything but a bool.
    const InvokeResult r = cell_.Get(xl::range::kMergeCells);
    if (!r.ok() || !r.value.IsBool()) {
        return false;
    }
    merged = r.value.AsBool();
    return true;
}

std::u16string CSingleCellView::AddressText() {
    return WorksheetAccess::Instance().AddressText(cell_);
}

// ---- the block ----

namespace {

// Bijective base 26 from 1. For 28, (28 - 1) % 26 = 1 gives B, then 27 / 26 = 1 puts A in front,
// giving AB. Zero or less gives the empty string.
std::u16string ColumnLetters(std::int32_t column) {
    std::u16string letters;
    while (column > 0) {
        const std::int32_t digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::u16string Number(std::int32_t n) {
    return AsciiToU16(std::to_string(n));
}

// One answer of Excel for the block (or a column of it): read once, on first need.
struct Read {
    // tried is set on the first attempt whether or not it works, so a failed call is not repeated
    // while the block lives. value is used only when ok is true.
    bool tried = false;
    bool ok = false;
    Variant value;
};

}  // namespace

// One loaded rectangle of the area, with each fact read lazily and at most once. Invalidate,
// SetArea or the next Load drops it whole, which also ends every pointer that BlockFact,
// CellFormat or XmlFormat handed out for it.
struct CBlockReader::Block {
    // The block's cells in the area's coordinates (from 1), inclusive.
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::uint64_t changes = 0;  // WorksheetAccess::SheetChanges when it was read
    // The range the facts are read from, looked up once. It stays empty when the block is smaller
    // than the area and the area's origin cannot be read, and then every fact fails.
    bool rangeTried = false;
    DispatchRef range;
    Read value2, value, formula, format, merge;
    std::unordered_map<std::int32_t, Read> columnFormats;  // by column of the area
    // Every cell's format from the block's XML text, where it is certain.
    bool xmlTried = false;
    // Empty when the text could not be had or was refused. xmlTried alone keeps the call from
    // being made again.
    std::optional<BlockFormats> xml;
    std::vector<Variant> xmlFormats;  // xml->formats as variants

    std::int32_t Rows() const { return bottom - top + 1; }
    std::int32_t Columns() const { return right - left + 1; }
    bool Holds(std::int32_t row, std::int32_t column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    Read& Of(Fact fact) {
        switch (fact) {
            case Fact::Value2:
                return value2;
            case Fact::Value:
                return value;
            case Fact::Formula:
                return formula;
            case Fact::Format:
                return format;
            case Fact::Merge:
            default:
                return merge;
        }
    }
};

// ---- the view of one cell of the block ----

class CBlockReader::View final : public ICellView {
  public:
    explicit View(CBlockReader& reader) : reader_(reader) {}

    // The one View is reused for every cell, so moving it drops the previous cell's range object
    // and own format. Both are fetched again only if the new cell needs them.
    void Set(std::int32_t row, std::int32_t column) {
        row_ = row;
        column_ = column;
        objectRead_ = false;
        object_.Reset();
        cellFormat_.reset();
    }

    // Formula gives a constant as itself and a formula with a leading =, so only constants are
    // settled here. Formulas, numbers, logical values, errors, texts under other formats, and any
    // fact the block lacks go to the cell's own displayed text.
    bool DisplayedText(std::u16string& text) override {
        const Variant* formula = reader_.BlockFact(Fact::Formula, row_, column_);
        const Variant* value2 = reader_.BlockFact(Fact::Value2, row_, column_);
        if (formula && value2 && formula->IsString() &&
            (formula->AsString().empty() || formula->AsString().front() != u'=')) {
            // A constant: an empty cell shows nothing, a text under General or Text itself.
            if (value2->IsEmpty() && formula->AsString().empty()) {
                text.clear();
                return true;
            }
            if (value2->IsString()) {
                const Variant* format = Format();
                if (format && format->IsString() &&
                    (format->AsString() == u"General" || format->AsString() == u"@")) {
                    text = value2->AsString();
                    return true;
                }
            }
        }
        return Single().DisplayedText(text);
    }

    // Needs both Value2 and Value from the block. PlanValueText decides from them and the format
    // whether the cell's shown Text is needed too. When that Text cannot be read, the whole answer
    // fails with an empty text.
    bool ValueText(std::u16string& text) override {
        const Variant* value2 = reader_.BlockFact(Fact::Value2, row_, column_);
        const Variant* value = reader_.BlockFact(Fact::Value, row_, column_);
        if (!value2 || !value) {
            return Single().ValueText(text);
        }
        const Variant anyFormat;
        // When ValueTextNeedsFormat says the format does not matter, an empty Variant is passed
        // and no NumberFormat is fetched. When the format matters but none can be read, the cell
        // is asked itself.
        const Variant* format = ValueTextNeedsFormat(*value2, *value) ? Format() : &anyFormat;
        if (!format) {
            return Single().ValueText(text);
        }
        ValueTextPlan plan = PlanValueText(*format, *value2, *value);
        if (plan.needsText) {
            const InvokeResult shown = Object().Get(xl::range::kText);
            if (!shown.ok()) {
                text.clear();
                return false;
            }
            // A text flagged by IsColumnTooNarrowText does not show the value, so the value's text
            // is asked of WorksheetAccess instead.
            plan.shown = IsColumnTooNarrowText(shown.value)
                             ? WorksheetAccess::Instance().TextOfValue(Object(), *value2)
                             : shown.value;
            if (plan.shown.IsEmpty()) {
                text.clear();
                return false;  // "####", and its value's text could not be had
            }
        }
        text = ValueTextOf(plan.shown);
        return true;
    }

    // Only a text starting with = is a formula. A constant, an empty cell or a non-text answer
    // gives an empty text and still succeeds.
    bool FormulaText(std::u16string& text) override {
        const Variant* formula = reader_.BlockFact(Fact::Formula, row_, column_);
        if (!formula) {
            return Single().FormulaText(text);
        }
        if (formula->IsString() && !formula->AsString().empty() &&
            formula->AsString().front() == u'=') {
            text = formula->AsString();
        } else {
            text.clear();
        }
        return true;
    }

    bool CommentText(std::u16string& text) override { return Single().CommentText(text); }

    // A bool from the block holds for all of its cells. Any other answer leaves the question to
    // each cell.
    bool MergeCells(bool& merged) override {
        const Variant* merge = reader_.BlockFact(Fact::Merge, row_, column_);
        if (merge && merge->IsBool()) {
            merged = merge->AsBool();
            return true;
        }
        return Single().MergeCells(merged);
    }

    std::u16string AddressText() override {
        // Outside merged areas a cell's address is its own, known from the area's first cell.
        const Variant* merge = reader_.BlockFact(Fact::Merge, row_, column_);
        if (merge && merge->IsBool() && !merge->AsBool() && reader_.AreaOrigin()) {
            return reader_.AbsoluteAddress(row_, column_, row_, column_);
        }
        return Single().AddressText();
    }

    // Read at most once per Set through the area's Item, in 1-based area coordinates. An empty
    // result is remembered too, and every CSingleCellView fallback uses this object.
    const DispatchRef& Object() override {
        if (!objectRead_) {
            objectRead_ = true;
            object_ =
                reader_.area_.Get(xl::range::kItem, {Variant(row_), Variant(column_)}).Object();
        }
        return object_;
    }

  private:
    // The block's (or column's) NumberFormat, else the cell's own; null when none can be read.
    const Variant* Format() {
        if (const Variant* format = reader_.CellFormat(row_, column_)) {
            return format;
        }
        // The cell's own NumberFormat is read once per Set. A failed call is kept as Null so it is
        // not repeated, and Null gives no format.
        if (!cellFormat_) {
            const InvokeResult r = Object().Get(xl::range::kNumberFormat);
            cellFormat_ = r.ok() ? r.value : Variant::Null();
        }
        return cellFormat_->IsNull() ? nullptr : &*cellFormat_;
    }

    CSingleCellView Single() { return CSingleCellView(Object()); }

    CBlockReader& reader_;
    std::int32_t row_ = 0;
    std::int32_t column_ = 0;
    bool objectRead_ = false;
    DispatchRef object_;
    std::optional<Variant> cellFormat_;
};

// ---- the reader ----

CBlockReader::CBlockReader()
    : maxBlockCells_(WorksheetAccess::Instance().BlockCellLimit()),
      blockCells_(maxBlockCells_),
      view_(std::make_unique<View>(*this)) {}

CBlockReader::~CBlockReader() = default;

// Starts over for a new area: the cap returns to the full limit, and the origin, worksheet and
// block of the old area are dropped.
void CBlockReader::SetArea(DispatchRef area, std::int32_t rows, std::int32_t columns,
                           bool byColumns) {
    area_ = std::move(area);
    rows_ = rows;
    columns_ = columns;
    byColumns_ = byColumns;
    maxBlockCells_ = WorksheetAccess::Instance().BlockCellLimit();
    blockCells_ = maxBlockCells_;
    originKnown_.reset();
    sheet_.Reset();
    block_.reset();
}

// After a change the next block holds at most kFirstBlockAfterChange cells. Each Load then doubles
// the cap again toward maxBlockCells_.
void CBlockReader::Invalidate() {
    block_.reset();
    blockCells_ = std::min(maxBlockCells_, kFirstBlockAfterChange);
}

std::int64_t CBlockReader::BlockCells() const {
    return block_ ? std::int64_t{block_->Rows()} * block_->Columns() : 0;
}

// Returns the reader's one View, repointed at each call, so a reference from an earlier At
// describes the latest cell. A block read before WorksheetAccess counted a sheet change is dropped
// first. A cell outside the current block loads a new block starting from that cell.
ICellView& CBlockReader::At(std::int32_t row, std::int32_t column, bool forward) {
    const std::uint64_t changes = WorksheetAccess::Instance().SheetChanges();
    if (block_ && block_->changes != changes) {
        Invalidate();
    }
    if (!block_ || !block_->Holds(row, column)) {
        Load(row, column, forward);
    }
    view_->Set(row, column);
    return *view_;
}

// Lines are rows when byColumns_ is false. If a whole line fits in the cap, the block takes as
// many whole lines as fit, going forward or backward from the cell's line. With 10 columns, 100
// rows and a cap of 50, going forward from row 5 gives rows 5 to 9, and going backward from row 3
// gives rows 1 to 3.
void CBlockReader::Load(std::int32_t row, std::int32_t column, bool forward) {
    // inner runs along a line of the walk, outer across the lines.
    const std::int32_t innerCount = byColumns_ ? rows_ : columns_;
    const std::int32_t outerCount = byColumns_ ? columns_ : rows_;
    const std::int32_t inner = byColumns_ ? row : column;
    const std::int32_t outer = byColumns_ ? column : row;
    const std::int32_t cap = blockCells_;
    std::int32_t innerFirst = 1, innerLast = innerCount, outerFirst = outer, outerLast = outer;
    if (innerCount <= cap) {
        const std::int32_t lines = std::max(1, cap / std::max(1, innerCount));
        if (forward) {
            outerLast = outer + std::min(lines - 1, outerCount - outer);
        } else {
            outerFirst = outer - std::min(lines - 1, outer - 1);
        }
    } else if (forward) {
        innerFirst = inner;
        innerLast = inner + std::min(cap - 1, innerCount - inner);
    } else {
        innerFirst = inner - std::min(cap - 1, inner - 1);
        innerLast = inner;
    }
    auto block = std::make_unique<Block>();
    block->top = byColumns_ ? innerFirst : outerFirst;
    block->bottom = byColumns_ ? innerLast : outerLast;
    block->left = byColumns_ ? outerFirst : innerFirst;
    block->right = byColumns_ ? outerLast : innerLast;
    block->changes = WorksheetAccess::Instance().SheetChanges();
    block_ = std::move(block);
    // Computed in 64 bits and held to maxBlockCells_. The first block after a change has
    // kFirstBlockAfterChange cells, the next twice that, and so on.
    blockCells_ = static_cast<std::int32_t>(
        std::min<std::int64_t>(maxBlockCells_, std::int64_t{blockCells_} * 2));
}

// The area's top-left position on the sheet, read once per area. It is false when either read
// fails or gives a position below 1, and AbsoluteAddress relies on it being true.
bool CBlockReader::AreaOrigin() {
    if (!originKnown_) {
        originKnown_ = area_.GetInt(xl::range::kRow, areaRow_) &&
                       area_.GetInt(xl::range::kColumn, areaColumn_) && areaRow_ > 0 &&
                       areaColumn_ > 0;
    }
    return *originKnown_;
}

// With the area at B3, area cells (1, 1) to (2, 3) give $B$3:$D$4, and a single cell gives no part
// after a colon.
std::u16string CBlockReader::AbsoluteAddress(std::int32_t top, std::int32_t left,
                                             std::int32_t bottom, std::int32_t right) const {
    auto cell = [&](std::int32_t r, std::int32_t c) {
        return u"$" + ColumnLetters(areaColumn_ + c - 1) + u"$" + Number(areaRow_ + r - 1);
    };
    std::u16string address = cell(top, left);
    if (bottom != top || right != left) {
        address += u":" + cell(bottom, right);
    }
    return address;
}

// Reads the fact for the whole block on first need and returns the cell's share of it. That is an
// array item for Value2, Value and Formula, and the block's single answer for Format and Merge. It
// returns null when the read failed or had the wrong shape. block_ must already be loaded, as At
// ensures.
const Variant* CBlockReader::BlockFact(Fact fact, std::int32_t row, std::int32_t column) {
    Block& b = *block_;
    Read& read = b.Of(fact);
    if (!read.tried) {
        read.tried = true;
        if (!b.rangeTried) {
            b.rangeTried = true;
            // A block as large as the area can only be the area itself, so its range is used
            // without building an address.
            if (b.Rows() == rows_ && b.Columns() == columns_) {
                b.range = area_;
            } else if (AreaOrigin()) {
                if (!sheet_) {
                    sheet_ = area_.Get(xl::range::kWorksheet).Object();
                }
                const Variant address(AbsoluteAddress(b.top, b.left, b.bottom, b.right));
                b.range = sheet_.Get(xl::worksheet::kRange, {address}).Object();
            }
        }
        if (b.range) {
            InvokeResult r;
            switch (fact) {
                case Fact::Value2:
                    r = b.range.Get(xl::range::kValue2);
                    break;
                case Fact::Value:
                    // Value takes an optional data type. Missing asks for the default one, where
                    // XmlFormat passes the XML data type.
                    r = b.range.Get(xl::range::kValue, {Variant::Missing()});
                    break;
                case Fact::Formula:
                    r = b.range.Get(xl::range::kFormula);
                    break;
                case Fact::Format:
                    r = b.range.Get(xl::range::kNumberFormat);
                    break;
                case Fact::Merge:
                    r = b.range.Get(xl::range::kMergeCells);
                    break;
            }
            read.ok = r.ok();
            read.value = std::move(r.value);
        }
        const bool perCell = fact == Fact::Value2 || fact == Fact::Value || fact == Fact::Formula;
        if (read.ok && perCell) {
            // One cell comes back as its value; more as an array of the block's shape. Anything
            // else is not trusted: the cells are then asked one by one.
            if (b.Rows() == 1 && b.Columns() == 1) {
                if (read.value.IsArray()) {
                    const VariantArray& array = read.value.AsArray();
                    read.ok = array.rows == 1 && array.columns == 1;
                    if (read.ok) {
                        Variant single = array.At(0, 0);
                        read.value = std::move(single);
                    }
                }
            } else {
                read.ok = read.value.IsArray() && read.value.AsArray().rows == b.Rows() &&
                          read.value.AsArray().columns == b.Columns();
            }
        }
        if (!read.ok) {
            read.value = Variant();
        }
    }
    if (!read.ok) {
        return nullptr;
    }
    const bool perCell = fact == Fact::Value2 || fact == Fact::Value || fact == Fact::Formula;
    if (!perCell || !read.value.IsArray()) {
        return &read.value;
    }
    // The array is shared by the variant, so the item stays in place while the block lives.
    return &read.value.AsArray().At(row - b.top, column - b.left);
}

// Cheapest source first. The block's NumberFormat is used when it is one text. When it is Null, an
// XML text already read is tried, then the NumberFormat of the cell's column, then the block's XML
// text read now. A null result makes the View ask the cell.
const Variant* CBlockReader::CellFormat(std::int32_t row, std::int32_t column) {
    const Variant* format = BlockFact(Fact::Format, row, column);
    if (!format) {
        return nullptr;
    }
    if (format->IsString()) {
        return format;
    }
    if (!format->IsNull()) {
        return nullptr;  // the cell is asked itself
    }
    // Formats differ inside the block. A format per column costs a call per column; formats that
    // differ inside the column come for the whole block in one call, its XML text.
    Block& b = *block_;
    // read is false here, so an XML text fetched for an earlier column can settle this cell, but
    // no new XML call is made before the column call.
    if (const Variant* f = XmlFormat(row, column, false)) {
        return f;
    }
    // In a one-column block the column is the block, whose answer was just Null. In a one-row
    // block a column is a single cell, which costs as much as asking the cell.
    if (b.Rows() > 1 && b.Columns() > 1 && AreaOrigin()) {
        Read& read = b.columnFormats[column];
        if (!read.tried) {
            read.tried = true;
            if (!sheet_) {
                sheet_ = area_.Get(xl::range::kWorksheet).Object();
            }
            const Variant address(AbsoluteAddress(b.top, column, b.bottom, column));
            const DispatchRef range = sheet_.Get(xl::worksheet::kRange, {address}).Object();
            const InvokeResult r = range.Get(xl::range::kNumberFormat);
            read.ok = r.ok() && r.value.IsString();
            read.value = read.ok ? r.value : Variant();
        }
        if (read.ok) {
            return &read.value;
        }
    }
    return XmlFormat(row, column, true);  // else the cell is asked itself
}

// Reads the XML text at most once per block, and only when read is true. Returns null when the
// text is missing, refused, or not certain for the cell.
const Variant* CBlockReader::XmlFormat(std::int32_t row, std::int32_t column, bool read) {
    Block& b = *block_;
    if (!b.xmlTried && read) {
        b.xmlTried = true;
        // The text must agree with the block's Value2, cell for cell.
        BlockFact(Fact::Value2, row, column);
        // A one-cell block holds Value2 as a scalar, not an array, so it never reads the XML text.
        if (b.range && b.value2.ok && b.value2.value.IsArray()) {
            const InvokeResult r = b.range.Get(xl::range::kValue, {Variant(kValueXmlSpreadsheet)});
            if (r.ok() && r.value.IsString()) {
                b.xml = ReadBlockFormats(r.value.AsString(), b.value2.value.AsArray());
            }
            if (b.xml) {
                for (const std::u16string& f : b.xml->formats) {
                    b.xmlFormats.emplace_back(f);
                }
            }
        }
    }
    if (!b.xml) {
        return nullptr;
    }
    const std::u16string* f = b.xml->At(row - b.top, column - b.left);
    // At points into xml->formats, so the pointer's distance from data() indexes the parallel
    // xmlFormats. The third code, for example, gives xmlFormats[2].
    return f ? &b.xmlFormats[static_cast<std::size_t>(f - b.xml->formats.data())] : nullptr;
}

// ---- the displayed texts of scattered cells ----

namespace {

// A single cell's A1 address, with or without "$" signs.
bool ParseCellAddress(std::u16string_view a, std::int32_t& row, std::int32_t& column) {
    // "$AB$12" gives column 28 and row 12. Lower-case letters, ranges, and anything after the
    // digits are refused.
    std::size_t i = 0;
    auto dollar = [&] {
        if (i < a.size() && a[i] == u'$') {
            ++i;
        }
    };
    dollar();
    column = 0;
    const std::size_t lettersAt = i;
    // At most three letters and column 16384, then at most seven digits with the row from 1 to
    // 1048576, so neither sum can overflow.
    while (i < a.size() && i - lettersAt < 3 && a[i] >= u'A' && a[i] <= u'Z') {
        column = column * 26 + (a[i++] - u'A' + 1);
    }
    if (i == lettersAt || column > 16384) {
        return false;
    }
    dollar();
    row = 0;
    const std::size_t digitsAt = i;
    while (i < a.size() && i - digitsAt < 7 && a[i] >= u'0' && a[i] <= u'9') {
        row = row * 10 + (a[i++] - u'0');
    }
    return i > digitsAt && i == a.size() && row >= 1 && row <= 1048576;
}

}  // namespace

// Gives texts in the order of addresses. When block reads are on and the sheet is found, parsable
// addresses are read in rectangles through a CBlockReader. Every address left unread is asked
// alone through FindRange.
std::vector<std::u16string> ReadDisplayedTexts(std::u16string_view sheetName,
                                               const std::vector<std::u16string>& addresses) {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    std::vector<std::u16string> texts(addresses.size());
    std::vector<bool> read(addresses.size(), false);
    struct Spot {
        std::size_t index;
        std::int32_t row;
        std::int32_t column;
    };
    std::vector<Spot> spots;
    DispatchRef sheet;
    if (access.BlockReads() && !sheetName.empty() && !addresses.empty()) {
        sheet = access.FindWorksheet(DispatchRef(), sheetName);
    }
    if (sheet) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            Spot s{i, 0, 0};
            if (ParseCellAddress(addresses[i], s.row, s.column)) {
                spots.push_back(s);
            }
        }
    }
    // Row-major order lets a band grow only downward, so its top stays fixed and its bottom is the
    // latest spot's row.
    std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // Bands of rows whose bounding rectangle stays within the block bound, each read as one area.
    const std::int64_t limit = access.BlockCellLimit();
    // Spots join a band while its bounding rectangle stays within the limit. With a limit of 100,
    // B2 and Z3 make 2 x 25 = 50 cells, while adding C50 would make 49 x 25 = 1225, so C50 starts
    // a new band. A band always takes its first spot.
    for (std::size_t first = 0; first < spots.size();) {
        std::int32_t top = spots[first].row, bottom = top;
        std::int32_t left = spots[first].column, right = left;
        std::size_t end = first + 1;
        for (; end < spots.size(); ++end) {
            const std::int32_t l = std::min(left, spots[end].column);
            const std::int32_t r = std::max(right, spots[end].column);
            if (std::int64_t{spots[end].row - top + 1} * (r - l + 1) > limit) {
                break;
            }
            bottom = spots[end].row;
            left = l;
            right = r;
        }
        std::u16string address = u"$" + ColumnLetters(left) + u"$" + Number(top);
        if (bottom != top || right != left) {
            address += u":$" + ColumnLetters(right) + u"$" + Number(bottom);
        }
        const DispatchRef area = sheet.Get(xl::worksheet::kRange, {Variant(address)}).Object();
        if (area) {
            // When BlockCellLimit gives the same number, the reader's cap equals the band's bound.
            // Its first block, loaded forward at the band's top row, then spans the whole band.
            CBlockReader reader;
            reader.SetArea(area, bottom - top + 1, right - left + 1, false);
            for (std::size_t k = first; k < end; ++k) {
                const Spot& s = spots[k];
                std::u16string& text = texts[s.index];
                if (!reader.At(s.row - top + 1, s.column - left + 1, true).DisplayedText(text)) {
                    text.clear();
                }
                // Marked as read even when DisplayedText fails, so it keeps its empty text and is
                // not asked again below.
                read[s.index] = true;
            }
        }
        first = end;
    }
    // Left here are unparsed addresses, those in a band whose range could not be had, or all of
    // them when the block path was not taken.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (!read[i]) {
            const DispatchRef cell = access.FindRange(addresses[i], sheetName, u"");
            texts[i] = cell ? access.DisplayedText(cell) : std::u16string();
        }
    }
    return texts;
}

}  // namespace gridmate
