// The ribbon's bookmark commands: adding a flag or a tint at the selection, deleting, listing and
// stepping through the bookmarks of the window in front. They act on the window's bookmarks
// (IBookmarksState), which the bookmarks themselves register as window state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gridmate/core/tracking/feature.h"

namespace gridmate {

// A bookmark's look.
enum class BookmarkKind : std::int32_t { FlagBlue = 1, FlagRed = 2, Color = 3 };

// The bookmarks of one window, as the ribbon's commands use them.
class IBookmarksState : public virtual IWindowState {
  public:
    // Empty while the window has no bookmarks object yet.
    virtual std::optional<std::int32_t> BookmarkCount() = 0;
    virtual void AddBookmark(BookmarkKind kind, std::uint32_t color) = 0;  // color: COLORREF
    virtual void DeleteBookmarkAtSelection() = 0;
    virtual void DeleteAllBookmarks() = 0;
    virtual void ShowBookmarkList() = 0;
    virtual void GoToBookmark(bool next) = 0;
};

// The controls whose enabled state follows the bookmark count.
inline constexpr std::u16string_view kBookmarkControls[] = {
    u"Veltrum_DeleteBookmark", u"Veltrum_DeleteAllBookmarks", u"Veltrum_ListBookmark",
    u"Veltrum_PrevBookmark",   u"Veltrum_NextBookmark",
};

// Registers the bookmark commands. A window without bookmarks does nothing for them; their
// enabled state is then left to the ribbon (S_OK without a value).
void RegisterBookmarkCommands(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
