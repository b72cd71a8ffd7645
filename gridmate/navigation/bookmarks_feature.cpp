/*
 * Plugs the bookmarks into the per-window feature framework. A process-wide pair of factories,
 * held in a function-local static, is read each time a window's BookmarksState is built, so
 * SetBookmarkWindows has to come before any state is made. Each state owns a cell mask and a
 * manager bound to it. BookmarkEvents forwards a window's Excel events to that state and does
 * nothing for windows without one.
 */
#include "gridmate/navigation/bookmarks_feature.h"

#include <utility>

#include "gridmate/core/tracking/window_item.h"

namespace gridmate {
namespace {

BookmarkWindows& Windows() {
    // Made on first use; SetBookmarkWindows replaces the whole pair.
    static BookmarkWindows windows;
    return windows;
}

class BookmarkEvents final : public IFeatureEvents {
  public:
    void OnAppearanceLoaded(CWindowItem& item) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            state->Mask().SetColourOpacity(item.Options().bookmarkOpacity);
        }
    }
    void OnSelectionChanged(CWindowItem& item, const SelectionChange& change) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            state->Manager().SelectionChanged(change.sheetName, change.address);
        }
    }
    void OnSheetChanged(CWindowItem& item, const DispatchRef&, const std::u16string& sheetName,
                        const std::u16string& address) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            state->Manager().CellChanged(sheetName, address);
        }
    }
    void OnSheetRenamed(CWindowItem& item, const std::u16string& newName,
                        const std::u16string& oldName) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            state->Manager().SheetNameChange(newName, oldName);
            // The mask is renamed too, because its keys start with the sheet name.
            state->Mask().SheetNameChange(newName, oldName);
        }
    }
    // A workbook opens or closes: the marks go, the bookmarks stay listed.
    void OnWindowReset(CWindowItem& item) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            // Kind 0 removes every mark; the manager's bookmarks are left untouched.
            state->Mask().RemoveMarksOfKind(0);
        }
    }
    void OnUiRefresh(CWindowItem& item) override {
        if (BookmarksState* state = BookmarksOf(item)) {
            state->Mask().Redraw();
        }
    }
};

}  // namespace

void SetBookmarkWindows(BookmarkWindows windows) {
    Windows() = std::move(windows);
}

BookmarksState::BookmarksState(CWindowItem& item)
    : mask_(Windows().overlay, item.MainWindow()), manager_(mask_) {
    if (Windows().list) {
        manager_.SetList(Windows().list(manager_, item.MainWindow()));
    }
    // Opacity is set before Attach, so the tint overlay Attach creates starts at the configured
    // value.
    mask_.SetColourOpacity(item.Options().bookmarkOpacity);
    mask_.Attach(item.Owner());
}

BookmarksState* BookmarksOf(const CWindowItem& item) {
    return item.Find<BookmarksState>();
}

void RegisterBookmarks(FeatureSet& features, IFeatureHost& host) {
    features.AddWindowState(
        [](CWindowItem& item) { return std::make_unique<BookmarksState>(item); });
    features.AddEvents(std::make_unique<BookmarkEvents>());
    RegisterBookmarkCommands(features, host);
}

}  // namespace gridmate
