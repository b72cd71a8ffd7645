// Runs the calling thread's messages (timers and hooks included) for a while, as Excel's loop
// would.
#pragma once

#include <windows.h>

namespace gridmate::testing {

inline void PumpMessages(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(1);
    }
}

}  // namespace gridmate::testing
