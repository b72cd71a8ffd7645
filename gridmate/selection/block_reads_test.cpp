// Reading cells in blocks must not change what a search finds, in which order, or what it writes:
// random workbooks are searched both ways and compared; every call of the block path is made to
// fail in turn; and the calls per visited cell are held to their budgets.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/criteria_table.h"
#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/random_workbook.h"
#include "testing/read_path.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;

// ---- the searches ----

std::vector<CCriterionInfo> CellCriteria() {
    // RandomSearch picks from these rows: every row that is neither a header nor a row or column
    // criterion.
    const CriteriaTable table;
    std::vector<CCriterionInfo> rows;
    for (int i = 0; i < table.Count(); ++i) {
        if (!table.Row(i).header && !IsRowOrColumnCriterion(table.Row(i).id)) {
            rows.push_back(table.Row(i));
        }
    }
    return rows;
}

CSearchParams RandomSearch(Generator& g, const BookPlan& book) {
    // Built once and shared by all calls.
    static const std::vector<CCriterionInfo> criteria = CellCriteria();
    static const char16_t* const kParams[] = {u"a",  u"1",  u"b*", u"?", u"TRUE", u"2",
                                              u"-5", u"ab", u"%",  u"0", u"A",    u"3"};
    CSearchParams p;
    // The fields draw from the generator in a fixed order, and the same generator also builds the
    // books. Adding, removing or moving a draw therefore changes every later book and search that
    // a seed gives.
    p.criterion = criteria[static_cast<std::size_t>(g.Pick(static_cast<int>(criteria.size())))];
    p.text1 = g.One(kParams);
    p.text2 = g.One(kParams);
    p.matchCase = g.Chance(50);
    p.useRegex = g.Chance(20);
    p.lookIn = static_cast<LookIn>(1 + g.Pick(4));
    p.byColumns = g.Chance(50);
    p.within = static_cast<SearchWithin>(g.Pick(3));
    const SheetPlan& first = book.sheets.front();
    p.sheetName = first.name;
    // A selection of one to three areas of the first sheet.
    const int areas = 1 + g.Pick(3);
    for (int i = 0; i < areas; ++i) {
        const std::int32_t r = 1 + g.Pick(first.rows), c = 1 + g.Pick(first.columns);
        // r2 adds to r a draw bounded by rows + 1 - r, and c2 does the same for columns, so an
        // area's far corner is never above or left of its first.
        const std::int32_t r2 = r + g.Pick(first.rows + 1 - r),
                           c2 = c + g.Pick(first.columns + 1 - c);
        p.rangeAddress += (i ? u"," : u"") + CellName(r, c) + u":" + CellName(r2, c2);
    }
    // One replacement is plain and the other holds a backslash, so both kinds run on both read
    // paths.
    p.SetReplacement(g.Chance(50) ? u"R" : u"z\\0");
    return p;
}

// Links the process-wide engine and worksheet access to one simulated Excel.
struct Linked {
    explicit Linked(const xlsim::ExcelSim& excel) {
        SelectionEngine().SetExcelApplication(excel.Application());
        WorksheetAccess::Instance().Link(excel.Application());
    }
    // Each test declares this after its ExcelSim, so this destructor runs first and unlinks the
    // shared engine and access before the simulator goes away.
    ~Linked() {
        SelectionEngine().SetExcelApplication(DispatchRef());
        WorksheetAccess::Instance().Unlink();
    }
};

// Names a match as sheet!address. A read that gives no string becomes ?, so a failed read still
// gives a text the two runs can compare.
std::u16string Describe(const RangeDataPtr& m) {
    const InvokeResult a = m->range.Get(xl::range::kAddress, {Variant(false), Variant(false)});
    const InvokeResult s = m->range.Get(xl::range::kWorksheet).Object().Get(xl::worksheet::kName);
    return (s.value.IsString() ? s.value.AsString() : u"?") + u"!" +
           (a.value.IsString() ? a.value.AsString() : u"?");
}

