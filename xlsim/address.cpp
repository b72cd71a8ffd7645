/*
 * Reads and writes A1 and R1C1 cell references for the spreadsheet simulator. ParseReference takes
 * an optional "[book]sheet!" prefix up to the last unquoted "!", then splits the rest on commas;
 * ParseArea turns each piece into a CellRect through ParsePart, widening a column-only or row-only
 * range to whole columns or rows. Formatting runs the other way: FormatAreas joins FormatArea
 * results, which write rows and columns through RowText and ColumnText in either style, and
 * ExternalPrefix quotes book and sheet together when needed. Rows and columns are 1-based, so 0 in
 * a Part means that half was not given.
 */
#include "xlsim/address.h"

#include <algorithm>

namespace xlsim {

namespace {

bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// One side of a range: a cell, a column or a row.
struct Part {
    std::int32_t row = 0;     // 0 when only a column was given
    std::int32_t column = 0;  // 0 when only a row was given
};

// Accepts an optional "$", letters, an optional "$" and digits. For example, "$B$12" gives column
// 2 and row 12, "B" gives column 2 and row 0, and "12" or "$12" gives row 12 and column 0.
std::optional<Part> ParsePart(std::u16string_view text) {
    Part part;
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'$') {
        ++i;
    }
    std::int64_t column = 0;
    std::size_t letters = 0;
    while (i < text.size() && IsLetter(text[i])) {
        // OR-ing with 0x20 lowercases an ASCII letter. This is bijective base 26: "AB" is 1*26+2 =
        // 28. The bound is checked after each letter, so the 64-bit value cannot overflow.
        column = column * 26 + ((text[i] | 0x20) - u'a' + 1);
        if (column > kMaxColumns) {
            return std::nullopt;
        }
        ++i;
        ++letters;
    }
    // A second "$" is only read after letters. A "$" with nothing after it is rejected here.
    if (letters > 0 && i < text.size() && text[i] == u'$') {
        ++i;
    } else if (letters == 0 && i > 0 && i == text.size()) {
        return std::nullopt;  // a lone "$"
    }
    std::int64_t row = 0;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        row = row * 10 + (text[i] - u'0');
        if (row > kMaxRows) {
            return std::nullopt;
        }
        ++i;
        ++digits;
    }
    // Rejects trailing characters, such as "A1B", and rejects input with neither letters nor
    // digits, which includes "".
    if (i != text.size() || (letters == 0 && digits == 0)) {
        return std::nullopt;
    }
    // Rows start at 1, so "A0" and "A00" fail.
    if ((digits > 0 && row == 0)) {
        return std::nullopt;
    }
    part.column = static_cast<std::int32_t>(column);
    part.row = static_cast<std::int32_t>(row);
    return part;
}

// Without a colon the text must be a full cell. With one, both sides must be cells, both columns,
// or both rows, so "A1:3" fails. Sides are ordered, so "C5:A1" gives rows 1 to 5 and columns 1 to
// 3.
std::optional<CellRect> ParseArea(std::u16string_view text) {
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
        auto part = ParsePart(text);
        if (!part || part->row == 0 || part->column == 0) {
            return std::nullopt;
        }
        return CellRect::Cell(part->row, part->column);
    }
    auto a = ParsePart(text.substr(0, colon));
    auto b = ParsePart(text.substr(colon + 1));
    if (!a || !b) {
        return std::nullopt;
    }
    const bool aCell = a->row != 0 && a->column != 0;
    const bool bCell = b->row != 0 && b->column != 0;
    CellRect r;
    if (aCell && bCell) {
        r = {std::min(a->row, b->row), std::min(a->column, b->column), std::max(a->row, b->row),
             std::max(a->column, b->column)};
    } else if (a->row == 0 && b->row == 0) {
        // "B:D" becomes rows 1 to kMaxRows and columns 2 to 4.
        r = {1, std::min(a->column, b->column), kMaxRows, std::max(a->column, b->column)};
    } else if (a->column == 0 && b->column == 0) {
        r = {std::min(a->row, b->row), 1, std::max(a->row, b->row), kMaxColumns};
    } else {
        return std::nullopt;
    }
    return r;
}

