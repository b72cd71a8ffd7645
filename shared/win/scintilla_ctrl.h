// CScintillaCtrl: a Scintilla editor window driven through its direct-call function, in UTF-8,
// with wide strings at the boundary.
#pragma once

#include <windows.h>

#include <Scintilla.h>

#include <string>
#include <string_view>

#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::win {

// UTF-16 to UTF-8 and back; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

class CScintillaCtrl {
  public:
    CScintillaCtrl() = default;
    ~CScintillaCtrl() { Destroy(); }
    CScintillaCtrl(const CScintillaCtrl&) = delete;
    CScintillaCtrl& operator=(const CScintillaCtrl&) = delete;

    // Creates the window of class "Scintilla" (the library must be loaded), fetches the direct
    // function and pointer and sets the UTF-8 code page. False when the window cannot be made.
    bool Create(HWND parent, const RECT& rect, DWORD style, int id);
    void Destroy();
    // Lets go of a window its parent has already destroyed.
    void Forget();

    HWND Handle() const { return window_.Get(); }
    bool Exists() const { return static_cast<bool>(window_); }

    // Sends a message through the direct function; 0 when there is no editor.
    sptr_t Call(unsigned message, uptr_t wParam = 0, sptr_t lParam = 0) const;
    sptr_t CallString(unsigned message, uptr_t wParam, const char* text) const {
        return Call(message, wParam, reinterpret_cast<sptr_t>(text));
    }

    void SetText(std::wstring_view text);
    std::wstring GetText() const;
    // The text as the editor holds it.
    std::string GetTextUtf8() const;
    // The UTF-8 text of a range of byte positions.
    std::string GetTextRange(Sci_Position start, Sci_Position end) const;

    void SetProperty(const char* key, const char* value) const;
    std::string GetProperty(const char* key) const;

  private:
    UniqueWindow window_;
    SciFnDirect direct_ = nullptr;
    sptr_t pointer_ = 0;
};

}  // namespace gridmate::win
