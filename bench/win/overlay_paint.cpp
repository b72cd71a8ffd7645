// The paint cost of a full-screen overlay (2560 x 1440) under Wine: a WM_PAINT is one BitBlt of
// the cached bitmap, whatever it shows; a repaint renders the bitmap again first. Prints the
// median and the fastest time of each, in microseconds, over a number of runs.
//
//   scripts/wine-run build/windows/bin/gm_overlay_paint_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/cell_mask_wnd.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1440;

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / frequency;
}

template <typename F>
void Measure(const char* what, int runs, F&& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        step();
        QueryPerformanceCounter(&end);
        times.push_back(Microseconds(start, end));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-58s median %9.1f us   fastest %9.1f us   (%d runs)\n", what,
                times[times.size() / 2], times.front(), runs);
}

void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    SetProcessDPIAware();
    gridmate::ui::CCellMaskWnd overlay;
    if (!overlay.Create(nullptr, L"Benchmark")) {
        std::fprintf(stderr, "the overlay window could not be made\n");
        return 1;
    }
    overlay.MoveTo(0, 0, kWidth, kHeight);
    overlay.SetOpacity(30);
    // 50 marks in view: 50 tinted cells of 64 x 20 pixels, and 50 filled ones as large again.
    for (int i = 0; i < 100; ++i) {
        const int left = 40 + (i % 10) * 200;
        const int top = 40 + (i / 10) * 120;
        overlay.AddRect({left, top, i < 50 ? 64 : 128, i < 50 ? 20 : 40, 3, RGB(255, 255, i * 2)});
    }
    overlay.Show();
    overlay.Repaint();
    PumpPending();
    std::printf("overlay %d x %d (bitmap %d x %d)\n", kWidth, kHeight, overlay.Width(),
                overlay.Height());

    const HWND window = overlay.Handle();
    Measure("WM_PAINT of the cached bitmap (one BitBlt)", runs, [&] {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    });
    Measure("repaint: render 100 marks into the bitmap, then WM_PAINT", runs,
            [&] { overlay.Repaint(); });
    overlay.Destroy();
    return 0;
}
