// The windows of the simulated Excel, with Excel's classes: a main window "XLMAIN" holding the
// ribbon strip and the desk "XLDESK", which holds one worksheet grid "EXCEL7". The add-in finds
// and hooks Excel through these classes.
//
// Made for a workbook, the grid paints the workbook's active sheet and takes the user's hand
// (GridView); once the add-in's ribbon is loaded the strip above the desk shows it (RibbonStrip).
// Made with a title only, the grid paints nothing: the windows are there for the add-in's hooks.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "xlsim/excel_sim.h"

namespace xlsim::host {

class GridView;
class RibbonStrip;

// A task pane docked in a main window: its frame window and where it sits.
class IDockedPane {
  public:
    virtual HWND PaneWindow() const = 0;
    // The edge (0 left, 1 top, 2 right, 3 bottom) and the pane's width or height in pixels; false
    // while the pane takes no room (hidden or floating).
    virtual bool Docked(int& position, int& size) const = 0;

  protected:
    ~IDockedPane() = default;
};

class ExcelWindows {
  public:
    // What a main window asks of whoever keeps it.
    struct Owner {
        std::function<void(ExcelWindows&)> activated;  // the window came to the front
        std::function<bool(ExcelWindows&)> closing;    // may the window close?
        std::function<void(ExcelWindows&)> closed;     // the windows are gone
    };

    // Creates the three windows on the calling thread, shown or hidden; null when one cannot be
    // made (the error is in GetLastError).
    static std::unique_ptr<ExcelWindows> Create(std::wstring_view title, bool visible);
    // The same, with a grid that shows the workbook.
    static std::unique_ptr<ExcelWindows> Create(ExcelSim& excel, Workbook& book,
                                                std::wstring_view title, bool visible,
                                                Owner owner = {});
    ~ExcelWindows();
    ExcelWindows(const ExcelWindows&) = delete;
    ExcelWindows& operator=(const ExcelWindows&) = delete;

    HWND Main() const { return main_; }
    HWND Desk() const { return desk_; }
    HWND Grid() const { return grid_; }
    GridView* View() const { return view_.get(); }
    RibbonStrip* Ribbon() const { return ribbon_.get(); }
    // Puts a ribbon strip above the desk (replacing any before).
    void SetRibbon(std::unique_ptr<RibbonStrip> ribbon);
    // What a click into the grid does: the main window comes to the front and is activated, then
    // the grid takes the keyboard focus. The main window's focus message is sent even when it
    // already had the focus, as a fresh activation sends it.
    void Activate() const;

    // Task panes share the area below the ribbon with the desk, the first added nearest the
    // window's edge. A pane is removed before it goes.
    void AddPane(IDockedPane* pane);
    void RemovePane(IDockedPane* pane);
    // Places the ribbon, the docked panes and the desk again.
    void Relayout() const { Layout(); }

  private:
    ExcelWindows();
    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK GridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Layout() const;
    bool Build(std::wstring_view title, bool visible);

    HWND main_ = nullptr;  // owned; its children go with it
    HWND desk_ = nullptr;
    HWND grid_ = nullptr;
    std::unique_ptr<GridView> view_;
    std::unique_ptr<RibbonStrip> ribbon_;
    std::vector<IDockedPane*> panes_;
    Owner owner_;
};

}  // namespace xlsim::host