// An empty name never needs quotes, so a missing book does not force quoting. Quotes are needed
// when the name starts with a digit ("1st") or contains any character outside letters, digits,
// "_", "." and non-ASCII ("My Sheet").
bool NeedsQuotes(std::u16string_view name) {
    if (name.empty()) {
        return false;
    }
    if (IsDigit(name.front())) {
        return true;
    }
    return std::any_of(name.begin(), name.end(), [](char16_t c) {
        return !(IsLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c >= 0x80);
    });
}

std::u16string Number(std::int64_t n) {
    std::u16string out;
    const bool negative = n < 0;
    std::uint64_t u = negative ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    // The do-while writes "0" for zero, and digits are prepended from the least significant one.
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + u % 10));
        u /= 10;
    } while (u != 0);
    if (negative) {
        out.insert(out.begin(), u'-');
    }
    return out;
}

std::u16string RowText(std::int32_t row, const AddressStyle& s) {
    if (!s.r1c1) {
        return (s.rowAbsolute ? u"$" : u"") + Number(row);
    }
    if (s.rowAbsolute) {
        return u"R" + Number(row);
    }
    // A relative R1C1 row is an offset from relativeRow: row 7 against 5 gives "R[2]", and the
    // same row gives a bare "R".
    const std::int64_t d = std::int64_t{row} - s.relativeRow;
    return d == 0 ? u"R" : u"R[" + Number(d) + u"]";
}

std::u16string ColumnText(std::int32_t column, const AddressStyle& s) {
    if (!s.r1c1) {
        return (s.columnAbsolute ? u"$" : u"") + ColumnLetters(column);
    }
    if (s.columnAbsolute) {
        return u"C" + Number(column);
    }
    const std::int64_t d = std::int64_t{column} - s.relativeColumn;
    return d == 0 ? u"C" : u"C[" + Number(d) + u"]";
}

std::u16string CellText(std::int32_t row, std::int32_t column, const AddressStyle& s) {
    // R1C1 writes the row first ("R2C3"), A1 the column first ("C2").
    return s.r1c1 ? RowText(row, s) + ColumnText(column, s)
                  : ColumnText(column, s) + RowText(row, s);
}

}  // namespace

std::optional<CellRect> Intersection(const CellRect& a, const CellRect& b) {
    if (!a.Intersects(b)) {
        return std::nullopt;
    }
    return CellRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                    std::min(a.right, b.right)};
}

CellRect BoundingRect(const CellRect& a, const CellRect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

std::optional<Reference> ParseReference(std::u16string_view text) {
    Reference ref;
    std::u16string_view rest = text;
    // Sheet part: everything up to the last "!" outside quotes.
    std::size_t bang = std::u16string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            // A doubled quote toggles twice, so it leaves the quoted state unchanged.
            quoted = !quoted;
        } else if (text[i] == u'!' && !quoted) {
            bang = i;
        }
    }
    if (bang != std::u16string_view::npos) {
        std::u16string_view sheetPart = text.substr(0, bang);
        rest = text.substr(bang + 1);
        std::u16string name;
        const bool quotedName =
            sheetPart.size() >= 2 && sheetPart.front() == u'\'' && sheetPart.back() == u'\'';
        // Outer quotes are stripped and "''" inside collapses to one "'".
        if (quotedName) {
            sheetPart = sheetPart.substr(1, sheetPart.size() - 2);
            for (std::size_t i = 0; i < sheetPart.size(); ++i) {
                name.push_back(sheetPart[i]);
                if (sheetPart[i] == u'\'' && i + 1 < sheetPart.size() &&
                    sheetPart[i + 1] == u'\'') {
                    ++i;
                }
            }
        } else {
            name.assign(sheetPart);
        }
        // "[Book1.xlsx]Sheet1" gives book "Book1.xlsx" and sheet "Sheet1". An unclosed "[" is
        // rejected.
        if (!name.empty() && name.front() == u'[') {
            const std::size_t close = name.find(u']');
            if (close == std::u16string::npos) {
                return std::nullopt;
            }
            ref.book = name.substr(1, close - 1);
            name.erase(0, close + 1);
        }
        // A sheet (or workbook) name with a space or another sign must be quoted in a reference:
        // Excel does not read "My Sheet!A1" (only "'My Sheet'!A1").
        if (name.empty() || (!quotedName && (NeedsQuotes(name) || NeedsQuotes(ref.book)))) {
            return std::nullopt;
        }
        ref.sheet = std::move(name);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // Using "<=" makes a trailing comma yield an empty piece, which ParseArea rejects, so "A1,"
    // fails as a whole. "A1,B2" gives two areas.
    while (start <= rest.size()) {
        std::size_t comma = rest.find(u',', start);
        if (comma == std::u16string_view::npos) {
            comma = rest.size();
        }
        auto area = ParseArea(rest.substr(start, comma - start));
        if (!area) {
            return std::nullopt;
        }
        ref.areas.push_back(*area);
        start = comma + 1;
    }
    return ref;
}

