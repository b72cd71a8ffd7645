/*
 * Keeps, for one Excel window, a custom task pane that lists the cells of the selected row.
 * CreatePane makes the pane through the owner's task pane factory, docks it where the settings say
 * and advises two Relay sinks, one on the content control and one on the pane. RefreshPane lists
 * the row with FillPane only when the row, the sheet or the listed columns no longer match, then
 * marks the selected cell. Events from the control move the active cell, and events from the pane
 * update the window's option and the stored dock position. RegisterDataPane gives every window
 * item its own DataPaneState through the FeatureSet.
 */
#include "gridmate/datapane/data_pane.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/resources/string_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

// Column numbers above this are treated as not an address.
constexpr std::int32_t kLastSheetColumn = 16384;
// The row is read in blocks of this many columns: the walk rarely goes far, and a sheet whose
// used range is very wide does not make every selection read the whole row.
constexpr std::int32_t kColumnsPerBlock = 256;

// Shared by every DataPaneState; SetDataPanePlatform replaces it for all of them.
DataPanePlatform& Platform() {
    static DataPanePlatform platform;
    return platform;
}

// Process-wide, so RegisterPaneModule runs the platform's registration at most once until
// ForgetDataPaneRegistration clears it.
bool& Registered() {
    static bool registered = false;
    return registered;
}

// Bijective base 26: for 28, (28-1)%26 gives 'B', then c becomes 1 and gives 'A', so the result is
// "AB". Zero or a negative column gives an empty string.
std::u16string ColumnLetters(std::int32_t column) {
    std::u16string letters;
    for (std::int32_t c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    }
    return letters;
}

// RowAddress(5, 2, 4) gives "$B$5:$D$5", one row spanning columns B to D.
std::u16string RowAddress(std::int32_t row, std::int32_t first, std::int32_t last) {
    const std::u16string number = AsciiToU16(std::to_string(row));
    return u"$" + ColumnLetters(first) + u"$" + number + u":$" + ColumnLetters(last) + u"$" +
           number;
}

// The last column of an absolute area address ("$B$5:$D$6" gives 4); 0 when there is none.
std::int32_t LastColumnOf(std::u16string_view address) {
    // A single-cell address has no colon and so has no last column here.
    const std::size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos) {
        return 0;
    }
    std::int32_t column = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        const char16_t ch = address[i];
        if (ch == u'$') {
            continue;
        }
        // The row digits after the letters end the column part.
        if (ch < u'A' || ch > u'Z') {
            break;
        }
        column = column * 26 + (ch - u'A' + 1);
        // Also keeps the running value from growing on a long run of letters.
        if (column > kLastSheetColumn) {
            return 0;
        }
    }
    return column;
}

std::u16string WithoutDollars(std::u16string text) {
    std::erase(text, u'$');
    return text;
}

// The pane-sync flag is off for the length of a scope.
class PaneSyncOff {
  public:
    // Pane sync is switched on again on leaving the scope, whether it ends normally or by an
    // exception.
    explicit PaneSyncOff(IFeatureHost& host) : host_(host) { host_.SetPaneSync(false); }
    ~PaneSyncOff() { host_.SetPaneSync(true); }
    PaneSyncOff(const PaneSyncOff&) = delete;
    PaneSyncOff& operator=(const PaneSyncOff&) = delete;

  private:
    IFeatureHost& host_;
};

}  // namespace

// Hands the events of the control or of the pane to the state while it lives.
class DataPaneState::Relay final : public IEventSink {
  public:
    // control chooses the handler: true for the content control's events, false for the pane's.
    Relay(DataPaneState* state, bool control) : state_(state), control_(control) {}
    // Event sources may still hold the shared relay after the state is gone; once detached,
    // OnEvent drops every event.
    void Detach() { state_ = nullptr; }
    void OnEvent(DispId event, std::span<Variant> args) override {
        if (state_ == nullptr) {
            return;
        }
        if (control_) {
            state_->OnControlEvent(event, args);
        } else {
            state_->OnPaneEvent(event);
        }
    }

  private:
    DataPaneState* state_;
    const bool control_;
};

