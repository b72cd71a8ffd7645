/*
 * Resolves a window's DPI from the window, else from the screen device context's vertical pixels
 * per inch, else 96, and reports whether the calling thread runs per-monitor aware (version 2).
 */
#include "ui/dpi.h"

#include "ui/gdi.h"

namespace gridmate::ui {

UINT WindowDpi(HWND window) {
    if (window != nullptr) {
        const UINT dpi = GetDpiForWindow(window);
        if (dpi != 0) {
            return dpi;
        }
    }
    const ClientDc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

bool ThreadIsPerMonitorAware() {
    return AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(),
                                        DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != FALSE;
}

}  // namespace gridmate::ui
