// Cost of reading cell texts and collecting cells over a 100,000-cell sheet of the simulated
// Excel. Besides time, each benchmark reports the xlsim calls it made per cell, which is the
// figure that matters against a real Excel, where every call crosses COM.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace {

using gridmate::DispatchRef;
using gridmate::Variant;

// 10,000 rows by 10 columns, A1:J10000, gives the 100,000 cells that every benchmark reads or
// collects.
constexpr std::int32_t kRows = 10000;
constexpr std::int32_t kColumns = 10;

struct Fixture {
    // Builds the sheet once, links the engine and WorksheetAccess to the simulated application,
    // and collects every cell of A1:J10000 into cells, from which ReadTexts samples.
    Fixture() {
        xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        for (std::int32_t r = 1; r <= kRows; ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                // A mix of numbers, percentages and texts.
                if (c % 3 == 0) {
                    sheet.SetCellValue(r, c, Variant(u"text"));
                } else {
                    sheet.SetCellValue(r, c, Variant(r * 0.01 + c));
                }
            }
        }
        // A percentage format on column B makes its displayed text differ from its value text, so
        // DisplayedText has a formatted case to handle.
        sheet.SetNumberFormat(u"B1:B10000", u"0.00%");
        engine.SetExcelApplication(excel.Application());
        gridmate::WorksheetAccess::Instance().Link(excel.Application());
        DispatchRef all = excel.RangeObject(sheet, u"A1:J10000");
        engine.CollectCells(all, 0, cells);
    }

    xlsim::ExcelSim excel;
    gridmate::CSelectionEngine engine;
    std::vector<DispatchRef> cells;
};

Fixture& SharedFixture() {
    // Built on first use and shared by every benchmark of the run, before any timed loop, so the
    // sheet's setup is never part of a measurement.
    static Fixture* fixture = new Fixture();
    return *fixture;
}

template <typename Read>
void ReadTexts(benchmark::State& state, Read read) {
    Fixture& f = SharedFixture();
    // Calls made while building the fixture or in earlier benchmarks are dropped, so
    // calls_per_cell counts only this benchmark's reads.
    f.excel.ResetCalls();
    std::int64_t visited = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 1000; ++i) {
            // A stride of 97 spreads the 1,000 reads over the sheet; with all 100,000 cells
            // collected, i from 0 to 999 gives the distinct indexes 0, 97, 194, up to 96,903.
            benchmark::DoNotOptimize(read(f.cells[i * 97 % f.cells.size()]));
        }
        visited += 1000;
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(f.excel.TotalCalls()) / static_cast<double>(visited);
    state.SetItemsProcessed(visited);
}

void BM_ValueText(benchmark::State& state) {
    ReadTexts(state, [](const DispatchRef& c) {
        return gridmate::WorksheetAccess::Instance().ValueText(c);
    });
}
BENCHMARK(BM_ValueText);

void BM_DisplayedText(benchmark::State& state) {
    ReadTexts(state, [](const DispatchRef& c) {
        return gridmate::WorksheetAccess::Instance().DisplayedText(c);
    });
}
BENCHMARK(BM_DisplayedText);

// The same texts of every cell of the sheet, read in blocks as the walks read them.
template <typename Read>
void ReadTextsInBlocks(benchmark::State& state, Read read) {
    Fixture& f = SharedFixture();
    // The range is made before ResetCalls, so the call that creates it is not counted against the
    // cells.
    const DispatchRef all = f.excel.RangeObject(*f.excel.ActiveSheet(), u"A1:J10000");
    f.excel.ResetCalls();
    std::int64_t visited = 0;
    for (auto _ : state) {
        // A new reader on each iteration, so every pass reads its blocks again and their calls
        // show up in calls_per_cell.
        gridmate::CBlockReader reader;
        reader.SetArea(all, kRows, kColumns, false);
        for (std::int32_t r = 1; r <= kRows; ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                std::u16string text;
                read(reader.At(r, c, true), text);
                benchmark::DoNotOptimize(text);
            }
        }
        // The product is taken in 64 bits, because visited grows over many iterations.
        visited += std::int64_t{kRows} * kColumns;
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(f.excel.TotalCalls()) / static_cast<double>(visited);
    state.SetItemsProcessed(visited);
}

void BM_ValueTextInBlocks(benchmark::State& state) {
    ReadTextsInBlocks(state, [](gridmate::ICellView& c, std::u16string& t) { c.ValueText(t); });
}
BENCHMARK(BM_ValueTextInBlocks)->Unit(benchmark::kMillisecond);

void BM_DisplayedTextInBlocks(benchmark::State& state) {
    ReadTextsInBlocks(state, [](gridmate::ICellView& c, std::u16string& t) { c.DisplayedText(t); });
}
BENCHMARK(BM_DisplayedTextInBlocks)->Unit(benchmark::kMillisecond);

void BM_CollectCells(benchmark::State& state) {
    Fixture& f = SharedFixture();
    // Two separate areas of 200 rows by 10 columns, 4,000 cells in all, far apart on the sheet.
    const DispatchRef range = f.excel.RangeObject(*f.excel.ActiveSheet(), u"A1:J200,A5001:J5200");
    f.excel.ResetCalls();
    std::int64_t collected = 0;
    for (auto _ : state) {
        std::vector<DispatchRef> cells;
        // The number CollectCells returns is what calls_per_cell and the items count are divided
        // by.
        collected += f.engine.CollectCells(range, 0, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(f.excel.TotalCalls()) / static_cast<double>(collected);
    state.SetItemsProcessed(collected);
}
BENCHMARK(BM_CollectCells);

}  // namespace

BENCHMARK_MAIN();
