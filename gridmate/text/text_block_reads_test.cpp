// The text tools read their cells in blocks: on random workbooks the preview rows and the cells an
// apply leaves are those of reading cell by cell, every call of a run may fail without a wrong
// write, and a run over 2,000 text cells reads them with a handful of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gridmate/search/selection_engine.h"
#include "gridmate/text/text_processor.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/random_workbook.h"
#include "testing/read_path.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

class RowList : public ITextPreviewList {
  public:
    void DeleteAllRows() override { rows.clear(); }
    void InsertRow(std::int32_t index, const std::u16string& address, std::intptr_t itemData,
                   const std::u16string& oldText, const std::u16string& newText,
                   bool changed) override {
        rows.insert(rows.begin() + std::min<std::ptrdiff_t>(index, std::ssize(rows)),
                    address + u"#" + AsciiToU16(std::to_string(itemData)) + u":" + oldText +
                        (changed ? u">" : u"=") + newText);
    }
    std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows.size()); }

    std::vector<std::u16string> rows;
};

struct Linked {
    explicit Linked(const xlsim::ExcelSim& excel) {
        SelectionEngine().SetExcelApplication(excel.Application());
        WorksheetAccess::Instance().Link(excel.Application());
    }
    ~Linked() {
        SelectionEngine().SetExcelApplication(DispatchRef());
        WorksheetAccess::Instance().Unlink();
    }
};

std::u16string Cells(const xlsim::ExcelSim& excel) {
    std::u16string out;
    for (const auto& sheet : excel.ActiveWorkbook()->sheets) {
        for (const auto& [key, cell] : sheet->cells) {
            out += u" " + AsciiToU16(std::to_string(key)) + u"=" + cell.formula + u"|" +
                   (cell.value.IsString() ? cell.value.AsString()
                                          : AsciiToU16(std::to_string(cell.value.AsDouble())));
        }
    }
    return out;
}

void Configure(CTextProcessor& p, Generator& g, const BookPlan& book) {
    const SheetPlan& first = book.sheets.front();
    std::u16string address;
    const int areas = 1 + g.Pick(3);
    for (int i = 0; i < areas; ++i) {
        const std::int32_t r = 1 + g.Pick(first.rows), c = 1 + g.Pick(first.columns);
        const std::int32_t r2 = r + g.Pick(first.rows + 1 - r),
                           c2 = c + g.Pick(first.columns + 1 - c);
        address += (i ? u"," : u"") + CellName(r, c) + u":" + CellName(r2, c2);
    }
    p.SetRangeAddress(address);
    p.SetSheetName(g.Chance(50) ? first.name : u"");
    p.SetOptions(g.Chance(50), g.Chance(50));
    p.SetTreatAs(static_cast<TreatCellsAs>(1 + g.Pick(3)));
    if (g.Chance(50)) {
        p.SetOperation(TextOperation::AddText);
        AddTextParams add;
        add.prefix = u"p";
        add.suffix = g.Chance(50) ? u"1" : u"";
        p.SetAddTextParams(add);
    } else {
        p.SetOperation(TextOperation::ChangeCase);
        ChangeCaseParams upper;
        upper.upper = true;
        p.SetChangeCaseParams(upper);
    }
}

std::u16string RunBoth(const BookPlan& book, std::uint32_t seed, bool blocks,
                       std::int32_t blockCells) {
    const ScopedReadPath path(blocks, blockCells);
    std::u16string out;
    for (bool write : {false, true}) {
        xlsim::ExcelSim excel;
        Build(book, excel);
        const Linked linked(excel);
        CWriteJournal::Instance().Clear();
        Generator g(seed);
        RowList list;
        CTextProcessor p;
        p.SetPreviewList(&list);
        Configure(p, g, book);
        out += AsciiToU16(std::to_string(p.RunText(!write, write))) + u":";
        for (const std::u16string& row : list.rows) {
            out += u" " + row;
        }
        if (write) {
            out += Cells(excel);
        }
        out += u"\n";
        CWriteJournal::Instance().Clear();
    }
    return out;
}

TEST(TextBlockReadsTest, RandomWorkbooksGiveTheSamePreviewAndTheSameWrites) {
    Generator g(121321);
    for (int i = 0; i < 2000; ++i) {
        const BookPlan book = g.Book();
        const auto seed = static_cast<std::uint32_t>(g.Pick(1 << 30));
        const std::int32_t blockCells = 1 + g.Pick(10);
        ASSERT_EQ(U16ToAscii(RunBoth(book, seed, true, blockCells)),
                  U16ToAscii(RunBoth(book, seed, false, 0)))
            << "book " << i << " block cells " << blockCells;
    }
}

