// A window subclassed (comctl32's SetWindowSubclass) for an object that handles some of its
// messages: the handler sees each message first, with handled set to false; what it leaves
// unhandled goes on to the window's own procedure. The subclass ends with Detach, with the
// WindowSubclass, or with the window (WM_NCDESTROY), whichever comes first. Not movable: the
// window holds its address.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <utility>

namespace gridmate::win {

class WindowSubclass {
  public:
    using Handler =
        std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)>;

    explicit WindowSubclass(Handler handler) : handler_(std::move(handler)) {}
    ~WindowSubclass() { Detach(); }
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    // Subclasses window, after ending any subclass of before; false when window is null or the
    // subclass could not be set.
    bool Attach(HWND window) {
        Detach();
        if (window == nullptr ||
            !SetWindowSubclass(window, &Proc, Id(), reinterpret_cast<DWORD_PTR>(this))) {
            return false;
        }
        window_ = window;
        return true;
    }

    void Detach() {
        if (window_ != nullptr && IsWindow(window_)) {
            RemoveWindowSubclass(window_, &Proc, Id());
        }
        window_ = nullptr;
    }

    // The window while subclassed, else null.
    HWND Window() const { return window_; }

  private:
    // One procedure serves every subclass; the object's address tells them apart, so that two of
    // them on one window never replace each other.
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR data) {
        auto* self = reinterpret_cast<WindowSubclass*>(data);
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, &Proc, id);
            self->window_ = nullptr;
            return DefSubclassProc(window, message, wParam, lParam);
        }
        bool handled = false;
        const LRESULT result = self->handler_(message, wParam, lParam, handled);
        return handled ? result : DefSubclassProc(window, message, wParam, lParam);
    }

    Handler handler_;
    HWND window_ = nullptr;
};

}  // namespace gridmate::win
