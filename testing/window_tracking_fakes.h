// Fakes of the window system, the UI timer, the add-in object and the features, for the native
// tests of window tracking and the ribbon controller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_roles.h"
#include "gridmate/core/tracking/window_system.h"
#include "gridmate/navigation/bookmark_commands.h"
#include "gridmate/navigation/navigation_feature.h"

namespace gridmate::testing {

// Answers every query from the public windows map and fields that tests fill in. An unknown handle
// gives an empty class name, handle 0 or process 0. Each query except CurrentProcess and SetFocus
// adds to calls, so tests can count the queries a path makes.
class FakeWindowSystem : public IWindowSystem {
  public:
    // This is also CurrentProcess's answer, so an added window belongs to this process unless a
    // test passes another id.
    static constexpr std::uint32_t kExcelProcess = 100;

    struct Window {
        std::u16string className;
        WindowHandle parent = 0;
        WindowHandle owner = 0;
        std::uint32_t process = kExcelProcess;
    };

    void Add(WindowHandle handle, std::u16string className, WindowHandle parent = 0,
             WindowHandle owner = 0, std::uint32_t process = kExcelProcess) {
        // Adding a handle that is already present replaces its entry.
        windows[handle] = Window{std::move(className), parent, owner, process};
    }

    WindowHandle ForegroundWindow() const override {
        ++calls;
        return foreground;
    }
    WindowHandle FocusWindow() const override {
        ++calls;
        return focus;
    }
    std::u16string ClassName(WindowHandle window) const override {
        ++calls;
        const auto it = windows.find(window);
        return it == windows.end() ? std::u16string() : it->second.className;
    }
    WindowHandle Parent(WindowHandle window) const override {
        ++calls;
        const auto it = windows.find(window);
        return it == windows.end() ? 0 : it->second.parent;
    }
    WindowHandle Owner(WindowHandle window) const override {
        ++calls;
        const auto it = windows.find(window);
        return it == windows.end() ? 0 : it->second.owner;
    }
    WindowHandle RootAncestor(WindowHandle window) const override {
        ++calls;
        // Follows parent links until a window has parent 0 or its parent is not in the map. With
        // 3→2→1 and 1's parent 0, the result is 1.
        WindowHandle root = window;
        for (auto it = windows.find(root); it != windows.end() && it->second.parent != 0;
             it = windows.find(root)) {
            root = it->second.parent;
        }
        // A handle that is not in the map gives 0, not itself.
        return windows.contains(window) ? root : 0;
    }
    std::optional<ScreenPoint> CursorPosition() const override {
        ++calls;
        return cursor;
    }
    WindowHandle WindowFromPoint(ScreenPoint point) const override {
        ++calls;
        // Only an exact point match is found; there is no hit testing by area.
        const auto it = windowsAtPoints.find({point.x, point.y});
        return it == windowsAtPoints.end() ? 0 : it->second;
    }
    std::uint32_t ProcessOf(WindowHandle window) const override {
        ++calls;
        const auto it = windows.find(window);
        return it == windows.end() ? 0 : it->second.process;
    }
    std::uint32_t CurrentProcess() const override { return kExcelProcess; }
    // The request is recorded, and focus does not change.
    void SetFocus(WindowHandle window) override { focusedByAddin.push_back(window); }

    std::map<WindowHandle, Window> windows;
    WindowHandle foreground = 0;
    WindowHandle focus = 0;
    std::optional<ScreenPoint> cursor;
    std::map<std::pair<std::int32_t, std::int32_t>, WindowHandle> windowsAtPoints;
    std::vector<WindowHandle> focusedByAddin;
    mutable int calls = 0;
};

// Thread timers on a fake clock: Advance moves time on and runs the timer procedure of every
// timer that comes due, as WM_TIMER would. The procedure calls the handler bound to the timer,
// or onTimer instead when a test sets it.
class FakeUiTimer : public IUiTimer {
  public:
    // The handler is kept and called by Advance unless onTimer is set.
    void SetHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    std::uintptr_t Set(std::uintptr_t id, std::uint32_t milliseconds) override {
        // An id is reused only while it is armed; otherwise a fresh id is taken from nextId_.
        // Setting an armed id again restarts its period from now.
        if (id == 0 || !armed_.contains(id)) {
            id = nextId_++;
        }
        armed_[id] = Armed{now + milliseconds, milliseconds};
        return id;
    }
    void Kill(std::uintptr_t id) override { armed_.erase(id); }

