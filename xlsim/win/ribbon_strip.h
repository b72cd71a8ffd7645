// The ribbon strip of the visible host: a row of tabs and, under it, the groups of the selected
// tab, built from the add-in's customUI document. Labels, pictures, enabled and pressed states
// come from the callbacks the document names, called late-bound through the add-in's IDispatch
// as Office calls them; Invalidate and InvalidateControl make the strip ask again (after the
// current message, as Office does). Large and normal buttons, check boxes, menus, split buttons,
// menu separators with titles and dynamic menus (getContent) are shown; keytips are not.
//
// The host adds a tab of its own ("Home") for what Excel's ribbon offers and the add-in does
// not: New Window, a new workbook, Save and Close.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_ptr.h"
#include "xlsim/win/gdi.h"
#include "xlsim/win/simulated_host.h"

namespace xlsim::host {

class RibbonStrip {
  public:
    // A command of the host's own tab.
    struct HostCommand {
        std::wstring id;  // "Host_NewWindow", ...
        std::wstring label;
        std::wstring group;
        std::function<void()> action;
    };

    // What the strip shows of one control, as the add-in last answered.
    struct Control {
        std::wstring id;
        std::wstring tag;    // button, checkBox, menu, splitButton, dynamicMenu, menuSeparator,
                             // group, toggleButton (an item of a dynamic menu)
        std::wstring label;  // getLabel or getTitle, else the label attribute
        bool large = false;
        bool enabled = true;
        bool pressed = false;
        bool hasPicture = false;
        bool inMenu = false;  // shown when its menu opens
        int element = -1;     // index in the document; -1 for host commands and dynamic items
        int group = -1;       // index of its group in Controls(); -1 for groups
        RECT rect{};          // in the strip's client area; empty when inside a menu
        RECT arrow{};         // a split button's menu part
        gridmate::win::ComPtr<IPicture> picture;
        HICON icon = nullptr;  // owned by the picture
        std::function<void()> hostAction;
    };

    // afterAction runs after every action the strip calls (the grid then shows what changed).
    RibbonStrip(SimulatedHost& host, std::vector<HostCommand> hostCommands,
                std::function<void()> afterAction);
    ~RibbonStrip();
    RibbonStrip(const RibbonStrip&) = delete;
    RibbonStrip& operator=(const RibbonStrip&) = delete;

    // Creates the strip's window as a child of the main window; false when it cannot be made.
    bool Create(HWND parent);
    HWND Window() const { return window_; }
    // The height the strip takes at the top of the main window.
    int Height() const;

    // Tabs: the host's "Home" first, then the document's tabs. The first tab of the document is
    // selected at the start.
    std::vector<std::wstring> Tabs() const;
    std::size_t SelectedTab() const { return selectedTab_; }
    void SelectTab(std::size_t index);

    // Every control of the document (and the host's commands), menu items included.
    const std::vector<Control>& Controls() const { return controls_; }
    const Control* Find(std::wstring_view id) const;
    // Does what a click on the control does: a button's or a menu item's action, a check box
    // toggled, a menu opened (the popup runs its own loop until an item is chosen or it is
    // dismissed). False when there is no such control or it is disabled.
    bool Click(std::wstring_view id);
    // The items of a dynamic menu, as its getContent now answers (id, label, pressed).
    std::vector<Control> DynamicItems(std::wstring_view menuId);
    // Runs an item of a dynamic menu, as choosing it from the open menu does.
    bool ClickDynamicItem(std::wstring_view itemId);
    // Asks the add-in again for every control.
    void Refresh();
    // The ribbon's Invalidate (an empty id) or InvalidateControl(id): the strip asks again after
    // the current message.
    void Invalidated(const std::wstring& id);
    // Called while a popup menu is open (for a screenshot), after the popup has been drawn.
    void SetMenuOpenHook(std::function<void()> hook) { menuOpenHook_ = std::move(hook); }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Build();
    void Query(Control& control);
    void QueryPicture(Control& control);
    void Layout();
    void Paint(HDC dc, const RECT& client);
    void PaintControl(HDC dc, const Control& control);
    // True when a control's command ran.
    bool OnClick(POINT point);
    bool Act(Control& control, bool arrowPart);
    void OpenMenu(const Control& control, bool children);
    void OpenDynamicMenu(const Control& control);
    int ShowPopup(HMENU menu, const Control& control);
    std::wstring Callback(const Control& control, const wchar_t* attribute) const;
    int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    std::size_t TabOf(const Control& control) const;

    SimulatedHost& host_;
    std::vector<HostCommand> hostCommands_;
    std::function<void()> afterAction_;
    std::function<void()> menuOpenHook_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    std::vector<Control> controls_;
    std::vector<int> tabElements_;  // the document's tab elements, in order
    std::vector<RECT> tabRects_;
    std::size_t selectedTab_ = 1;
    std::vector<std::wstring> pending_;  // ids to ask again; "" for all
    bool refreshPosted_ = false;
    std::vector<UniqueGdiObject> menuBitmaps_;
    UniqueGdiObject font_;
    UniqueGdiObject smallFont_;
};

}  // namespace xlsim::host