// What one search does: the matches collected, a walk that turns round, and (on a copy of the
// workbook) the cells after Replace All.
std::u16string RunSearch(const BookPlan& book, const CSearchParams& params, bool blocks,
                         std::int32_t blockCells, std::uint32_t turns) {
    // Sets per-cell or block reads, and the block size, for the whole run. Both runs get the same
    // params and turns, so their texts can differ only through the read path.
    const ScopedReadPath path(blocks, blockCells);
    std::u16string out;
    {
        xlsim::ExcelSim excel;
        Build(book, excel);
        const Linked linked(excel);
        CRangeFinder finder(params);
        std::vector<RangeDataPtr> matches;
        finder.CollectMatches(matches);
        out += u"collect:";
        for (const RangeDataPtr& m : matches) {
            out += u" " + Describe(m);
        }
        // A second finder, so the walk does not start from the state the first one was left in.
        // The result of Prepare is recorded as well.
        CRangeFinder walker(params);
        out += u"\nwalk(" + AsciiToU16(std::to_string(walker.Prepare(true))) + u"):";
        for (int step = 0; step < 24; ++step) {
            // Bit number step of turns sets the direction, a clear bit meaning forward; for
            // example, turns = 5 goes backward at steps 0 and 2 and forward at the rest.
            const bool forward = ((turns >> (step % 32)) & 1) == 0;
            RangeDataPtr match;
            const FindStatus status = walker.FindNext(forward, match);
            // Every status is recorded, not just the matches found, so a difference in status
            // shows as well as a different match.
            out += u" " + AsciiToU16(std::to_string(status));
            if (status == FindFound) {
                out += u"=" + Describe(match);
            }
        }
    }
    {
        // A freshly built workbook, so Replace All starts from the same cells the matches above
        // were found in.
        xlsim::ExcelSim excel;
        Build(book, excel);
        const Linked linked(excel);
        // The journal is a single instance shared by every run; clearing it before and after keeps
        // one run's entries out of the next.
        CWriteJournal::Instance().Clear();
        CRangeFinder finder(params);
        finder.Prepare(true);
        out += u"\nreplace " + AsciiToU16(std::to_string(finder.ReplaceAll())) + u":";
        // Every cell of every sheet is listed with its formula and value, so a write anywhere
        // shows in the comparison, not just a write to a match.
        for (const auto& sheet : excel.ActiveWorkbook()->sheets) {
            for (const auto& [key, cell] : sheet->cells) {
                out += u" " + AsciiToU16(std::to_string(key)) + u"=" + cell.formula + u"|" +
                       (cell.value.IsString() ? cell.value.AsString()
                                              : AsciiToU16(std::to_string(cell.value.AsDouble())));
            }
        }
        CWriteJournal::Instance().Clear();
    }
    return out;
}

// Each book gets three random searches. Each search runs once per cell and once in blocks of a
// random size, with the same walk directions, and the two texts must be equal. The seed is fixed,
// so the book and search numbers in a failure message point back to the same case.
TEST(BlockReadsTest, RandomWorkbooksGiveTheSameMatchesOrderAndReplacements) {
    Generator g(20261213);
    constexpr int kBooks = 2000;
    for (int i = 0; i < kBooks; ++i) {
        const BookPlan book = g.Book();
        for (int s = 0; s < 3; ++s) {
            const CSearchParams params = RandomSearch(g, book);
            // Drawn after the search, from the same generator, so these draws are part of the
            // fixed sequence as well.
            const std::int32_t blockCells = 1 + g.Pick(12);
            const auto turns = static_cast<std::uint32_t>(g.Pick(1 << 30));
            const std::u16string perCell = RunSearch(book, params, false, 0, turns);
            const std::u16string blocks = RunSearch(book, params, true, blockCells, turns);
            ASSERT_EQ(U16ToAscii(blocks), U16ToAscii(perCell))
                << "book " << i << " search " << s << " criterion " << params.criterion.id
                << " look in " << params.lookIn << " within " << params.within << " "
                << U16ToAscii(params.rangeAddress) << " block cells " << blockCells;
        }
    }
}

// ---- every kind of cell: displayed and value texts never guessed ----

