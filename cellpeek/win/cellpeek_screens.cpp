// cellpeek_screens.exe: the Cellpeek control alone in a window, on a row with formulas and values,
// for scripts/screenshot. When the window is ready it writes "window <left> <top> <width>
// <height>" to the file GM_SCREENSHOT_REPORT names (or standard output) and stays open until the
// file GM_SCREENSHOT_DONE names exists, at most 60 seconds. With "scrolled", a long row of 60
// cells paged down twice, so that the rows in view got their windows while scrolling. With
// "properties", the control's Properties frame (reported by a second thread, as the frame is
// modal, and cancelled once photographed).
//
//   scripts/screenshot --dpi 144 docs/images/cellpeek-144.png
//   build/windows/bin/cellpeek_screens.exe [scrolled|properties]
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "cellpeek/resources/cellpeek_idl.h"
#include "cellpeek/win/cellpeek_ctrl.h"
#include "cellpeek/win/cellpeek_module.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace {

// GetEnvironmentVariableW returns the size it needs when MAX_PATH is too small; such a value, like
// an unset variable, gives an empty string.
std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// Dispatches this thread's messages for the given time, polling every 10 ms, so the control can
// lay out and paint while the program waits for it.
void Pump(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

// Example: a window from (40, 40) to (520, 330) gives "window 40 40 480 290". The report file is
// opened with "w", so each report replaces the last; if it cannot be opened, nothing is written.
void Report(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    char line[128];
    std::snprintf(line, sizeof(line), "window %ld %ld %ld %ld\n", rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top);
    const std::wstring path = Environment(L"GM_SCREENSHOT_REPORT");
    FILE* file = path.empty() ? stdout : _wfopen(path.c_str(), L"w");
    if (file != nullptr) {
        std::fputs(line, file);
        std::fflush(file);
        if (file != stdout) {
            std::fclose(file);
        }
    }
}

// Without GM_SCREENSHOT_DONE set, only the time limit ends the wait.
bool Done(ULONGLONG end) {
    const std::wstring path = Environment(L"GM_SCREENSHOT_DONE");
    return GetTickCount64() > end ||
           (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// The window's extra slot holds the control's IOleInPlaceObject; while it is 0 a resize is only
// passed to DefWindowProcW.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        if (auto* inPlace = reinterpret_cast<IOleInPlaceObject*>(GetWindowLongPtrW(window, 0))) {
            // The low and high words of lParam are the new client width and height.
            const RECT place{0, 0, LOWORD(lParam), HIWORD(lParam)};
            inPlace->SetObjectRects(&place, &place);
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// AddDataItem copies the value, so the string made here is freed straight after the call.
void Add(gridmate::cellpeek::CDataListWnd& list, const wchar_t* key, const wchar_t* title,
         const wchar_t* value, const wchar_t* formula) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    list.AddDataItem(key, title, v, formula, false);
    VariantClear(&v);
}

}  // namespace

// The whole command line is the mode: "scrolled", "properties", or anything else for the short
// default row.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    const std::wstring mode = commandLine != nullptr ? commandLine : L"";
    const bool scrolled = mode == L"scrolled";
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    OleInitialize(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HostProc;
    windowClass.hInstance = instance;
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = L"CellpeekScreensHost";
    RegisterClassW(&windowClass);
    const int dpi = static_cast<int>(GetDpiForSystem());
    // The client area is 460 by 250 at 96 DPI, scaled to the system DPI (690 by 375 at 144), then
    // enlarged to the outer window size.
    RECT frame{0, 0, MulDiv(460, dpi, 96), MulDiv(250, dpi, 96)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, static_cast<UINT>(dpi));
    const HWND host =
        CreateWindowExW(0, L"CellpeekScreensHost", L"Cellpeek Control",
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    RECT client{};
    GetClientRect(host, &client);

    auto control = gridmate::win::MakeComObject<gridmate::cellpeek::CCellpeekCtrl>();
    // The program exits with 1 if the control cannot be made, cannot be activated in place, or has
    // no view.
    if (!control ||
        FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &client)) ||
        control->View() == nullptr) {
        return 1;
    }
    // The static_cast gives the IOleInPlaceObject pointer that HostProc calls through.
    SetWindowLongPtrW(host, 0,
                      reinterpret_cast<LONG_PTR>(static_cast<IOleInPlaceObject*>(control.Get())));
    ShowWindow(host, SW_SHOWNORMAL);

    auto& list = control->View()->List();
    if (scrolled) {
        for (int i = 0; i < 60; ++i) {
            // Column letters: i below 26 gives one letter; otherwise i = 26 gives "AA" and i = 59
            // gives "B" and "H", that is "BH".
            const std::wstring column =
                i < 26 ? std::wstring(1, static_cast<wchar_t>(L'A' + i))
                       : std::wstring(1, static_cast<wchar_t>(L'A' + i / 26 - 1)) +
                             static_cast<wchar_t>(L'A' + i % 26);
            const std::wstring title = column + L"9";
            const std::wstring value = std::to_wstring(100 + i * 7) + L".00";
            // Every third cell (i % 3 == 2) gets a formula; for example i = 2 gives "=SUM(C2:C8)"
            // with the value "114.00".
            const std::wstring formula =
                i % 3 == 2 ? L"=SUM(" + column + L"2:" + column + L"8)" : std::wstring();
            Add(list, (L"$" + column + L"$9").c_str(), title.c_str(), value.c_str(),
                formula.c_str());
        }
        list.SetCurrentDataItem(L"$Z$9");
        Pump(400);
        // With the connect option on, the layout during the pump scrolls $Z$9 to the top; this
        // returns to the top so the paging starts there.
        list.ScrollVertically(0);
        for (int page = 0; page < 2; ++page) {
            // Each page-down goes through the list's own window procedure, which gives windows to
            // the rows that come into view.
            SendMessageW(list.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
            Pump(100);
        }
        Pump(300);
    } else {
        Add(list, L"$A$4", L"A4", L"South", L"");
        Add(list, L"$B$4", L"B4", L"980.00", L"");
        Add(list, L"$C$4", L"C4", L"1,105.00", L"");
        Add(list, L"$F$4", L"F4", L"4,505.25", L"=SUM(B4:E4)");
        Add(list, L"$G$4", L"G4", L"18.1%", L"=IF($F$8=0,\"\",F4/$F$8)");
        Add(list, L"$H$4", L"H4", L"Checked against the regional report", L"");
        list.SetCurrentDataItem(L"$F$4");
        Pump(400);
    }
    if (mode == L"properties") {
        // The frame makes the page through COM: this program offers its class.
        gridmate::win::ComPtr<IClassFactory> pages;
        DWORD cookie = 0;
        // Registering the class object in the process lets the frame create CLSID_CellpeekPropPage
        // here without the DLL being registered.
        if (FAILED(gridmate::cellpeek::CCellpeekModule::GetClassObject(
                CLSID_CellpeekPropPage, IID_IClassFactory,
                reinterpret_cast<void**>(pages.Receive()))) ||
            FAILED(CoRegisterClassObject(CLSID_CellpeekPropPage, pages.Get(), CLSCTX_INPROC_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie))) {
            return 1;
        }
        const DWORD thread = GetCurrentThreadId();
        // DoVerb blocks this thread in the modal frame, so a second thread waits for it: every 100
        // ms, for up to 60 seconds, it looks for a visible window of the dialog class "#32770" on
        // the main thread.
        std::thread photographer([thread, host] {
            const ULONGLONG end = GetTickCount64() + 60000;
            HWND sheet = nullptr;
            while (sheet == nullptr && GetTickCount64() < end) {
                Sleep(100);
                EnumThreadWindows(
                    thread,
                    [](HWND window, LPARAM data) -> BOOL {
                        wchar_t name[16] = {};
                        GetClassNameW(window, name, 16);
                        if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
                            *reinterpret_cast<HWND*>(data) = window;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&sheet));
            }
            // If no frame appears, nothing is closed and DoVerb returns only when the frame is
            // closed some other way.
            if (sheet == nullptr) {
                return;
            }
            // Gives the frame 300 ms to paint before its place is reported.
            Sleep(300);
            Report(sheet);
            while (IsWindow(sheet) && !Done(end)) {
                Sleep(50);
            }
            // Cancelling closes the modal frame so that DoVerb returns; the posted WM_CLOSE then
            // destroys the host, which ends the wait loop below.
            PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(host, WM_CLOSE, 0, 0);
        });
        control->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, host, nullptr);
        photographer.join();
        CoRevokeClassObject(cookie);
    } else {
        Report(host);
    }

    // Waits up to 60 seconds, until the done file exists, or until the host window is gone.
    const ULONGLONG end = GetTickCount64() + 60000;
    while (IsWindow(host) && !Done(end)) {
        Pump(50);
    }
    // The slot is cleared before the control is closed, so a WM_SIZE during teardown no longer
    // reaches the control.
    SetWindowLongPtrW(host, 0, 0);
    control->Close(OLECLOSE_NOSAVE);
    DestroyWindow(host);
    OleUninitialize();
    return 0;
}