// Every call of a run fails in turn, read in blocks or cell by cell: a cell is either left as it
// was or given what the clean run gave it. (A range that could not tell whether it had several
// cells was once taken for one cell, and its text written over all of it.)
TEST(TextBlockReadsTest, AFailingCallAtEachStepWritesNoWrongCell) {
    for (bool blocks : {true, false}) {
        const ScopedReadPath path(blocks, 4);
        Generator g(7);
        for (int book = 0; book < 12; ++book) {
            const BookPlan plan = g.Book();
            const auto seed = static_cast<std::uint32_t>(g.Pick(1 << 30));
            std::map<std::uint64_t, xlsim::Cell> clean;
            std::int64_t calls = 0;
            {
                xlsim::ExcelSim excel;
                Build(plan, excel);
                const Linked linked(excel);
                Generator params(seed);
                CTextProcessor p;
                Configure(p, params, plan);
                excel.ResetCalls();
                p.RunText(false, true);
                calls = excel.TotalCalls();
                clean = excel.ActiveWorkbook()->sheets.front()->cells;
                CWriteJournal::Instance().Clear();
            }
            for (std::int64_t n = 1; n <= calls; ++n) {
                xlsim::ExcelSim excel;
                Build(plan, excel);
                const Linked linked(excel);
                const auto original = excel.ActiveWorkbook()->sheets.front()->cells;
                Generator params(seed);
                CTextProcessor p;
                Configure(p, params, plan);
                excel.FailNthCall(n);
                p.RunText(false, true);
                excel.ClearFaults();
                for (const auto& [key, cell] : excel.ActiveWorkbook()->sheets.front()->cells) {
                    auto same = [&](const std::map<std::uint64_t, xlsim::Cell>& in) {
                        const auto it = in.find(key);
                        return it != in.end() && it->second.value == cell.value &&
                               it->second.formula == cell.formula;
                    };
                    EXPECT_TRUE(same(original) || same(clean))
                        << "book " << book << " cell " << key << " at call " << n;
                }
                CWriteJournal::Instance().Clear();
            }
        }
    }
}

// A preview over 2,000 text cells reads them with a handful of calls; an apply reads the same and
// writes only the cells whose text changes.
TEST(TextBlockReadsTest, ReadCallsPerCellStayWithinTheirBudget) {
    // What the write of one cell costs through the journal, measured alone (a text tool keeps a
    // text cell a text).
    std::int64_t perWrite = 0;
    {
        xlsim::ExcelSim excel;
        excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1").SetCellValue(1, 1, Variant(u"item"));
        const Linked linked(excel);
        excel.ResetCalls();
        ASSERT_TRUE(CWriteJournal::Instance().WriteCell(u"$A$1", u"", u"ITEM", WriteAs::KeepText));
        perWrite = excel.TotalCalls();
        CWriteJournal::Instance().Clear();
    }
    std::int64_t previewCalls = 0;
    for (bool write : {false, true}) {
        xlsim::ExcelSim excel;
        xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        for (std::int32_t r = 1; r <= 2000; ++r) {
            // Every tenth text is upper case already and stays as it is.
            sheet.SetCellValue(r, 1, Variant(r % 10 == 0 ? u"ITEM" : u"item"));
        }
        const Linked linked(excel);
        RowList list;
        CTextProcessor p;
        p.SetPreviewList(&list);
        p.SetRangeAddress(u"A1:A2000");
        p.SetOperation(TextOperation::ChangeCase);
        ChangeCaseParams upper;
        upper.upper = true;
        p.SetChangeCaseParams(upper);
        excel.ResetCalls();
        EXPECT_EQ(p.RunText(!write, write), 1800);
        if (!write) {
            previewCalls = excel.TotalCalls();
            EXPECT_LE(static_cast<double>(previewCalls) / 2000, 0.1) << excel.CallReport();
        } else {
            // The same reads, the sheet's protection asked once (Worksheet, ProtectContents), and
            // the writes of the changed cells.
            EXPECT_EQ(excel.TotalCalls(), previewCalls + 2 + 1800 * perWrite) << excel.CallReport();
        }
        CWriteJournal::Instance().Clear();
    }
}

}  // namespace
}  // namespace gridmate