void SetDataPanePlatform(DataPanePlatform platform) {
    Platform() = std::move(platform);
}

void ForgetDataPaneRegistration() {
    Registered() = false;
}

DataPaneState::DataPaneState(CWindowItem& item, IFeatureHost& host) : item_(item), host_(host) {}

DataPaneState::~DataPaneState() {
    Disconnect();
}

// Each relay is detached before Unadvise, so an event that arrives during or after Unadvise never
// reaches a state that is being torn down.
void DataPaneState::Disconnect() {
    if (controlRelay_) {
        controlRelay_->Detach();
        if (control_) {
            control_.get()->Unadvise(controlCookie_);
        }
        controlRelay_.reset();
    }
    if (paneRelay_) {
        paneRelay_->Detach();
        if (paneEvents_) {
            paneEvents_.get()->Unadvise(paneCookie_);
        }
        paneRelay_.reset();
    }
    paneEvents_.Reset();
    control_.Reset();
    pane_.Reset();
}

// Returns true at once when a pane already exists, and false when there is no owner, factory or
// active window. A cookie of 0 marks a failed Advise. The !controlRelay_ check keeps a pane from
// getting a second pair of sinks.
bool DataPaneState::CreatePane() {
    IAddinHost* owner = item_.Owner();
    if (pane_ || owner == nullptr) {
        return static_cast<bool>(pane_);
    }
    const DispatchRef factory = owner->TaskPaneFactoryObject();
    const DispatchRef window = owner->Application().Get(xl::application::kActiveWindow).Object();
    if (!factory || !window) {
        return false;
    }
    const InvokeResult made = factory.Call(
        ctp::kCreateCtp,
        {Variant(kDataPaneProgId), Variant(ResourceString(IDS_DATA_PANE_TITLE)), Variant(window)});
    DispatchRef pane = made.Object();
    if (!pane) {
        return false;
    }
    pane_ = std::move(pane);
    const std::int32_t dock =
        CSettingsStore::Instance().GetInt(kDataPaneDockKey, kDefaultDockPosition);
    pane_.Put(ctp::kDockPosition, Variant(dock));
    pane_.Put(ctp::kVisible, Variant(true));
    control_ = pane_.Get(ctp::kContentControl).Object();
    if (control_ && !controlRelay_) {
        controlRelay_ = std::make_shared<Relay>(this, true);
        if (Failed(control_.get()->Advise(controlRelay_, controlCookie_))) {
            controlCookie_ = 0;
        }
        paneRelay_ = std::make_shared<Relay>(this, false);
        // A platform hook may give another object to advise for pane events; otherwise the pane
        // itself is used.
        paneEvents_ = Platform().paneEvents ? Platform().paneEvents(pane_) : pane_;
        if (!paneEvents_ || Failed(paneEvents_.get()->Advise(paneRelay_, paneCookie_))) {
            paneCookie_ = 0;
        }
    }
    return true;
}

// The option is recorded before anything else, so it keeps the user's choice even when the pane
// can't be made. If the first CreatePane fails, the module is registered once and creation is
// tried again.
void DataPaneState::SetPaneVisible(bool shown) {
    item_.Options().showDataPane = shown;
    const bool existed = static_cast<bool>(pane_);
    if (shown && !pane_ && item_.Owner() != nullptr) {
        if (!CreatePane()) {
            RegisterPaneModule();
            if (!CreatePane()) {
                return;
            }
        }
    }
    if (!pane_) {
        return;
    }
    // A pane made in this call counts as not visible yet, so it is filled from the selection
    // straight away.
    bool wasVisible = false;
    if (existed) {
        const InvokeResult visible = pane_.Get(ctp::kVisible);
        wasVisible = visible.ok() && visible.value.IsBool() && visible.value.AsBool();
    }
    pane_.Put(ctp::kVisible, Variant(shown));
    // While hidden the pane was not kept up to date: a pane that comes up shows the selection.
    if (shown && !wasVisible) {
        FillFromSelection();
    }
}

