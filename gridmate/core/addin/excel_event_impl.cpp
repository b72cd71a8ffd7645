#include "gridmate/core/addin/excel_event_impl.h"

#include <algorithm>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/for_each_item.h"
#include "gridmate/core/tracking/window_roles.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

DispatchRef ObjectArg(std::span<Variant> args, std::size_t index) {
    return index < args.size() && args[index].IsObject() ? args[index].AsObject() : DispatchRef();
}

}  // namespace

void CExcelEventImpl::OnEvent(DispId event, std::span<Variant> args) {
    if (target_ == nullptr) {
        return;
    }
    // Excel's thread runs on after us: a failing step ends the handler quietly.
    try {
        if (closing_) {
            FollowClose(event);
        }
        switch (event) {
            case xl::event::kSheetSelectionChange:
                SheetSelectionChange(ObjectArg(args, 0), ObjectArg(args, 1));
                break;
            case xl::event::kSheetActivate:
                SheetActivate(ObjectArg(args, 0));
                break;
            case xl::event::kSheetDeactivate:
                RenameCheck(ObjectArg(args, 0));
                break;
            case xl::event::kSheetChange:
                SheetChange(ObjectArg(args, 0), ObjectArg(args, 1));
                break;
            case xl::event::kWorkbookOpen:
            case xl::event::kNewWorkbook:
                WorkbookOpened(ObjectArg(args, 0));
                break;
            case xl::event::kWorkbookActivate:
            case xl::event::kWindowActivate:
                WorkbookActivated(ObjectArg(args, 0));
                break;
            case xl::event::kWorkbookBeforeClose:
                WorkbookBeforeClose(ObjectArg(args, 0));
                break;
            case xl::event::kWorkbookDeactivate:
                WorkbookDeactivated(ObjectArg(args, 0));
                break;
            case xl::event::kWorkbookBeforeSave:
                WorkbookBeforeSave();
                break;
            case xl::event::kWorkbookAfterSave:
                WorkbookAfterSave(ObjectArg(args, 0), args.size() > 1 && args[1].AsBool());
                break;
            default:
                // The other workbook and window events and 0xC07 need nothing.
                break;
        }
    } catch (...) {
    }
}

void CExcelEventImpl::RenameCheck(const DispatchRef& sheet) {
    if (target_ == nullptr) {
        return;
    }
    SeeSheet(sheet ? sheet : target_->Application().Get(xl::application::kActiveSheet).Object());
}

std::u16string CExcelEventImpl::LastSeenSheetName() {
    const auto window = target_ != nullptr ? target_->CurrentWindow() : nullptr;
    if (!window) {
        return {};
    }
    const auto it = seenSheets_.find(window->MainWindow());
    return it != seenSheets_.end() ? it->second.name : std::u16string();
}

void CExcelEventImpl::SeeSheet(const DispatchRef& sheet) {
    const auto window = target_->CurrentWindow();
    if (!window || !sheet) {
        return;
    }
    const std::u16string name = sheet.GetText(xl::worksheet::kName);
    // A failed read tells nothing: a sheet never has an empty name.
    if (name.empty()) {
        return;
    }
    SeenSheet& seen = seenSheets_[window->MainWindow()];
    // Another sheet object is another workbook or window in front, whatever the names say.
    const bool renamed = seen.sheet && seen.sheet.SameObject(sheet) && seen.name != name;
    // Remembered before the listeners run, so that what they set off is not reported again.
    std::u16string oldName = std::exchange(seen.name, name);
    seen.sheet = sheet;
    if (renamed) {
        features_.ForEachListener(
            [&](IFeatureEvents& f) { f.OnSheetRenamed(*window, name, oldName); });
    }
}

DispatchRef CExcelEventImpl::ActiveSheetOf(const DispatchRef& workbook) const {
    DispatchRef active = workbook.Get(xl::workbook::kActiveSheet).Object();
    return active ? active : target_->Application().Get(xl::application::kActiveSheet).Object();
}

void CExcelEventImpl::SheetSelectionChange(const DispatchRef& sheet, const DispatchRef& target) {
    if (target_ == nullptr) {
        return;
    }
    RenameCheck(sheet);
    // Our own large unions select cells on the way; those are not the user's places.
    if (WorksheetAccess::Instance().IsBusy()) {
        return;
    }
    std::int32_t row = 0;
    std::int32_t column = 0;
    if (!target.GetInt(xl::range::kRow, row) || !target.GetInt(xl::range::kColumn, column)) {
        return;
    }
    if (target_->PaneSync()) {
        if (const auto window = target_->CurrentWindow();
            window && window->Options().showDataPane) {
            if (IDataPaneState* pane = window->Find<IDataPaneState>()) {
                pane->RefreshPane(sheet, target, row, column);
            }
        }
    }
    target_->SelectionChanged(sheet, target);
}

void CExcelEventImpl::SheetActivate(const DispatchRef& sheet) {
    if (target_ == nullptr) {
        return;
    }
    target_->SheetActivated();
    SeeSheet(sheet);
}