// Every kind of value under every kind of format, as a constant and as a formula's result: 12 rows
// of 22 cells, the formats turning by one from row to row, so that they differ in every column.
void FillWithEveryKindOfCell(xlsim::Sheet& sheet) {
    // In row r, format slot k uses formats[(k + r) % 11], so row 1 starts at format 1 and row 2 at
    // format 2. Each slot fills two adjacent columns, 2k+1 as a constant and 2k+2 with formula =X1
    // and the same stored value.
    const Variant values[] = {Variant(),
                              Variant(u"text"),
                              Variant(u""),
                              Variant(u"0012"),
                              Variant(0.5),
                              Variant(-1234.5678),
                              Variant(45000.75),
                              Variant(1e20),
                              Variant(true),
                              Variant(false),
                              xlsim::ErrorValue(xlsim::CellError::NA),
                              xlsim::ErrorValue(xlsim::CellError::Div0)};
    const char16_t* const formats[] = {u"",
                                       u"@",
                                       u"0.00",
                                       u"0%",
                                       u"m/d/yyyy",
                                       u"h:mm:ss",
                                       u"[h]:mm",
                                       u"#,##0;(#,##0)",
                                       u"0.0E+00",
                                       u"\"x\"@",
                                       u"yyyy-mm-dd hh:mm"};
    std::int32_t row = 0;
    for (const Variant& v : values) {
        ++row;
        std::int32_t column = 0;
        for (std::size_t k = 0; k < std::size(formats); ++k) {
            const char16_t* f = formats[(k + static_cast<std::size_t>(row)) % std::size(formats)];
            for (bool formula : {false, true}) {
                xlsim::Cell& cell = sheet.Touch(row, ++column);
                cell.value = v;
                cell.numberFormat = f;
                cell.formula = formula ? u"=X1" : u"";
                sheet.Prune(row, column);
            }
        }
    }
}

// The displayed, value and formula texts of each cell of the area, read through the view.
std::vector<std::u16string> TextsOf(std::function<ICellView&(std::int32_t, std::int32_t)> view,
                                    std::int32_t rows, std::int32_t columns) {
    // Pushes four texts per cell in row-major order: displayed, value and formula, each (failed)
    // where the read fails, then the address. Every fourth entry (i % 4 == 3) is therefore an
    // address, which the fault test relies on.
    std::vector<std::u16string> texts;
    for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t c = 1; c <= columns; ++c) {
            std::u16string text;
            ICellView& cell = view(r, c);
            for (CellTextKind kind :
                 {CellTextKind::Displayed, CellTextKind::Value, CellTextKind::Formula}) {
                texts.push_back(cell.Text(kind, text) ? text : u"(failed)");
            }
            texts.push_back(cell.AddressText());
        }
    }
    return texts;
}

// The reference texts come from a fresh single-cell view over Item(r, c). The block reader is then
// read at three limits: one above the area's 264 cells, 7, and 1. Every text must match.
TEST(BlockReadsTest, EveryKindOfCellGivesTheTextsItsOwnCallsGive) {
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    FillWithEveryKindOfCell(sheet);
    const Linked linked(excel);
    const DispatchRef area = excel.RangeObject(sheet, u"A1:V12");
    // emplace rebuilds the view in place for each cell and hands back a reference that stays valid
    // until the next cell is read, which is as long as TextsOf uses it.
    std::optional<CSingleCellView> single;
    const std::vector<std::u16string> own = TextsOf(
        [&](std::int32_t r, std::int32_t c) -> ICellView& {
            single.emplace(area.Get(xl::range::kItem, {Variant(r), Variant(c)}).Object());
            return *single;
        },
        12, 22);
    for (std::int32_t limit : {16384, 7, 1}) {
        const ScopedReadPath path(true, limit);
        CBlockReader reader;
        reader.SetArea(area, 12, 22, false);
        const std::vector<std::u16string> blocks = TextsOf(
            [&](std::int32_t r, std::int32_t c) -> ICellView& { return reader.At(r, c, true); }, 12,
            22);
        for (std::size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(U16ToAscii(blocks[i]), U16ToAscii(own[i]))
                << "limit " << limit << " text " << i;
        }
    }
}

