// CAddinConnection: the add-in put together behind CConnect's connection hooks. It owns the
// features' registrations, the window registry, the UI-update timer, the window tracker, the ribbon
// controller and the Excel event sink, and runs the steps of connecting and disconnecting in their
// order. The platform gives it the window system, the thread timers, the thread hooks, the
// settings back end and the features to register; on Windows the first three are the adapters of
// gridmate/core/tracking/win/window_hooks.h and the features are those of RegisterFeatures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/addin/connection_hooks.h"
#include "gridmate/core/addin/excel_event_impl.h"
#include "gridmate/core/settings/settings_backend.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/ribbon_controller.h"
#include "gridmate/core/tracking/thread_hooks.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_tracker.h"

namespace gridmate {

struct AddinPlatform {
    IWindowSystem& windows;
    IUiTimer& timer;
    IThreadHooks& hooks;
    // Registers the features, in the order they hear of events; may be empty.
    std::function<void(FeatureSet&, IFeatureHost&)> registerFeatures;
    // The settings store's back end, installed at the first connection of the process when the
    // store has none; may be empty.
    std::function<std::shared_ptr<ISettingsBackend>()> settingsBackend;
    // Where a selected cell is on screen, for giving the grid the focus; may be empty.
    CellLocator cellLocator;
    // Opens a page of the help folder installed beside the add-in; true when it opened. Gets only
    // names that IsHelpPageName accepts. May be empty: help then opens nothing.
    std::function<bool(std::u16string_view page)> openHelpPage = {};
};

// Every feature of the add-in: the one list that knows them all.
void RegisterFeatures(FeatureSet& features, IFeatureHost& host);

class CAddinConnection final : public IConnectionHooks,
                               private IRibbonCallbacks,
                               private IAddinHost,
                               private IExcelEventTarget,
                               private IFeatureHost {
  public:
    explicit CAddinConnection(AddinPlatform platform);
    ~CAddinConnection() override;
    CAddinConnection(const CAddinConnection&) = delete;
    CAddinConnection& operator=(const CAddinConnection&) = delete;

    // IConnectionHooks
    void OnConnected(IAddinHost& host) override;
    void OnDisconnecting() override;
    void OnDisconnected() override;
    void OnTaskPaneFactoryAvailable() override;
    void OnRibbonLoaded(IRibbonUi* ribbon) override;
    IRibbonCallbacks& Ribbon() override { return *this; }

    // For tests and the Windows layer.
    const FeatureSet& Features() const { return features_; }
    WindowRegistry& Windows() { return registry_; }
    CWindowTracker& Tracker() { return tracker_; }
    CUIUpdate& UiUpdate() { return uiUpdate_; }
    // Null before the first connection.
    CRibbonController* Controller() { return controller_.get(); }
    // Null while not connected.
    CExcelEventImpl* IEventSink() { return sink_.get(); }
    bool PaneSync() const override { return paneSync_; }
    void SetPaneSync(bool on) override { paneSync_ = on; }

  private:
    // IRibbonCallbacks: the controller once built; inert answers before the first connection.
    HResult OnAction(std::u16string_view id, bool pressed) override;
    std::u16string GetLabel(std::u16string_view id) override;
    std::int32_t GetImageId(std::u16string_view id) override;
    RibbonAnswer<bool> GetEnabled(std::u16string_view id) override;
    RibbonAnswer<bool> GetPressed(std::u16string_view id) override;
    RibbonAnswer<std::u16string> GetContent(std::u16string_view id) override;

    // IAddinHost (the window registry's owner) and IExcelEventTarget.
    DispatchRef Application() const override;
    bool HasTaskPaneFactory() const override;
    DispatchRef TaskPaneFactoryObject() const override;
    void RenameCheck() override;
    std::shared_ptr<CWindowItem> CurrentWindow() override;
    void EnsureWindowState() override;
    void ResetWindowState() override;
    void ResetWindowState(WindowHandle mainWindow) override;
    void SelectionChanged(const DispatchRef& sheet, const DispatchRef& target) override;
    void SheetActivated() override;

    // IFeatureHost
    std::shared_ptr<CWindowItem> CurrentItem() override;
    void InvalidateControl(std::u16string_view id) override;
    void ApplySettings() override;
    bool OpenHelpPage(std::u16string_view page) override;

    void InstallSettingsBackend();
    void ConnectEventSink();
    void DisconnectEventSink();

    AddinPlatform platform_;
    FeatureSet features_;
    IAddinHost* host_ = nullptr;  // CConnect, while connected
    IRibbonUi* ribbonUi_ = nullptr;
    WindowRegistry registry_;
    CUIUpdate uiUpdate_;
    CWindowTracker tracker_;
    std::unique_ptr<CRibbonController> controller_;
    std::shared_ptr<CExcelEventImpl> sink_;
    DispatchRef advisedApplication_;  // where the sink is connected
    std::uint32_t sinkCookie_ = 0;
    bool hooksInstalled_ = false;
    bool paneSync_ = true;
};

}  // namespace gridmate
