/*
 * Builds the four-sheet demo workbook and reads CSV files into sheets. The Fill functions write
 * values, formats, comments, links and merges, plus formulas whose results are computed here in
 * C++ and passed in with them. FillSampleWorkbook adds the sheets in order and makes the first one
 * active. ReadCsv decodes each field with Utf8ToU16 and passes it through ReadTypedText as if
 * typed. SheetNameOfFile derives a sheet name from a file path.
 */
#include "xlsim/sample_workbook.h"

#include <array>

#include "xlsim/number_format.h"

namespace xlsim {

using gridmate::AsciiToU16;

namespace {

Variant Text(const char16_t* text) {
    return Variant(text);
}

// Fills Summary with a merged title in A1:F1, headers in row 2, and five regions in rows 3 to 7
// with quarters in B to E. It adds row and column totals, shares in G, comments, two links, a
// merged note, an error formula and a Boolean.
void FillSummary(Sheet& s) {
    s.SetValue(u"A1", Text(u"Quarterly sales by region")).Merge(u"A1:F1");
    s.SetValue(u"A2", Text(u"Region"))
        .SetValue(u"B2", Text(u"Q1"))
        .SetValue(u"C2", Text(u"Q2"))
        .SetValue(u"D2", Text(u"Q3"))
        .SetValue(u"E2", Text(u"Q4"))
        .SetValue(u"F2", Text(u"Total"))
        .SetValue(u"G2", Text(u"Share"));
    const std::array<const char16_t*, 5> regions = {u"North", u"South", u"East", u"West",
                                                    u"Central"};
    // One row per region and one column per quarter; the indexes match regions and the B to E
    // columns.
    const double figures[5][4] = {{1250, 1420.5, 1310, 1688},
                                  {980, 1105, 1230.25, 1190},
                                  {1530, 1610, 1475, 1820},
                                  {720, 845, 910.75, 1002},
                                  {1105, 1090, 1240, 1315.5}};
    double grand = 0;
    // Totals are added here so each SUM and share formula can be stored with its result already
    // known. North, for example, totals 1250 + 1420.5 + 1310 + 1688 = 5668.5.
    double totals[5] = {};
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t row = i + 3;
        // Rows and columns are 1-based. Region i lands in row i + 3, column 1 (A), and quarter q
        // in column q + 2, so q = 0 is B.
        s.SetCellValue(row, 1, Text(regions[static_cast<std::size_t>(i)]));
        for (std::int32_t q = 0; q < 4; ++q) {
            s.SetCellValue(row, q + 2, Variant(figures[i][q]));
            totals[i] += figures[i][q];
        }
        grand += totals[i];
    }
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::u16string row = AsciiToU16(std::to_string(i + 3));
        s.SetFormula(u"F" + row, u"=SUM(B" + row + u":E" + row + u")", Variant(totals[i]));
        // Each share divides by the grand total in F8, written with $ so every row points at the
        // same cell. The shares add up to 1, which G8 stores.
        s.SetFormula(u"G" + row, u"=F" + row + u"/$F$8", Variant(totals[i] / grand));
    }
    s.SetValue(u"A8", Text(u"Total"));
    for (const char16_t* column : {u"B", u"C", u"D", u"E", u"F"}) {
        const std::u16string c(column);
        double sum = 0;
        for (std::int32_t i = 0; i < 5; ++i) {
            // c[0] - u'B' turns B to E into quarter indexes 0 to 3. F has no quarter, so it adds
            // the row totals instead.
            sum += c == u"F" ? totals[i] : figures[i][c[0] - u'B'];
        }
        s.SetFormula(c + u"8", u"=SUM(" + c + u"3:" + c + u"7)", Variant(sum));
    }
    s.SetFormula(u"G8", u"=SUM(G3:G7)", Variant(1.0));
    // B3:F8 takes in the totals row 8 as well as the region rows.
    s.SetNumberFormat(u"B3:F8", u"#,##0.00").SetNumberFormat(u"G3:G8", u"0.0%");
    s.SetComment(u"E2", u"Q4 figures are preliminary");
    s.SetComment(u"A6", u"West includes the new office");
    s.SetValue(u"A10", Text(u"Report"))
        .SetValue(u"B10", Text(u"Open the regional report"))
        .AddHyperlink(u"B10", u"https://example.com/report");
    s.SetValue(u"A11", Text(u"Details"))
        .SetValue(u"B11", Text(u"Go to the long sheet"))
        .AddHyperlink(u"B11", u"", u"Long!A1");
    // The merge covers B13:F14 while A13 keeps its label, and the note text goes into B13, the top
    // left cell of the merge.
    s.SetValue(u"A13", Text(u"Notes")).Merge(u"B13:F14");
    s.SetValue(u"B13", Text(u"B13:F14 is one merged cell"));
    s.SetValue(u"A15", Text(u"Ratio"));
    // The formula's stored result is the #DIV/0! error value, matching a division by zero.
    s.SetFormula(u"B15", u"=B3/0", ErrorValue(CellError::Div0));
    s.SetValue(u"A16", Text(u"Checked")).SetValue(u"B16", Variant(true));
    s.SetColumnWidth(1, 72).SetColumnWidth(7, 54);
    s.SetRowHeight(1, 24);
    s.Select(u"B3");
}

