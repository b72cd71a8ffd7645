#include "gridmate/core/addin/excel_event_impl.h"

#include "gridmate/core/automation/excel_dispids.h"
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
            case xl::event::kWorkbookBeforeClose:
                WorkbookBeforeClose();
                break;
            case xl::event::kWorkbookBeforeSave:
                WorkbookBeforeSave();
                break;
            case xl::event::kWorkbookAfterSave:
                WorkbookAfterSave(ObjectArg(args, 0), args.size() > 1 && args[1].AsBool());
                break;
            default:
                // WindowActivate, the workbook and window events and 0xC07 need nothing.
                break;
        }
    } catch (...) {
    }
}

void CExcelEventImpl::RenameCheck(const DispatchRef& sheet) {
    if (target_ == nullptr || lastSheetName_.empty()) {
        return;
    }
    const DispatchRef named =
        sheet ? sheet : target_->Application().Get(xl::application::kActiveSheet).Object();
    const std::u16string name = named.GetText(xl::worksheet::kName);
    // A failed read is no rename: a sheet never has an empty name.
    if (name.empty() || name == lastSheetName_) {
        return;
    }
    if (const auto window = target_->CurrentWindow()) {
        features_.ForEachListener(
            [&](IFeatureEvents& f) { f.OnSheetRenamed(*window, name, lastSheetName_); });
    }
    lastSheetName_ = name;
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
    lastSheetName_ = sheet.GetText(xl::worksheet::kName);
}

void CExcelEventImpl::SheetChange(const DispatchRef& sheet, const DispatchRef& target) {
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
    DispatchRef active = workbook.Get(xl::workbook::kActiveSheet).Object();
    if (!active) {
        active = target_->Application().Get(xl::application::kActiveSheet).Object();
    }
    lastSheetName_ = active.GetText(xl::worksheet::kName);
    if (const auto window = target_->CurrentWindow()) {
        if (ICompleterState* completer = window->Find<ICompleterState>()) {
            completer->FeedCompleter(workbook);
        }
        features_.ForEachListener(
            [&](IFeatureEvents& f) { f.OnWorkbookOpened(*window, workbook); });
    }
}

void CExcelEventImpl::WorkbookBeforeClose() {
    if (target_ != nullptr) {
        target_->ResetWindowState();
    }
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
