// The Data Pane's list with 200 items under Wine: filling it (AddDataItem for every item) and the
// one layout the 100 ms timer runs for them, first in a new pane (new rows; the pane is made again
// for every run) and then with rows from the pool, as each selection change refills it; then,
// with Wrap on, the layout of a refill, and paging down through the list, which gives the rows
// coming into view their windows. A layout must fit in one 100 ms tick. Prints the fastest, median
// and slowest time of each step, in milliseconds, over a number of runs.
//
//   scripts/wine-run build/windows/bin/gm_cellpeek_layout_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellpeek/resources/cellpeek_ids.h"
#include "cellpeek/win/cellpeek_ctrl.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "testing/win/ole_test_site.h"

namespace {

constexpr int kItems = 200;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e3 / frequency;
}

struct Figures {
    std::vector<double> times;
    void Print(const char* what) {
        std::sort(times.begin(), times.end());
        std::printf("%-44s fastest %7.2f ms  median %7.2f ms  slowest %7.2f ms  (%zu runs)\n", what,
                    times.front(), times[times.size() / 2], times.back(), times.size());
    }
};

template <typename F>
double Time(F&& step) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    step();
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

// A row of a worksheet: every second cell a formula, the others values.
void Fill(gridmate::cellpeek::CDataListWnd& list, int run) {
    for (int i = 0; i < kItems; ++i) {
        const std::wstring column = i < 26
                                        ? std::wstring(1, static_cast<wchar_t>(L'A' + i))
                                        : std::wstring(1, static_cast<wchar_t>(L'A' + i / 26 - 1)) +
                                              static_cast<wchar_t>(L'A' + i % 26);
        const std::wstring key = column + L"7";
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        const std::wstring text = std::to_wstring(i * 37 + run);
        value.bstrVal = SysAllocString(text.c_str());
        const std::wstring formula =
            i % 2 == 0 ? L"=IF(SUM(A1:A" + std::to_wstring(i + 2) + L")>" + std::to_wstring(run) +
                             L",VLOOKUP(B7,Sheet2!$A$1:$D$400,3,FALSE),\"none\")"
                       : std::wstring();
        list.AddDataItem(key, L"Column " + column, value, formula, false);
        VariantClear(&value);
    }
}

// A Data Pane control in place in host, as the task pane makes it.
class Pane {
  public:
    Pane(HWND host, const RECT& place)
        : control_(gridmate::win::MakeComObject<gridmate::cellpeek::CCellpeekCtrl>()),
          site_(gridmate::win::MakeComObject<gridmate::testing_ole::TestSite>(host, place)) {
        control_->SetClientSite(static_cast<IOleClientSite*>(site_.Get()));
        RECT rect = place;
        made_ = SUCCEEDED(control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                           static_cast<IOleClientSite*>(site_.Get()), 0, host,
                                           &rect)) &&
                control_->View() != nullptr;
    }
    ~Pane() {
        control_->Close(OLECLOSE_NOSAVE);
        control_->SetClientSite(nullptr);
    }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    bool Made() const { return made_; }
    gridmate::cellpeek::CDataListWnd& List() { return control_->View()->List(); }

  private:
    gridmate::win::ComPtr<gridmate::cellpeek::CCellpeekCtrl> control_;
    gridmate::win::ComPtr<gridmate::testing_ole::TestSite> site_;
    bool made_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    OleInitialize(nullptr);
    const HWND host = CreateWindowExW(0, L"Static", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      520, 760, nullptr, nullptr, nullptr, nullptr);
    const RECT place{0, 0, 480, 720};

    Figures firstFill;
    Figures firstLayout;
    Figures firstTotal;
    std::size_t windowed = 0;
    for (int run = 0; run < std::max(1, runs / 3); ++run) {
        Pane pane(host, place);
        if (!pane.Made()) {
            std::fprintf(stderr, "the control could not be made\n");
            return 1;
        }
        const double fill = Time([&] { Fill(pane.List(), 0); });
        const double layout = Time([&] { pane.List().Layout(); });
        firstFill.times.push_back(fill);
        firstLayout.times.push_back(layout);
        firstTotal.times.push_back(fill + layout);
        windowed = 0;
        for (const auto& row : pane.List().Rows()) {
            windowed += row->HasWindows() ? 1 : 0;
        }
    }

    Pane pane(host, place);
    auto& list = pane.List();
    Fill(list, 0);
    list.Layout();
    Figures refill;
    Figures layout;
    for (int run = 1; run <= runs; ++run) {
        refill.times.push_back(Time([&] {
            list.ClearAllDataItems();
            Fill(list, run);
        }));
        layout.times.push_back(Time([&] { list.Layout(); }));
    }

    // Wrap is stored with the options: put back as it was.
    const bool wrap = list.Options().wrap;
    list.SetOption(IDC_WRAP, true);
    Figures wrapped;
    for (int run = 1; run <= runs; ++run) {
        list.ClearAllDataItems();
        Fill(list, run);
        wrapped.times.push_back(Time([&] { list.Layout(); }));
    }
    list.SetOption(IDC_WRAP, wrap);
    list.Layout();

    Figures paging;
    for (int run = 0; run < runs; ++run) {
        Pane fresh(host, place);
        Fill(fresh.List(), run);
        fresh.List().Layout();
        const HWND window = fresh.List().Handle();
        paging.times.push_back(Time([&] { SendMessageW(window, WM_VSCROLL, SB_PAGEDOWN, 0); }));
    }

    std::printf("%d items, list %ld x %ld pixels\n", kItems, place.right, place.bottom);
    firstFill.Print("new pane: fill (AddDataItem x 200)");
    firstLayout.Print("new pane: its first layout");
    firstTotal.Print("new pane: fill to the first layout done");
    std::printf("  rows with windows after the first layout: %zu\n", windowed);
    refill.Print("clear and refill from the pool");
    layout.Print("layout of a refill (one timer tick)");
    wrapped.Print("layout of a refill, Wrap on");
    paging.Print("new pane: page down after the first layout");

    DestroyWindow(host);
    OleUninitialize();
    return 0;
}