// Setting row_ to -1 makes RefreshPane call FillPane, even when the selection is on the row listed
// last.
void DataPaneState::FillFromSelection() {
    IAddinHost* owner = item_.Owner();
    if (owner == nullptr) {
        return;
    }
    const DispatchRef target = WorksheetAccess::Instance().SelectedRange();
    const DispatchRef sheet = owner->Application().Get(xl::application::kActiveSheet).Object();
    std::int32_t row = 0;
    std::int32_t column = 0;
    if (!target || !sheet || !target.GetInt(xl::range::kRow, row) ||
        !target.GetInt(xl::range::kColumn, column)) {
        return;
    }
    row_ = -1;
    RefreshPane(sheet, target, row, column);
}

void DataPaneState::ClearPaneItems() {
    if (control_) {
        control_.Call(cellpeek::kClearAllDataItems);
    }
    // The next selection lists its row again, whichever it is.
    row_ = -1;
    sheet_.Reset();
    listed_.clear();
}

void DataPaneState::RefreshPane(const DispatchRef& sheet, const DispatchRef& target,
                                std::int32_t row, std::int32_t column) {
    if (!control_) {
        return;
    }
    // Refills when the row changed, when the sheet is a different object, or when the selected
    // column is not among the listed ones. Otherwise only the current mark moves.
    if (row != row_ || !listed_.contains(column) || !sheet.SameObject(sheet_)) {
        row_ = row;
        sheet_ = sheet;
        FillPane(sheet, row, column);
    }
    MarkCurrent(target);
}

void DataPaneState::MarkCurrent(const DispatchRef& target) {
    if (!control_) {
        return;
    }
    // Asks for an absolute A1 address without the workbook and sheet, so that it matches the keys
    // added by FillPane.
    const InvokeResult address = target.Get(
        xl::range::kAddress,
        {Variant(true), Variant(true), Variant(xl::reference_style::kA1), Variant(false)});
    if (address.ok() && address.value.IsString()) {
        control_.Call(cellpeek::kSetCurrentDataItem, {address.value});
    }
}

// Walks the row from column 1 and adds one item for each cell that is shown. listed_ ends up
// holding the columns under which items were added.
void DataPaneState::FillPane(const DispatchRef& sheet, std::int32_t row, std::int32_t column) {
    listed_.clear();
    if (!control_ || !sheet || row < 1 || column < 1) {
        return;
    }
    const DispatchRef used = sheet.Get(xl::worksheet::kUsedRange).Object();
    if (!used) {
        return;
    }
    control_.Call(cellpeek::kClearAllDataItems);
    std::int32_t count = 0;
    std::int32_t first = 0;
    const DispatchRef usedColumns = used.Get(xl::range::kColumns).Object();
    if (!usedColumns.GetInt(xl::range::kCount, count) || !used.GetInt(xl::range::kColumn, first)) {
        return;
    }
    // For a used range in columns B:D (first 2, count 3) and a selection in column 10, last is
    // max(5, 10) = 10. The walk never goes past column 16384.
    const std::int32_t last = std::min(kLastSheetColumn, std::max(count + first, column));
    const InvokeResult empty = control_.Call(cellpeek::kIsShowEmptyData);
    const bool showEmpty = empty.ok() && empty.value.IsBool() && empty.value.AsBool();

    WorksheetAccess& access = WorksheetAccess::Instance();
    // Cell by cell (for comparison) through the sheet's Cells; else in blocks of the row.
    const DispatchRef cells =
        access.BlockReads() ? DispatchRef() : sheet.Get(xl::worksheet::kCells).Object();
    CBlockReader reader;
    std::int32_t blockFirst = 0;
    std::int32_t blockLast = -1;
    for (std::int32_t c = 1; c <= last; ++c) {
        bool lastRound = false;
        // Once more than kListedColumnsBeforeJump columns are listed, only one more column is read
        // before the walk ends. That column is the selected one if it lies ahead of c and beyond
        // kJumpBeyondColumn, and otherwise it is c.
        if (listed_.size() > kListedColumnsBeforeJump) {
            if (column > kJumpBeyondColumn && c < column) {
                c = column;
            }
            lastRound = true;
        }
        std::optional<CSingleCellView> single;
        ICellView* cell = nullptr;
        if (!access.BlockReads()) {
            single.emplace(cells.Get(xl::range::kItem, {Variant(row), Variant(c)}).Object());
            cell = &*single;
        } else {
            // A new slice starts at c and spans at most kColumnsPerBlock columns. With last 300,
            // the slices are columns 1 to 256 and then 257 to 300.
            if (c < blockFirst || c > blockLast) {
                blockFirst = c;
                blockLast = std::min(last, c + kColumnsPerBlock - 1);
                reader.SetArea(access.RangeByAddress(RowAddress(row, blockFirst, blockLast), sheet),
                               1, blockLast - blockFirst + 1, false);
            }
            if (reader.Area()) {
                // Row and column are 1-based within the slice, so column c sits at offset c -
                // blockFirst + 1.
                cell = &reader.At(1, c - blockFirst + 1, true);
            }
        }
        // A cell that could not be read has no address and is skipped.
        const std::u16string key = cell != nullptr ? cell->AddressText() : std::u16string();
        if (!key.empty()) {
            std::u16string text;
            std::u16string formula;
            cell->DisplayedText(text);
            cell->FormulaText(formula);
            // An empty cell is listed only in show-empty mode or when it is in the selected
            // column.
            if (showEmpty || c == column || !text.empty() || !formula.empty()) {
                control_.Call(cellpeek::kAddDataItem,
                              {Variant(key), Variant(WithoutDollars(key)),
                               text.empty() ? Variant() : Variant(std::move(text)),
                               Variant(std::move(formula)), Variant(false)});
                // A merged area is listed once, under its first column.
                c = std::max(c, LastColumnOf(key));
                listed_.insert(c);
            }
        }
        if (lastRound) {
            break;
        }
    }
}

