/*
 * Keeps one CWindowItem per Excel main window in a map keyed by handle, and finds the window the
 * user works in from the foreground window, its owner or root, or else from the window under the
 * cursor. CurrentItem caches the last main window found, so repeated lookups with it in front cost
 * one foreground query. CreateItem stores a new item, lets the feature set create its window
 * states, then InitialApply and ApplyToolbar push the stored options into those states. The
 * toggles and ribbon commands act only on the current item, while ApplySettings reloads the look
 * of every item. Until SetOwner gets a host, CurrentItem returns null.
 */
#include "gridmate/core/tracking/window_registry.h"

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_roles.h"

namespace gridmate {

void WindowRegistry::SetOwner(IAddinHost* owner) {
    // Clearing before the new owner is stored matters because items receive the owner only once,
    // in CreateItem; an item kept from the previous connection would hold the old one.
    Clear();
    owner_ = owner;
}

void WindowRegistry::Clear() {
    currentItem_.reset();
    rememberedMain_ = 0;
    currentHandle_ = 0;
    items_.clear();
}

bool WindowRegistry::IsMainWindow(WindowHandle window) const {
    // A zero handle is rejected before its class is asked; only an exact match with the main class
    // counts.
    return window != 0 && windows_.ClassName(window) == window_class::kMain;
}

// Tries the window itself, then its owner (a dialog owned by a main window), then its top-level
// root (a grid nested under a desk window), and returns 0 when none is a main window.
WindowHandle WindowRegistry::MainWindowOf(WindowHandle window) const {
    if (IsMainWindow(window)) {
        return window;
    }
    if (const WindowHandle owner = windows_.Owner(window); IsMainWindow(owner)) {
        return owner;
    }
    if (const WindowHandle root = windows_.RootAncestor(window); IsMainWindow(root)) {
        return root;
    }
    return 0;
}

WindowHandle WindowRegistry::FindMainWindow(WindowHandle window) const {
    if (window != 0) {
        if (const WindowHandle main = MainWindowOf(window); main != 0) {
            return main;
        }
    }
    // Reached when the given window leads to no main window, for example when another program is
    // in front: the window under the cursor is tried, and then its parents, up to
    // kCursorSearchDepth levels.
    const auto cursor = windows_.CursorPosition();
    if (!cursor) {
        return 0;
    }
    WindowHandle under = windows_.WindowFromPoint(*cursor);
    for (int depth = 0; under != 0 && depth < kCursorSearchDepth; ++depth) {
        if (const WindowHandle main = MainWindowOf(under); main != 0) {
            return main;
        }
        under = windows_.Parent(under);
    }
    return 0;
}

std::shared_ptr<CWindowItem> WindowRegistry::CurrentItem(bool create) {
    if (owner_ == nullptr) {
        return nullptr;
    }
    const WindowHandle foreground = windows_.ForegroundWindow();
    // Fast path: while the remembered main window stays in front, the cached item comes back after
    // a single foreground query.
    if (foreground != 0 && foreground == rememberedMain_ && (!create || currentItem_)) {
        return currentItem_;
    }
    const WindowHandle main = FindMainWindow(foreground);
    if (main == 0) {
        return nullptr;
    }
    // The current handle moves to the main window even when no item is returned; the test expects
    // A's handle after a refused creation. The cache is dropped until an item is found or made.
    currentHandle_ = main;
    rememberedMain_ = 0;
    currentItem_.reset();

    if (const auto it = items_.find(main); it != items_.end()) {
        currentItem_ = it->second;
        rememberedMain_ = main;
        return currentItem_;
    }
    // A missing item is made only when the caller asks for one or the host has a task-pane
    // factory, and only for a main window in this process; a main window of another Excel process
    // gets null.
    if (!(create || owner_->HasTaskPaneFactory()) ||
        windows_.ProcessOf(main) != windows_.CurrentProcess()) {
        return nullptr;
    }
    currentItem_ = CreateItem(main);
    rememberedMain_ = main;
    return currentItem_;
}

std::shared_ptr<CWindowItem> WindowRegistry::Find(WindowHandle mainWindow) const {
    const auto it = items_.find(mainWindow);
    return it != items_.end() ? it->second : nullptr;
}

// The cache and the current handle are reset only when they refer to this window, so forgetting a
// background window keeps the fast path of the window in front.
void WindowRegistry::Forget(WindowHandle mainWindow) {
    if (currentItem_ && currentItem_->MainWindow() == mainWindow) {
        currentItem_.reset();
        rememberedMain_ = 0;
    }
    if (currentHandle_ == mainWindow) {
        currentHandle_ = 0;
    }
    items_.erase(mainWindow);
}

// The lock covers putting the item into the map, giving it the owner and creating its window
// states. InitialApply runs after the lock is released.
std::shared_ptr<CWindowItem> WindowRegistry::CreateItem(WindowHandle mainWindow) {
    std::shared_ptr<CWindowItem> item;
    {
        std::lock_guard<std::recursive_mutex> lock(createLock_);
        item = std::make_shared<CWindowItem>(mainWindow);
        items_[mainWindow] = item;
        item->SetOwner(owner_);
        features_.CreateWindowStates(*item);
    }
    InitialApply(*item);
    return item;
}

// Works in three steps from the options the item starts with: register the project pane's module,
// create the Data Pane, and create the highlight overlay. It then loads the appearance, tells
// listeners, and ends with ApplyToolbar, which reloads the toolbar options.
void WindowRegistry::InitialApply(CWindowItem& item) {
    // Steps 1 to 3 see the options a new item starts with; the settings are read after them.
    WindowOptions& options = item.Options();
    IDataPaneState* pane = item.Find<IDataPaneState>();
    if (options.showProjectPane && !item.HasProjectPane() && item.Owner() != nullptr && pane) {
        pane->RegisterPaneModule();
    }
    // When the first creation of the pane fails, the pane module is registered and creation is
    // tried once more.
    if (options.showDataPane && pane && !pane->PaneExists() && !pane->CreatePane()) {
        pane->RegisterPaneModule();
        pane->CreatePane();
    }
    if (options.showHighlight) {
        if (IHighlightState* highlight = item.Find<IHighlightState>()) {
            highlight->CreateOverlay();
        }
    }
    options.LoadAppearance(CSettingsStore::Instance());
    features_.ForEachListener([&](IFeatureEvents& events) { events.OnAppearanceLoaded(item); });
    ApplyToolbar(item);
}

// Sets the pane's visibility from the option on every call, but only ever switches the completer
// on, never off. It registers the pane module when the project pane is wanted and still missing.
void WindowRegistry::ApplyToolbar(CWindowItem& item) {
    WindowOptions& options = item.Options();
    options.LoadToolbar(CSettingsStore::Instance());
    IDataPaneState* pane = item.Find<IDataPaneState>();
    if (pane) {
        pane->SetPaneVisible(options.showDataPane);
    }
    if (options.showCompleter) {
        if (ICompleterState* completer = item.Find<ICompleterState>()) {
            completer->SwitchCompleter(true);
        }
    }
    if (options.showProjectPane && !item.HasProjectPane() && pane) {
        pane->RegisterPaneModule();
    }
}

// The toolbar options are reloaded for the current item only, and no item is created for this. The
// appearance is reloaded for every item: with two windows and opacity 55, listeners get two
// OnAppearanceLoaded calls.
void WindowRegistry::ApplySettings() {
    if (const auto item = CurrentItem(false)) {
        ApplyToolbar(*item);
    }
    for (auto& entry : items_) {
        CWindowItem& item = *entry.second;
        item.Options().LoadAppearance(CSettingsStore::Instance());
        features_.ForEachListener([&](IFeatureEvents& events) { events.OnAppearanceLoaded(item); });
    }
}

// Acts only when the item has a highlight state whose overlay exists and whose visibility differs
// from shown. Only then are the option and the overlay both changed; otherwise both stay as they
// were.
void WindowRegistry::ToggleHighlight(bool shown) {
    const auto item = CurrentItem(false);
    if (!item) {
        return;
    }
    IHighlightState* highlight = item->Find<IHighlightState>();
    const std::optional<bool> visible = highlight ? highlight->OverlayVisible() : std::nullopt;
    if (visible && *visible != shown) {
        item->Options().showHighlight = shown;
        highlight->ShowOverlay(shown);
    }
}

// Unlike the highlight toggle, this stores the option even when the item has no Data Pane state.
void WindowRegistry::ToggleDataPane(bool shown) {
    if (const auto item = CurrentItem(false)) {
        item->Options().showDataPane = shown;
        if (IDataPaneState* pane = item->Find<IDataPaneState>()) {
            pane->SetPaneVisible(shown);
        }
    }
}

void WindowRegistry::ToggleProjectPane(bool shown) {
    if (const auto item = CurrentItem(false)) {
        item->Options().showProjectPane = shown;
        IDataPaneState* pane = item->Find<IDataPaneState>();
        if (shown && !item->HasProjectPane() && pane) {
            pane->RegisterPaneModule();
        }
    }
}

void WindowRegistry::ToggleCompleter(bool on) {
    if (const auto item = CurrentItem(false)) {
        item->Options().showCompleter = on;
        if (ICompleterState* completer = item->Find<ICompleterState>()) {
            completer->SwitchCompleter(on);
        }
    }
}

// Builds one ribbon command per check box from a table that pairs the command id, the setting key,
// the toggle method and the option field.
void WindowRegistry::AddOptionCommands(FeatureSet& features) {
    struct Toggle {
        std::u16string_view id;
        std::u16string_view key;
        void (WindowRegistry::*toggle)(bool);
        bool WindowOptions::*option;
    };
    static constexpr Toggle kToggles[] = {
        {u"Veltrum_DataShowPane", settings_key::kShowDataPane, &WindowRegistry::ToggleDataPane,
         &WindowOptions::showDataPane},
        {u"Veltrum_ProjectPane", settings_key::kShowProjectPane, &WindowRegistry::ToggleProjectPane,
         &WindowOptions::showProjectPane},
        {u"Veltrum_ShowHighLightCell", settings_key::kShowHighlight,
         &WindowRegistry::ToggleHighlight, &WindowOptions::showHighlight},
        {u"Veltrum_ShowCompleter", settings_key::kShowCompleter, &WindowRegistry::ToggleCompleter,
         &WindowOptions::showCompleter},
    };
    for (const Toggle& toggle : kToggles) {
        RibbonCommand command;
        command.id = toggle.id;
        command.action = [this, toggle](std::u16string_view, bool pressed) {
            // Stored first, so the choice survives even when the feature cannot follow it.
            CSettingsStore::Instance().SetBool(toggle.key, pressed);
            (this->*toggle.toggle)(pressed);
        };
        // The check box shows the current item's option; when there is no current item, an empty
        // answer is returned.
        command.pressed = [this, toggle](std::u16string_view) -> RibbonAnswer<bool> {
            const auto item = CurrentItem(false);
            if (!item) {
                return {};
            }
            return {hr::kOk, item->Options().*toggle.option};
        };
        features.AddCommand(std::move(command));
    }
}

}  // namespace gridmate
