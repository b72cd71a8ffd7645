// CExcelEventImpl: the receiver of Excel's application events. It decides what each event sets
// off; the connection (IExcelEventTarget) carries out the steps that touch window state, the
// registered features hear of edits, renames, opened and saved workbooks, and the window's Data
// Pane and completer get their rows, sheets and workbooks. The COM side is the bridge's
// event sink: the connection advises this object on the application's DispatchRef.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // Drops the remembered places of one main window, when the add-in has state for it.
    virtual void ResetWindowState(WindowHandle mainWindow) = 0;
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

    // Every handler does nothing without a connection; no sheet of Excel is kept past one.
    void SetConnection(IExcelEventTarget* target) {
        target_ = target;
        seenSheets_.clear();
        closing_.reset();
    }

    // Dispatches by DISPID; nothing escapes into the event source.
    void OnEvent(DispId event, std::span<Variant> args) override;

    // Notices a sheet renamed on its tab: compares the sheet (the active sheet for an empty
    // handle) with the one last seen in the main window in front. Only the same sheet under
    // another name is a rename, told to that window once; either way the sheet is remembered.
    void RenameCheck(const DispatchRef& sheet);
    // The name last seen in the main window in front; empty when none was seen there.
    std::u16string LastSeenSheetName();

    void SheetSelectionChange(const DispatchRef& sheet, const DispatchRef& target);
    void SheetActivate(const DispatchRef& sheet);
    void SheetChange(const DispatchRef& sheet, const DispatchRef& target);
    void WorkbookOpened(const DispatchRef& workbook);
    // Another workbook or window came in front: the check runs on its active sheet, which the
    // window in front remembers from then on.
    void WorkbookActivated(const DispatchRef& workbook);
    // Excel may still keep the workbook open (the add-in or the user cancels at the save
    // prompt): the workbook is only noted as closing, with its windows.
    void WorkbookBeforeClose(const DispatchRef& workbook);
    // A workbook noted as closing is deactivated. When it was the only one open it closes now;
    // else the next event (the next workbook's activation) tells whether it is gone or the user
    // only went to another workbook after cancelling. Either way, once it is gone, the state of
    // its windows (and only theirs) is dropped.
    void WorkbookDeactivated(const DispatchRef& workbook);
    void WorkbookBeforeSave();
    void WorkbookAfterSave(const DispatchRef& workbook, bool success);

  private:
    // What the rename check last saw in one main window: the sheet, for its identity, and the
    // name it had then.
    struct SeenSheet {
        DispatchRef sheet;
        std::u16string name;
    };

    // The rename check on a known sheet; nothing without a window in front.
    void SeeSheet(const DispatchRef& sheet);
    DispatchRef ActiveSheetOf(const DispatchRef& workbook) const;

    IExcelEventTarget* target_ = nullptr;
    const FeatureSet& features_;
    // By main window: each window shows its own workbook and sheet.
    std::map<WindowHandle, SeenSheet> seenSheets_;
    // The workbook WorkbookBeforeClose named, with the main windows that showed it, until the
    // close goes on (its deactivation) or is seen to be cancelled (any other event).
    struct ClosingWorkbook {
        DispatchRef workbook;
        std::vector<WindowHandle> windows;
        bool deactivated = false;
    };
    // The event that arrived while a workbook was noted as closing.
    void FollowClose(DispId event);
    // The noted workbook is gone: drops the state of its windows.
    void WorkbookClosed();
    bool IsOpen(const DispatchRef& workbook) const;
    std::optional<ClosingWorkbook> closing_;
    // The window whose workbook is being saved, for the completer after the save.
    std::weak_ptr<CWindowItem> savingWindow_;
};

}  // namespace gridmate
