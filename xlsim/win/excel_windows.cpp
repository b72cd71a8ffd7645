/*
 * Builds the three nested windows of the simulated Excel: a top-level main window, a desk child
 * that takes whatever room the ribbon and docked panes leave, and a grid child inside the desk.
 * Build registers the classes if needed and creates the windows with this object as creation data,
 * so MainProc and GridProc find it through GWLP_USERDATA. When made for a workbook, the grid's
 * messages go to a GridView once it is attached. Layout puts the ribbon on top, cuts each docked
 * pane off the remaining area in the order added, and gives the rest to the desk; it runs on every
 * main-window WM_SIZE and whenever the ribbon or the panes change.
 */
#include "xlsim/win/excel_windows.h"

#include <algorithm>
#include <string>

#include "xlsim/win/grid_view.h"
#include "xlsim/win/ribbon_strip.h"

namespace xlsim::host {

namespace {

constexpr wchar_t kMainClass[] = L"XLMAIN";
constexpr wchar_t kDeskClass[] = L"XLDESK";
constexpr wchar_t kGridClass[] = L"EXCEL7";

// The executable's own module, used both for registration and for creation so that class lookups
// by name find the same registration.
HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// The desk fills its parent's client area with its one child, as Excel's does when maximised.
LRESULT CALLBACK DeskProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        HWND child = GetWindow(window, GW_CHILD);
        RECT client{};
        if (child != nullptr && GetClientRect(window, &client)) {
            // Moving the grid sends it WM_SIZE, which GridProc hands to the view when one is
            // attached, so the view lays itself out again.
            MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class once per process; a class that is already there is fine.
bool RegisterOnce(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // When the class already exists, from an earlier Create in this process, the procedure and
    // brush passed now are not used.
    if (GetClassInfoExW(Instance(), name, &windowClass)) {
        return true;
    }
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    // If the class appears between the lookup and the registration, that still counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

ExcelWindows::ExcelWindows() = default;

// Without a view, GridProc only validates the grid's paint requests, so the grid stays blank. When
// Build fails, the partly built object is dropped here and its destructor takes down whatever
// windows were made.
std::unique_ptr<ExcelWindows> ExcelWindows::Create(std::wstring_view title, bool visible) {
    std::unique_ptr<ExcelWindows> windows(new ExcelWindows());
    if (!windows->Build(title, visible)) {
        return nullptr;
    }
    return windows;
}

// The windows are built hidden and are shown only after the view is attached and has taken the
// main window, so the first paint and activation already go through a ready view.
std::unique_ptr<ExcelWindows> ExcelWindows::Create(ExcelSim& excel, Workbook& book,
                                                   std::wstring_view title, bool visible,
                                                   Owner owner) {
    std::unique_ptr<ExcelWindows> windows(new ExcelWindows());
    // view_ exists before Build, but GridProc forwards to it only once the view's Window() is this
    // grid, so messages sent while the grid is being created take the fallback path.
    windows->view_ = std::make_unique<GridView>(excel, book);
    windows->owner_ = std::move(owner);
    if (!windows->Build(title, false)) {
        return nullptr;
    }
    // Attach comes before TakeWindow because TakeWindow publishes the geometry, and Publish does
    // nothing while the view has no grid.
    windows->view_->Attach(windows->grid_);
    windows->view_->TakeWindow(windows->main_);
    if (visible) {
        ShowWindow(windows->main_, SW_SHOWNORMAL);
        UpdateWindow(windows->main_);
    }
    return windows;
}

bool ExcelWindows::Build(std::wstring_view title, bool visible) {
    // Each background is a system colour index plus one, which is the form Win32 accepts in place
    // of a brush handle.
    if (!RegisterOnce(kMainClass, MainProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) ||
        !RegisterOnce(kDeskClass, DeskProc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1)) ||
        !RegisterOnce(kGridClass, GridProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))) {
        return false;
    }
    const std::wstring caption(title);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 1024 x 720 at 96 dpi, scaled, and never larger than the screen's work area.
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Worked example: at 144 dpi, MulDiv(1024, 144, 96) is 1536, so on a work area 1366 pixels
    // wide the width becomes 1366. MulDiv(720, 144, 96) is 1080.
    const int width = std::min<int>(MulDiv(1024, dpi, 96), work.right - work.left);
    const int height = std::min<int>(MulDiv(720, dpi, 96), work.bottom - work.top);
    // While this call runs, main_ is still null, so the WM_SIZE it sends makes Layout return at
    // once; the Layout call below does the first placement.
    main_ = CreateWindowExW(0, kMainClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr,
                            Instance(), this);
    if (main_ == nullptr) {
        return false;
    }
    // The desk starts at zero size; Layout gives it its place.
    desk_ = CreateWindowExW(0, kDeskClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            0, 0, main_, nullptr, Instance(), nullptr);
    if (desk_ == nullptr) {
        return false;  // the destructor takes the main window down
    }
    // The grid also gets this object as creation data, because GridProc reaches the view through
    // it.
    grid_ = CreateWindowExW(0, kGridClass, caption.c_str(),
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN, 0, 0,
                            0, 0, desk_, nullptr, Instance(), this);
    if (grid_ == nullptr) {
        return false;
    }
    Layout();
    if (visible) {
        ShowWindow(main_, SW_SHOWNORMAL);
        UpdateWindow(main_);
    }
    return true;
}

ExcelWindows::~ExcelWindows() {
    // When the user closed the window, WM_DESTROY has already set main_ to null, so nothing is
    // destroyed twice.
    if (main_ != nullptr && IsWindow(main_)) {
        // Clearing both user-data pointers first makes MainProc and GridProc fall back to default
        // handling during DestroyWindow, so the closed callback and the view are not reached from
        // inside the destructor.
        SetWindowLongPtrW(main_, GWLP_USERDATA, 0);
        if (grid_ != nullptr) {
            SetWindowLongPtrW(grid_, GWLP_USERDATA, 0);
        }
        owner_ = {};
        DestroyWindow(main_);
    }
    // The windows are gone by now, so the view's destructor finds IsWindow false for its grid and
    // skips its own cleanup of it.
    ribbon_.reset();
    view_.reset();
}

void ExcelWindows::SetRibbon(std::unique_ptr<RibbonStrip> ribbon) {
    ribbon_ = std::move(ribbon);
    // A strip that has no window yet gets one as a child of the main window; Layout then reserves
    // its Height() at the top.
    if (ribbon_ && ribbon_->Window() == nullptr) {
        ribbon_->Create(main_);
    }
    Layout();
}

void ExcelWindows::Layout() const {
    RECT client{};
    if (main_ == nullptr || !GetClientRect(main_, &client)) {
        return;
    }
    int top = 0;
    if (ribbon_ && ribbon_->Window() != nullptr) {
        top = ribbon_->Height();
        MoveWindow(ribbon_->Window(), 0, 0, client.right, top, TRUE);
    }
    // The max keeps the area from turning upside down when the client area is shorter than the
    // ribbon.
    RECT area{0, top, client.right, std::max<LONG>(client.bottom, top)};
    for (IDockedPane* pane : panes_) {
        int position = 0;
        int size = 0;
        // A pane that is hidden or floating is skipped and takes no room.
        if (!pane->Docked(position, size)) {
            continue;
        }
        const LONG width = area.right - area.left;
        const LONG height = area.bottom - area.top;
        RECT place = area;
        // Worked example: client 1000 by 700 with a 100-pixel ribbon; a left pane of size 300 gets
        // x 0 to 300, y 100 to 700, and the area's left becomes 300; a following bottom pane of
        // size 200 gets y 500 to 700, so the desk gets x 300 to 1000, y 100 to 500.
        switch (position) {
            case 0:  // left
                // The size is capped at what is left, so a pane can take the whole remaining width
                // and leave the desk with none, but never more than that.
                size = std::min<int>(size, width);
                place.right = area.left + size;
                area.left += size;
                break;
            case 1:  // top
                size = std::min<int>(size, height);
                place.bottom = area.top + size;
                area.top += size;
                break;
            case 2:  // right
                size = std::min<int>(size, width);
                place.left = area.right - size;
                area.right -= size;
                break;
            default:  // bottom
                size = std::min<int>(size, height);
                place.top = area.bottom - size;
                area.bottom -= size;
                break;
        }
        MoveWindow(pane->PaneWindow(), place.left, place.top, place.right - place.left,
                   place.bottom - place.top, TRUE);
    }
    if (desk_ != nullptr) {
        MoveWindow(desk_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   TRUE);
    }
}

void ExcelWindows::AddPane(IDockedPane* pane) {
    // Null pointers and panes already in the list are ignored, so adding a pane twice does not
    // give it two slices.
    if (pane != nullptr && std::find(panes_.begin(), panes_.end(), pane) == panes_.end()) {
        panes_.push_back(pane);
        Layout();
    }
}

void ExcelWindows::RemovePane(IDockedPane* pane) {
    // Removing a pane that is not in the list changes nothing but the layout pass.
    std::erase(panes_, pane);
    Layout();
}

void ExcelWindows::Activate() const {
    SetForegroundWindow(main_);
    // Clearing the focus first turns the next call into a real focus change, so the main window
    // gets its WM_SETFOCUS.
    SetFocus(nullptr);
    SetFocus(main_);
    SetFocus(grid_);
}

LRESULT CALLBACK ExcelWindows::MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is where the creation data first arrives; any message before it finds no pointer
    // and goes to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ExcelWindows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_SIZE:
            self->Layout();
            return 0;
        case WM_ACTIVATE:
            // Only activation counts (active or click-active), and only for windows made with a
            // view.
            if (LOWORD(wParam) != WA_INACTIVE && self->view_ && self->owner_.activated) {
                self->owner_.activated(*self);
            }
            // DefWindowProcW still runs, and it is what gives the main window the focus that
            // WM_SETFOCUS then passes to the grid.
            break;
        case WM_SETFOCUS:
            // The grid has the keyboard, as in Excel.
            if (self->grid_ != nullptr) {
                SetFocus(self->grid_);
            }
            return 0;
        case WM_CLOSE:
            // A closing callback that returns false cancels the close; otherwise DefWindowProcW
            // destroys the window.
            if (self->owner_.closing && !self->owner_.closing(*self)) {
                return 0;
            }
            break;
        case WM_DESTROY: {
            // Nulling the handles tells the destructor that the windows are already gone.
            self->main_ = nullptr;
            self->grid_ = nullptr;
            self->desk_ = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (self->owner_.closed) {
                // The callback may destroy this object and with it owner_; calling a copy keeps
                // the callable alive while it runs, and nothing touches self afterwards.
                auto closed = self->owner_.closed;
                closed(*self);
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ExcelWindows::GridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ExcelWindows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Everything goes to the view once it is attached to this very grid.
    if (self != nullptr && self->view_ && self->view_->Window() == window) {
        return self->view_->Handle(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Begin and end painting validate the update region, so Windows stops sending WM_PAINT
            // for a blank grid.
            if (BeginPaint(window, &paint) != nullptr) {
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_MOUSEACTIVATE:
            // The click activates the main window and still reaches the grid.
            return MA_ACTIVATE;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace xlsim::host
