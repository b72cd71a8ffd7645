#include "xlsim/win/excel_windows.h"

#include <string>

namespace xlsim::host {

namespace {

constexpr wchar_t kMainClass[] = L"XLMAIN";
constexpr wchar_t kDeskClass[] = L"XLDESK";
constexpr wchar_t kGridClass[] = L"EXCEL7";

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// Each window fills its parent's client area with its one child, as Excel's do when maximised.
void FitChild(HWND parent) {
    HWND child = GetWindow(parent, GW_CHILD);
    RECT client{};
    if (child != nullptr && GetClientRect(parent, &client)) {
        MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
    }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        FitChild(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK GridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (BeginPaint(window, &paint) != nullptr) {
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registers the class once per process; a class that is already there is fine.
bool RegisterOnce(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (GetClassInfoExW(Instance(), name, &windowClass)) {
        return true;
    }
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<ExcelWindows> ExcelWindows::Create(std::wstring_view title, bool visible) {
    if (!RegisterOnce(kMainClass, FrameProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) ||
        !RegisterOnce(kDeskClass, FrameProc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1)) ||
        !RegisterOnce(kGridClass, GridProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))) {
        return nullptr;
    }
    std::unique_ptr<ExcelWindows> windows(new ExcelWindows());
    const std::wstring caption(title);
    windows->main_ = CreateWindowExW(
        0, kMainClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
        CW_USEDEFAULT, 1024, 768, nullptr, nullptr, Instance(), nullptr);
    if (windows->main_ == nullptr) {
        return nullptr;
    }
    windows->desk_ =
        CreateWindowExW(0, kDeskClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                        windows->main_, nullptr, Instance(), nullptr);
    if (windows->desk_ == nullptr) {
        return nullptr;  // the destructor takes the main window down
    }
    windows->grid_ = CreateWindowExW(0, kGridClass, caption.c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
                                     windows->desk_, nullptr, Instance(), nullptr);
    if (windows->grid_ == nullptr) {
        return nullptr;
    }
    FitChild(windows->main_);
    FitChild(windows->desk_);
    if (visible) {
        ShowWindow(windows->main_, SW_SHOWNORMAL);
        UpdateWindow(windows->main_);
    }
    return windows;
}

ExcelWindows::~ExcelWindows() {
    if (main_ != nullptr) {
        DestroyWindow(main_);
    }
}

void ExcelWindows::Activate() const {
    SetForegroundWindow(main_);
    SetFocus(nullptr);
    SetFocus(main_);
    SetFocus(grid_);
}

}  // namespace xlsim::host
