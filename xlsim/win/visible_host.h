// VisibleHost: the simulated Excel as a user sees it. Each workbook window is a main window of
// Excel's classes with a painted grid (GridView) and, once the add-in's ribbon is loaded, the
// ribbon strip (RibbonStrip). It loads the add-in through SimulatedHost exactly as the headless
// session does, and turns what the user does with the windows into Excel's events: activating a
// window (WindowActivate, WorkbookActivate), New Window, a new workbook (NewWorkbook), opening a
// CSV file (WorkbookOpen), Save (WorkbookBeforeSave, WorkbookAfterSave) and closing the last
// window of a workbook (WorkbookBeforeClose, which the add-in may cancel).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "xlsim/excel_sim.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/simulated_host.h"
#include "xlsim/win/task_pane.h"

namespace xlsim::host {

class VisibleHost {
  public:
    VisibleHost(ExcelSim& excel, SimulatedHost& host);
    ~VisibleHost();
    VisibleHost(const VisibleHost&) = delete;
    VisibleHost& operator=(const VisibleHost&) = delete;

    // A new main window showing the workbook, in front. Null when it cannot be made.
    ExcelWindows* OpenWindow(Workbook& book, bool visible = true);
    // Loads, registers, creates and connects the add-in, then asks for its ribbon and loads it;
    // every window gets its strip. The first failing step's HRESULT.
    HRESULT LoadAddin(const std::wstring& modulePath, const wchar_t* progId);
    // Disconnects and unregisters the add-in (also done by the destructor).
    void UnloadAddin();

    // What the host's "Home" tab does.
    ExcelWindows* NewWindow();  // a second window on the active window's workbook
    Workbook& NewWorkbook();    // NewWorkbook
    // Opens a CSV file as a workbook of one sheet (WorkbookOpen); null with the reason in error.
    Workbook* OpenCsv(const std::wstring& path, std::wstring& error);
    bool Save();         // the active workbook; false when the add-in cancelled
    void CloseActive();  // WM_CLOSE to the window in front

    // The window in front of the host's windows (the last activated); null when there is none.
    ExcelWindows* Active() const;
    std::vector<ExcelWindows*> Windows() const;
    // Office's task-pane factory, offered to the add-in when it loads; null before.
    TaskPaneFactory* TaskPanes() const { return taskPanes_.Get(); }
    // The main windows of the host, by handle; null for another window.
    ExcelWindows* FindWindows(HWND main) const;
    // Runs the thread's messages until the last window has closed; the exit code.
    int Run();
    // Forgets windows that have been destroyed (done after each message by Run).
    void Sweep();

  private:
    struct Entry {
        std::unique_ptr<ExcelWindows> windows;
        std::shared_ptr<Workbook> book;  // kept alive while its window shows it
    };
    void Activated(ExcelWindows& windows);
    bool Closing(ExcelWindows& windows);
    void AttachRibbon(ExcelWindows& windows);
    std::wstring TitleOf(const Workbook& book) const;

    ExcelSim& excel_;
    SimulatedHost& host_;
    std::vector<Entry> entries_;
    gridmate::win::ComPtr<TaskPaneFactory> taskPanes_;
    ExcelWindows* active_ = nullptr;
    bool ribbonLoaded_ = false;
    bool addinLoaded_ = false;
    int newBooks_ = 1;
};

}  // namespace xlsim::host
