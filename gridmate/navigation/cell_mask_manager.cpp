/*
 * Keeps one mark per bookmarked cell in a map ordered by "sheet:address" key; every edit sets a
 * dirty flag. Attach makes the flag and tint overlays through the factory given at construction,
 * and later calls reach Excel through the owner's application. Redraw moves both overlays onto the
 * grid and filters marks by active sheet and visible rows and columns before asking Excel for any
 * cell. It then turns each remaining mark into a screen rectangle and sends flag kinds to one
 * overlay and the rest to the other.
 */
#include "gridmate/navigation/cell_mask_manager.h"

#include <cmath>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

// The flag overlay always uses this full opacity; only the tints follow the configurable value.
constexpr std::int32_t kOpaque = 100;

bool IsFlag(BookmarkKind kind) {
    return kind == BookmarkKind::FlagBlue || kind == BookmarkKind::FlagRed;
}

// Truncates toward zero, so 63.9 becomes 63.
std::int32_t Pixels(double value) {
    return static_cast<std::int32_t>(value);
}

// The first and last visible row and column of a window; false when Excel cannot tell.
struct VisibleCells {
    RowColumn first;
    RowColumn last;
    bool Contains(std::int32_t row, std::int32_t column) const {
        return row >= first.row && row <= last.row && column >= first.column &&
               column <= last.column;
    }
};

// Counts the rows and columns of the visible range, then reads its top-left Item(1,1) and
// bottom-right Item(rows, columns). For a view of rows 1 to 29 and columns A to P, that gives
// first (1,1) and last (29,16). A missing range or a count below 1 fails.
bool ReadVisibleCells(const DispatchRef& window, VisibleCells& out) {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    const DispatchRef visible = window.Get(xl::window::kVisibleRange).Object();
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    if (!visible || !visible.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows) ||
        !visible.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns) || rows < 1 ||
        columns < 1) {
        return false;
    }
    out.first =
        access.RowColumnOf(visible.Get(xl::range::kItem, {Variant(1), Variant(1)}).Object());
    out.last = access.RowColumnOf(
        visible.Get(xl::range::kItem, {Variant(rows), Variant(columns)}).Object());
    return out.first.ok && out.last.ok;
}

}  // namespace

// For example, ("Sheet1", "$A$1") gives "Sheet1:$A$1".
std::u16string CCellMaskManager::Key(std::u16string_view sheet, std::u16string_view address) {
    std::u16string key(sheet);
    key += u':';
    key += address;
    return key;
}

void CCellMaskManager::Attach(IAddinHost* owner) {
    owner_ = owner;
    if (owner == nullptr) {
        flags_.reset();
        colours_.reset();
        return;
    }
    // Overlays are made only when none exist yet. If either one fails, both are dropped, so Redraw
    // never finds just one.
    if (factory_ && !flags_) {
        flags_ = factory_(mainWindow_, kFlagOverlayName);
        colours_ = factory_(mainWindow_, kColourOverlayName);
        if (!flags_ || !colours_) {
            flags_.reset();
            colours_.reset();
            return;
        }
        flags_->SetOpacity(kOpaque);
        colours_->SetOpacity(colourOpacity_);
    }
}

void CCellMaskManager::SetColourOpacity(std::int32_t percent) {
    // Stored even without overlays, so a later Attach applies it.
    colourOpacity_ = percent;
    if (colours_) {
        colours_->SetOpacity(percent);
    }
}

void CCellMaskManager::AddMark(BookmarkKind kind, std::uint32_t colour, std::u16string_view address,
                               std::u16string_view sheet, std::int32_t row, std::int32_t column) {
    auto mark = std::make_shared<CMaskCellData>();
    mark->address = address;
    mark->sheetName = sheet;
    mark->row = row;
    mark->column = column;
    mark->kind = kind;
    mark->colour = colour;
    // emplace leaves an existing key untouched, which is why callers remove a mark before
    // replacing it.
    marks_.emplace(Key(sheet, address), std::move(mark));
    dirty_ = true;
}

void CCellMaskManager::RemoveMark(std::u16string_view address, std::u16string_view sheet) {
    marks_.erase(Key(sheet, address));
    dirty_ = true;
}