// Each call of the block path fails in turn, the XML text of the block's formats among them: a
// text then fails, or is the cell's own; never another.
TEST(BlockReadsTest, AFailingCallWhileReadingBlocksNeverGivesAnotherText) {
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    FillWithEveryKindOfCell(sheet);
    const Linked linked(excel);
    const DispatchRef area = excel.RangeObject(sheet, u"A1:V12");
    std::vector<std::u16string> clean;
    std::int64_t calls = 0;
    // One limit at or above the area's 264 cells and one well below it.
    for (std::int32_t limit : {16384, 30}) {
        const ScopedReadPath path(true, limit);
        // Builds a new reader on each call, so each faulty read starts from nothing, like the
        // clean read that sets how many calls to fail in turn.
        auto read = [&] {
            CBlockReader reader;
            reader.SetArea(area, 12, 22, false);
            return TextsOf(
                [&](std::int32_t r, std::int32_t c) -> ICellView& { return reader.At(r, c, true); },
                12, 22);
        };
        excel.ResetCalls();
        clean = read();
        calls = excel.TotalCalls();
        // The formats differ in every column: they come with the XML text (a second Value call).
        EXPECT_GE(excel.Calls(xlsim::ObjectKind::Range, xl::range::kValue), 2)
            << excel.CallReport();
        // Every call the clean read made is failed once, each in a run of its own.
        for (std::int64_t n = 1; n <= calls; ++n) {
            excel.FailNthCall(n);
            const std::vector<std::u16string> faulty = read();
            excel.ClearFaults();
            for (std::size_t i = 0; i < clean.size(); ++i) {
                // A text that fails, or an address that cannot be read (empty), is no wrong text.
                const bool failed = i % 4 == 3 ? faulty[i].empty() : faulty[i] == u"(failed)";
                if (!failed) {
                    // Every text that did not fail is compared, including texts read after the
                    // failed call.
                    ASSERT_EQ(U16ToAscii(faulty[i]), U16ToAscii(clean[i]))
                        << "limit " << limit << " call " << n << " text " << i;
                }
            }
        }
    }
}

// ---- faults ----

// Every call of the block path fails in turn: no crash, matches only where the clean run has them
// and in its order, and no cell written other than with what the clean run wrote there.
TEST(BlockReadsTest, AFailingCallAtEachStepGivesNoWrongMatchAndNoWrongWrite) {
    // A 6 by 4 sheet holds numbers, with abc where (r + c) % 3 == 0. Column 2 has format 0.00, and
    // row 3 has 0% outside column 2. A5 holds a formula. C5:D6 is merged, with only its top-left
    // cell C5 left in the map.
    BookPlan book;
    {
        SheetPlan s;
        s.name = u"Sheet1";
        s.rows = 6;
        s.columns = 4;
        for (std::int32_t r = 1; r <= 6; ++r) {
            for (std::int32_t c = 1; c <= 4; ++c) {
                CellSpec cell;
                cell.value = (r + c) % 3 == 0 ? Variant(u"abc") : Variant(double(r * c));
                cell.format = c == 2 ? u"0.00" : (r == 3 ? u"0%" : u"");
                if (r == 5 && c == 1) {
                    cell.formula = u"=\"ab\"";
                    cell.value = Variant(u"ab");
                }
                s.cells[{r, c}] = cell;
            }
        }
        s.merged.push_back(u"C5:D6");
        s.cells.erase({6, 3});
        s.cells.erase({5, 4});
        s.cells.erase({6, 4});
        book.sheets.push_back(s);
    }
    // Three kinds of LookIn, a comparison against 4, and the merged-cells criterion.
    const std::pair<int, LookIn> searches[] = {{IDS_CRIT_CONTAINS, LookInText},
                                               {IDS_CRIT_CONTAINS, LookInValue},
                                               {IDS_CRIT_BEGINS_WITH, LookInFormula},
                                               {IDS_CRIT_GREATER_OR_EQUAL, LookInText},
                                               {IDS_CRIT_MERGED_CELLS, LookInText}};
    // A block limit of 5, below the sheet's 24 cells.
    const ScopedReadPath path(true, 5);
    for (const auto& [id, lookIn] : searches) {
        CSearchParams params;
        const CriteriaTable table;
        for (int i = 0; i < table.Count(); ++i) {
            if (table.Row(i).id == id) {
                params.criterion = table.Row(i);
            }
        }
        // 4 for the comparison; = for the formula search, which A5's formula begins with;
        // otherwise a, which the abc and ab cells contain.
        params.text1 = id == IDS_CRIT_GREATER_OR_EQUAL ? u"4"
                       : lookIn == LookInFormula       ? u"="
                                                       : u"a";
        params.lookIn = lookIn;
        params.within = WithinSheet;
        params.SetReplacement(u"Q");

        // The clean run.
        std::vector<std::u16string> clean;
        std::map<std::uint64_t, xlsim::Cell> replaced;
        std::int64_t calls = 0;
        {
            xlsim::ExcelSim excel;
            Build(book, excel);
            const Linked linked(excel);
            CRangeFinder finder(params);
            std::vector<RangeDataPtr> matches;
            excel.ResetCalls();
            finder.CollectMatches(matches);
            calls = excel.TotalCalls();
            for (const RangeDataPtr& m : matches) {
                clean.push_back(Describe(m));
            }
            ASSERT_FALSE(clean.empty()) << id;
            ASSERT_EQ(finder.Prepare(true), FindOk);
            ASSERT_EQ(finder.ReplaceAll(), FindOk);
            replaced = excel.ActiveWorkbook()->sheets.front()->cells;
            // TotalCalls was not reset after the collect, so this second count covers collect,
            // Prepare and Replace All together, and the max keeps it.
            calls = std::max(calls, excel.TotalCalls());
        }
        // Each n builds a fresh workbook, so the effects of one fault never reach the next n.
        for (std::int64_t n = 1; n <= calls + 1; ++n) {
            xlsim::ExcelSim excel;
            Build(book, excel);
            const Linked linked(excel);
            // A copy taken before anything runs, used as the baseline for cells that the faulty
            // Replace All leaves alone.
            const auto original = excel.ActiveWorkbook()->sheets.front()->cells;
            {
                CRangeFinder finder(params);
                std::vector<RangeDataPtr> matches;
                excel.FailNthCall(n);
                finder.CollectMatches(matches);
                excel.ClearFaults();
                // The faulty matches must be a subsequence of the clean ones. next only moves
                // forward, so a match that is out of the clean order or missing from it runs next
                // to the end and fails. With clean A, B, C, faulty A, C passes and C, A fails.
                std::size_t next = 0;
                for (const RangeDataPtr& m : matches) {
                    const std::u16string d = Describe(m);
                    while (next < clean.size() && clean[next] != d) {
                        ++next;
                    }
                    ASSERT_LT(next, clean.size())
                        << "a match the clean run has not: " << U16ToAscii(d) << " at call " << n;
                    ++next;
                }
            }
            CWriteJournal::Instance().Clear();
            CRangeFinder finder(params);
            // Prepare runs with no fault set. A run where it still does not return FindOk is
            // skipped, not failed.
            if (finder.Prepare(true) != FindOk) {
                continue;
            }
            excel.FailNthCall(n);
            finder.ReplaceAll();
            excel.ClearFaults();
            // After the faulty Replace All, each cell must equal either its original or what the
            // clean run wrote, judged by value and formula only. A cell found in neither map
            // fails.
            for (const auto& [key, cell] : excel.ActiveWorkbook()->sheets.front()->cells) {
                const auto before = original.find(key);
                const bool unchanged = before != original.end() &&
                                       before->second.value == cell.value &&
                                       before->second.formula == cell.formula;
                const auto after = replaced.find(key);
                const bool asClean = after != replaced.end() && after->second.value == cell.value &&
                                     after->second.formula == cell.formula;
                EXPECT_TRUE(unchanged || asClean) << "cell " << key << " at call " << n;
            }
            CWriteJournal::Instance().Clear();
        }
    }
}

