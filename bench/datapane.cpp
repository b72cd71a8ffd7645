// Cost of filling the Data Pane for a row of 200 used cells on the simulated Excel: the time of one
// fill and the xlsim calls it makes, read in blocks (as the add-in does) and cell by cell (for
// comparison). Against a real Excel every call crosses COM, so the calls are the figure that
// matters. The control is a stand-in that only counts the items it is given.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/datapane/data_pane.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace {

using gridmate::DispatchRef;
using gridmate::DispId;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::Variant;

// Pane content control that returns kOk with false for kIsShowEmptyData, counts every kAddDataItem
// call in items, and returns a default InvokeResult for any other id.
class CountingControl final : public gridmate::RefCountedDispatchObject {
  public:
    InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant>) override {
        if (id == gridmate::cellpeek::kIsShowEmptyData) {
            return {gridmate::hr::kOk, Variant(false)};
        }
        // Adds one per data item handed to the control; the total is divided by the number of
        // fills to give items_per_fill.
        items += id == gridmate::cellpeek::kAddDataItem ? 1 : 0;
        return {};
    }
    gridmate::IdResult GetIdOfName(std::u16string_view) override { return {}; }
    std::int64_t items = 0;
};

// Answers kContentControl with the CountingControl it holds, which is how DataPaneState's calls
// reach the counter; every other id gets a default result.
class Pane final : public gridmate::RefCountedDispatchObject {
  public:
    explicit Pane(DispatchRef control) : control_(std::move(control)) {}
    InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant>) override {
        return id == gridmate::ctp::kContentControl
                   ? InvokeResult{gridmate::hr::kOk, Variant(control_)}
                   : InvokeResult{};
    }
    gridmate::IdResult GetIdOfName(std::u16string_view) override { return {}; }

  private:
    DispatchRef control_;
};

// Ignores the id and returns the Pane for every call, so whichever call the pane state makes to
// create its task pane receives that Pane.
class Factory final : public gridmate::RefCountedDispatchObject {
  public:
    explicit Factory(DispatchRef pane) : pane_(std::move(pane)) {}
    InvokeResult Invoke(DispId, InvokeKind, std::span<const Variant>) override {
        return {gridmate::hr::kOk, Variant(pane_)};
    }
    gridmate::IdResult GetIdOfName(std::u16string_view) override { return {}; }

  private:
    DispatchRef pane_;
};

// Host given to the window item as its owner; it offers the simulated Excel application and the
// task-pane factory.
class Owner final : public gridmate::IAddinHost {
  public:
    Owner(DispatchRef application, DispatchRef factory)
        : application_(std::move(application)), factory_(std::move(factory)) {}
    DispatchRef Application() const override { return application_; }
    DispatchRef TaskPaneFactoryObject() const override { return factory_; }

  private:
    DispatchRef application_;
    DispatchRef factory_;
};

// Feature host with no current item and no-op invalidation and settings, so only the pane's own
// work is measured.
class Host final : public gridmate::IFeatureHost {
  public:
    std::shared_ptr<gridmate::CWindowItem> CurrentItem() override { return {}; }
    void InvalidateControl(std::u16string_view) override {}
    void ApplySettings() override {}
};

// Turns a 1-based column number into its letters, base 26 with no zero digit: 28 gives 'B' from
// (27 % 26) = 1, then c = 27 / 26 = 1 gives 'A', so "AB"; 26 gives 'Z' and then c = 0.
std::u16string Column(std::int32_t column) {
    std::u16string letters;
    for (std::int32_t c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    }
    return letters;
}

// Row 5: 200 used cells, a text, three numbers and a formula in turn.
void FillRow(benchmark::State& state, bool blocks) {
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    for (std::int32_t c = 1; c <= 200; ++c) {
        // Columns 1, 6, 11… hold text; 5, 10, 15… hold a formula on the column to their left, so
        // column 5 gets "=D5*2" in E5 with cached value 2.5; the rest hold c * 0.25.
        if (c % 5 == 1) {
            sheet.SetCellValue(5, c, Variant(u"label"));
        } else if (c % 5 == 0) {
            sheet.SetFormula(Column(c) + u"5", u"=" + Column(c - 1) + u"5*2", Variant(c * 0.5));
        } else {
            sheet.SetCellValue(5, c, Variant(c * 0.25));
        }
    }
    // WorksheetAccess is a process-wide singleton; it is linked to this simulated Excel and its
    // read mode is set, then put back to block reads and unlinked at the end so later benchmarks
    // start from the same state.
    gridmate::WorksheetAccess& access = gridmate::WorksheetAccess::Instance();
    access.Link(excel.Application());
    access.SetBlockReads(blocks);
    DispatchRef control = gridmate::MakeDispatch<CountingControl>();
    Owner owner(excel.Application(),
                gridmate::MakeDispatch<Factory>(gridmate::MakeDispatch<Pane>(control)));
    Host host;
    gridmate::CWindowItem item(1);
    item.SetOwner(&owner);
    gridmate::DataPaneState pane(item, host);
    // The pane is created before timing, and calls are reset only after all setup, so
    // calls_per_fill counts the fills alone.
    pane.CreatePane();
    const DispatchRef sheetObject = excel.SheetObject(sheet);
    excel.ResetCalls();
    std::int64_t fills = 0;
    for (auto _ : state) {
        pane.FillPane(sheetObject, 5, 2);
        ++fills;
    }
    state.counters["calls_per_fill"] =
        static_cast<double>(excel.TotalCalls()) / static_cast<double>(fills);
    state.counters["items_per_fill"] =
        static_cast<double>(static_cast<CountingControl*>(control.get())->items) /
        static_cast<double>(fills);
    access.SetBlockReads(true);
    access.Unlink();
}

void BM_FillPaneInBlocks(benchmark::State& state) {
    FillRow(state, true);
}
BENCHMARK(BM_FillPaneInBlocks);

void BM_FillPaneCellByCell(benchmark::State& state) {
    FillRow(state, false);
}
BENCHMARK(BM_FillPaneCellByCell);

}  // namespace

BENCHMARK_MAIN();