// Fills 24 weekly rows from row 2. Column A shows each date as yyyy-mm-dd and column B shows the
// same serial as weekday, day and month. Column C holds a time and column D an amount.
void FillDates(Sheet& s) {
    s.SetValue(u"A1", Text(u"Date"))
        .SetValue(u"B1", Text(u"Weekday"))
        .SetValue(u"C1", Text(u"Time"))
        .SetValue(u"D1", Text(u"Amount"));
    // 46023 is 2026-01-01.
    for (std::int32_t i = 0; i < 24; ++i) {
        const std::int32_t row = i + 2;
        // Each row is seven days after the one before, so the last date, at i = 23, is 46023 +
        // 161.
        const double date = 46023 + i * 7;
        s.SetCellValue(row, 1, Variant(date));
        s.SetCellValue(row, 2, Variant(date));
        // Times start at 0.3125 of a day (7:30) and step by 1/48 of a day, half an hour, so the
        // last row shows 19:00 under hh:mm.
        s.SetCellValue(row, 3, Variant(0.3125 + i / 48.0));
        s.SetCellValue(row, 4, Variant(100.0 + i * 12.5));
    }
    s.SetNumberFormat(u"A2:A25", u"yyyy-mm-dd")
        .SetNumberFormat(u"B2:B25", u"ddd d mmm")
        .SetNumberFormat(u"C2:C25", u"hh:mm")
        .SetNumberFormat(u"D2:D25", u"0.00");
    s.SetColumnWidth(1, 66).SetColumnWidth(2, 66);
}

// Fills texts with spaces at both ends, a real tab, semicolons, apostrophes and non-ASCII letters,
// each with a LEN formula beside it. Columns D and E get logical and error values.
void FillTexts(Sheet& s) {
    const std::array<const char16_t*, 12> texts = {
        u"apple",      u"Banana split",    u"cherry-42",      u"2024 report",
        u"  padded  ", u"MIXED case Text", u"tab\there",      u"a;b;c;d",
        u"'quoted'",   u"x@example.com",   u"Zürich, Genève", u"naïve café"};
    s.SetValue(u"A1", Text(u"Text")).SetValue(u"B1", Text(u"Length"));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i) + 2;
        const std::u16string text(texts[i]);
        s.SetCellValue(row, 1, Variant(text));
        // The stored LEN result is the count of UTF-16 units, which equals the character count
        // here since no text needs a surrogate pair.
        s.SetFormula(u"B" + AsciiToU16(std::to_string(row)),
                     u"=LEN(A" + AsciiToU16(std::to_string(row)) + u")",
                     Variant(static_cast<double>(text.size())));
    }
    s.SetValue(u"D1", Text(u"Logical"))
        .SetValue(u"D2", Variant(true))
        .SetValue(u"D3", Variant(false));
    s.SetValue(u"E1", Text(u"Errors"))
        .SetValue(u"E2", ErrorValue(CellError::NA))
        .SetValue(u"E3", ErrorValue(CellError::Value));
    // A16 holds a text longer than column A is wide, with the cells to its right left empty.
    s.SetValue(u"A16", Text(u"A long text that runs on over the empty cells to its right"));
    s.SetComment(u"A2", u"Fruit names are lower case", true);
    s.SetColumnWidth(1, 96);
}

// Fills rows 2 to kSampleLongRows with a running number, an item name and a value; only C2 gets a
// format.
void FillLong(Sheet& s) {
    s.SetValue(u"A1", Text(u"Row")).SetValue(u"B1", Text(u"Item")).SetValue(u"C1", Text(u"Value"));
    for (std::int32_t row = 2; row <= kSampleLongRows; ++row) {
        s.SetCellValue(row, 1, Variant(static_cast<double>(row - 1)));
        s.SetCellValue(row, 2, Variant(u"Item " + AsciiToU16(std::to_string(row - 1))));
        // (row * 7919) % 1000 / 10 spreads values over 0.0 to 99.9; row 2 gives 15838 % 1000 =
        // 838, so 83.8.
        s.SetCellValue(row, 3, Variant(static_cast<double>((row * 7919) % 1000) / 10.0));
    }
    s.SetNumberFormat(u"C2", u"0.0");
}

}  // namespace