    // Time moves one millisecond at a time, so timers fire in due order and can fire repeatedly in
    // one call. A 10 ms timer set at 0 fires at 10 and 20 during Advance(25).
    void Advance(std::int64_t milliseconds) {
        for (std::int64_t i = 0; i < milliseconds; ++i) {
            ++now;
            // Iterating a copy lets a procedure Set or Kill timers during the loop. A killed timer
            // is skipped by the contains check. A timer armed during this step is not in the copy,
            // so it waits for a later step.
            const auto due = armed_;
            for (const auto& [id, armed] : due) {
                if (armed_.contains(id) && armed.dueAt <= now) {
                    // Rescheduling before the call means a procedure that kills or re-sets this
                    // timer decides its final state.
                    armed_[id].dueAt = now + armed.period;  // periodic until killed
                    if (onTimer) {
                        onTimer();
                    } else if (handler_) {
                        handler_();
                    }
                }
            }
        }
    }
    std::size_t ArmedCount() const { return armed_.size(); }

    std::int64_t now = 0;
    std::function<void()> onTimer;

  private:
    struct Armed {
        std::int64_t dueAt;
        std::uint32_t period;
    };
    std::map<std::uintptr_t, Armed> armed_;
    std::uintptr_t nextId_ = 0x7000;
    std::function<void()> handler_;
};

// The application given at construction is returned unchanged. taskPaneFactory is reported as set
// by the test, and RenameCheck only counts its calls.
class FakeHost : public IAddinHost {
  public:
    explicit FakeHost(DispatchRef application = {}) : application_(std::move(application)) {}
    DispatchRef Application() const override { return application_; }
    bool HasTaskPaneFactory() const override { return taskPaneFactory; }
    void RenameCheck() override { ++renameChecks; }

    bool taskPaneFactory = false;
    int renameChecks = 0;

  private:
    DispatchRef application_;
};

// Records every feature call as a line of text, for checking routing and order. Register puts it
// behind the seams features plug into: a window state with every role of window tracking and the
// bookmarks, a listener of every event, and the commands of the tool windows. Tests override the
// members below to observe one call.
class RecordingFeatures : public IFeatureEvents {
  public:
    // Copying is deleted because Register hands out this object's address to the state factory,
    // the event list and the command lambdas.
    RecordingFeatures() = default;
    RecordingFeatures(const RecordingFeatures&) = delete;
    RecordingFeatures& operator=(const RecordingFeatures&) = delete;

    // Registers the recording seams, and with them the real navigation and bookmark commands,
    // so that a set holds what the add-in's own holds. host answers the features' questions.
    void Register(FeatureSet& features, IFeatureHost& host);

    // The tool windows; each call opens a new one.
    virtual void OpenTextDialog() { Log("OpenTextDialog"); }
    // Each tool-window call only appends its name to log.
    virtual void OpenShortcutsDialog() { Log("OpenShortcutsDialog"); }
    virtual void OpenFindDialog() { Log("OpenFindDialog"); }
    virtual void OpenSelectionHelper() { Log("OpenSelectionHelper"); }
    virtual void OpenModifySelection() { Log("OpenModifySelection"); }
    virtual void OpenAboutBox() { Log("OpenAboutBox"); }
    virtual void OpenFormulaEditor() { Log("OpenFormulaEditor"); }
    // optionsAnswer decides whether the Options command from Register goes on to apply settings.
    virtual bool RunOptionsDialog() {
        Log("RunOptionsDialog");
        return optionsAnswer;
    }
    virtual void OpenWebPage() { Log("OpenWebPage"); }

    virtual std::optional<std::int32_t> BookmarkCount(CWindowItem&) { return bookmarkCount; }
    // Logs the kind as a decimal and the color as six uppercase hex digits. Kind 1 with color 0xFF
    // gives "AddBookmark 1 0000FF".
    virtual void AddBookmark(CWindowItem&, BookmarkKind kind, std::uint32_t color) {
        char text[64];
        std::snprintf(text, sizeof text, "AddBookmark %d %06X", static_cast<int>(kind),
                      static_cast<unsigned>(color));
        Log(text);
    }
    virtual void DeleteBookmarkAtSelection(CWindowItem&) { Log("DeleteBookmarkAtSelection"); }
    virtual void DeleteAllBookmarks(CWindowItem&) { Log("DeleteAllBookmarks"); }
    virtual void ShowBookmarkList(CWindowItem&) { Log("ShowBookmarkList"); }
    virtual void GoToBookmark(CWindowItem&, bool next) {
        Log(next ? "GoToBookmark next" : "GoToBookmark previous");
    }
    virtual void BookmarksSelectionChanged(CWindowItem&, const std::u16string& sheet,
                                           const std::u16string& address) {
        Log("BookmarksSelectionChanged " + Narrow(sheet) + " " + Narrow(address));
    }

