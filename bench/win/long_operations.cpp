// The progress window of long operations under Wine, as a user meets it: the real Gridmate.dll in
// the visible simulated Excel, a sheet of 100,000 used cells that all match, and the Selection
// Helper's Apply and the Find window's Replace All started with a click on their button. A second
// thread plays the user's hand: it watches for the progress window and, in the cancelled runs,
// presses its Cancel as soon as it shows. Prints, per operation, the time from the click to the
// window being visible, and from Cancel being pressed to the operation's return (median, fastest
// and slowest over the runs), and the time of one run that is not cancelled.
//
//   GM_WINE_DESKTOP=1280x1024 scripts/wine-run build/windows/bin/gm_long_operations_bench.exe
//   [runs]
//
// In a Wine virtual desktop: on Xvfb's bare display Wine waits up to two seconds whenever a visible
// window is hidden, which no desktop with a window manager does.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gridmate/resources/resource_ids.h"
#include "testing/win/progress_hand.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace {

using namespace xlsim;
using namespace xlsim::host;

constexpr std::int32_t kUsedCells = 100000;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

std::wstring ModuleBesideProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// A window of this thread by its caption (this thread's own windows answer at once).
struct CaptionSearch {
    std::wstring_view caption;
    HWND found = nullptr;
};
BOOL CALLBACK FindByCaption(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<CaptionSearch*>(data);
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    if (search->caption == text) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
HWND ThreadWindow(std::wstring_view caption) {
    CaptionSearch search{caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindByCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One run: what the hand saw, in seconds from the click (negative: never).
struct Run {
    double shown = -1;      // the progress window visible
    double cancelled = -1;  // Cancel pressed
    double returned = 0;    // the operation returned
};

Run RunOnce(HWND button, bool cancel) {
    Run run;
    std::atomic<bool> stop{false};
    const DWORD excelThread = GetCurrentThreadId();
    const double start = Now();
    std::thread hand([&] {
        while (!stop) {
            if (const HWND progress = gridmate::testing::VisibleProgressWindow(excelThread)) {
                run.shown = Now() - start;
                if (cancel) {
                    PostMessageW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
                    run.cancelled = Now() - start;
                }
                return;
            }
            Sleep(1);
        }
    });
    SendMessageW(button, BM_CLICK, 0, 0);
    run.returned = Now() - start;
    stop = true;
    hand.join();
    return run;
}

struct Figures {
    double median = 0;
    double fastest = 0;
    double slowest = 0;
    int count = 0;
};
Figures Summary(std::vector<double> values) {
    Figures figures;
    if (values.empty()) {
        return figures;
    }
    std::sort(values.begin(), values.end());
    figures.median = values[values.size() / 2];
    figures.fastest = values.front();
    figures.slowest = values.back();
    figures.count = static_cast<int>(values.size());
    return figures;
}

void Print(const char* what, const Figures& figures, int runs) {
    if (figures.count == 0) {
        std::printf("  %-44s never (0 of %d runs)\n", what, runs);
        return;
    }
    std::printf("  %-44s median %7.1f ms   fastest %7.1f ms   slowest %7.1f ms   (%d of %d runs)\n",
                what, figures.median * 1000, figures.fastest * 1000, figures.slowest * 1000,
                figures.count, runs);
}

class Bench {
  public:
    Bench() : book_(excel_.AddWorkbook(u"Book1.xlsx")), sheet_(book_.AddSheet(u"Sheet1")) {
        FillSheet();
        book_.SetActiveSheet(sheet_);
    }
    ~Bench() {
        driver_.reset();
        if (host_) {
            host_->UnloadAddin();
        }
        host_.reset();
        addin_.reset();
    }

    bool Load() {
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        if (host_->OpenWindow(book_) == nullptr ||
            host_->LoadAddin(ModuleBesideProgram(L"Gridmate.dll"), L"Veltrum.Excel.Connect") !=
                S_OK) {
            return false;
        }
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
        return true;
    }

    // Every used cell holds "x" again, one cell selected.
    void FillSheet() {
        for (std::int32_t row = 1; row <= kUsedCells; ++row) {
            sheet_.SetCellValue(row, 2, Variant(u"x"));
        }
    }
    void Reset() {
        FillSheet();
        driver_->Select(u"D4");
        driver_->Pump(50);
    }

    // Opens a window from the ribbon and types the texts into it; its button, or null.
    HWND Prepare(const wchar_t* ribbonId, const wchar_t* caption, int button,
                 std::initializer_list<std::pair<int, const wchar_t*>> texts) {
        driver_->Select(u"D4");
        if (!driver_->ClickRibbon(ribbonId)) {
            return nullptr;
        }
        driver_->Pump(100);
        const HWND dialog = ThreadWindow(caption);
        if (dialog == nullptr) {
            return nullptr;
        }
        for (const auto& [id, text] : texts) {
            driver_->TypeInto(dialog, id, text);
        }
        return GetDlgItem(dialog, button);
    }

    void Measure(const char* name, HWND button, int runs) {
        std::printf("%s over %d used cells:\n", name, kUsedCells);
        std::vector<double> shown;
        std::vector<double> toReturn;
        for (int i = 0; i < runs; ++i) {
            Reset();
            const Run run = RunOnce(button, true);
            driver_->Pump(50);
            if (run.shown >= 0) {
                shown.push_back(run.shown);
            }
            if (run.cancelled >= 0) {
                toReturn.push_back(run.returned - run.cancelled);
            }
        }
        Print("click to progress window visible", Summary(shown), runs);
        Print("Cancel pressed to operation returned", Summary(toReturn), runs);
        Reset();
        const Run whole = RunOnce(button, false);
        driver_->Pump(50);
        std::printf("  %-44s %7.1f ms (progress window %s)\n\n", "one run not cancelled",
                    whole.returned * 1000, whole.shown >= 0 ? "shown" : "never shown");
        Reset();
    }

    void CloseWindow(const wchar_t* caption) {
        if (const HWND dialog = ThreadWindow(caption)) {
            DestroyWindow(dialog);
            driver_->Pump(50);
        }
    }

  private:
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    Sheet& sheet_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    int status = 0;
    {
        Bench bench;
        if (!bench.Load()) {
            std::fprintf(stderr, "the add-in could not be loaded in the simulated Excel\n");
            status = 1;
        } else {
            if (const HWND apply = bench.Prepare(L"Veltrum_Selection", L"Selection Helper",
                                                 IDC_APPLY, {{IDC_PARAM1, L"x"}})) {
                bench.Measure("Selection Helper, Apply", apply, runs);
                bench.CloseWindow(L"Selection Helper");
            } else {
                std::fprintf(stderr, "the Selection Helper could not be opened\n");
                status = 1;
            }
            if (const HWND replaceAll =
                    bench.Prepare(L"Veltrum_Find", L"Find & Replace", IDC_REPLACE_ALL,
                                  {{IDC_PARAM1, L"x"}, {IDC_REPLACEMENT, L"y"}})) {
                bench.Measure("Find & Replace, Replace All", replaceAll, runs);
                bench.CloseWindow(L"Find & Replace");
            } else {
                std::fprintf(stderr, "the Find window could not be opened\n");
                status = 1;
            }
        }
    }
    CoUninitialize();
    return status;
}
