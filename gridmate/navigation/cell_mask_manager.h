// CCellMaskManager: the marks drawn over the grid of one Excel main window (a flag or a tint per
// bookmarked cell) and their two overlays, one for the flags (always opaque) and one for the
// tints (at the bookmarks' opacity). The overlays themselves are windows of the platform
// (IMaskOverlay; on Windows ui::CCellMaskWnd); the manager decides what they show.
//
// A redraw resolves only the marks of the active sheet inside the window's visible rows and
// columns against Excel, so its cost follows what is in view, not how many marks there are.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/tracking/window_system.h"
#include "gridmate/navigation/bookmark_commands.h"

namespace gridmate {

class IAddinHost;

// One drawn mark.
struct CMaskCellData {
    std::u16string address;  // absolute A1
    std::u16string sheetName;
    std::int32_t row = 0;
    std::int32_t column = 0;
    BookmarkKind kind = BookmarkKind::FlagBlue;
    std::uint32_t colour = 0;  // COLORREF
};

// A rectangle an overlay paints: a flag in its top-right corner (kinds 1 and 2) or a fill.
struct MaskRect {
    std::int32_t left = 0;  // screen pixels
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t kind = 0;
    std::uint32_t colour = 0;  // COLORREF

    bool operator==(const MaskRect&) const = default;
};

// An overlay window over the grid: transparent to the mouse, never activated, see-through where
// it paints nothing.
class IMaskOverlay {
  public:
    virtual ~IMaskOverlay() = default;
    // Percent; the window's alpha is opacity * 255 / 100.
    virtual void SetOpacity(std::int32_t percent) = 0;
    virtual void ClearRects() = 0;
    virtual void AddRect(const MaskRect& rect) = 0;
    // Onto a screen rectangle, without activation, z-order unchanged.
    virtual void Move(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) = 0;
    virtual void Show() = 0;  // without activation
    virtual void Hide() = 0;
    // Paints the rectangles added since the last ClearRects.
    virtual void Repaint() = 0;
};

// Makes an overlay window owned by an Excel main window, named after its role (its window text);
// null when the platform has none (the marks are then kept, not drawn).
using MaskOverlayFactory =
    std::function<std::unique_ptr<IMaskOverlay>(WindowHandle owner, std::u16string_view name)>;
inline constexpr std::u16string_view kFlagOverlayName = u"Bookmark flags";
inline constexpr std::u16string_view kColourOverlayName = u"Bookmark colours";

class CCellMaskManager {
  public:
    static constexpr std::int32_t kDefaultOpacity = 30;

    // The overlays are made by factory, owned by the main window.
    explicit CCellMaskManager(MaskOverlayFactory factory = {}, WindowHandle mainWindow = 0)
        : factory_(std::move(factory)), mainWindow_(mainWindow) {}
    CCellMaskManager(const CCellMaskManager&) = delete;
    CCellMaskManager& operator=(const CCellMaskManager&) = delete;

    // A non-null owner makes both overlays (the flags' opaque, the tints' at the colour
    // opacity); null destroys them.
    void Attach(IAddinHost* owner);
    void SetColourOpacity(std::int32_t percent);
    std::int32_t ColourOpacity() const { return colourOpacity_; }

    // Adds a mark; an existing mark of the same cell stays as it is (callers remove it first).
    void AddMark(BookmarkKind kind, std::uint32_t colour, std::u16string_view address,
                 std::u16string_view sheet, std::int32_t row, std::int32_t column);
    void RemoveMark(std::u16string_view address, std::u16string_view sheet);
    // Removes every mark of a kind; 0 removes them all.
    void RemoveMarksOfKind(std::int32_t kind);
    void SheetNameChange(std::u16string_view newName, std::u16string_view oldName);
    // Repaints both overlays for the active window's visible cells.
    void Redraw();

    // The marks by key, sheet name + ":" + address.
    const std::map<std::u16string, std::shared_ptr<CMaskCellData>>& Marks() const { return marks_; }
    bool Attached() const { return owner_ != nullptr; }
    IMaskOverlay* FlagOverlay() const { return flags_.get(); }
    IMaskOverlay* ColourOverlay() const { return colours_.get(); }

    static std::u16string Key(std::u16string_view sheet, std::u16string_view address);

  private:
    MaskOverlayFactory factory_;
    WindowHandle mainWindow_ = 0;
    IAddinHost* owner_ = nullptr;
    std::map<std::u16string, std::shared_ptr<CMaskCellData>> marks_;
    std::unique_ptr<IMaskOverlay> flags_;
    std::unique_ptr<IMaskOverlay> colours_;
    std::int32_t colourOpacity_ = kDefaultOpacity;
    bool dirty_ = false;
};

}  // namespace gridmate
