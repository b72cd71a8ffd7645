// The paint messages of a control that paints itself: on WM_PAINT the whole client area is drawn
// into a bitmap first and then copied to the screen, so that the control never flickers (straight
// onto the screen when no bitmap can be made); WM_PRINTCLIENT draws into the DC it brings; the
// background is never erased, since the control draws every pixel.
#pragma once

#include <windows.h>

#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::win {

namespace buffered_paint_detail {
struct MemoryDcTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type dc) noexcept { DeleteDC(dc); }
};
}  // namespace buffered_paint_detail

// Answers WM_PAINT of window with paint(HDC), which draws the whole client area.
template <typename Paint>
void PaintBuffered(HWND window, Paint&& paint) {
    PAINTSTRUCT paintStruct{};
    const HDC screen = BeginPaint(window, &paintStruct);
    RECT client{};
    GetClientRect(window, &client);
    {
        const UniqueHandle<buffered_paint_detail::MemoryDcTraits> memory(
            CreateCompatibleDC(screen));
        const UniqueBitmap bitmap(CreateCompatibleBitmap(screen, client.right, client.bottom));
        if (memory && bitmap) {
            const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
            paint(memory.Get());
            BitBlt(screen, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
            SelectObject(memory.Get(), old);
        } else {
            paint(screen);
        }
    }
    EndPaint(window, &paintStruct);
}

// Answers WM_PAINT, WM_PRINTCLIENT and WM_ERASEBKGND of window with paint(HDC), which draws the
// whole client area; true (and the message's result) when message was one of them.
template <typename Paint>
bool HandlePaintMessage(HWND window, UINT message, WPARAM wParam, Paint&& paint, LRESULT& result) {
    switch (message) {
        case WM_PAINT:
            PaintBuffered(window, paint);
            result = 0;
            return true;
        case WM_PRINTCLIENT:
            paint(reinterpret_cast<HDC>(wParam));
            result = 0;
            return true;
        case WM_ERASEBKGND:
            result = 1;
            return true;
        default:
            return false;
    }
}

}  // namespace gridmate::win
