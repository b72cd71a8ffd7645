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

#include "gridmate/core/tracking/addin_features.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate::testing {

class FakeWindowSystem : public IWindowSystem {
  public:
    static constexpr std::uint32_t kExcelProcess = 100;

    struct Window {
        std::u16string className;
        WindowHandle parent = 0;
        WindowHandle owner = 0;
        std::uint32_t process = kExcelProcess;
    };

    void Add(WindowHandle handle, std::u16string className, WindowHandle parent = 0,
             WindowHandle owner = 0, std::uint32_t process = kExcelProcess) {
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
        WindowHandle root = window;
        for (auto it = windows.find(root); it != windows.end() && it->second.parent != 0;
             it = windows.find(root)) {
            root = it->second.parent;
        }
        return windows.contains(window) ? root : 0;
    }
    std::optional<ScreenPoint> CursorPosition() const override {
        ++calls;
        return cursor;
    }
    WindowHandle WindowFromPoint(ScreenPoint point) const override {
        ++calls;
        const auto it = windowsAtPoints.find({point.x, point.y});
        return it == windowsAtPoints.end() ? 0 : it->second;
    }
    std::uint32_t ProcessOf(WindowHandle window) const override {
        ++calls;
        const auto it = windows.find(window);
        return it == windows.end() ? 0 : it->second.process;
    }
    std::uint32_t CurrentProcess() const override { return kExcelProcess; }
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
// timer that comes due, as WM_TIMER would.
class FakeUiTimer : public IUiTimer {
  public:
    std::uintptr_t Set(std::uintptr_t id, std::uint32_t milliseconds) override {
        if (id == 0 || !armed_.contains(id)) {
            id = nextId_++;
        }
        armed_[id] = Armed{now + milliseconds, milliseconds};
        return id;
    }
    void Kill(std::uintptr_t id) override { armed_.erase(id); }

    void Advance(std::int64_t milliseconds) {
        for (std::int64_t i = 0; i < milliseconds; ++i) {
            ++now;
            const auto due = armed_;
            for (const auto& [id, armed] : due) {
                if (armed_.contains(id) && armed.dueAt <= now) {
                    armed_[id].dueAt = now + armed.period;  // periodic until killed
                    if (onTimer) {
                        onTimer();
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
};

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

// Records every feature call as a line of text, for checking routing and order.
class RecordingFeatures : public IAddinFeatures {
  public:
    void OpenTextDialog() override { Log("OpenTextDialog"); }
    void OpenShortcutsDialog() override { Log("OpenShortcutsDialog"); }
    void OpenFindDialog() override { Log("OpenFindDialog"); }
    void OpenSelectionHelper() override { Log("OpenSelectionHelper"); }
    void OpenModifySelection() override { Log("OpenModifySelection"); }
    void OpenAboutBox() override { Log("OpenAboutBox"); }
    void OpenFormulaEditor() override { Log("OpenFormulaEditor"); }
    bool RunOptionsDialog() override {
        Log("RunOptionsDialog");
        return optionsAnswer;
    }
    void OpenWebPage() override { Log("OpenWebPage"); }

    std::optional<std::int32_t> BookmarkCount(CWindowItem&) override { return bookmarkCount; }
    void AddBookmark(CWindowItem&, BookmarkKind kind, std::uint32_t color) override {
        char text[64];
        std::snprintf(text, sizeof text, "AddBookmark %d %06X", static_cast<int>(kind),
                      static_cast<unsigned>(color));
        Log(text);
    }
    void DeleteBookmarkAtSelection(CWindowItem&) override { Log("DeleteBookmarkAtSelection"); }
    void DeleteAllBookmarks(CWindowItem&) override { Log("DeleteAllBookmarks"); }
    void ShowBookmarkList(CWindowItem&) override { Log("ShowBookmarkList"); }
    void GoToBookmark(CWindowItem&, bool next) override {
        Log(next ? "GoToBookmark next" : "GoToBookmark previous");
    }
    void BookmarksSelectionChanged(CWindowItem&, const std::u16string& sheet,
                                   const std::u16string& address) override {
        Log("BookmarksSelectionChanged " + Narrow(sheet) + " " + Narrow(address));
    }

    void InitWindow(CWindowItem&, std::int32_t opacity) override {
        Log("InitWindow " + std::to_string(opacity));
    }
    void ApplyAppearance(CWindowItem& item) override {
        Log("ApplyAppearance " + std::to_string(item.Options().opacity));
    }
    void CreateHighlight(CWindowItem&) override { Log("CreateHighlight"); }
    std::optional<bool> HighlightVisible(CWindowItem&) override { return highlightVisible; }
    void ShowHighlight(CWindowItem&, bool shown) override {
        Log(shown ? "ShowHighlight on" : "ShowHighlight off");
    }
    void UpdateHighlight(CWindowItem&, const DispatchRef& cell) override {
        Log(cell ? "UpdateHighlight cell" : "UpdateHighlight none");
    }
    void RedrawCellMask(CWindowItem&) override { Log("RedrawCellMask"); }
    void ClearCellMask(CWindowItem&) override { Log("ClearCellMask"); }

    bool HasDataPane(CWindowItem&) override { return false; }
    bool CreateDataPane(CWindowItem&) override {
        Log("CreateDataPane");
        return false;
    }
    void SetDataPaneVisible(CWindowItem&, bool shown) override {
        Log(shown ? "SetDataPaneVisible on" : "SetDataPaneVisible off");
    }
    void ClearDataPaneItems(CWindowItem&) override { Log("ClearDataPaneItems"); }
    void RegisterDataPaneModule() override { Log("RegisterDataPaneModule"); }

    void SwitchCompleter(CWindowItem&, bool on) override {
        Log(on ? "SwitchCompleter on" : "SwitchCompleter off");
    }
    bool CompleterExists(CWindowItem&) override { return completerExists; }
    bool CompleterConsumesKey(CWindowItem&, std::uintptr_t, std::intptr_t) override {
        Log("CompleterConsumesKey");
        return completerConsumes;
    }

    bool PreTranslateMessage(const HookMessage& message) override {
        Log("PreTranslateMessage " + std::to_string(message.message));
        return preTranslateTakes;
    }
    bool DispatchShortcut(const HookMessage& message) override {
        Log("DispatchShortcut " + std::to_string(message.message));
        return shortcutTakes;
    }
    std::optional<ScreenPoint> CellScreenTopLeft(const DispatchRef&) override { return cellCorner; }

    // How often a line was logged.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log) {
            n += l == line ? 1 : 0;
        }
        return n;
    }

    static std::string Narrow(std::u16string_view text) {
        return std::string(text.begin(), text.end());
    }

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