// ---- budgets: calls per visited cell ----

struct BudgetCase {
    const char* name;
    LookIn lookIn;
    std::function<void(xlsim::Sheet&, std::int32_t, std::int32_t)> fill;
    const char16_t* find;
    // The most calls allowed per cell: total calls divided by rows times columns.
    double perCell;
};

TEST(BlockReadsTest, CallsPerVisitedCellStayWithinTheirBudgets) {
    constexpr std::int32_t kRows = 400, kColumns = 10;  // 4,000 cells, 1% matching
    // (r * 10 + c) % 100 == 0 needs c = 10 and r + 1 a multiple of 10. Row 9 column 10 gives 100,
    // then rows 19, 29 and so on up to 399, which makes 40 of the 4,000 cells.
    auto text = [](xlsim::Sheet& s, std::int32_t r, std::int32_t c) {
        s.SetCellValue(r, c, Variant((r * kColumns + c) % 100 == 0 ? u"a needle" : u"hay"));
    };
    auto number = [](xlsim::Sheet& s, std::int32_t r, std::int32_t c) {
        // The matching cells hold 7 and the rest hold 3.
        s.SetCellValue(r, c, Variant(double((r * kColumns + c) % 100 == 0 ? 7 : 3)));
    };
    auto formula = [](xlsim::Sheet& s, std::int32_t r, std::int32_t c) {
        xlsim::Cell& cell = s.Touch(r, c);
        const bool match = (r * kColumns + c) % 100 == 0;
        cell.formula = match ? u"=\"needle\"" : u"=\"hay\"";
        cell.value = Variant(match ? u"needle" : u"hay");
    };
    auto columnFormats = [&](xlsim::Sheet& s, std::int32_t r, std::int32_t c) {
        number(s, r, c);
        // Odd columns get 0.00 and even ones #,##0, so the format changes from column to column
        // but stays the same down each column.
        s.Touch(r, c).numberFormat = c % 2 ? u"0.00" : u"#,##0";
    };
    auto cellFormats = [&](xlsim::Sheet& s, std::int32_t r, std::int32_t c) {
        number(s, r, c);
        // From one to nine zeros after the point, by (r + c) % 9, so neighbouring cells differ:
        // row 1 column 1 gets 0.000 and column 2 gets 0.0000.
        s.Touch(r, c).numberFormat = AsciiToU16("0." + std::string(1 + (r + c) % 9, '0'));
    };
    // Item for each match (1%) and the block reads; numbers show through Text, one Item and one
    // Text per cell; a format of their own in every cell comes with the block's XML text.
    const BudgetCase cases[] = {
        {"text, texts", LookInText, text, u"needle", 0.05},
        {"text, numbers", LookInText, number, u"7", 2.05},
        {"formula", LookInFormula, formula, u"needle", 0.05},
        {"value, a format per column", LookInValue, columnFormats, u"7", 0.05},
        {"value, a format per cell", LookInValue, cellFormats, u"7", 0.05},
    };
    // Each case builds its own simulator. Calls are reset after Prepare, so only the walk's calls
    // count, spread over all 4,000 cells.
    for (const BudgetCase& c : cases) {
        xlsim::ExcelSim excel;
        xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        for (std::int32_t r = 1; r <= kRows; ++r) {
            for (std::int32_t k = 1; k <= kColumns; ++k) {
                c.fill(sheet, r, k);
            }
        }
        const Linked linked(excel);
        CSearchParams params;
        const CriteriaTable table;
        for (int i = 0; i < table.Count(); ++i) {
            if (table.Row(i).id == IDS_CRIT_CONTAINS) {
                params.criterion = table.Row(i);
            }
        }
        params.text1 = c.find;
        params.lookIn = c.lookIn;
        params.within = WithinSheet;
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk) << c.name;
        excel.ResetCalls();
        RangeDataPtr match;
        int found = 0;
        // Walks forward until FindNext reports anything other than FindFound, which must happen
        // after exactly the 40 matching cells.
        while (finder.FindNext(true, match) == FindFound) {
            ++found;
        }
        EXPECT_EQ(found, kRows * kColumns / 100) << c.name;
        const double perCell = static_cast<double>(excel.TotalCalls()) / (kRows * kColumns);
        EXPECT_LE(perCell, c.perCell) << c.name << "\n" << excel.CallReport();
    }
}

