// Random workbooks for the tests that compare two ways of reading cells: sheets of texts,
// numbers, dates, logical values, errors, formulas and empty cells under a mix of number formats,
// with comments and merged areas, described first so that the same workbook can be built twice.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/variant.h"
#include "xlsim/excel_sim.h"

namespace gridmate {

// One planned cell. formula stays empty unless the cell holds a formula, and Build attaches a
// comment only when comment is non-empty.
struct CellSpec {
    Variant value;
    std::u16string formula;
    std::u16string format;
    std::u16string comment;
};

// cells is keyed by (row, column), both 1-based, so iterating the map visits rows in order and,
// within each row, columns left to right. Sheet picks at least 1 for both rows and columns.
struct SheetPlan {
    std::u16string name;
    std::map<std::pair<std::int32_t, std::int32_t>, CellSpec> cells;
    std::vector<std::u16string> merged;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
};

struct BookPlan {
    std::vector<SheetPlan> sheets;
};

// Bijective base 26: column 1 is A, 26 is Z and 27 is AA. For 28, (28-1)%26 = 1 gives B, then
// column becomes 27/26 = 1, which puts A in front, giving AB. Zero or a negative column yields an
// empty string.
inline std::u16string Letters(std::int32_t column) {
    std::u16string s;
    for (; column > 0; column = (column - 1) / 26) {
        s.insert(s.begin(), static_cast<char16_t>(u'A' + (column - 1) % 26));
    }
    return s;
}

// For example, row 3 and column 2 give B3.
inline std::u16string CellName(std::int32_t row, std::int32_t column) {
    return Letters(column) + AsciiToU16(std::to_string(row));
}

// All randomness comes from one mt19937 seeded in the constructor, so within one build the same
// seed gives the same BookPlan. Each draw consumes generator state, so changing the order or
// number of calls changes every later value.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    // Uniform over 0 to n-1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Chance(30) is true for 30 of the 100 equally likely results of Pick(100).
    bool Chance(int percent) { return Pick(100) < percent; }
    template <typename T, std::size_t N>
    const T& One(const T (&items)[N]) {
        return items[Pick(static_cast<int>(N))];
    }

    BookPlan Book() {
        BookPlan book;
        // One to three sheets, named Sheet1 onward.
        const int sheets = 1 + Pick(3);
        for (int s = 0; s < sheets; ++s) {
            book.sheets.push_back(Sheet(u"Sheet" + AsciiToU16(std::to_string(s + 1))));
        }
        return book;
    }

