// window_screens.exe: opens one of the add-in's windows the way a user sees it, for
// scripts/screenshot. When the window is ready it writes "window <left> <top> <width> <height>"
// (its rectangle on the screen) to standard output, or to the file GM_SCREENSHOT_REPORT names,
// and keeps the window open until the file GM_SCREENSHOT_DONE names exists (the picture is taken),
// at most 60 seconds.
//
//   window_screens.exe about       the About box
//   window_screens.exe progress    the progress window, 42% of the way with a text in the bar
//   window_screens.exe find        the Find and Replace window with its replace row and a text
//
// Like Excel, the program is per-monitor DPI aware, so the windows show at the screen's DPI.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "gridmate/core/addin/win/about_dialog.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/search/dialogs/win/find_dialog.h"
#include "testing/win/message_pump.h"
#include "ui/progress_dialog.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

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

// True once the picture is taken, or the time is up.
bool Done(ULONGLONG end) {
    const std::wstring path = Environment(L"GM_SCREENSHOT_DONE");
    return GetTickCount64() > end ||
           (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// Pumps until the window is gone or the picture is taken.
void KeepOpen(HWND window) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (IsWindow(window) && !Done(end)) {
        gridmate::testing::PumpMessages(50);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    gridmate::CSettingsStore::Instance().SetBackend(
        std::make_shared<gridmate::CMemorySettingsBackend>());
    const std::wstring_view which = argc > 1 ? argv[1] : L"";
    int status = 0;
    if (which == L"about") {
        const HWND box = gridmate::OpenAboutBox(nullptr);
        if (box == nullptr) {
            return 1;
        }
        gridmate::testing::PumpMessages(300);
        Report(box);
        KeepOpen(box);
    } else if (which == L"progress") {
        gridmate::ui::CProgressDialog progress;
        progress.Start();
        progress.PostProgressText(42, u"126 of 300 cells");
        Sleep(gridmate::ui::CProgressDialog::kShowDelayMs + 400);
        const HWND window = progress.Window();
        if (window == nullptr || !IsWindowVisible(window)) {
            return 1;
        }
        Report(window);
        const ULONGLONG end = GetTickCount64() + 60000;
        while (IsWindow(window) && !progress.IsCancelled() && !Done(end)) {
            Sleep(50);
        }
        progress.Stop();
    } else if (which == L"find") {
        gridmate::CSettingsStore::Instance().SetBool(u"FindDialog\\ShowReplace", true);
        gridmate::search::CFindDialog* dialog =
            gridmate::search::CFindDialog::Open(nullptr, nullptr);
        if (dialog == nullptr) {
            return 1;
        }
        const HWND window = dialog->Handle();
        SetDlgItemTextW(window, IDC_PARAM1, L"total*");
        SetDlgItemTextW(window, IDC_REPLACEMENT, L"sum");
        SetDlgItemTextW(window, IDC_STATUS, L"Sheet1!$B$4");
        gridmate::testing::PumpMessages(300);
        Report(window);
        KeepOpen(window);
    } else {
        std::fwprintf(stderr, L"usage: window_screens.exe about|progress|find\n");
        status = 2;
    }
    CoUninitialize();
    return status;
}
