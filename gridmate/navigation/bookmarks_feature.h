// The bookmarks as a feature: per Excel main window a cell mask and a bookmark manager, the
// ribbon's thirteen bookmark commands, and Excel's events that reach them (selection, edits,
// renamed sheets, workbooks opening and closing, the deferred UI update).
//
// The windows that draw the marks and list the bookmarks belong to the platform: the Windows
// wiring gives their factories with SetBookmarkWindows before the add-in connects. Without them
// the bookmarks work and draw nothing.
#pragma once

#include <functional>
#include <memory>

#include "gridmate/core/tracking/feature.h"
#include "gridmate/navigation/bookmark_commands.h"
#include "gridmate/navigation/bookmark_manager.h"
#include "gridmate/navigation/cell_mask_manager.h"

namespace gridmate {

struct BookmarkWindows {
    MaskOverlayFactory overlay;
    // The list of a window's bookmarks, owned by its Excel main window.
    std::function<std::unique_ptr<IBookmarkList>(CBookmarkManager&, WindowHandle owner)> list;
};

// The process-wide factories, read when a window's state is made.
void SetBookmarkWindows(BookmarkWindows windows);

// The bookmarks of one Excel main window.
class BookmarksState final : public IBookmarksState {
  public:
    explicit BookmarksState(CWindowItem& item);

    CCellMaskManager& Mask() { return mask_; }
    CBookmarkManager& Manager() { return manager_; }

    // IBookmarksState
    std::optional<std::int32_t> BookmarkCount() override { return manager_.Count(); }
    void AddBookmark(BookmarkKind kind, std::uint32_t color) override { manager_.Add(kind, color); }
    void DeleteBookmarkAtSelection() override { manager_.Delete(); }
    void DeleteAllBookmarks() override { manager_.DeleteAll(); }
    void ShowBookmarkList() override { manager_.ShowAll(); }
    void GoToBookmark(bool next) override {
        if (next) {
            manager_.Next();
        } else {
            manager_.Previous();
        }
    }

  private:
    CCellMaskManager mask_;
    CBookmarkManager manager_;
};

// The window's bookmarks; null when the feature is not registered.
BookmarksState* BookmarksOf(const CWindowItem& item);

// Registers the window state, the events and the ribbon commands.
void RegisterBookmarks(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
