/*
 * Builds the ribbon's fixed control table of ids, resource labels and image ids, and answers the
 * ribbon's callbacks. Labels and images come from that table. Action, enabled, pressed and content
 * answers go to the command a feature registered for the id. Those four answer S_FALSE with no
 * value until Connect supplies a host, while labels and images never need one.
 */
#include "gridmate/core/tracking/ribbon_controller.h"

#include "gridmate/resources/string_table.h"

namespace gridmate {
namespace {

// Label for any id the table lacks; the tests expect it for an empty id and for ids that differ
// from a table entry by case, spelling or a trailing space.
constexpr std::u16string_view kUnknownLabel = u"?";

}  // namespace

CRibbonController::CRibbonController(WindowRegistry& windows, const FeatureSet& features)
    : windows_(windows), features_(features) {
    // Each Add pairs a control id with a string-table label and an image id, where 0 means no
    // image. The id must match the ribbon XML exactly, because lookups compare whole ids
    // case-sensitively. Several ids share a label or an image.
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

// Labels are read from the string resources once, at construction; a second Add with the same id
// would replace the earlier item.
void CRibbonController::Add(std::u16string_view id, int labelId, std::int32_t imageId) {
    auto item = std::make_shared<RibbonItem>();
    item->id = id;
    item->label = ResourceString(labelId);
    item->imageId = imageId;
    items_[item->id] = std::move(item);
}

const RibbonItem* CRibbonController::Find(std::u16string_view id) const {
    // items_ uses std::less<>, so the string_view is looked up without building a u16string.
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
    // An empty id is dropped instead of being passed to the ribbon.
    if (ribbon_ != nullptr && !id.empty()) {
        ribbon_->InvalidateControl(id);
    }
}

HResult CRibbonController::OnAction(std::u16string_view id, bool pressed) {
    if (host_ == nullptr) {
        return hr::kFalse;
    }
    // An id without a command, or a command without an action, still returns S_OK, so the click is
    // simply ignored.
    if (const RibbonCommand* command = features_.FindCommand(id); command && command->action) {
        command->action(id, pressed);
    }
    return hr::kOk;
}

RibbonAnswer<bool> CRibbonController::GetEnabled(std::u16string_view id) {
    if (host_ == nullptr) {
        return {};
    }
    if (const RibbonCommand* command = features_.FindCommand(id); command && command->enabled) {
        return command->enabled(id);
    }
    // Default for ids that no feature answers: enabled, with S_OK.
    return {hr::kOk, true};
}

RibbonAnswer<bool> CRibbonController::GetPressed(std::u16string_view id) {
    // With no Excel main window in front, pressed answers S_FALSE with no value before any command
    // is looked up.
    if (host_ == nullptr || !windows_.CurrentItem(false)) {
        return {};
    }
    if (const RibbonCommand* command = features_.FindCommand(id); command && command->pressed) {
        return command->pressed(id);
    }
    // Ids with no pressed callback get S_FALSE and false, as the test for Veltrum_Find checks.
    return {hr::kFalse, false};
}

RibbonAnswer<std::u16string> CRibbonController::GetContent(std::u16string_view id) {
    if (host_ == nullptr) {
        return {};
    }
    if (const RibbonCommand* command = features_.FindCommand(id); command && command->content) {
        return command->content(id);
    }
    // The default answer is S_FALSE with no value, the same as when disconnected.
    return {};
}

}  // namespace gridmate
