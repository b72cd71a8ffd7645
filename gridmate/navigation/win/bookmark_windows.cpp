/*
 * Builds the Windows factories that the bookmarks use to create their cell-mask overlay windows
 * and their list dialog. CellMaskOverlay adapts a ui::CCellMaskWnd to IMaskOverlay by forwarding
 * each call, converting the mask rectangle and colour into the window's own types.
 */
#include "gridmate/navigation/win/bookmark_windows.h"

#include <windows.h>

#include <memory>
#include <string>

#include "gridmate/navigation/win/bookmarks_dialog.h"
#include "ui/cell_mask_wnd.h"

namespace gridmate::win {
namespace {

class CellMaskOverlay final : public IMaskOverlay {
  public:
    CellMaskOverlay(HWND owner, std::u16string_view name) {
        // The name is widened one code unit at a time, which keeps UTF-16 as is because wchar_t is
        // 16 bits on Windows.
        const std::wstring text(name.begin(), name.end());
        window_.Create(owner, text.c_str());
    }

    bool Exists() const { return window_.Handle() != nullptr; }

    void SetOpacity(std::int32_t percent) override { window_.SetOpacity(percent); }
    void ClearRects() override { window_.ClearRects(); }
    void AddRect(const MaskRect& rect) override {
        window_.AddRect(ui::CCellMaskWnd::MaskRect{rect.left, rect.top, rect.width, rect.height,
                                                   rect.kind, static_cast<COLORREF>(rect.colour)});
    }
    void Move(std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height) override {
        window_.MoveTo(left, top, width, height);
    }
    void Show() override { window_.Show(); }
    void Hide() override { window_.Hide(); }
    void Repaint() override { window_.Repaint(); }

  private:
    ui::CCellMaskWnd window_;
};

}  // namespace

BookmarkWindows MakeBookmarkWindows() {
    BookmarkWindows windows;
    windows.overlay = [](WindowHandle owner,
                         std::u16string_view name) -> std::unique_ptr<IMaskOverlay> {
        auto overlay = std::make_unique<CellMaskOverlay>(reinterpret_cast<HWND>(owner), name);
        // A window whose creation failed yields no overlay, so callers only receive live windows.
        if (!overlay->Exists()) {
            return nullptr;
        }
        return overlay;
    };
    // The manager argument is not used; the dialog only needs its owner window.
    windows.list = [](CBookmarkManager&, WindowHandle owner) -> std::unique_ptr<IBookmarkList> {
        return std::make_unique<CBookmarksDialog>(reinterpret_cast<HWND>(owner));
    };
    return windows;
}

}  // namespace gridmate::win
