// Owners of Windows handles: one template, and a traits type per kind of handle that says which
// value means "none" and how a handle is given back.
#pragma once

#include <windows.h>

#include <utility>

namespace gridmate::win {

// Traits: `using Type = ...;`, `static Type Invalid() noexcept;` and
// `static void Close(Type) noexcept;` (never called with the invalid value).
template <typename Traits>
class UniqueHandle {
  public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    // Takes over handle, which it closes when it goes.
    explicit UniqueHandle(Type handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Detach()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Detach());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

    // For an out-parameter; closes what was held before.
    Type* Receive() noexcept {
        Reset();
        return &handle_;
    }
    // Hands the handle to the caller, who closes it from now on.
    Type Detach() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    // Closes what is held and takes handle instead.
    void Reset(Type handle = Traits::Invalid()) noexcept {
        const Type old = std::exchange(handle_, handle);
        if (old != Traits::Invalid()) {
            Traits::Close(old);
        }
    }

  private:
    Type handle_ = Traits::Invalid();
};

// Each Close is only instantiated where its alias is used, so a user links only what it calls.

// Handles of the kernel closed with CloseHandle: threads, events, processes, files.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

struct LibraryTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type module) noexcept { FreeLibrary(module); }
};
using UniqueLibrary = UniqueHandle<LibraryTraits>;

// Never holds a predefined root key (HKEY_CURRENT_USER and its kin): those are not closed.
struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type key) noexcept { RegCloseKey(key); }
};
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

struct IconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type icon) noexcept { DestroyIcon(icon); }
};
using UniqueIcon = UniqueHandle<IconTraits>;

struct BitmapTraits {
    using Type = HBITMAP;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type bitmap) noexcept { DeleteObject(bitmap); }
};
using UniqueBitmap = UniqueHandle<BitmapTraits>;

struct WindowTraits {
    using Type = HWND;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type window) noexcept { DestroyWindow(window); }
};
using UniqueWindow = UniqueHandle<WindowTraits>;

struct HookTraits {
    using Type = HHOOK;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type hook) noexcept { UnhookWindowsHookEx(hook); }
};
using UniqueHook = UniqueHandle<HookTraits>;

struct WinEventHookTraits {
    using Type = HWINEVENTHOOK;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type hook) noexcept { UnhookWinEvent(hook); }
};
using UniqueWinEventHook = UniqueHandle<WinEventHookTraits>;

}  // namespace gridmate::win