    virtual void InitWindow(CWindowItem&, std::int32_t opacity) {
        Log("InitWindow " + std::to_string(opacity));
    }
    virtual void ApplyAppearance(CWindowItem& item) {
        // The logged opacity is read from the item's options at the time of the call.
        Log("ApplyAppearance " + std::to_string(item.Options().opacity));
    }
    virtual void CreateHighlight(CWindowItem&) { Log("CreateHighlight"); }
    virtual std::optional<bool> HighlightVisible(CWindowItem&) { return highlightVisible; }
    virtual void ShowHighlight(CWindowItem&, bool shown) {
        Log(shown ? "ShowHighlight on" : "ShowHighlight off");
    }
    virtual void UpdateHighlight(CWindowItem&, const DispatchRef& cell) {
        Log(cell ? "UpdateHighlight cell" : "UpdateHighlight none");
    }
    virtual void RedrawCellMask(CWindowItem&) { Log("RedrawCellMask"); }
    virtual void ClearCellMask(CWindowItem&) { Log("ClearCellMask"); }

    // The pane is never reported to exist, and creating one is logged and reported as failed.
    virtual bool HasDataPane(CWindowItem&) { return false; }
    virtual bool CreateDataPane(CWindowItem&) {
        Log("CreateDataPane");
        return false;
    }
    virtual void SetDataPaneVisible(CWindowItem&, bool shown) {
        Log(shown ? "SetDataPaneVisible on" : "SetDataPaneVisible off");
    }
    virtual void ClearDataPaneItems(CWindowItem&) { Log("ClearDataPaneItems"); }
    virtual void RegisterDataPaneModule() { Log("RegisterDataPaneModule"); }

    virtual void SwitchCompleter(CWindowItem&, bool on) {
        Log(on ? "SwitchCompleter on" : "SwitchCompleter off");
    }
    virtual bool CompleterExists(CWindowItem&) { return completerExists; }
    // The key arguments are not recorded; only the call is logged, and completerConsumes is
    // returned.
    virtual bool CompleterConsumesKey(CWindowItem&, std::uintptr_t, std::intptr_t) {
        Log("CompleterConsumesKey");
        return completerConsumes;
    }

    virtual bool PreTranslate(const HookMessage& message) {
        // The line holds the message number, so tests can tell which message reached the hook.
        Log("PreTranslateMessage " + std::to_string(message.message));
        return preTranslateTakes;
    }
    virtual bool DispatchShortcut(const HookMessage& message) {
        Log("DispatchShortcut " + std::to_string(message.message));
        return shortcutTakes;
    }
    // Returns cellCorner whatever cell is given.
    std::optional<ScreenPoint> CellScreenTopLeft(const DispatchRef&) { return cellCorner; }

    // The event sink's reach: edits, renames, the Data Pane's row and the completer.
    virtual void BookmarksSheetChanged(CWindowItem&, const std::u16string&, const std::u16string&) {
    }
    // These event hooks record nothing by default; a test overrides one to observe its calls.
    virtual void SheetRenamed(CWindowItem&, const std::u16string&, const std::u16string&) {}
    virtual void RefreshDataPane(CWindowItem&, const DispatchRef&, const DispatchRef&, std::int32_t,
                                 std::int32_t) {}
    virtual void CompleterFeedWorkbook(CWindowItem&, const DispatchRef&) {}
    virtual void CompleterSheetChanged(CWindowItem&, const DispatchRef&) {}
    virtual void CompleterWorkbookSaved(CWindowItem&, const std::u16string&) {}

