/*
 * Wraps a Scintilla window so that callers reach the editor through its direct function instead of
 * SendMessage. Create makes the window, counts it with ScintillaLibrary and fetches the direct
 * function and pointer that Call uses. Destroy and Forget clear both values and uncount the
 * window, so after either one every Call returns 0. Text crosses the boundary as UTF-16 and is
 * converted to and from the UTF-8 the editor is set to hold.
 */
#include "shared/win/scintilla_ctrl.h"

#include "shared/win/scintilla_library.h"

namespace gridmate::win {

// Two passes: the first call with a null buffer only measures the bytes needed, and the second
// fills a string of that size. A failed measure (0) gives an empty string. For example, L"é"
// measures 2 bytes.
std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size, nullptr, nullptr);
    }
    return out;
}

// The same measure-then-fill pattern in the other direction; input that cannot be measured yields
// an empty string.
std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size);
    }
    return out;
}

bool CScintillaCtrl::Create(HWND parent, const RECT& rect, DWORD style, int id) {
    // Destroy runs first, so calling Create twice replaces the old window and keeps the editor
    // count balanced.
    Destroy();
    window_.Reset(CreateWindowExW(0, L"Scintilla", L"", style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr));
    if (!window_) {
        return false;
    }
    // Counted as soon as the window exists and before the checks below, because the Destroy on
    // failure uncounts it again.
    ScintillaLibrary::EditorCreated();
    direct_ =
        reinterpret_cast<SciFnDirect>(SendMessageW(window_.Get(), SCI_GETDIRECTFUNCTION, 0, 0));
    pointer_ = static_cast<sptr_t>(SendMessageW(window_.Get(), SCI_GETDIRECTPOINTER, 0, 0));
    // Without both values Call cannot reach the editor, so such a window is destroyed rather than
    // kept.
    if (direct_ == nullptr || pointer_ == 0) {
        Destroy();
        return false;
    }
    // Every text helper here assumes UTF-8, so the code page is set before anything else is sent.
    Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    return true;
}

void CScintillaCtrl::Destroy() {
    direct_ = nullptr;
    pointer_ = 0;
    if (window_) {
        window_.Reset();
        ScintillaLibrary::EditorDestroyed();
    }
}

// Detach drops the handle without destroying the window. The count still goes down because that
// editor is gone.
void CScintillaCtrl::Forget() {
    direct_ = nullptr;
    pointer_ = 0;
    if (window_) {
        window_.Detach();
        ScintillaLibrary::EditorDestroyed();
    }
}

sptr_t CScintillaCtrl::Call(unsigned message, uptr_t wParam, sptr_t lParam) const {
    // Every wrapper goes through here, so with no editor each one sees 0.
    return direct_ != nullptr ? direct_(pointer_, message, wParam, lParam) : 0;
}

void CScintillaCtrl::SetText(std::wstring_view text) {
    const std::string utf8 = ToUtf8(text);
    CallString(SCI_SETTEXT, 0, utf8.c_str());
}

// SCI_GETTEXT writes a terminating NUL, so the buffer gets one byte more than the length, and
// resize cuts it off again. With no editor the length is 0 and the result is empty.
std::string CScintillaCtrl::GetTextUtf8() const {
    const auto length = static_cast<std::size_t>(Call(SCI_GETTEXTLENGTH));
    std::string text(length + 1, '\0');
    if (Exists()) {
        Call(SCI_GETTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    }
    text.resize(length);
    return text;
}

std::wstring CScintillaCtrl::GetText() const {
    return FromUtf8(GetTextUtf8());
}

std::string CScintillaCtrl::GetTextRange(Sci_Position start, Sci_Position end) const {
    if (!Exists() || end <= start) {
        return {};
    }
    // One extra byte for the NUL the editor writes after the range; the result is then cut to the
    // count the editor reports as copied.
    std::string text(static_cast<std::size_t>(end - start) + 1, '\0');
    Sci_TextRange range{{static_cast<Sci_PositionCR>(start), static_cast<Sci_PositionCR>(end)},
                        text.data()};
    const sptr_t copied = Call(SCI_GETTEXTRANGE, 0, reinterpret_cast<sptr_t>(&range));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void CScintillaCtrl::SetProperty(const char* key, const char* value) const {
    Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value));
}

std::string CScintillaCtrl::GetProperty(const char* key) const {
    // The first call with a null buffer returns the value's length, and the second fills length +
    // 1 bytes including the NUL. For example, a value "1" gives length 1, a 2-byte buffer, then a
    // resize to 1.
    const auto length =
        static_cast<std::size_t>(Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), 0));
    std::string value(length + 1, '\0');
    Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value.data()));
    value.resize(length);
    return value;
}

}  // namespace gridmate::win
