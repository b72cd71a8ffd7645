/*
 * Builds the add-in from what the platform supplies and runs its connection lifecycle. The
 * constructor wires the registry, UI timer and tracker to the platform and the feature set.
 * OnConnected links the process-wide services (settings store, write journal, worksheet access,
 * selection engine) to the host's Excel application, installs the thread hooks and advises the
 * event sink. Disconnecting happens in two calls: OnDisconnecting stops Excel's events and removes
 * the hooks, and OnDisconnected unlinks the rest. The ribbon controller is built at the first
 * connection and kept afterwards, and each ribbon, host and feature callback is forwarded to the
 * controller, host, registry or tracker.
 */
#include "gridmate/core/addin/addin_connection.h"

#include <utility>

#include "gridmate/core/addin/help_commands.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/shortcuts/command_table.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"

namespace gridmate {

// Each initializer uses a member built before it (platform_, then features_, then registry_ and
// uiUpdate_ for tracker_), so this depends on the declaration order in the header; reordering
// those fields there would hand these objects unbuilt members.
CAddinConnection::CAddinConnection(AddinPlatform platform)
    : platform_(std::move(platform)),
      registry_(platform_.windows, features_),
      uiUpdate_(platform_.timer),
      tracker_(registry_, uiUpdate_, OpenToolDialogs(), platform_.windows, features_) {
    // The option commands go into features_ before the platform's features, so they come first in
    // the set's order.
    registry_.AddOptionCommands(features_);
    if (platform_.registerFeatures) {
        platform_.registerFeatures(features_, *this);
    }
    // The locator may be empty; it is passed on as given.
    tracker_.SetCellLocator(platform_.cellLocator);
}

CAddinConnection::~CAddinConnection() {
    // Released without OnDisconnection: nothing of ours may stay reachable from Excel's thread.
    if (host_ != nullptr) {
        OnDisconnecting();
        OnDisconnected();
    }
}

void CAddinConnection::OnConnected(IAddinHost& host) {
    // Set first: EnsureWindowState, ConnectEventSink and Application all read the host through
    // host_.
    host_ = &host;
    // The registry has no owner yet: this only makes sure the UI timer exists, as it does.
    EnsureWindowState();
    // Comes before the journal's reader and before ApplySettings at the end, so both read from the
    // installed back end.
    InstallSettingsBackend();
    // The journal's bounds are settings; the worksheet layer reads them through this.
    CWriteJournal::Instance().SetSettingReader([](std::u16string_view key, std::int32_t fallback) {
        return CSettingsStore::Instance().GetInt(key, fallback);
    });
    // Built only at the first connection and kept after disconnecting, so later connections reuse
    // it and ribbon labels are still served. The ribbon remembered by OnRibbonLoaded, possibly
    // received before any connection, is handed over here.
    if (!controller_) {
        controller_ = std::make_unique<CRibbonController>(registry_, features_);
        controller_->SetRibbonUi(ribbonUi_);
    }
    controller_->Connect(this);
    // Linked before the hooks are installed, so anything the hooks trigger already finds the
    // worksheet layer linked to this application.
    WorksheetAccess::Instance().Link(host.Application());
    registry_.SetOwner(this);
    SelectionEngine().SetExcelApplication(host.Application());
    // Remembers whether Install succeeded, so OnDisconnecting removes only hooks that actually
    // went in.
    hooksInstalled_ = platform_.hooks.Install(tracker_);
    // If Advise fails there is simply no sink and the connection goes on without Excel's events.
    ConnectEventSink();
    registry_.ApplySettings();
}

void CAddinConnection::OnDisconnecting() {
    // Excel is unadvised first, so no further events arrive while the rest is torn down.
    DisconnectEventSink();
    if (hooksInstalled_) {
        platform_.hooks.Remove();
        hooksInstalled_ = false;
    }
}

void CAddinConnection::OnDisconnected() {
    // Detaching the connection before dropping our pointer means a sink that something else still
    // holds no longer calls into this object.
    if (sink_) {
        sink_->SetConnection(nullptr);
        sink_.reset();
    }
    host_ = nullptr;
    // Kills the timer so no UI update fires for a connection that has gone.
    uiUpdate_.Kill();
    if (controller_) {
        // The controller stays alive but disconnected; ribbon callbacks keep reaching it.
        controller_->Connect(nullptr);
    }
    registry_.SetOwner(nullptr);
    WorksheetAccess::Instance().Unlink();
    // What the journal holds refers to this connection's workbooks.
    CWriteJournal::Instance().Clear();
    // Excel's application is not kept past the connection, not even by the search engine; the
    // command table lets go of Excel's command bars and reads its shortcuts again next time.
    SelectionEngine().SetExcelApplication({});
    ReleaseCommandTable();
}

void CAddinConnection::OnTaskPaneFactoryAvailable() {
    EnsureWindowState();
}

void CAddinConnection::OnRibbonLoaded(IRibbonUi* ribbon) {
    ribbonUi_ = ribbon;
    if (controller_) {
        controller_->SetRibbonUi(ribbon);
    }
}

void CAddinConnection::InstallSettingsBackend() {
    // Once per process: a back end set before (by the module or a test) stays.
    CSettingsStore& store = CSettingsStore::Instance();
    // Installs only when the store has no back end and the platform gives a factory; a factory
    // that returns null leaves the store without one, and the next connection will try again.
    if (!store.Backend() && platform_.settingsBackend) {
        if (auto backend = platform_.settingsBackend()) {
            store.SetBackend(std::move(backend));
        }
    }
}

void CAddinConnection::ConnectEventSink() {
    // Null while not connected, which makes the check below return without advising.
    const DispatchRef application = host_ != nullptr ? host_->Application() : DispatchRef();
    // An existing sink_ makes a second call a no-op, so Excel is never advised twice.
    if (!application || sink_) {
        return;
    }
    auto sink = std::make_shared<CExcelEventImpl>(features_);
    std::uint32_t cookie = 0;
    // On failure none of the members change: sink_ stays null and the new sink is dropped.
    if (Failed(application.get()->Advise(sink, cookie))) {
        return;
    }
    sink_ = std::move(sink);
    sinkCookie_ = cookie;
    // The advised object is kept apart from host_, so Unadvise reaches that same object even after
    // host_ has been cleared.
    advisedApplication_ = application;
    sink_->SetConnection(this);
}

void CAddinConnection::DisconnectEventSink() {
    // Runs only after a successful Advise; the cookie goes back to 0 so a later call does nothing.
    if (advisedApplication_) {
        advisedApplication_.get()->Unadvise(sinkCookie_);
        advisedApplication_.Reset();
        sinkCookie_ = 0;
    }
}

// ---- IRibbonCallbacks -------------------------------------------------------------------------

HResult CAddinConnection::OnAction(std::u16string_view id, bool pressed) {
    // Before the first connection an action is declined with kFalse.
    return controller_ ? controller_->OnAction(id, pressed) : hr::kFalse;
}

std::u16string CAddinConnection::GetLabel(std::u16string_view id) {
    // "?" is the placeholder label until the controller exists.
    return controller_ ? controller_->GetLabel(id) : std::u16string(u"?");
}

std::int32_t CAddinConnection::GetImageId(std::u16string_view id) {
    return controller_ ? controller_->GetImageId(id) : 0;
}

RibbonAnswer<bool> CAddinConnection::GetEnabled(std::u16string_view id) {
    return controller_ ? controller_->GetEnabled(id) : RibbonAnswer<bool>{};
}

RibbonAnswer<bool> CAddinConnection::GetPressed(std::u16string_view id) {
    return controller_ ? controller_->GetPressed(id) : RibbonAnswer<bool>{};
}

RibbonAnswer<std::u16string> CAddinConnection::GetContent(std::u16string_view id) {
    return controller_ ? controller_->GetContent(id) : RibbonAnswer<std::u16string>{};
}

// ---- IAddinHost and IExcelEventTarget ----------------------------------------------------------

DispatchRef CAddinConnection::Application() const {
    return host_ != nullptr ? host_->Application() : DispatchRef();
}

bool CAddinConnection::HasTaskPaneFactory() const {
    return host_ != nullptr && host_->HasTaskPaneFactory();
}

DispatchRef CAddinConnection::TaskPaneFactoryObject() const {
    return host_ != nullptr ? host_->TaskPaneFactoryObject() : DispatchRef();
}

// Does nothing when no sink is advised, as before connecting or after disconnecting.
void CAddinConnection::RenameCheck() {
    if (sink_) {
        sink_->RenameCheck({});
    }
}

std::shared_ptr<CWindowItem> CAddinConnection::CurrentWindow() {
    // Passes false, as CurrentItem does; only EnsureWindowState passes true, and it discards the
    // result.
    return registry_.CurrentItem(false);
}

void CAddinConnection::EnsureWindowState() {
    registry_.CurrentItem(true);
}

void CAddinConnection::ResetWindowState() {
    tracker_.ResetWindowState();
}

void CAddinConnection::ResetWindowState(WindowHandle mainWindow) {
    tracker_.ResetWindowState(mainWindow);
}

void CAddinConnection::SelectionChanged(const DispatchRef& sheet, const DispatchRef& target) {
    tracker_.SelectionChanged(sheet, target);
}

void CAddinConnection::SheetActivated() {
    tracker_.SheetActivated();
}

// ---- IFeatureHost ------------------------------------------------------------------------------

std::shared_ptr<CWindowItem> CAddinConnection::CurrentItem() {
    return registry_.CurrentItem(false);
}

void CAddinConnection::InvalidateControl(std::u16string_view id) {
    if (controller_) {
        controller_->Invalidate(id);
    }
}

void CAddinConnection::ApplySettings() {
    registry_.ApplySettings();
}

bool CAddinConnection::OpenHelpPage(std::u16string_view page) {
    // The name is checked by IsHelpPageName before the callback sees it; an empty callback gives
    // false.
    return IsHelpPageName(page) && platform_.openHelpPage && platform_.openHelpPage(page);
}

}  // namespace gridmate