    // IFeatureEvents, turned into the calls above.
    void OnAppearanceLoaded(CWindowItem& item) override { ApplyAppearance(item); }
    // The IFeatureEvents overrides forward to the virtual methods above. A test that overrides,
    // say, ClearCellMask therefore sees OnWindowReset as well.
    void OnSelectionChanged(CWindowItem& item, const SelectionChange& change) override {
        BookmarksSelectionChanged(item, change.sheetName, change.address);
    }
    void OnSheetChanged(CWindowItem& item, const DispatchRef&, const std::u16string& sheetName,
                        const std::u16string& address) override {
        BookmarksSheetChanged(item, sheetName, address);
    }
    void OnSheetRenamed(CWindowItem& item, const std::u16string& newName,
                        const std::u16string& oldName) override {
        SheetRenamed(item, newName, oldName);
    }
    void OnWindowReset(CWindowItem& item) override { ClearCellMask(item); }
    void OnUiRefresh(CWindowItem& item) override { RedrawCellMask(item); }
    bool PreTranslateMessage(const HookMessage& message) override { return PreTranslate(message); }
    bool OnShortcutMessage(const HookMessage& message) override {
        return DispatchShortcut(message);
    }

    // How often a line was logged.
    int Count(const std::string& line) const {
        // Counts only whole lines that match exactly, not prefixes.
        int n = 0;
        for (const auto& l : log) {
            n += l == line ? 1 : 0;
        }
        return n;
    }

    // Each UTF-16 unit is cut down to a char, which is enough for the ASCII names tests use.
    static std::string Narrow(std::u16string_view text) {
        return std::string(text.begin(), text.end());
    }

    // Lines are kept in call order, so tests can check order as well as counts.
    std::vector<std::string> log;
    bool optionsAnswer = false;
    std::optional<std::int32_t> bookmarkCount;
    std::optional<bool> highlightVisible;
    bool completerExists = false;
    bool completerConsumes = false;
    bool preTranslateTakes = false;
    bool shortcutTakes = false;
    std::optional<ScreenPoint> cellCorner;