// A kind is compared as its integer value; 0 matches every mark.
void CCellMaskManager::RemoveMarksOfKind(std::int32_t kind) {
    std::erase_if(marks_, [kind](const auto& entry) {
        return kind == 0 || static_cast<std::int32_t>(entry.second->kind) == kind;
    });
    dirty_ = true;
}

void CCellMaskManager::SheetNameChange(std::u16string_view newName, std::u16string_view oldName) {
    if (newName == oldName) {
        return;
    }
    std::map<std::u16string, std::shared_ptr<CMaskCellData>> renamed;
    for (auto it = marks_.begin(); it != marks_.end();) {
        if (it->second->sheetName == oldName) {
            it->second->sheetName = newName;
            renamed.emplace(Key(newName, it->second->address), it->second);
            // erase returns the next iterator, so the loop can remove entries while walking the
            // map. The renamed entries are gathered under their new keys and merged back
            // afterwards.
            it = marks_.erase(it);
        } else {
            ++it;
        }
    }
    // A mark already filed under the new name (the same cell of a same-named sheet) stays.
    marks_.merge(renamed);
    dirty_ = true;
}

void CCellMaskManager::Redraw() {
    // Skips when detached or without overlays. It also skips when nothing changed and there is
    // nothing to draw, so an emptied mask still repaints once to clear the overlays.
    if (owner_ == nullptr || !flags_ || !colours_ || (!dirty_ && marks_.empty())) {
        return;
    }
    const DispatchRef application = owner_->Application();
    if (!application) {
        return;
    }
    // Cleared before any Excel call. Because an empty mask stops here once this flag is false, a
    // failure after this point is not retried for an empty mask.
    dirty_ = false;
    const DispatchRef window = application.Get(xl::application::kActiveWindow).Object();
    if (!window) {
        return;
    }
    WorksheetAccess& access = WorksheetAccess::Instance();
    const ScreenRect grid = access.GridScreenRect(window, false);
    // The overlays move only when Excel reports the grid rectangle; otherwise they stay where they
    // were.
    if (grid.ok) {
        for (IMaskOverlay* overlay : {flags_.get(), colours_.get()}) {
            overlay->Move(Pixels(grid.x), Pixels(grid.y), Pixels(grid.width), Pixels(grid.height));
        }
    }
    flags_->ClearRects();
    colours_->ClearRects();

    // A window in panes shows the cells of every pane (frozen rows and columns too); each mark is
    // placed through the pane that shows it.
    const WindowPanes panes = marks_.empty() ? WindowPanes{} : access.ReadPanes(window);
    VisibleCells visible;
    // When the window has no split panes and its visible range cannot be read, no rectangles are
    // added. Both overlays are still cleared, shown and repainted.
    if (!marks_.empty() && (panes.Split() || ReadVisibleCells(window, visible))) {
        const DispatchRef sheet = application.Get(xl::application::kActiveSheet).Object();
        const std::u16string sheetName = sheet.GetText(xl::worksheet::kName);
        // The map is walked in key order, so "Sheet1:$A$1" is added before "Sheet1:$C$3".
        for (const auto& [key, mark] : marks_) {
            const bool inView = panes.Split() ? panes.AnyShows(mark->row, mark->column)
                                              : visible.Contains(mark->row, mark->column);
            // This filter uses only stored row and column numbers, so marks out of view or on
            // other sheets cost no Excel calls.
            if (mark->sheetName != sheetName || !inView) {
                continue;
            }
            const DispatchRef cell = access.RangeByAddress(mark->address, sheet);
            const ScreenRect r = cell ? access.CellScreenRect(cell, panes) : ScreenRect{};
            if (!r.ok) {
                continue;
            }
            const MaskRect rect{Pixels(r.x),
                                Pixels(r.y),
                                Pixels(r.width),
                                Pixels(r.height),
                                static_cast<std::int32_t>(mark->kind),
                                mark->colour};
            (IsFlag(mark->kind) ? flags_ : colours_)->AddRect(rect);
        }
    }
    // The tints are shown and painted first and the flags after them.
    colours_->Show();
    colours_->Repaint();
    flags_->Show();
    flags_->Repaint();
}

}  // namespace gridmate
