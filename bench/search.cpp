// Cost of Find with Contains over a sheet of 100,000 used cells of the simulated Excel, of which
// 1% match, under Look in Text, Value and Formula. Every cell holds a formula, so the candidate
// cells are the same 100,000 under each Look in. Besides time, each benchmark reports the xlsim
// calls per visited cell, the figure that matters against a real Excel, where every call crosses
// COM.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/criteria_table.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace {

using gridmate::Variant;

constexpr std::int32_t kRows = 10000;
constexpr std::int32_t kColumns = 10;

struct Fixture {
    Fixture() {
        xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        std::int64_t n = 0;
        for (std::int32_t r = 1; r <= kRows; ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                const bool match = ++n % 100 == 0;
                xlsim::Cell& cell = sheet.Touch(r, c);
                cell.formula = match ? u"=\"a needle here\"" : u"=\"hay\"";
                cell.value = Variant(match ? u"a needle here" : u"hay");
            }
        }
        gridmate::SelectionEngine().SetExcelApplication(excel.Application());
        gridmate::WorksheetAccess::Instance().Link(excel.Application());
    }

    xlsim::ExcelSim excel;
};

Fixture& SharedFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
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

void FindAll(benchmark::State& state, gridmate::LookIn lookIn) {
    Fixture& f = SharedFixture();
    gridmate::CSearchParams params;
    params.criterion = Contains();
    params.text1 = u"needle";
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
        visited += std::int64_t{kRows} * kColumns;
    }
    state.counters["calls_per_cell"] =
        static_cast<double>(f.excel.TotalCalls()) / static_cast<double>(visited);
    state.counters["matches_per_pass"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(visited);
}

void BM_FindContainsText(benchmark::State& state) {
    FindAll(state, gridmate::LookInText);
}
BENCHMARK(BM_FindContainsText)->Unit(benchmark::kMillisecond);

void BM_FindContainsValue(benchmark::State& state) {
    FindAll(state, gridmate::LookInValue);
}
BENCHMARK(BM_FindContainsValue)->Unit(benchmark::kMillisecond);

void BM_FindContainsFormula(benchmark::State& state) {
    FindAll(state, gridmate::LookInFormula);
}
BENCHMARK(BM_FindContainsFormula)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
