/*
 * Drives a layered, click-through popup window whose picture is rendered into a cached top-down
 * 32-bit DIB section and copied to the window with BitBlt. Create registers the class, makes the
 * window with this object as its creation parameter, and WindowProc routes its messages to
 * OnMessage through GWLP_USERDATA. Repaint and WM_SIZE run the private Render, which rebuilds the
 * bitmap when the client size changes, fills it with the key colour and hands it to the derived
 * Render. WM_PAINT and WM_PRINTCLIENT only copy the bitmap. Destroy clears the user data before
 * destroying the window, so later messages go to DefWindowProcW.
 */
#include "ui/layered_overlay.h"

#include <algorithm>

#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::ui {
namespace {

constexpr wchar_t kClassName[] = L"GridmateOverlay";

bool RegisterOverlayClass(WNDPROC procedure) {
    // The static runs registration on the first call only; its result, and the procedure passed
    // then, hold for every later call, and ERROR_CLASS_ALREADY_EXISTS counts as success.
    static const bool registered = [procedure] {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = procedure;
        cls.hInstance = win::ThisModule();
        cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        cls.lpszClassName = kClassName;
        return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

CLayeredOverlay::~CLayeredOverlay() {
    Destroy();
}

LRESULT CALLBACK CLayeredOverlay::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    // WM_NCCREATE carries the lpCreateParams given to CreateWindowExW, this object; storing the
    // handle and pointer here lets the creation messages that follow reach OnMessage.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* created = static_cast<CLayeredOverlay*>(create->lpCreateParams);
        created->hwnd_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<CLayeredOverlay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and any after Destroy cleared the user data or hwnd_, take the
    // default handling.
    if (self == nullptr || self->hwnd_ != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

bool CLayeredOverlay::Create(HWND owner, const wchar_t* name) {
    // A second Create while the window exists does nothing and reports success.
    if (hwnd_ != nullptr) {
        return true;
    }
    if (!RegisterOverlayClass(&WindowProc)) {
        return false;
    }
    const HWND window = CreateWindowExW(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, name,
        WS_POPUP, 0, 0, 0, 0, owner, nullptr, win::ThisModule(), this);
    if (window == nullptr) {
        hwnd_ = nullptr;
        return false;
    }
    hwnd_ = window;
    // Key-colour pixels are fully see-through and the rest blend at the opacity's alpha, e.g. 30%
    // gives 76.
    SetLayeredWindowAttributes(hwnd_, kOverlayKeyColour, OverlayAlpha(opacity_),
                               LWA_COLORKEY | LWA_ALPHA);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void CLayeredOverlay::Destroy() {
    if (hwnd_ != nullptr) {
        // hwnd_ and the user data are cleared before DestroyWindow, so the messages it sends take
        // DefWindowProcW in WindowProc instead of reaching OnMessage.
        const HWND window = hwnd_;
        hwnd_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // The original bitmap goes back into the memory DC before the DIB section is freed, since GDI
    // cannot delete a bitmap still selected into a DC.
    if (dc_ && oldBitmap_ != nullptr) {
        SelectObject(dc_.Get(), oldBitmap_);
        oldBitmap_ = nullptr;
    }
    bitmap_.Reset();
    dc_.Reset();
    pixels_ = nullptr;
    width_ = height_ = 0;
}

void CLayeredOverlay::SetOpacity(int percent) {
    // An unchanged value skips the repaint; out-of-range values are stored as given and clamped
    // only by OverlayAlpha.
    if (percent == opacity_) {
        return;
    }
    opacity_ = percent;
    if (hwnd_ != nullptr) {
        SetLayeredWindowAttributes(hwnd_, kOverlayKeyColour, OverlayAlpha(opacity_),
                                   LWA_COLORKEY | LWA_ALPHA);
        Repaint();
    }
}

void CLayeredOverlay::MoveTo(int left, int top, int width, int height) {
    if (hwnd_ == nullptr) {
        return;
    }
    RECT now{};
    GetWindowRect(hwnd_, &now);
    // When the window already has this rectangle, no SetWindowPos call is made.
    if (now.left == left && now.top == top && now.right - now.left == width &&
        now.bottom - now.top == height) {
        return;
    }
    // Negative sizes become 0, and a zero-size client leaves Render without a bitmap.
    SetWindowPos(hwnd_, nullptr, left, top, std::max(width, 0), std::max(height, 0),
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void CLayeredOverlay::Show() {
    if (hwnd_ != nullptr && !IsWindowVisible(hwnd_)) {
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
}

void CLayeredOverlay::Hide() {
    if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) {
        ShowWindow(hwnd_, SW_HIDE);
    }
}

void CLayeredOverlay::Repaint() {
    if (hwnd_ == nullptr) {
        return;
    }
    Render();
    // The bitmap is already current, so FALSE skips erasing, and UpdateWindow paints at once
    // instead of waiting for the queue.
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void CLayeredOverlay::Render() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The DIB is rebuilt only when the client size differs from the cached one or no DC exists
    // yet; otherwise the same pixels are redrawn in place.
    if (width != width_ || height != height_ || !dc_) {
        if (dc_ && oldBitmap_ != nullptr) {
            SelectObject(dc_.Get(), oldBitmap_);
            oldBitmap_ = nullptr;
        }
        bitmap_.Reset();
        pixels_ = nullptr;
        width_ = height_ = 0;
        if (!dc_) {
            dc_.Reset(CreateCompatibleDC(nullptr));
        }
        // A zero-size client, e.g. before the first MoveTo, leaves width_ and height_ at 0 and
        // pixels_ null, so painting copies nothing and the derived Render is not called.
        if (!dc_ || width <= 0 || height <= 0) {
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // After a failure width_ stays 0, so the next Render sees a size change and tries again.
        if (!bitmap_ || bits == nullptr) {
            bitmap_.Reset();
            return;
        }
        oldBitmap_ = SelectObject(dc_.Get(), bitmap_.Get());
        pixels_ = static_cast<std::uint32_t*>(bits);
        width_ = width;
        height_ = height;
    }
    // Pending GDI work on the DIB section is completed before the CPU writes its memory directly.
    GdiFlush();
    // The whole bitmap starts as the key colour, so only what the derived Render draws is visible.
    std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_,
              PixelOf(kOverlayKeyColour));
    POINT origin{0, 0};
    // origin is the client's top-left in screen coordinates, passed on to the derived Render.
    ClientToScreen(hwnd_, &origin);
    Render(pixels_, width_, height_, origin);
}

std::uint32_t CLayeredOverlay::PaintedPixel(int x, int y) const {
    if (pixels_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return PixelOf(kOverlayKeyColour);
    }
    // The top byte is masked off so the result is always 0x00RRGGBB; e.g. (3, 2) in a 10-wide
    // bitmap reads index 23.
    return pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFFu;
}

void CLayeredOverlay::Fill(std::uint32_t* pixels, int width, int height, RECT area,
                           COLORREF colour) {
    // Clipping example: area {-5, 2, 20, 4} on a 10x8 bitmap fills columns 0 to 9 of rows 2 and 3.
    const int left = std::max<int>(area.left, 0);
    const int top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, width);
    const int bottom = std::min<int>(area.bottom, height);
    if (left >= right || top >= bottom) {
        return;  // nothing of it on the bitmap (a selection left of or past the window)
    }
    const std::uint32_t pixel = PixelOf(colour);
    for (int y = top; y < bottom; ++y) {
        std::fill(pixels + static_cast<std::size_t>(y) * width + left,
                  pixels + static_cast<std::size_t>(y) * width + right, pixel);
    }
}

LRESULT CLayeredOverlay::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            // Together with WS_EX_TRANSPARENT this passes mouse input through to the window
            // beneath.
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_ERASEBKGND:
            // Reporting the background as erased keeps a fill from showing before the BitBlt.
            return 1;
        case WM_SIZE:
            // The bitmap follows the new size at once: a move never shows a stretched picture.
            Render();
            return 0;
        case WM_PAINT: {
            PaintDc paint(hwnd_);
            if (dc_ && pixels_ != nullptr) {
                // The whole cached bitmap is copied regardless of the update region.
                BitBlt(paint.Get(), 0, 0, width_, height_, dc_.Get(), 0, 0, SRCCOPY);
            }
            return 0;
        }
        case WM_PRINT:  // no frame: the window is its client area
        case WM_PRINTCLIENT:
            if (dc_ && pixels_ != nullptr) {
                BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, width_, height_, dc_.Get(), 0, 0,
                       SRCCOPY);
            }
            return 0;
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

}  // namespace gridmate::ui
