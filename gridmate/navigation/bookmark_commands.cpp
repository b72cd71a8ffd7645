/*
 * Registers the ribbon's bookmark commands: eight add commands from the table of looks, plus
 * delete-one, delete-all, list, next and previous. Each command looks up the IBookmarksState of
 * the host's current window item at the moment it runs, and does nothing when there is none.
 * Commands that change bookmarks then invalidate every control in kBookmarkControls, so the ribbon
 * asks for their enabled state again. Commands named in that list get an enabled callback that
 * answers from the current count.
 */
#include "gridmate/navigation/bookmark_commands.h"

#include <array>
#include <functional>
#include <memory>

#include "gridmate/core/tracking/window_item.h"

namespace gridmate {
namespace {

struct BookmarkLook {
    std::u16string_view id;
    BookmarkKind kind;
    std::uint32_t color;  // COLORREF
};

// Each id is the ribbon command id. The flag kinds carry a colour of 0, and the tint kind carries
// the COLORREF passed to AddBookmark.
constexpr std::array<BookmarkLook, 8> kBookmarkLooks = {{
    {u"Veltrum_AddBookmark_Flag_Blue", BookmarkKind::FlagBlue, 0},
    {u"Veltrum_AddBookmark_Flag_Red", BookmarkKind::FlagRed, 0},
    {u"Veltrum_AddBookmark_Color_Yellow", BookmarkKind::Color, 0x00FFFF},
    {u"Veltrum_AddBookmark_Color_Blue", BookmarkKind::Color, 0xFF0000},
    {u"Veltrum_AddBookmark_Color_Green", BookmarkKind::Color, 0x00FF00},
    {u"Veltrum_AddBookmark_Color_White", BookmarkKind::Color, 0xFFFFFF},
    {u"Veltrum_AddBookmark_Color_Black", BookmarkKind::Color, 0x000000},
    {u"Veltrum_AddBookmark_Color_Red", BookmarkKind::Color, 0x0000FF},
}};

IBookmarksState* CurrentBookmarks(IFeatureHost& host) {
    const auto item = host.CurrentItem();
    return item ? item->Find<IBookmarksState>() : nullptr;
}

// A command on the bookmarks of the window in front. One that changes them also redraws the
// controls that follow their count, with or without a window.
void AddCommand(FeatureSet& features, IFeatureHost& host, std::u16string_view id,
                std::function<void(IBookmarksState&)> act, bool changes) {
    RibbonCommand command;
    command.id = id;
    // host is captured by reference, so it must outlive the registered command; act is moved in,
    // so each command owns its own action.
    command.action = [&host, act = std::move(act), changes](std::u16string_view, bool) {
        if (IBookmarksState* bookmarks = CurrentBookmarks(host)) {
            act(*bookmarks);
        }
        // The invalidation runs even when no bookmarks object was found, so the controls are
        // refreshed in either case.
        if (changes) {
            for (const auto control : kBookmarkControls) {
                host.InvalidateControl(control);
            }
        }
    };
    // Only the five ids in kBookmarkControls get an enabled callback; the add commands get none.
    for (const auto control : kBookmarkControls) {
        if (control == id) {
            // Enabled while the window has bookmarks; a window without any object for them
            // leaves it to the ribbon.
            command.enabled = [&host](std::u16string_view) -> RibbonAnswer<bool> {
                IBookmarksState* bookmarks = CurrentBookmarks(host);
                const auto count = bookmarks ? bookmarks->BookmarkCount() : std::nullopt;
                // No object or no count gives S_OK without a value; a count of 0 gives false and a
                // count of 3 gives true.
                if (!count) {
                    return {hr::kOk, std::nullopt};
                }
                return {hr::kOk, *count > 0};
            };
        }
    }
    features.AddCommand(std::move(command));
}

}  // namespace

void RegisterBookmarkCommands(FeatureSet& features, IFeatureHost& host) {
    for (const BookmarkLook& look : kBookmarkLooks) {
        AddCommand(
            features, host, look.id,
            [look](IBookmarksState& bookmarks) { bookmarks.AddBookmark(look.kind, look.color); },
            true);
    }
    AddCommand(
        features, host, u"Veltrum_DeleteAllBookmarks",
        [](IBookmarksState& bookmarks) { bookmarks.DeleteAllBookmarks(); }, true);
    AddCommand(
        features, host, u"Veltrum_DeleteBookmark",
        [](IBookmarksState& bookmarks) { bookmarks.DeleteBookmarkAtSelection(); }, true);
    AddCommand(
        features, host, u"Veltrum_ListBookmark",
        [](IBookmarksState& bookmarks) { bookmarks.ShowBookmarkList(); }, false);
    AddCommand(
        features, host, u"Veltrum_NextBookmark",
        [](IBookmarksState& bookmarks) { bookmarks.GoToBookmark(true); }, false);
    AddCommand(
        features, host, u"Veltrum_PrevBookmark",
        [](IBookmarksState& bookmarks) { bookmarks.GoToBookmark(false); }, false);
}

}  // namespace gridmate
