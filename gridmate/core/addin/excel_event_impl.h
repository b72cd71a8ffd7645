// CExcelEventImpl: the receiver of Excel's application events. It decides what each event sets
// off; the connection (IExcelEventTarget) carries out the steps that touch window state, the
// registered features hear of edits, renames, opened and saved workbooks, and the window's Data
// Pane and completer get their rows, sheets and workbooks. The COM side is the bridge's
// event sink: the connection advises this object on the application's DispatchRef.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_item.h"

namespace gridmate {

// The connected add-in, as the event sink sees it.
class IExcelEventTarget {
  public:
    virtual ~IExcelEventTarget() = default;

    virtual DispatchRef Application() const = 0;
    // The state of the main window in front; none when it has none yet.
    virtual std::shared_ptr<CWindowItem> CurrentWindow() = 0;
    // Creates the state of the main window in front when it has none.
    virtual void EnsureWindowState() = 0;
    // Drops the remembered places of the window in front.
    virtual void ResetWindowState() = 0;
    virtual void SelectionChanged(const DispatchRef& sheet, const DispatchRef& target) = 0;
    virtual void SheetActivated() = 0;
    // False only while the Data Pane itself moves the selection.
    virtual bool PaneSync() const = 0;
};

class CExcelEventImpl final : public IEventSink {
  public:
    explicit CExcelEventImpl(const FeatureSet& features) : features_(features) {}
    CExcelEventImpl(const CExcelEventImpl&) = delete;
    CExcelEventImpl& operator=(const CExcelEventImpl&) = delete;

    // Every handler does nothing without a connection.
    void SetConnection(IExcelEventTarget* target) { target_ = target; }

    // Dispatches by DISPID; nothing escapes into the event source.
    void OnEvent(DispId event, std::span<Variant> args) override;

    // Notices a sheet renamed on its tab: compares the sheet's name (the active sheet's for an
    // empty handle) with the last one seen and tells the window in front when it changed.
    void RenameCheck(const DispatchRef& sheet);
    const std::u16string& LastSeenSheetName() const { return lastSheetName_; }

    void SheetSelectionChange(const DispatchRef& sheet, const DispatchRef& target);
    void SheetActivate(const DispatchRef& sheet);
    void SheetChange(const DispatchRef& sheet, const DispatchRef& target);
    void WorkbookOpened(const DispatchRef& workbook);
    void WorkbookBeforeClose();
    void WorkbookBeforeSave();
    void WorkbookAfterSave(const DispatchRef& workbook, bool success);

  private:
    IExcelEventTarget* target_ = nullptr;
    const FeatureSet& features_;
    std::u16string lastSheetName_;
    // The window whose workbook is being saved, for the completer after the save.
    std::weak_ptr<CWindowItem> savingWindow_;
};

}  // namespace gridmate
