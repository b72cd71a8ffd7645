#include "gridmate/core/tracking/ribbon_controller.h"

#include <array>

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_options.h"
#include "gridmate/resources/string_table.h"

namespace gridmate {
namespace {

constexpr std::u16string_view kUnknownLabel = u"?";
constexpr std::u16string_view kMenuClose = u"</menu>";

constexpr std::array<std::u16string_view, 5> kBookmarkControls = {
    u"Veltrum_DeleteBookmark", u"Veltrum_DeleteAllBookmarks", u"Veltrum_ListBookmark",
    u"Veltrum_PrevBookmark",   u"Veltrum_NextBookmark",
};

struct BookmarkLook {
    std::u16string_view id;
    BookmarkKind kind;
    std::uint32_t color;  // COLORREF
};

constexpr std::array<BookmarkLook, 8> kBookmarkLooks = {{
    {u"Veltrum_AddBookmark_Flag_Blue", BookmarkKind::BlueFlag, 0},
    {u"Veltrum_AddBookmark_Flag_Red", BookmarkKind::RedFlag, 0},
    {u"Veltrum_AddBookmark_Color_Yellow", BookmarkKind::Overlay, 0x00FFFF},
    {u"Veltrum_AddBookmark_Color_Blue", BookmarkKind::Overlay, 0xFF0000},
    {u"Veltrum_AddBookmark_Color_Green", BookmarkKind::Overlay, 0x00FF00},
    {u"Veltrum_AddBookmark_Color_White", BookmarkKind::Overlay, 0xFFFFFF},
    {u"Veltrum_AddBookmark_Color_Black", BookmarkKind::Overlay, 0x000000},
    {u"Veltrum_AddBookmark_Color_Red", BookmarkKind::Overlay, 0x0000FF},
}};

bool IsBookmarkControl(std::u16string_view id) {
    for (const auto control : kBookmarkControls) {
        if (control == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::size_t> HistoryItemIndex(std::u16string_view id) {
    if (!id.starts_with(ribbon_id::kHistoryItemPrefix)) {
        return std::nullopt;
    }
    const std::u16string_view digits = id.substr(ribbon_id::kHistoryItemPrefix.size());
    if (digits.empty() || digits.size() > 9) {
        return std::nullopt;
    }
    std::size_t index = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        index = index * 10 + static_cast<std::size_t>(c - u'0');
    }
    return index;
}

CRibbonController::CRibbonController(WindowRegistry& windows, IAddinFeatures& features)
    : windows_(windows), features_(features) {
    Add(u"Veltrum_GroupNavigate", IDS_RIBBON_NAVIGATE, 202);
    Add(u"Veltrum_Previous", IDS_RIBBON_PREVIOUS, 202);
    Add(u"Veltrun_History", IDS_RIBBON_HISTORY, 203);
    Add(u"Veltrum_Next", IDS_RIBBON_NEXT, 201);
    Add(u"Veltrum_GroupBookmark", IDS_RIBBON_BOOKMARK, 175);
    Add(u"Veltrum_AddBookmark", IDS_RIBBON_ADD_BOOKMARK, 175);
    Add(u"Veltrum_AddBookmark_Flag", IDS_RIBBON_FLAG, 175);
    Add(u"Veltrum_AddBookmark_Flag_Blue", IDS_RIBBON_FLAG_BLUE, 175);
    Add(u"Veltrum_AddBookmark_Flag_Red", IDS_RIBBON_FLAG_RED, 199);
    Add(u"Veltrum_AddBookmark_Color", IDS_RIBBON_OVERLAY, 0);
    Add(u"Veltrum_AddBookmark_Color_Yellow", IDS_RIBBON_COLOR_YELLOW, 198);
    Add(u"Veltrum_AddBookmark_Color_Blue", IDS_RIBBON_COLOR_BLUE, 192);
    Add(u"Veltrum_AddBookmark_Color_Green", IDS_RIBBON_COLOR_GREEN, 194);
    Add(u"Veltrum_AddBookmark_Color_White", IDS_RIBBON_COLOR_WHITE, 197);
    Add(u"Veltrum_AddBookmark_Color_Black", IDS_RIBBON_COLOR_BLACK, 190);
    Add(u"Veltrum_AddBookmark_Color_Red", IDS_RIBBON_COLOR_RED, 196);
    Add(u"Veltrum_DeleteBookmark", IDS_RIBBON_DELETE_BOOKMARK, 200);
    Add(u"Veltrum_DeleteAllBookmarks", IDS_RIBBON_DELETE_ALL_BOOKMARKS, 177);
    Add(u"Veltrum_ListBookmark", IDS_RIBBON_LIST_BOOKMARKS, 184);
    Add(u"Veltrum_NextBookmark", IDS_RIBBON_NEXT_BOOKMARK, 179);
    Add(u"Veltrum_PrevBookmark", IDS_RIBBON_PREV_BOOKMARK, 182);
    Add(u"Veltrum_GroupTools", IDS_RIBBON_TOOLS, 371);
    Add(u"Veltrum_FormulaEditor", IDS_RIBBON_FORMULA_EDITOR, 188);
    Add(u"Veltrum_Find", IDS_RIBBON_FIND, 371);
    Add(u"Veltrum_Selection", IDS_RIBBON_SELECTION_HELPER, 372);
    Add(u"Veltrum_MenuSelection", IDS_RIBBON_SELECTION, 375);
    Add(u"Veltrum_Modify", IDS_RIBBON_MODIFY, 373);
    Add(u"Veltrum_GroupContent", IDS_RIBBON_CONTENT, 374);
    Add(u"Veltrum_Text", IDS_RIBBON_TEXT, 374);
    Add(u"Veltrum_GroupShow", IDS_RIBBON_OPTIONS, 173);
    Add(u"Veltrum_DataShowPane", IDS_RIBBON_DATA_PANE, 0);
    Add(u"Veltrum_ProjectPane", IDS_RIBBON_PROJECT_PANE, 0);
    Add(u"Veltrum_ShowHighLightCell", IDS_HIGHLIGHT_CELL, 0);
    Add(u"Veltrum_ShowCompleter", IDS_RIBBON_SHOW_COMPLETER, 0);
    Add(u"Veltrum_Shortcuts", IDS_RIBBON_SHORTCUTS, 383);
    Add(u"Veltrum_Setting", IDS_RIBBON_OPTIONS, 173);
    Add(u"Veltrum_HelpButton", IDS_RIBBON_HELP, 186);
    Add(u"Veltrum_Web", IDS_RIBBON_WEB, 0);
    Add(u"Veltrum_About", IDS_RIBBON_ABOUT, 0);
    Add(u"Veltrum_GroupUndo", IDS_UNDO, 326);
    Add(u"Veltrum_Undo", IDS_UNDO, 326);
    Add(u"Veltrum_Redo", IDS_REDO, 323);
}

void CRibbonController::Add(std::u16string_view id, int labelId, std::int32_t imageId) {
    auto item = std::make_shared<RibbonItem>();
    item->id = id;
    item->label = ResourceString(labelId);
    item->imageId = imageId;
    items_[item->id] = std::move(item);
}

const RibbonItem* CRibbonController::Find(std::u16string_view id) const {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
}

std::u16string CRibbonController::GetLabel(std::u16string_view id) const {
    const RibbonItem* item = Find(id);
    return item != nullptr ? item->label : std::u16string(kUnknownLabel);
}

std::int32_t CRibbonController::GetImageId(std::u16string_view id) const {
    const RibbonItem* item = Find(id);
    return item != nullptr ? item->imageId : 0;
}

void CRibbonController::Invalidate(std::u16string_view id) {
    if (ribbon_ != nullptr && !id.empty()) {
        ribbon_->InvalidateControl(id);
    }
}

void CRibbonController::InvalidateNavigationControls() {
    Invalidate(ribbon_id::kPrevious);
    Invalidate(ribbon_id::kNext);
    Invalidate(ribbon_id::kHistory);
}

void CRibbonController::InvalidateBookmarkControls() {
    for (const auto id : kBookmarkControls) {
        Invalidate(id);
    }
}

void CRibbonController::StoreAndToggle(std::u16string_view key, bool pressed,
                                       void (WindowRegistry::*toggle)(bool)) {
    // Stored first, so the choice survives even when the feature cannot follow it.
    CSettingsStore::Instance().SetBool(key, pressed);
    (windows_.*toggle)(pressed);
}

bool CRibbonController::BookmarkAction(std::u16string_view id) {
    const auto item = windows_.CurrentItem(false);
    bool handled = false;
    for (const auto& look : kBookmarkLooks) {
        if (look.id == id) {
            if (item) {
                features_.AddBookmark(*item, look.kind, look.color);
            }
            handled = true;
        }
    }
    if (id == u"Veltrum_DeleteAllBookmarks") {
        if (item) {
            features_.DeleteAllBookmarks(*item);
        }
        handled = true;
    } else if (id == u"Veltrum_DeleteBookmark") {
        if (item) {
            features_.DeleteBookmarkAtSelection(*item);
        }
        handled = true;
    }
    if (handled) {
        InvalidateBookmarkControls();
    }
    return handled;
}

HResult CRibbonController::OnAction(std::u16string_view id, bool pressed) {
    if (host_ == nullptr) {
        return hr::kFalse;
    }
    if (id == u"Veltrum_DataShowPane") {
        StoreAndToggle(settings_key::kShowDataPane, pressed, &WindowRegistry::ToggleDataPane);
    } else if (id == u"Veltrum_ProjectPane") {
        StoreAndToggle(settings_key::kShowProjectPane, pressed, &WindowRegistry::ToggleProjectPane);
    } else if (id == u"Veltrum_ShowHighLightCell") {
        StoreAndToggle(settings_key::kShowHighlight, pressed, &WindowRegistry::ToggleHighlight);
    } else if (id == u"Veltrum_ShowCompleter") {
        StoreAndToggle(settings_key::kShowCompleter, pressed, &WindowRegistry::ToggleCompleter);
    } else if (id == u"Veltrum_Text") {
        features_.OpenTextDialog();
    } else if (id == u"Veltrum_Setting") {
        if (features_.RunOptionsDialog()) {
            windows_.ApplySettings();
        }
    } else if (id == u"Veltrum_Shortcuts") {
        features_.OpenShortcutsDialog();
    } else if (BookmarkAction(id)) {
        // done, with the bookmark controls invalidated
    } else if (id == u"Veltrum_ListBookmark") {
        if (const auto item = windows_.CurrentItem(false)) {
            features_.ShowBookmarkList(*item);
        }
    } else if (id == u"Veltrum_NextBookmark" || id == u"Veltrum_PrevBookmark") {
        if (const auto item = windows_.CurrentItem(false)) {
            features_.GoToBookmark(*item, id == u"Veltrum_NextBookmark");
        }
    } else if (id == u"Veltrum_About") {
        features_.OpenAboutBox();
    } else if (id == u"Veltrum_Web") {
        features_.OpenWebPage();
    } else if (id == u"Veltrum_FormulaEditor") {
        features_.OpenFormulaEditor();
    } else if (id == ribbon_id::kNext || id == ribbon_id::kPrevious) {
        if (const auto item = windows_.CurrentItem(false)) {
            if (id == ribbon_id::kNext) {
                item->History().Next();
            } else {
                item->History().Previous();
            }
        }
        InvalidateNavigationControls();
    } else if (id == u"Veltrum_Selection") {
        features_.OpenSelectionHelper();
    } else if (id == u"Veltrum_Modify") {
        features_.OpenModifySelection();
    } else if (id == u"Veltrum_Find") {
        features_.OpenFindDialog();
    } else if (id.starts_with(ribbon_id::kHistoryItemPrefix)) {
        const auto index = HistoryItemIndex(id);
        const auto item = windows_.CurrentItem(false);
        if (index && item) {
            item->History().GoTo(*index);
        }
        InvalidateNavigationControls();
    }
    return hr::kOk;
}

RibbonAnswer<bool> CRibbonController::GetEnabled(std::u16string_view id) {
    if (host_ == nullptr) {
        return {};
    }
    if (IsBookmarkControl(id)) {
        const auto item = windows_.CurrentItem(false);
        const auto count = item ? features_.BookmarkCount(*item) : std::nullopt;
        if (!count) {
            return {hr::kOk, std::nullopt};
        }
        return {hr::kOk, *count > 0};
    }
    const bool navigation =
        id == ribbon_id::kHistory || id == ribbon_id::kNext || id == ribbon_id::kPrevious;
    if (!navigation) {
        return {hr::kOk, true};
    }
    const auto item = windows_.CurrentItem(false);
    if (!item) {
        return {hr::kOk, false};
    }
    const NavigationHistory& history = item->History();
    if (id == ribbon_id::kHistory) {
        return {hr::kOk, !history.IsEmpty()};
    }
    if (id == ribbon_id::kNext) {
        return {hr::kOk, !history.IsEmpty() && !history.IsAtNewest()};
    }
    return {hr::kOk, !history.IsAtOldest()};
}

RibbonAnswer<bool> CRibbonController::GetPressed(std::u16string_view id) {
    if (host_ == nullptr) {
        return {};
    }
    const auto item = windows_.CurrentItem(false);
    if (!item) {
        return {};
    }
    const WindowOptions& options = item->Options();
    if (id == u"Veltrum_DataShowPane") {
        return {hr::kOk, options.showDataPane};
    }
    if (id == u"Veltrum_ProjectPane") {
        return {hr::kOk, options.showProjectPane};
    }
    if (id == u"Veltrum_ShowHighLightCell") {
        return {hr::kOk, options.showHighlight};
    }
    if (id == u"Veltrum_ShowCompleter") {
        return {hr::kOk, options.showCompleter};
    }
    if (id.starts_with(ribbon_id::kHistoryItemPrefix)) {
        const auto index = HistoryItemIndex(id);
        return {hr::kOk, index && item->History().IsCurrent(*index)};
    }
    return {hr::kFalse, false};
}

RibbonAnswer<std::u16string> CRibbonController::GetContent(std::u16string_view id) {
    if (host_ == nullptr || id != ribbon_id::kHistory) {
        return {};
    }
    const auto item = windows_.CurrentItem(false);
    if (!item) {
        return {};
    }
    std::u16string items = item->History().MenuItems();
    if (items.empty()) {
        return {};
    }
    std::u16string content(kRibbonMenuOpen);
    content += items;
    content += kMenuClose;
    return {hr::kOk, std::move(content)};
}

}  // namespace gridmate