// A walk over a 1,000,000-cell area never holds more than one bounded block.
TEST(BlockReadsTest, AMillionCellWalkHoldsOneBoundedBlock) {
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    sheet.SetCellValue(1000, 1000, Variant(u"x"));
    const Linked linked(excel);
    const DispatchRef area = excel.RangeObject(sheet, u"A1:ALL1000");
    // Runs once by rows and once by columns. i and j swap places in the At call, so the outer loop
    // always steps along the reader's major direction.
    for (bool byColumns : {false, true}) {
        CBlockReader reader;
        reader.SetArea(area, 1000, 1000, byColumns);
        excel.ResetCalls();
        std::int64_t largest = 0;
        std::u16string text;
        // Steps of 7 and 3 read 143 by 334 cells, not the whole million, while still crossing the
        // whole area in both directions.
        for (std::int32_t i = 1; i <= 1000; i += 7) {
            for (std::int32_t j = 1; j <= 1000; j += 3) {
                reader.At(byColumns ? j : i, byColumns ? i : j, true).FormulaText(text);
                // The block size is checked after every read, so the bound applies to the largest
                // block ever held, not just the last one.
                largest = std::max(largest, reader.BlockCells());
            }
        }
        EXPECT_LE(largest, WorksheetAccess::Instance().BlockCellLimit());
        // Blocks of at least 16,000 cells give the call budget below: 1,000,000 / 16,000 is 62 in
        // integer division, plus one, times four, which allows 252 calls.
        EXPECT_GE(largest, 16000);
        // One Formula read per block (and the sheet, the first cell's row and column, and each
        // block's range).
        EXPECT_LE(excel.TotalCalls(), 4 * (1000000 / 16000 + 1)) << excel.CallReport();
    }
}

}  // namespace
}  // namespace gridmate
