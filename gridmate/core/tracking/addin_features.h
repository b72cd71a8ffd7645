// The features that window tracking and the ribbon reach but do not own: tool windows,
// bookmarks, the highlight, the cell mask, the Data Pane, the completer, keyboard
// pre-translation, shortcuts and cell geometry. Every member has a do-nothing default, so a
// feature can arrive by overriding its members without touching the routing that calls them.
//
// Members taking a CWindowItem act on that window's objects; the implementation keeps them
// with (or in) the item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

class CWindowItem;

// A bookmark's look.
enum class BookmarkKind : std::int32_t { BlueFlag = 1, RedFlag = 2, Overlay = 3 };

class IAddinFeatures {
  public:
    virtual ~IAddinFeatures() = default;

    // Tool windows: each call opens a new modeless one.
    virtual void OpenTextDialog() {}
    virtual void OpenShortcutsDialog() {}
    virtual void OpenFindDialog() {}
    virtual void OpenSelectionHelper() {}
    virtual void OpenModifySelection() {}
    virtual void OpenAboutBox() {}
    // On the application's active cell: its formula, else its value text, its address and sheet.
    virtual void OpenFormulaEditor() {}
    // Modal; true when the user closed it with OK.
    virtual bool RunOptionsDialog() { return false; }
    // The vendor's home page with the query "?app", in the user's browser.
    virtual void OpenWebPage() {}

    // Bookmarks. BookmarkCount is empty when the window has no bookmarks object.
    virtual std::optional<std::int32_t> BookmarkCount(CWindowItem&) { return std::nullopt; }
    virtual void AddBookmark(CWindowItem&, BookmarkKind, std::uint32_t /*color*/) {}
    virtual void DeleteBookmarkAtSelection(CWindowItem&) {}
    virtual void DeleteAllBookmarks(CWindowItem&) {}
    virtual void ShowBookmarkList(CWindowItem&) {}
    virtual void GoToBookmark(CWindowItem&, bool /*next*/) {}
    virtual void BookmarksSelectionChanged(CWindowItem&, const std::u16string& /*sheetName*/,
                                           const std::u16string& /*address*/) {}
    // A cell of the sheet was edited (SheetChange).
    virtual void BookmarksSheetChanged(CWindowItem&, const std::u16string& /*sheetName*/,
                                       const std::u16string& /*address*/) {}
    // A sheet was renamed on its tab: bookmarks, cell mask and completer follow the new name.
    virtual void SheetRenamed(CWindowItem&, const std::u16string& /*newName*/,
                              const std::u16string& /*oldName*/) {}

    // The per-window objects of a new item: the cell mask with its initial opacity.
    virtual void InitWindow(CWindowItem&, std::int32_t /*bookmarkOpacity*/) {}
    // Cell mask opacity and the highlight's look from the item's options.
    virtual void ApplyAppearance(CWindowItem&) {}

    // Highlight. HighlightVisible is empty when the window has no highlight window.
    virtual void CreateHighlight(CWindowItem&) {}
    virtual std::optional<bool> HighlightVisible(CWindowItem&) { return std::nullopt; }
    virtual void ShowHighlight(CWindowItem&, bool /*shown*/) {}
    // Moves the bands to the cell (an empty handle: no cell).
    virtual void UpdateHighlight(CWindowItem&, const DispatchRef& /*cell*/) {}

    virtual void RedrawCellMask(CWindowItem&) {}
    // Removes every mark of the window's cell mask.
    virtual void ClearCellMask(CWindowItem&) {}

    // Data Pane.
    virtual bool HasDataPane(CWindowItem&) { return false; }
    virtual bool CreateDataPane(CWindowItem&) { return false; }
    virtual void SetDataPaneVisible(CWindowItem&, bool) {}
    virtual void ClearDataPaneItems(CWindowItem&) {}
    // The selection moved to row and column (1-based) of target on sheet.
    virtual void RefreshDataPane(CWindowItem&, const DispatchRef& /*sheet*/,
                                 const DispatchRef& /*target*/, std::int32_t /*row*/,
                                 std::int32_t /*column*/) {}
    virtual void RegisterDataPaneModule() {}

    // Completer: on creates it and feeds it the active workbook; off destroys nothing.
    virtual void SwitchCompleter(CWindowItem&, bool /*on*/) {}
    virtual bool CompleterExists(CWindowItem&) { return false; }
    virtual bool CompleterConsumesKey(CWindowItem&, std::uintptr_t /*wParam*/,
                                      std::intptr_t /*lParam*/) {
        return false;
    }
    // What the completer hears of Excel: a workbook opened or created, a sheet edited, a
    // workbook saved under its full name.
    virtual void CompleterFeedWorkbook(CWindowItem&, const DispatchRef& /*workbook*/) {}
    virtual void CompleterSheetChanged(CWindowItem&, const DispatchRef& /*sheet*/) {}
    virtual void CompleterWorkbookSaved(CWindowItem&, const std::u16string& /*fullName*/) {}

    // Keyboard: the UI framework's pre-translation (tooltips, accelerators) and the additional
    // shortcuts. Each true means the message was taken.
    virtual bool PreTranslateMessage(const HookMessage&) { return false; }
    virtual bool DispatchShortcut(const HookMessage&) { return false; }

    // Screen pixel of the range's top-left corner, when it is on screen.
    virtual std::optional<ScreenPoint> CellScreenTopLeft(const DispatchRef&) {
        return std::nullopt;
    }
};

// A features object that does nothing, for builds and tests without them.
IAddinFeatures& NoFeatures();

}  // namespace gridmate