// The flag is set before the call, so a failed registration is not tried again until
// ForgetDataPaneRegistration.
void DataPaneState::RegisterPaneModule() {
    if (Registered()) {
        return;
    }
    Registered() = true;
    if (Platform().registerModule) {
        Platform().registerModule();
    }
}

void DataPaneState::OnControlEvent(DispId event, std::span<Variant> args) {
    WorksheetAccess& access = WorksheetAccess::Instance();
    switch (event) {
        // The pane's line buttons move the active cell one step, up for previous and down for
        // next.
        case cellpeek::kPrevLineClicked:
            access.StepActiveCell(true);
            break;
        case cellpeek::kNextLineClicked:
            access.StepActiveCell(false);
            break;
        case cellpeek::kCurrentChanged:
            if (!args.empty() && args[0].IsString()) {
                // Pane sync stays off only while GoToReference runs, and comes back on even if the
                // call throws.
                PaneSyncOff quiet(host_);
                access.GoToReference(args[0].AsString());
            }
            break;
        case cellpeek::kUpdateData:
        default:
            break;
    }
}

void DataPaneState::OnPaneEvent(DispId event) {
    if (!pane_) {
        return;
    }
    // The window's option follows the pane's own visibility, and the ribbon control is invalidated
    // so it shows the new state.
    if (event == ctp::kVisibleStateChange) {
        // The window of this pane follows it, whichever window is in front; the stored setting
        // stays as the user last chose it on the ribbon.
        const InvokeResult visible = pane_.Get(ctp::kVisible);
        if (visible.ok() && visible.value.IsBool()) {
            item_.Options().showDataPane = visible.value.AsBool();
            host_.InvalidateControl(kDataPaneRibbonId);
        }
    } else if (event == ctp::kDockPositionStateChange) {
        std::int32_t dock = 0;
        if (pane_.GetInt(ctp::kDockPosition, dock)) {
            CSettingsStore::Instance().SetValue(kDataPaneDockKey, Variant(dock));
        }
    }
}

// host is captured by reference: it must outlive every DataPaneState the factory makes.
void RegisterDataPane(FeatureSet& features, IFeatureHost& host) {
    features.AddWindowState(
        [&host](CWindowItem& item) { return std::make_unique<DataPaneState>(item, host); });
}

}  // namespace gridmate