std::u16string ColumnLetters(std::int32_t column) {
    std::u16string out;
    while (column > 0) {
        // For 28, the remainder (27)%26 is 1, giving "B", and column becomes 1. Then the remainder
        // 0 gives "A", so the result is "AB". A value of 0 or less gives "".
        const int rem = (column - 1) % 26;
        out.insert(out.begin(), static_cast<char16_t>(u'A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

std::u16string FormatArea(const CellRect& a, const AddressStyle& style) {
    // Whole rows are written as row numbers only, for example "3:5". In R1C1 a single row is a
    // bare "R3", with no colon.
    if (a.IsWholeRows() && !a.IsWholeColumns()) {
        if (style.r1c1 && a.top == a.bottom) {
            return RowText(a.top, style);
        }
        return RowText(a.top, style) + u":" + RowText(a.bottom, style);
    }
    if (a.IsWholeColumns() && !a.IsWholeRows()) {
        if (style.r1c1 && a.left == a.right) {
            return ColumnText(a.left, style);
        }
        return ColumnText(a.left, style) + u":" + ColumnText(a.right, style);
    }
    // An area that is both whole rows and whole columns is written as the full row span, "1:"
    // followed by kMaxRows.
    if (a.IsWholeColumns() && a.IsWholeRows()) {
        return RowText(1, style) + u":" + RowText(kMaxRows, style);
    }
    if (a.IsSingleCell()) {
        return CellText(a.top, a.left, style);
    }
    return CellText(a.top, a.left, style) + u":" + CellText(a.bottom, a.right, style);
}

std::u16string FormatAreas(const std::vector<CellRect>& areas, const AddressStyle& style) {
    std::u16string out;
    for (const CellRect& a : areas) {
        // Areas are joined with bare commas, matching how ParseReference splits them.
        if (!out.empty()) {
            out += u',';
        }
        out += FormatArea(a, style);
    }
    return out;
}

std::u16string ExternalPrefix(std::u16string_view book, std::u16string_view sheet) {
    std::u16string inner = u"[" + std::u16string(book) + u"]" + std::u16string(sheet);
    // Book and sheet are quoted together, as in "'[My Book.xlsx]Sheet 1'!", with inner quotes
    // doubled. ParseReference reads this form back as a quoted name and then splits off the
    // bracket.
    if (!NeedsQuotes(book) && !NeedsQuotes(sheet)) {
        return inner + u"!";
    }
    std::u16string quoted = u"'";
    for (char16_t c : inner) {
        quoted.push_back(c);
        if (c == u'\'') {
            quoted.push_back(u'\'');
        }
    }
    return quoted + u"'!";
}

}  // namespace xlsim
