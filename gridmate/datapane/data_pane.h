// The Data Pane: Cellpeek's control in an Office custom task pane, one per Excel main window.
//
// DataPaneState is the window's pane (its role IDataPaneState is what window tracking drives):
// made on the first request to show it, filled with the cells of the selected row (a title, the
// displayed value and the formula of each), the selected cell marked current. It listens to the
// control (the row buttons step the selection, a clicked item selects its cell) and to the pane
// (closing it from its own close box unchecks the ribbon's check box, a new dock position is
// remembered in the settings).
//
// Everything crosses late-bound: the task-pane factory, the pane and the control are automation
// objects reached by their member ids, so the whole bridge runs on the simulated Excel in the
// native tests. What only Windows can do comes through DataPanePlatform, set by the wiring before
// the add-in connects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_roles.h"

namespace gridmate {

inline constexpr std::u16string_view kDataPaneProgId = u"Cellpeek.CellpeekCtrl";
// The pane's id: its events name it, and its dock position is kept under "TaskPane\\" + id.
inline constexpr std::u16string_view kDataPaneId = u"ID_DataShowPane";
inline constexpr std::u16string_view kDataPaneDockKey = u"TaskPane\\ID_DataShowPane";
inline constexpr std::u16string_view kDataPaneRibbonId = u"Veltrum_DataShowPane";
inline constexpr std::int32_t kDefaultDockPosition = 3;

// Members of the Office task-pane objects.
namespace ctp {
inline constexpr DispId kCreateCtp = 1;  // ICTPFactory.CreateCTP(ProgID, title, window)
inline constexpr DispId kVisible = 3;
inline constexpr DispId kContentControl = 4;
inline constexpr DispId kDockPosition = 7;
// _CustomTaskPaneEvents
inline constexpr DispId kVisibleStateChange = 1;
inline constexpr DispId kDockPositionStateChange = 2;
}  // namespace ctp

// Members of the control's dispatch interface and its events.
namespace cellpeek {
inline constexpr DispId kIsShowEmptyData = 6;
inline constexpr DispId kAddDataItem = 7;  // (key, title, value, formula, insert in front)
inline constexpr DispId kClearAllDataItems = 8;
inline constexpr DispId kSetCurrentDataItem = 9;  // (key)
inline constexpr DispId kPrevLineClicked = 1;
inline constexpr DispId kNextLineClicked = 2;
inline constexpr DispId kUpdateData = 3;
inline constexpr DispId kCurrentChanged = 4;  // (key)
}  // namespace cellpeek

// What the Data Pane needs of the platform. Both members may be empty.
struct DataPanePlatform {
    // Registers the control's module for the current user; true when it did.
    std::function<bool()> registerModule;
    // The pane handed back by the factory, as a handle whose Advise reaches the pane's own events
    // (Windows: _CustomTaskPaneEvents). Empty: the pane as it came.
    std::function<DispatchRef(const DispatchRef& pane)> paneEvents;
};

// The process-wide platform, read when a pane is made or the module registered.
void SetDataPanePlatform(DataPanePlatform platform);

// The module is registered at most once per process; tests start over with this.
void ForgetDataPaneRegistration();

// The number of columns of a row the pane lists before it jumps to the selected column.
inline constexpr std::size_t kListedColumnsBeforeJump = 48;
inline constexpr std::int32_t kJumpBeyondColumn = 50;

class DataPaneState final : public IDataPaneState {
  public:
    DataPaneState(CWindowItem& item, IFeatureHost& host);
    // Breaks both event connections and lets go of the pane and the control; the pane itself is
    // not deleted.
    ~DataPaneState() override;
    DataPaneState(const DataPaneState&) = delete;
    DataPaneState& operator=(const DataPaneState&) = delete;

    // IDataPaneState
    bool PaneExists() override { return static_cast<bool>(pane_); }
    bool CreatePane() override;
    void SetPaneVisible(bool shown) override;
    void ClearPaneItems() override;
    void RefreshPane(const DispatchRef& sheet, const DispatchRef& target, std::int32_t row,
                     std::int32_t column) override;
    void RegisterPaneModule() override;

    // Lists the cells of the row on the sheet; the selected column is always listed.
    void FillPane(const DispatchRef& sheet, std::int32_t row, std::int32_t column);
    // Marks the item of the target current.
    void MarkCurrent(const DispatchRef& target);

    const DispatchRef& Pane() const { return pane_; }
    const DispatchRef& Control() const { return control_; }
    const std::set<std::int32_t>& ListedColumns() const { return listed_; }

  private:
    class Relay;
    void OnControlEvent(DispId event, std::span<Variant> args);
    void OnPaneEvent(DispId event);
    void Disconnect();
    // Fills the pane from the selection of the window in front.
    void FillFromSelection();

    CWindowItem& item_;
    IFeatureHost& host_;
    DispatchRef pane_;
    DispatchRef paneEvents_;  // the handle the pane's connection was made through
    DispatchRef control_;
    std::shared_ptr<Relay> controlRelay_;
    std::shared_ptr<Relay> paneRelay_;
    std::uint32_t controlCookie_ = 0;
    std::uint32_t paneCookie_ = 0;
    // The row last listed, on which sheet, and the columns listed for it.
    std::int32_t row_ = -1;
    DispatchRef sheet_;
    std::set<std::int32_t> listed_;
};

// Registers the Data Pane's window state.
void RegisterDataPane(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
