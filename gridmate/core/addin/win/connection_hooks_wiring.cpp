// Puts together the add-in that CConnect hands its connection to: the portable connection on the
// Win32 window system, thread timers and hooks, with the settings kept in the registry, the help
// pages opened by the shell and the tool windows of ui/.
#include <memory>
#include <optional>

#include "gridmate/core/addin/addin_connection.h"
#include "gridmate/core/addin/connection_hooks.h"
#include "gridmate/core/addin/win/help_pages.h"
#include "gridmate/core/addin/win/tool_windows.h"
#include "gridmate/core/settings/win/registry_settings_backend.h"
#include "gridmate/core/tracking/win/window_hooks.h"
#include "gridmate/datapane/win/data_pane_platform.h"
#include "gridmate/highlight/win/highlight_cell.h"
#include "gridmate/navigation/win/bookmark_windows.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/shortcuts/win/shortcut_platform.h"
#include "gridmate/worksheet/win/desktop_info.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "ui/progress_dialog.h"

namespace gridmate {
namespace {

// The platform pieces live as long as the connection that uses them.
class WiredConnection final : public IConnectionHooks {
  public:
    WiredConnection()
        : connection_(AddinPlatform{windows_, timer_, hooks_,
                                    [](FeatureSet& features, IFeatureHost& host) {
                                        RegisterFeatures(features, host);
                                        win::RegisterToolWindows(features, host);
                                    },
                                    [] {
                                        return std::shared_ptr<ISettingsBackend>(
                                            CRegistrySettingsBackend::ForModule(u"Veltrum\\Excel"));
                                    },
                                    GridCellCorner, win::OpenHelpPage}) {
        // Long unions and the text tools' runs show the progress window of ui/.
        const ProgressFactory progress = [] { return std::make_unique<ui::CProgressDialog>(); };
        SelectionEngine().SetProgressFactory(progress);
        WorksheetAccess::Instance().SetProgressFactory(progress);
        // Screen facts for the cell geometry: tool windows move off the selected cell.
        WorksheetAccess::Instance().SetDesktop(std::make_shared<win::Win32DesktopInfo>());
        // The bookmarks draw their marks over the grid.
        SetBookmarkWindows(win::MakeBookmarkWindows());
        SetHighlightWindows(win::MakeHighlightWindows());
        // Key names and state, the catalogue's images, the progress window of long filters.
        SetShortcutPlatform(win::MakeShortcutPlatform());
        // The Data Pane registers Cellpeek.dll for the user and hears the pane's own events.
        SetDataPanePlatform(win::MakeDataPanePlatform());
    }

    // Where a selected cell is on the screen: the keyboard focus goes to the window there (the
    // grid) after each selection change.
    static std::optional<ScreenPoint> GridCellCorner(const DispatchRef& target) {
        const ScreenRect cell = WorksheetAccess::Instance().CellScreenRect(target);
        if (!cell.ok) {
            return std::nullopt;
        }
        return ScreenPoint{static_cast<std::int32_t>(cell.x), static_cast<std::int32_t>(cell.y)};
    }

    void OnConnected(IAddinHost& host) override { connection_.OnConnected(host); }
    void OnDisconnecting() override { connection_.OnDisconnecting(); }
    void OnDisconnected() override { connection_.OnDisconnected(); }
    void OnTaskPaneFactoryAvailable() override { connection_.OnTaskPaneFactoryAvailable(); }
    void OnRibbonLoaded(IRibbonUi* ribbon) override { connection_.OnRibbonLoaded(ribbon); }
    IRibbonCallbacks& Ribbon() override { return connection_.Ribbon(); }

  private:
    win::Win32WindowSystem windows_;
    win::Win32UiTimer timer_;
    win::Win32ThreadHooks hooks_;
    CAddinConnection connection_;  // last: it goes before the pieces it uses
};

}  // namespace

std::unique_ptr<IConnectionHooks> MakeConnectionHooks() {
    return std::make_unique<WiredConnection>();
}

}  // namespace gridmate
