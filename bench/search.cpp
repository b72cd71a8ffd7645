// Cost of Find with Contains over sheets of the simulated Excel, of which 1% of the cells match,
// read cell by cell (path 0, one call per fact and cell) and in blocks (path 1), in the same run.
// Besides time, each benchmark reports the xlsim calls per visited cell, the figure that matters
// against a real Excel, where every call crosses COM.
//
//   formulas  100,000 formulas with text results (every cell is a candidate under each Look in)
//   texts     100,000 text constants
//   numbers   100,000 numbers under General
//   colfmt    100,000 numbers, one number format per column
//   cellfmt   100,000 numbers, a number format of its own in every cell
//   million   1,000,000 text constants; also reports the peak resident memory of the process
//
// and of Find Next through 100,000 text constants to the only match, in the sheet's last cell.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/criteria_table.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace {

using gridmate::Variant;

enum class Kind { Formulas, Texts, Numbers, ColumnFormats, CellFormats, Million };

constexpr std::int32_t kColumns = 10;

std::int32_t RowsOf(Kind kind) {
    return kind == Kind::Million ? 100000 : 10000;
}

struct Fixture {
    explicit Fixture(Kind kind) {
        xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        std::int64_t n = 0;
        for (std::int32_t r = 1; r <= RowsOf(kind); ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                const bool match = ++n % 100 == 0;
                xlsim::Cell& cell = sheet.Touch(r, c);
                switch (kind) {
                    case Kind::Formulas:
                        cell.formula = match ? u"=\"a needle here\"" : u"=\"hay\"";
                        cell.value = Variant(match ? u"a needle here" : u"hay");
                        break;
                    case Kind::Texts:
                    case Kind::Million:
                        cell.value = Variant(match ? u"a needle here" : u"hay");
                        break;
                    case Kind::Numbers:
                    case Kind::ColumnFormats:
                    case Kind::CellFormats:
                        cell.value = Variant(match ? 7.0 : 3.0);
                        break;
                }
                if (kind == Kind::ColumnFormats) {
                    cell.numberFormat = c % 2 ? u"0.00" : u"#,##0";
                } else if (kind == Kind::CellFormats) {
                    cell.numberFormat =
                        gridmate::AsciiToU16("0." + std::string(1 + (r * 7 + c) % 9, '0'));
                }
            }
        }
    }

    xlsim::ExcelSim excel;
};

Fixture& SharedFixture(Kind kind) {
    static std::map<Kind, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& f = fixtures[kind];
    if (!f) {
        f = std::make_unique<Fixture>(kind);
    }
    gridmate::SelectionEngine().SetExcelApplication(f->excel.Application());
    gridmate::WorksheetAccess::Instance().Link(f->excel.Application());
    return *f;
}

gridmate::CCriterionInfo Contains() {
    const gridmate::CriteriaTable table;
    for (int i = 0; i < table.Count(); ++i) {
        if (table.Row(i).id == IDS_CRIT_CONTAINS) {
            return table.Row(i);
        }
    }
    return {};
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// state.range(0): 0 reads cell by cell, 1 in blocks.
void FindAll(benchmark::State& state, Kind kind, gridmate::LookIn lookIn) {
    Fixture& f = SharedFixture(kind);
    const bool blocks = state.range(0) != 0;
    gridmate::WorksheetAccess::Instance().SetBlockReads(blocks);
    gridmate::CSearchParams params;
    params.criterion = Contains();
    const bool numbers =
        kind == Kind::Numbers || kind == Kind::ColumnFormats || kind == Kind::CellFormats;
    params.text1 = numbers ? u"7" : u"needle";
    params.lookIn = lookIn;
    params.within = gridmate::WithinSheet;
    f.excel.ResetCalls();
    std::int64_t visited = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        gridmate::CRangeFinder finder(params);
        if (finder.Prepare(true) != gridmate::FindOk) {
            state.SkipWithError("Prepare failed");
            return;
        }
        gridmate::RangeDataPtr match;
        while (finder.FindNext(true, match) == gridmate::FindFound) {
            ++found;
        }
        visited += std::int64_t{RowsOf(kind)} * kColumns;
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(f.excel.TotalCalls()) / static_cast<double>(visited);
    state.counters["matches_per_pass"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["cells_per_second"] =
        benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsRate);
    if (kind == Kind::Million) {
        state.counters["peak_rss_mb"] = PeakMegabytes();
    }
    state.SetItemsProcessed(visited);
    gridmate::WorksheetAccess::Instance().SetBlockReads(true);
}

#define GM_FIND_BENCH(name, kind, lookIn) \
    void name(benchmark::State& state) {  \
        FindAll(state, kind, lookIn);     \
    }                                     \
    BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()

GM_FIND_BENCH(BM_FindContainsText, Kind::Formulas, gridmate::LookInText);
GM_FIND_BENCH(BM_FindContainsValue, Kind::Formulas, gridmate::LookInValue);
GM_FIND_BENCH(BM_FindContainsFormula, Kind::Formulas, gridmate::LookInFormula);
GM_FIND_BENCH(BM_FindTextOfTexts, Kind::Texts, gridmate::LookInText);
GM_FIND_BENCH(BM_FindTextOfNumbers, Kind::Numbers, gridmate::LookInText);
GM_FIND_BENCH(BM_FindValueFormatPerColumn, Kind::ColumnFormats, gridmate::LookInValue);
GM_FIND_BENCH(BM_FindValueFormatPerCell, Kind::CellFormats, gridmate::LookInValue);

// Find Next from the top of a sheet of 100,000 used cells ("hay") whose only match ("a needle")
// is its last cell: the walk a user waits for when the one cell sought is far down.
void BM_FindNextToTheOnlyMatchAtTheEnd(benchmark::State& state) {
    static xlsim::ExcelSim* excel = [] {
        auto* made = new xlsim::ExcelSim();
        xlsim::Sheet& sheet = made->AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        for (std::int32_t r = 1; r <= 10000; ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                sheet.SetCellValue(r, c,
                                   Variant(r == 10000 && c == kColumns ? u"a needle" : u"hay"));
            }
        }
        return made;
    }();
    gridmate::SelectionEngine().SetExcelApplication(excel->Application());
    gridmate::WorksheetAccess::Instance().Link(excel->Application());
    gridmate::WorksheetAccess::Instance().SetBlockReads(state.range(0) != 0);
    gridmate::CSearchParams params;
    params.criterion = Contains();
    params.text1 = u"needle";
    params.lookIn = gridmate::LookInText;
    params.within = gridmate::WithinSheet;
    excel->ResetCalls();
    std::int64_t visited = 0;
    for (auto _ : state) {
        gridmate::CRangeFinder finder(params);
        gridmate::RangeDataPtr match;
        if (finder.Prepare(true) != gridmate::FindOk ||
            finder.FindNext(true, match) != gridmate::FindFound) {
            state.SkipWithError("the match at the end was not found");
            return;
        }
        visited += std::int64_t{10000} * kColumns;
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(excel->TotalCalls()) / static_cast<double>(visited);
    state.counters["cells_per_second"] =
        benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(visited);
    gridmate::WorksheetAccess::Instance().SetBlockReads(true);
}
BENCHMARK(BM_FindNextToTheOnlyMatchAtTheEnd)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Run alone (--benchmark_filter=Million/1 or /0) for a peak memory of its own.
void BM_FindMillionCells(benchmark::State& state) {
    FindAll(state, Kind::Million, gridmate::LookInText);
}
BENCHMARK(BM_FindMillionCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