  private:
    void Log(std::string line) { log.push_back(std::move(line)); }
};

// One window's state as the recording features see it: every role, each call forwarded.
class RecordingWindowState final : public IHighlightState,
                                   public IDataPaneState,
                                   public ICompleterState,
                                   public IBookmarksState {
  public:
    // Only references are held, so the features and the item must outlive this state.
    RecordingWindowState(RecordingFeatures& features, CWindowItem& item)
        : features_(features), item_(item) {}

    // Each role's calls go to the matching RecordingFeatures method, with the item this state was
    // made for added.
    void CreateOverlay() override { features_.CreateHighlight(item_); }
    std::optional<bool> OverlayVisible() override { return features_.HighlightVisible(item_); }
    void ShowOverlay(bool shown) override { features_.ShowHighlight(item_, shown); }
    void MoveOverlay(const DispatchRef& cell) override { features_.UpdateHighlight(item_, cell); }

    bool PaneExists() override { return features_.HasDataPane(item_); }
    bool CreatePane() override { return features_.CreateDataPane(item_); }
    void SetPaneVisible(bool shown) override { features_.SetDataPaneVisible(item_, shown); }
    void ClearPaneItems() override { features_.ClearDataPaneItems(item_); }
    void RefreshPane(const DispatchRef& sheet, const DispatchRef& target, std::int32_t row,
                     std::int32_t column) override {
        features_.RefreshDataPane(item_, sheet, target, row, column);
    }
    void RegisterPaneModule() override { features_.RegisterDataPaneModule(); }

    void SwitchCompleter(bool on) override { features_.SwitchCompleter(item_, on); }
    bool CompleterExists() override { return features_.CompleterExists(item_); }
    bool ConsumesKey(std::uintptr_t wParam, std::intptr_t lParam) override {
        return features_.CompleterConsumesKey(item_, wParam, lParam);
    }
    void FeedCompleter(const DispatchRef& workbook) override {
        features_.CompleterFeedWorkbook(item_, workbook);
    }
    void CompleterSheetChanged(const DispatchRef& sheet) override {
        features_.CompleterSheetChanged(item_, sheet);
    }
    void CompleterWorkbookSaved(const std::u16string& fullName) override {
        features_.CompleterWorkbookSaved(item_, fullName);
    }

    std::optional<std::int32_t> BookmarkCount() override { return features_.BookmarkCount(item_); }
    void AddBookmark(BookmarkKind kind, std::uint32_t color) override {
        features_.AddBookmark(item_, kind, color);
    }
    void DeleteBookmarkAtSelection() override { features_.DeleteBookmarkAtSelection(item_); }
    void DeleteAllBookmarks() override { features_.DeleteAllBookmarks(item_); }
    void ShowBookmarkList() override { features_.ShowBookmarkList(item_); }
    void GoToBookmark(bool next) override { features_.GoToBookmark(item_, next); }

  private:
    RecordingFeatures& features_;
    CWindowItem& item_;
};

inline void RecordingFeatures::Register(FeatureSet& features, IFeatureHost& host) {
    // For each new item, InitWindow is logged with the initial bookmark opacity before that item's
    // state exists.
    features.AddWindowState([this](CWindowItem& item) -> std::unique_ptr<IWindowState> {
        InitWindow(item, WindowRegistry::kInitialBookmarkOpacity);
        return std::make_unique<RecordingWindowState>(*this, item);
    });
    // The set keeps this object as an event listener, so it must outlive the set.
    features.AddEvents(*this);
    // The real navigation and bookmark commands go in beside the recording seams, so routing goes
    // through the add-in's own command code.
    RegisterNavigation(features, host);
    RegisterBookmarkCommands(features, host);
    struct Tool {
        std::u16string_view id;
        void (RecordingFeatures::*open)();
    };
    const Tool tools[] = {
        {u"Veltrum_Text", &RecordingFeatures::OpenTextDialog},
        {u"Veltrum_Shortcuts", &RecordingFeatures::OpenShortcutsDialog},
        {u"Veltrum_Find", &RecordingFeatures::OpenFindDialog},
        {u"Veltrum_Selection", &RecordingFeatures::OpenSelectionHelper},
        {u"Veltrum_Modify", &RecordingFeatures::OpenModifySelection},
        {u"Veltrum_About", &RecordingFeatures::OpenAboutBox},
        {u"Veltrum_Web", &RecordingFeatures::OpenWebPage},
        {u"Veltrum_FormulaEditor", &RecordingFeatures::OpenFormulaEditor},
    };
    for (const Tool& tool : tools) {
        RibbonCommand command;
        command.id = tool.id;
        // Each of the eight commands ignores its arguments and calls its own Open method through
        // the member pointer.
        command.action = [this, open = tool.open](std::u16string_view, bool) { (this->*open)(); };
        features.AddCommand(std::move(command));
    }
    // The Options window is modal: closing it with OK applies the settings to every window.
    RibbonCommand options;
    options.id = u"Veltrum_Setting";
    // host is captured by reference, so it must outlive the command; settings are applied only
    // when RunOptionsDialog returns true.
    options.action = [this, &host](std::u16string_view, bool) {
        if (RunOptionsDialog()) {
            host.ApplySettings();
        }
    };
    features.AddCommand(std::move(options));
}

// Answers the features' questions from a registry and a ribbon, as the connection does.
class FakeFeatureHost : public IFeatureHost {
  public:
    // invalidate may be empty, and InvalidateControl then does nothing.
    FakeFeatureHost(WindowRegistry& registry, std::function<void(std::u16string_view)> invalidate)
        : registry_(registry), invalidate_(std::move(invalidate)) {}
    // Asks the registry for its current item with false as the argument.
    std::shared_ptr<CWindowItem> CurrentItem() override { return registry_.CurrentItem(false); }
    void InvalidateControl(std::u16string_view id) override {
        if (invalidate_) {
            invalidate_(id);
        }
    }
    void ApplySettings() override { registry_.ApplySettings(); }

  private:
    WindowRegistry& registry_;
    std::function<void(std::u16string_view)> invalidate_;
};

// The history of a window (the navigation feature's state).
inline NavigationHistory& History(const std::shared_ptr<CWindowItem>& item) {
    // Both the item and the pointer HistoryOf returns are dereferenced, so both must be non-null.
    return *HistoryOf(*item);
}

// Refresh and IsDialogMessage are counted. KeepOffCell records only whether the last target was
// non-null. Each notification is stored as "sheet|address". IsDialogMessage returns takesMessages.
class RecordingDialog : public IToolDialog {
  public:
    void Refresh() override { ++refreshes; }
    void KeepOffCell(const DispatchRef& target) override { keptOff = static_cast<bool>(target); }
    void SelectionNotification(const std::u16string& sheet,
                               const std::u16string& address) override {
        notifications.push_back(sheet + u"|" + address);
    }
    bool IsDialogMessage(const HookMessage&) override {
        ++dialogMessages;
        return takesMessages;
    }

    int refreshes = 0;
    bool keptOff = false;
    std::vector<std::u16string> notifications;
    int dialogMessages = 0;
    bool takesMessages = false;
};

}  // namespace gridmate::testing
