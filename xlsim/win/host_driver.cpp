/*
 * Turns test actions into the window messages a user's hand would make and reads back what the
 * host shows. Clicks, drags, wheel notches, keys and characters are posted to the thread's queue
 * and only take effect when Pump dispatches them, so each action ends with a short Pump. Grid
 * actions go through View(), the grid of the window in front, and get the pixels to click from
 * that view's CellPixels and TabRect. Readers take texts and the selection from the active sheet,
 * rectangles from the window manager, and pixels by copying from the screen.
 */
#include "xlsim/win/host_driver.h"

#include <cstdio>

#include "xlsim/number_format.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/ribbon_strip.h"

namespace xlsim::host {

namespace {

// Sets or clears the thread's view of a key being held (what GetKeyState reads).
void HoldKey(UINT virtualKey, bool down) {
    // GetKeyboardState fills one byte per virtual key, and a set high bit (0x80) marks the key as
    // down.
    BYTE keys[256];
    if (GetKeyboardState(keys)) {
        keys[virtualKey] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
}

// Holds Ctrl and Shift in the thread's key state for its lifetime. Key posts its messages and
// pumps them while the object is alive, so a handler that calls GetKeyState sees the modifiers.
// The destructor releases both keys whatever was passed.
class HeldKeys {
  public:
    HeldKeys(bool control, bool shift) : control_(control), shift_(shift) {
        HoldKey(VK_CONTROL, control_);
        HoldKey(VK_SHIFT, shift_);
    }
    ~HeldKeys() {
        HoldKey(VK_CONTROL, false);
        HoldKey(VK_SHIFT, false);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

  private:
    bool control_;
    bool shift_;
};

POINT Centre(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

bool Screenshot::SaveBmp(const std::wstring& path) const {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        return false;
    }
    // Each BMP row is padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes, and
    // (15 + 3) & ~3 = 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height makes the file bottom-up, which is why the loop below writes the last
    // screenshot row first.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof(header) + sizeof(info);
    header.bfSize = header.bfOffBits + info.biSizeImage;
    bool ok = std::fwrite(&header, sizeof(header), 1, file) == 1 &&
              std::fwrite(&info, sizeof(info), 1, file) == 1;
    // The row buffer starts zeroed and only the first width * 3 bytes are overwritten, so the
    // padding bytes stay 0.
    std::vector<unsigned char> row(static_cast<std::size_t>(stride), 0);
    for (int y = height - 1; ok && y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = At(x, y);
            // The bytes are written blue, green, red: the low byte of 0x00RRGGBB is blue.
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>((p >> 16) & 0xFF);
        }
        ok = std::fwrite(row.data(), row.size(), 1, file) == 1;
    }
    // The file is closed even after a failed write, and the result is true only when every write
    // and the close succeeded.
    return std::fclose(file) == 0 && ok;
}

void HostDriver::Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // A do-while, so the queue is drained at least once even for 0 ms.
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_TIMER with no window and a non-zero lParam (a timer procedure) is a thread
            // timer, the kind TimerTicks counts.
            if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.lParam != 0) {
                ++timerTicks_;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sweep runs after each drain of the queue, and Sleep(1) keeps the loop from spinning. The
        // unsigned subtraction of GetTickCount values stays correct across a wrap of the tick
        // counter.
        host_.Sweep();
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

GridView* HostDriver::View() const {
    ExcelWindows* active = host_.Active();
    return active != nullptr ? active->View() : nullptr;
}

void HostDriver::PostMouse(HWND window, UINT message, POINT client, WPARAM keys) {
    // MAKELPARAM packs client x into the low word and y into the high word, as mouse messages
    // carry them.
    PostMessageW(window, message, keys, MAKELPARAM(client.x, client.y));
}

void HostDriver::ClickWindow(HWND window) {
    RECT client{};
    if (window == nullptr || !GetClientRect(window, &client)) {
        return;
    }
    // The centre of the client area, posted as a press and then a release with no button held.
    const POINT at{client.right / 2, client.bottom / 2};
    PostMouse(window, WM_LBUTTONDOWN, at, MK_LBUTTON);
    PostMouse(window, WM_LBUTTONUP, at, 0);
    Pump(50);
}

bool HostDriver::ClickRibbon(std::wstring_view id) {
    ExcelWindows* active = host_.Active();
    RibbonStrip* strip = active != nullptr ? active->Ribbon() : nullptr;
    if (strip == nullptr) {
        return false;
    }
    const RibbonStrip::Control* control = strip->Find(id);
    if (control == nullptr) {
        // An item of a dynamic menu.
        const bool done = strip->ClickDynamicItem(id);
        Pump(50);
        return done;
    }
    if (!control->enabled) {
        return false;
    }
    // A zero-width rectangle on a control that is not in a menu means it is not laid out on the
    // current tab. Each tab is selected in turn, and the control is looked up again to read its
    // rectangle as laid out there.
    if (control->rect.right <= control->rect.left && !control->inMenu) {
        // On another tab: select it first.
        for (std::size_t tab = 0; tab < strip->Tabs().size(); ++tab) {
            strip->SelectTab(tab);
            control = strip->Find(id);
            if (control->rect.right > control->rect.left) {
                break;
            }
        }
    }
    // done stays true for a posted click, since that only reports that the messages were queued.
    bool done = true;
    if (control->inMenu || control->tag == L"menu" || control->tag == L"dynamicMenu") {
        // Menus open a popup with a loop of its own; an item runs as if chosen there.
        done = strip->Click(id);
    } else {
        PostMouse(strip->Window(), WM_LBUTTONDOWN, Centre(control->rect), MK_LBUTTON);
        PostMouse(strip->Window(), WM_LBUTTONUP, Centre(control->rect), 0);
    }
    Pump(50);
    return done;
}

void HostDriver::ClickCell(std::int32_t row, std::int32_t column, bool control, bool shift) {
    GridView* view = View();
    if (view == nullptr) {
        return;
    }
    const POINT at = Centre(view->CellPixels(row, column));
    // The modifiers go into the button flags, and the release keeps them while dropping
    // MK_LBUTTON.
    const WPARAM keys = MK_LBUTTON | (control ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
    PostMouse(view->Window(), WM_LBUTTONDOWN, at, keys);
    PostMouse(view->Window(), WM_LBUTTONUP, at, keys & ~static_cast<WPARAM>(MK_LBUTTON));
    Pump(30);
}

bool HostDriver::Select(std::u16string_view address) {
    GridView* view = View();
    const auto reference = ParseReference(address);
    if (view == nullptr || !reference || reference->areas.empty()) {
        return false;
    }
    bool first = true;
    for (const CellRect& area : reference->areas) {
        // The area's first cell is brought into view as a user scrolls to it.
        const RECT start = view->CellPixels(area.top, area.left);
        RECT client{};
        GetClientRect(view->Window(), &client);
        // The area is scrolled to when its first cell lies above or left of the scroll position,
        // or when it falls within 40 pixels of the client's bottom or 10 of its right.
        if (area.top < view->ScrollRow() || area.left < view->ScrollColumn() ||
            start.bottom > client.bottom - 40 || start.right > client.right - 10) {
            view->ScrollTo(area.top, area.left);
        }
        const POINT from = Centre(view->CellPixels(area.top, area.left));
        const POINT to = Centre(view->CellPixels(area.bottom, area.right));
        // Ctrl is held from the second area on, so each later drag adds an area instead of
        // replacing the selection.
        const WPARAM keys = first ? 0 : MK_CONTROL;
        PostMouse(view->Window(), WM_LBUTTONDOWN, from, MK_LBUTTON | keys);
        if (!area.IsSingleCell()) {
            PostMouse(view->Window(), WM_MOUSEMOVE, to, MK_LBUTTON | keys);
        }
        PostMouse(view->Window(), WM_LBUTTONUP, to, keys);
        // Pumping after each area lets the view handle the drag, and any scroll, before the next
        // area's pixels are read.
        Pump(30);
        first = false;
    }
    return true;
}

void HostDriver::Wheel(int notches) {
    GridView* view = View();
    if (view == nullptr) {
        return;
    }
    // The point two rows and two columns past the scroll position lies inside the cells.
    // WM_MOUSEWHEEL carries screen coordinates, hence ClientToScreen.
    POINT at = Centre(view->CellPixels(view->ScrollRow() + 2, view->ScrollColumn() + 2));
    ClientToScreen(view->Window(), &at);
    const int step = notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
    // One message of plus or minus WHEEL_DELTA (120) per notch. Zero notches posts nothing but
    // still pumps.
    for (int i = 0; i < std::abs(notches); ++i) {
        PostMessageW(view->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, step), MAKELPARAM(at.x, at.y));
    }
    Pump(30);
}

void HostDriver::Key(UINT virtualKey, bool control, bool shift) {
    HWND focus = GetFocus();
    // With no focused window, keys go to the grid of the window in front.
    if (GridView* view = View(); focus == nullptr && view != nullptr) {
        focus = view->Window();
    }
    HeldKeys held(control, shift);
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // lParam holds a repeat count of 1 in bits 0 to 15 and the scan code from bit 16. The release
    // also sets bit 30 (the key was down) and bit 31 (it is being released).
    PostMessageW(focus, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(focus, WM_KEYUP, virtualKey,
                 static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
    Pump(30);
}

void HostDriver::Type(std::wstring_view text) {
    for (wchar_t c : text) {
        // The focus is read again for each character, since a character can move it. Typing stops
        // at the first character that finds no focused window.
        HWND focus = GetFocus();
        if (focus == nullptr) {
            return;
        }
        PostMessageW(focus, WM_CHAR, c, 1);
        Pump(5);
    }
    Pump(20);
}

bool HostDriver::ClickTab(std::u16string_view sheetName, bool doubleClick) {
    GridView* view = View();
    if (view == nullptr) {
        return false;
    }
    const auto& sheets = view->Book().sheets;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i]->name == sheetName) {
            const POINT at = Centre(view->TabRect(i));
            PostMouse(view->Window(), WM_LBUTTONDOWN, at, MK_LBUTTON);
            PostMouse(view->Window(), WM_LBUTTONUP, at, 0);
            if (doubleClick) {
                // A double click arrives as press, release, WM_LBUTTONDBLCLK, release, the order
                // Windows sends it.
                PostMouse(view->Window(), WM_LBUTTONDBLCLK, at, MK_LBUTTON);
                PostMouse(view->Window(), WM_LBUTTONUP, at, 0);
            }
            Pump(30);
            return true;
        }
    }
    return false;
}

bool HostDriver::RenameSheet(std::u16string_view sheetName, std::wstring_view newName) {
    if (!ClickTab(sheetName, true)) {
        return false;
    }
    GridView* view = View();
    if (view == nullptr || view->Editor() == nullptr) {
        return false;
    }
    // Selecting all of the tab editor's text (0 to -1) makes the typed name replace it. The rename
    // counts as done only when Enter closed the editor.
    SendMessageW(view->Editor(), EM_SETSEL, 0, -1);
    Type(newName);
    Key(VK_RETURN);
    view = View();
    return view != nullptr && view->Editor() == nullptr;
}

bool HostDriver::TypeInto(HWND dialog, int controlId, std::wstring_view text) {
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) {
        return false;
    }
    SetFocus(control);
    // Both selections are sent so the text is replaced whether the control is an edit or a combo
    // box. For CB_SETEDITSEL, MAKELPARAM(0, -1) means from 0 to the end.
    SendMessageW(control, EM_SETSEL, 0, -1);
    SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    for (wchar_t c : text) {
        PostMessageW(control, WM_CHAR, c, 1);
    }
    Pump(30);
    return true;
}

std::u16string HostDriver::CellText(std::u16string_view address) const {
    GridView* view = View();
    const auto reference = ParseReference(address);
    if (view == nullptr || !reference || reference->areas.empty()) {
        return {};
    }
    // Only the first cell of the first area is read. The result is empty when that cell holds
    // nothing.
    const Cell* cell =
        view->ActiveSheet().CellAt(reference->areas.front().top, reference->areas.front().left);
    return cell != nullptr ? FormatValue(cell->value, cell->numberFormat) : std::u16string();
}

std::u16string HostDriver::SelectionAddress() const {
    GridView* view = View();
    if (view == nullptr) {
        return {};
    }
    const Sheet& sheet = view->ActiveSheet();
    return sheet.name + u"!" + FormatAreas(sheet.selection, AddressStyle{});
}

RECT HostDriver::WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT HostDriver::CellScreenRect(std::int32_t row, std::int32_t column) const {
    GridView* view = View();
    if (view == nullptr) {
        return {};
    }
    RECT rect = view->CellPixels(row, column);
    // Two points, so the top-left and bottom-right corners are both mapped from the grid's client
    // area to the screen.
    MapWindowPoints(view->Window(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

Screenshot HostDriver::Capture(const RECT& wanted) {
    // Only what is on the screen can be read.
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT screen{};
    // The virtual screen spans all monitors and can start at negative coordinates. Only its
    // intersection with the wanted rectangle is copied.
    if (!IntersectRect(&screen, &wanted, &desktop)) {
        return {};
    }
    Screenshot shot;
    shot.width = screen.right - screen.left;
    shot.height = screen.bottom - screen.top;
    if (shot.width <= 0 || shot.height <= 0) {
        return {};
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.width;
    // A negative height makes the DIB top-down, so its rows run from the top, as Screenshot stores
    // them.
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screenDc = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HDC dc = CreateCompatibleDC(screenDc);
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, shot.width, shot.height, screenDc, screen.left, screen.top,
               SRCCOPY | CAPTUREBLT);
        // GdiFlush finishes the pending blit before the DIB's bits are read.
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        shot.pixels.assign(pixels, pixels + static_cast<std::size_t>(shot.width) *
                                                static_cast<std::size_t>(shot.height));
        for (std::uint32_t& p : shot.pixels) {
            // The top byte of a 32-bit BI_RGB pixel is not a colour and is cleared, leaving
            // 0x00RRGGBB.
            p &= 0xFFFFFF;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screenDc);
    return shot;
}

}  // namespace xlsim::host