// Sheets are added in display order, and the book's first sheet, Summary when the book started
// empty, becomes active.
void FillSampleWorkbook(Workbook& book) {
    FillSummary(book.AddSheet(u"Summary"));
    FillDates(book.AddSheet(u"Dates"));
    FillTexts(book.AddSheet(u"Texts"));
    FillLong(book.AddSheet(u"Long"));
    book.SetActiveSheet(*book.sheets.front());
}

// Decodes UTF-8 into UTF-16. Each byte that does not start a valid sequence becomes U+FFFD, and
// decoding goes on with the next byte, so broken input never stops it.
std::u16string Utf8ToU16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // Lead bytes C2 to DF start two-byte sequences, E0 to EF three-byte ones and F0 to F4
            // four-byte ones. C0, C1 and bytes above F4 fall to U+FFFD.
            length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4. For "é" (C3 A9)
            // that is 3, then (3 << 6) | 0x29 = 0xE9.
            std::uint32_t value = c & (0x3F >> (length - 1));
            bool ok = i + length <= text.size();
            for (std::size_t k = 1; ok && k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                ok = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            // A value below the smallest for its length is an overlong form and is refused, as is
            // the surrogate range D800 to DFFF. On any failure only the lead byte is consumed.
            const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && value >= smallest[length] && value <= 0x10FFFF &&
                (value < 0xD800 || value > 0xDFFF)) {
                code = value;
            } else {
                length = 1;
            }
        }
        // Code points above FFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, giving D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

// Parses CSV text into the sheet from A1. It returns an empty string on success or a message
// naming the problem, and cells stored before an error stay in the sheet.
std::u16string ReadCsv(Sheet& sheet, std::string_view text) {
    // A UTF-8 byte order mark is dropped so it does not land in A1.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::int32_t row = 1;
    std::int32_t column = 1;
    std::string field;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field began with a quote
    bool lineHasData = false;
    // Stores the current field at (row, column), then moves to the next column. An empty field
    // only advances the column and leaves the cell as it was. A field past kMaxColumns stops the
    // read with a message.
    auto store = [&]() -> std::u16string {
        if (column > kMaxColumns) {
            return u"line " + AsciiToU16(std::to_string(row)) + u" has more than " +
                   AsciiToU16(std::to_string(kMaxColumns)) + u" fields";
        }
        if (!field.empty()) {
            const std::u16string value = Utf8ToU16(field);
            // A quoted field is still read as typed, as Excel reads CSV.
            TypedValue typed = ReadTypedText(value, CurrentYear());
            sheet.SetCellValue(row, column, typed.value);
            if (!typed.formula.empty()) {
                // A formula is set on the cell next to the value that SetCellValue stored above.
                sheet.Touch(row, column).formula = typed.formula;
            }
            if (!typed.impliedFormat.empty()) {
                sheet.Touch(row, column).numberFormat = typed.impliedFormat;
            }
        }
        field.clear();
        wasQuoted = false;
        ++column;
        return {};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes, a doubled quote is one literal quote and a single quote ends the
                // quoted part. Commas and line breaks in between stay in the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as the field's first character. After the quoted part
        // closes, wasQuoted keeps further quotes literal, so "ab"c reads as abc, and a"b stays
        // a"b.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            lineHasData = true;
        } else if (c == ',') {
            lineHasData = true;
            if (auto error = store(); !error.empty()) {
                return error;
            }
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line break; a lone CR or LF also ends a line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            // A blank line stores nothing but still takes a row number, so rows keep the file's
            // line numbers.
            if (lineHasData || !field.empty()) {
                if (auto error = store(); !error.empty()) {
                    return error;
                }
            }
            // The row limit is checked as each line ends, before the next line is read.
            if (++row > kMaxRows) {
                return u"the file has more than " + AsciiToU16(std::to_string(kMaxRows)) +
                       u" lines";
            }
            column = 1;
            lineHasData = false;
        } else {
            field += c;
            lineHasData = true;
        }
    }
    // An unclosed quote at the end is an error, even though earlier fields were already stored.
    if (quoted) {
        return u"line " + AsciiToU16(std::to_string(row)) + u": a quoted field is not closed";
    }
    // A last line without a line break is stored here, and its column check can still fail.
    if (lineHasData || !field.empty()) {
        return store();
    }
    return {};
}

std::u16string SheetNameOfFile(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    const std::size_t dot = path.find_last_of(u'.');
    // dot > 0 keeps a name that only starts with a dot, such as ".csv", whole instead of leaving
    // it empty.
    if (dot != std::u16string_view::npos && dot > 0) {
        path = path.substr(0, dot);
    }
    std::u16string name;
    for (char16_t c : path) {
        if (name.size() == 31) {
            break;
        }
        name += std::u16string_view(u":\\/?*[]").find(c) == std::u16string_view::npos ? c : u'_';
    }
    // A path that leaves nothing, such as one ending in a slash, gets Sheet1.
    return name.empty() ? u"Sheet1" : name;
}

}  // namespace xlsim