void CExcelEventImpl::SheetChange(const DispatchRef& sheet, const DispatchRef& target) {
    // Whatever changed, cells read ahead in blocks are read again.
    WorksheetAccess::Instance().NoteSheetChange();
    if (target_ == nullptr) {
        return;
    }
    const auto window = target_->CurrentWindow();
    if (!window) {
        return;
    }
    const std::u16string sheetName = sheet.GetText(xl::worksheet::kName);
    const std::u16string address = WorksheetAccess::Instance().AddressText(target);
    features_.ForEachListener(
        [&](IFeatureEvents& f) { f.OnSheetChanged(*window, sheet, sheetName, address); });
    if (window->Options().showCompleter) {
        if (ICompleterState* completer = window->Find<ICompleterState>()) {
            completer->CompleterSheetChanged(sheet);
        }
    }
}

void CExcelEventImpl::WorkbookOpened(const DispatchRef& workbook) {
    if (target_ == nullptr) {
        return;
    }
    target_->ResetWindowState();
    target_->EnsureWindowState();
    SeeSheet(ActiveSheetOf(workbook));
    if (const auto window = target_->CurrentWindow()) {
        if (ICompleterState* completer = window->Find<ICompleterState>()) {
            completer->FeedCompleter(workbook);
        }
        features_.ForEachListener(
            [&](IFeatureEvents& f) { f.OnWorkbookOpened(*window, workbook); });
    }
}

void CExcelEventImpl::WorkbookActivated(const DispatchRef& workbook) {
    if (target_ != nullptr) {
        SeeSheet(ActiveSheetOf(workbook));
    }
}

void CExcelEventImpl::WorkbookBeforeClose(const DispatchRef& workbook) {
    if (target_ == nullptr || !workbook) {
        return;
    }
    ClosingWorkbook closing{workbook, {}};
    const DispatchRef windows = workbook.Get(xl::workbook::kWindows).Object();
    ForEachItem(windows, xl::collection::kCount, [&](const DispatchRef& window) {
        // Window.Hwnd is the main window's handle in 32 bits, as handles are shared.
        std::int32_t handle = 0;
        if (window.GetInt(xl::window::kHwnd, handle) && handle != 0) {
            closing.windows.push_back(
                static_cast<WindowHandle>(static_cast<std::uint32_t>(handle)));
        }
    });
    closing_ = std::move(closing);
}

void CExcelEventImpl::FollowClose(DispId event) {
    // The closing workbook's window and the workbook itself are deactivated in turn.
    if (event == xl::event::kWorkbookDeactivate || event == xl::event::kWindowDeactivate) {
        return;
    }
    if (closing_->deactivated && !IsOpen(closing_->workbook)) {
        WorkbookClosed();
    }
    // Else Excel raised something between WorkbookBeforeClose and the deactivation: the close
    // was cancelled.
    closing_.reset();
}

void CExcelEventImpl::WorkbookDeactivated(const DispatchRef& workbook) {
    if (target_ == nullptr || !closing_ || !closing_->workbook.SameObject(workbook)) {
        closing_.reset();
        return;
    }
    closing_->deactivated = true;
    std::int32_t open = 0;
    const DispatchRef workbooks = target_->Application().Get(xl::application::kWorkbooks).Object();
    if (workbooks.GetInt(xl::collection::kCount, open) && open <= 1) {
        // No other workbook to go to: the deactivation is the close.
        WorkbookClosed();
        closing_.reset();
    }
}

bool CExcelEventImpl::IsOpen(const DispatchRef& workbook) const {
    bool found = false;
    const DispatchRef workbooks = target_->Application().Get(xl::application::kWorkbooks).Object();
    const bool read = ForEachItem(workbooks, xl::collection::kCount, [&](const DispatchRef& item) {
        found = found || item.SameObject(workbook);
    });
    // When the workbooks cannot be read, the state is kept: nothing is lost.
    return found || !read;
}

void CExcelEventImpl::WorkbookClosed() {
    const ClosingWorkbook& closing = *closing_;
    if (closing.windows.empty()) {
        // Its windows could not be told: the one in front showed the closing workbook.
        target_->ResetWindowState();
    }
    for (const WindowHandle window : closing.windows) {
        target_->ResetWindowState(window);
    }
    // The closed workbook's sheets are not kept; a window that showed one sees afresh.
    std::erase_if(seenSheets_, [&](const auto& entry) {
        return std::find(closing.windows.begin(), closing.windows.end(), entry.first) !=
                   closing.windows.end() ||
               entry.second.sheet.Get(xl::worksheet::kParent).Object().SameObject(closing.workbook);
    });
}

void CExcelEventImpl::WorkbookBeforeSave() {
    if (target_ != nullptr) {
        savingWindow_ = target_->CurrentWindow();
    }
}

void CExcelEventImpl::WorkbookAfterSave(const DispatchRef& workbook, bool success) {
    if (target_ == nullptr || !success) {
        return;
    }
    // The window in front when it has a completer, else the one that started the save.
    std::shared_ptr<CWindowItem> window = target_->CurrentWindow();
    const auto hasCompleter = [](const CWindowItem& item) {
        ICompleterState* completer = item.Find<ICompleterState>();
        return completer != nullptr && completer->CompleterExists();
    };
    if (!window || !hasCompleter(*window)) {
        if (auto saving = savingWindow_.lock()) {
            window = std::move(saving);
        }
    }
    if (window) {
        const std::u16string fullName = workbook.GetText(xl::workbook::kFullName);
        if (ICompleterState* completer = window->Find<ICompleterState>()) {
            completer->CompleterWorkbookSaved(fullName);
        }
        features_.ForEachListener([&](IFeatureEvents& f) { f.OnWorkbookSaved(*window, fullName); });
    }
}

}  // namespace gridmate