  private:
    SheetPlan Sheet(std::u16string name) {
        // General, built-ins Excel names in its XML texts, percentages, dates and times, and
        // codes with quoted texts and escapes.
        static const char16_t* const kFormats[] = {u"",
                                                   u"",
                                                   u"",
                                                   u"General",
                                                   u"0",
                                                   u"0.00",
                                                   u"#,##0",
                                                   u"#,##0.00",
                                                   u"0%",
                                                   u"0.00%",
                                                   u"@",
                                                   u"0.0E+00",
                                                   u"0.00E+00",
                                                   u"m/d/yyyy",
                                                   u"d-mmm-yy",
                                                   u"[$-F800]dddd, mmmm dd, yyyy",
                                                   u"m/d/yyyy h:mm",
                                                   u"h:mm",
                                                   u"h:mm AM/PM",
                                                   u"[$-F400]h:mm:ss AM/PM",
                                                   u"h:mm:ss",
                                                   u"[h]:mm",
                                                   u"yyyy-mm-dd hh:mm",
                                                   u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",
                                                   u"[$\u20AC-2]\\ #,##0.00",
                                                   u"\"Yes\";\"Yes\";\"No\"",
                                                   u"\"True\";\"True\";\"False\"",
                                                   u"\"On\";\"On\";\"Off\"",
                                                   u"0.0\" h<s>&\"",
                                                   u"\"a%\"@",
                                                   u"0\\%",
                                                   u"#,##0;[Red]\\-#,##0;\"zero\"",
                                                   u"0\"\n\"0"};
        static const char16_t* const kTexts[] = {u"a",     u"ab",    u"Abc",  u"b a",   u"TRUE",
                                                 u"1,234", u"12%",   u"x1y",  u"",      u"-3",
                                                 u"aa",    u"C:\\x", u"S!A1", u"a<b&c", u"x\ny"};
        // Formula texts only: the value stored with a formula is drawn separately from results, so
        // the formula and its value need not agree.
        static const char16_t* const kFormulas[] = {u"=A1",          u"=SUM(A1:B2)",
                                                    u"=Sheet2!B3",   u"='C:\\[b.xlsx]s'!A1",
                                                    u"=\"a\"&\"b\"", u"=1/0"};
        SheetPlan sheet;
        sheet.name = std::move(name);
        // Between 1 and 9 rows and between 1 and 6 columns.
        sheet.rows = 1 + Pick(9);
        sheet.columns = 1 + Pick(6);
        // Drawn once per sheet, for 30% of sheets. It can itself be empty, because kFormats starts
        // with three empty entries.
        const std::u16string columnFormat = Chance(30) ? One(kFormats) : u"";
        const bool formatPerCell = Chance(20);
        for (std::int32_t r = 1; r <= sheet.rows; ++r) {
            for (std::int32_t c = 1; c <= sheet.columns; ++c) {
                // A quarter of the positions are left out of the plan entirely.
                if (Chance(25)) {
                    continue;
                }
                CellSpec cell;
                // Cases 0 and 1 give texts (a quarter of cells), 2 numbers, 3 day numbers, 4
                // logical values, 5 errors and 6 formulas. Case 7 leaves the value empty.
                switch (Pick(8)) {
                    case 0:
                    case 1:
                        cell.value = Variant(std::u16string(One(kTexts)));
                        break;
                    case 2:
                        // Multiples of 0.25 from -250 to 250: Pick(2001) - 1000 spans -1000 to
                        // 1000, and that is divided by 4.
                        cell.value = Variant(static_cast<double>(Pick(2001) - 1000) / 4);
                        break;
                    case 3:
                        // A day number from 40000 to 41999 plus a whole-hour fraction; for
                        // example, 40000 + 5 + 6/24 gives 40005.25.
                        cell.value = Variant(40000.0 + Pick(2000) + Pick(24) / 24.0);
                        break;
                    case 4:
                        cell.value = Variant(Chance(50));
                        break;
                    case 5:
                        cell.value = xlsim::ErrorValue(Chance(50) ? xlsim::CellError::Div0
                                                                  : xlsim::CellError::NA);
                        break;
                    case 6: {
                        cell.formula = One(kFormulas);
                        const Variant results[] = {Variant(u"ab"), Variant(3.5), Variant(true),
                                                   xlsim::ErrorValue(xlsim::CellError::Div0),
                                                   Variant()};
                        cell.value = One(results);
                        break;
                    }
                    default:
                        break;  // formatted or commented, but empty
                }
                // The condition is formatPerCell || Chance(40). When formatPerCell holds, every
                // cell draws its own format and Chance(40) is never drawn; otherwise 40% of cells
                // draw one and the rest take columnFormat.
                cell.format = formatPerCell || Chance(40) ? One(kFormats) : columnFormat;
                if (Chance(10)) {
                    cell.comment = One(kTexts);
                }
                // Even a case-7 cell is stored, so an empty cell can still carry a format or
                // comment.
                sheet.cells[{r, c}] = cell;
            }
        }
        // Merges a 2x2 block. r and c are picked short of the last row and column so that r+1 and
        // c+1 stay inside the sheet; with 4 rows, Pick(3) gives 0 to 2, so r is 1 to 3.
        if (sheet.rows >= 2 && sheet.columns >= 2 && Chance(40)) {
            const std::int32_t r = 1 + Pick(sheet.rows - 1);
            const std::int32_t c = 1 + Pick(sheet.columns - 1);
            // For example, r 2 and c 3 give C2:D3.
            sheet.merged.push_back(CellName(r, c) + u":" + CellName(r + 1, c + 1));
            // The merged area's value lives in its top-left cell.
            sheet.cells.erase({r + 1, c});
            sheet.cells.erase({r, c + 1});
            sheet.cells.erase({r + 1, c + 1});
        }
        return sheet;
    }

    std::mt19937 rng_;
};

// Adds Book1.xlsx to the simulator and builds its sheets in plan order. Each sheet gets its merges
// first, then its cells in map order.
inline void Build(const BookPlan& plan, xlsim::ExcelSim& excel) {
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    for (const SheetPlan& s : plan.sheets) {
        xlsim::Sheet& sheet = book.AddSheet(s.name);
        for (const std::u16string& m : s.merged) {
            sheet.Merge(m);
        }
        for (const auto& [at, c] : s.cells) {
            xlsim::Cell& cell = sheet.Touch(at.first, at.second);
            cell.value = c.value;
            cell.formula = c.formula;
            cell.numberFormat = c.format;
            if (!c.comment.empty()) {
                cell.comment = xlsim::CommentData{c.comment, false, {}};
            }
            sheet.Prune(at.first, at.second);
        }
    }
}

}  // namespace gridmate
