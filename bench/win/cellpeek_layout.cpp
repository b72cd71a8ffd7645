// The Data Pane's list with 200 items under Wine: filling it (AddDataItem for every item) and the
// one layout the 100 ms timer runs for them, first with new rows and then with rows from the pool,
// as each selection change refills it. A layout must fit in one 100 ms tick. Prints the fastest,
// median and slowest time of each step, in milliseconds, over a number of runs.
//
//   scripts/wine-run build/windows/bin/gm_cellpeek_layout_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    OleInitialize(nullptr);
    const HWND host = CreateWindowExW(0, L"Static", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      520, 760, nullptr, nullptr, nullptr, nullptr);
    const RECT place{0, 0, 480, 720};
    auto control = gridmate::win::MakeComObject<gridmate::cellpeek::CCellpeekCtrl>();
    auto site = gridmate::win::MakeComObject<gridmate::testing_ole::TestSite>(host, place);
    control->SetClientSite(static_cast<IOleClientSite*>(site.Get()));
    if (FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                               static_cast<IOleClientSite*>(site.Get()), 0, host, &place)) ||
        control->View() == nullptr) {
        std::fprintf(stderr, "the control could not be made\n");
        return 1;
    }
    auto& list = control->View()->List();

    Figures firstFill;
    Figures firstLayout;
    firstFill.times.push_back(Time([&] { Fill(list, 0); }));
    firstLayout.times.push_back(Time([&] { list.Layout(); }));

    Figures refill;
    Figures layout;
    for (int run = 1; run <= runs; ++run) {
        refill.times.push_back(Time([&] {
            list.ClearAllDataItems();
            Fill(list, run);
        }));
        layout.times.push_back(Time([&] { list.Layout(); }));
    }
    std::printf("%d items, list %ld x %ld pixels\n", kItems, place.right, place.bottom);
    firstFill.Print("fill, new rows (AddDataItem x 200)");
    firstLayout.Print("layout, new rows");
    refill.Print("clear and refill from the pool");
    layout.Print("layout of a refill (one timer tick)");

    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
    DestroyWindow(host);
    OleUninitialize();
    return 0;
}
