// Custom task panes as Office makes them for an add-in: ICTPFactory, which Office hands to the
// add-in's CTPFactoryAvailable, creates an ActiveX control by its ProgID and embeds it in a pane
// window docked at an edge of the main window whose Window object the add-in names.
//
// The pane (_CustomTaskPane) is a frame window with a caption strip (the title and a close box)
// above the control's site. The control is embedded as an OLE container does it: its client site
// and in-place site are the pane's, it is activated in place at once (the pane stays hidden until
// Visible is set), its rectangles follow the pane's size, and it is deactivated, closed and
// released when the pane is deleted, its main window closes or the factory shuts down. The pane's
// events (VisibleStateChange, DockPositionStateChange) go to the sinks connected to its connection
// point, whoever changed the state: the add-in or the user with the close box.
#pragma once

#include <oaidl.h>
#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/office_interfaces.h"

namespace xlsim::host {

class TaskPane;

// Makes the control of a pane: the object and, when it had to be loaded by hand, its module.
using ControlCreator =
    std::function<HRESULT(const std::wstring& progId, gridmate::win::ComPtr<IUnknown>& control,
                          gridmate::win::UniqueLibrary& module)>;

// CoCreateInstance by ProgID; for a class registered per user only (which Wine's COM does not
// read), what COM would do with HKEY_CURRENT_USER\Software\Classes.
HRESULT CreateControlByProgId(const std::wstring& progId, gridmate::win::ComPtr<IUnknown>& control,
                              gridmate::win::UniqueLibrary& module);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class TaskPaneFactory final
    : public gridmate::win::ComObject<
          gridmate::win::Implements<office::ICTPFactory, &office::kIidCtpFactory>> {
  public:
    // The main window of an Excel main window's handle; null when the host has none.
    using WindowLookup = std::function<ExcelWindows*(HWND main)>;

    static gridmate::win::ComPtr<TaskPaneFactory> Create(IDispatch* application,
                                                         WindowLookup lookup);

    void SetControlCreator(ControlCreator creator) { creator_ = std::move(creator); }
    // Every pane made and not yet shut down, oldest first.
    std::vector<TaskPane*> Panes() const;
    // Deletes every pane, as Office does when the add-in goes.
    void Shutdown();

    // IDispatch: CreateCTP (1) as a method.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;
    // ICTPFactory
    HRESULT STDMETHODCALLTYPE CreateCTP(BSTR progId, BSTR title, VARIANT parentWindow,
                                        office::CustomTaskPane** pane) override;

  private:
    TaskPaneFactory(IDispatch* application, WindowLookup lookup);
    ~TaskPaneFactory() override;

    gridmate::win::ComPtr<IDispatch> application_;
    WindowLookup lookup_;
    ControlCreator creator_;
    std::vector<gridmate::win::ComPtr<TaskPane>> panes_;
};

class TaskPane final
    : public gridmate::win::ComObject<
          gridmate::win::Implements<office::CustomTaskPane, &office::kIidCustomTaskPane>,
          gridmate::win::Implements<IConnectionPointContainer, &IID_IConnectionPointContainer>>,
      private IDockedPane {
  public:
    // Embeds the control in a new pane of the main window; the pane starts hidden, docked at the
    // right. The control's failure to embed is the result.
    static HRESULT Create(ExcelWindows& windows, IDispatch* application, IDispatch* window,
                          const std::wstring& title, gridmate::win::ComPtr<IUnknown> control,
                          gridmate::win::UniqueLibrary module,
                          gridmate::win::ComPtr<TaskPane>& pane);

    // For tests and the driver.
    HWND Frame() const { return frame_; }
    HWND Site() const { return site_; }
    HWND CloseBox() const { return closeBox_; }
    // The control's own window (IOleInPlaceObject::GetWindow); null when it has none.
    HWND ControlWindow() const;
    // Whether the control told its site it is active in place (and not deactivated since).
    bool InPlaceActive() const { return inPlaceActive_; }
    bool Deleted() const { return deleted_; }
    const std::wstring& Title() const { return title_; }
    // The events raised, one entry per event: "VisibleStateChange", "DockPositionStateChange".
    const std::vector<std::string>& Raised() const { return raised_; }
    // What the close box does.
    void CloseFromCaption();

    // IDispatch, by the members' ids.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;
    // _CustomTaskPane
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* title) override;
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch** application) override;
    HRESULT STDMETHODCALLTYPE get_Window(IDispatch** window) override;
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_ContentControl(IDispatch** control) override;
    HRESULT STDMETHODCALLTYPE get_Height(int* height) override;
    HRESULT STDMETHODCALLTYPE put_Height(int height) override;
    HRESULT STDMETHODCALLTYPE get_Width(int* width) override;
    HRESULT STDMETHODCALLTYPE put_Width(int width) override;
    HRESULT STDMETHODCALLTYPE get_DockPosition(int* position) override;
    HRESULT STDMETHODCALLTYPE put_DockPosition(int position) override;
    HRESULT STDMETHODCALLTYPE get_DockPositionRestrict(int* restrict) override;
    HRESULT STDMETHODCALLTYPE put_DockPositionRestrict(int restrict) override;
    HRESULT STDMETHODCALLTYPE Delete() override;
    // IConnectionPointContainer: one point, _CustomTaskPaneEvents.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  private:
    class PaneEvents;
    class PaneSite;
    friend class PaneEvents;
    friend class PaneSite;

    TaskPane(ExcelWindows& windows, IDispatch* application, IDispatch* window, std::wstring title,
             gridmate::win::UniqueLibrary module);
    ~TaskPane() override;

    bool BuildWindows();
    HRESULT Embed(gridmate::win::ComPtr<IUnknown> control);
    // Deactivates, closes and lets go of the control, then of the windows.
    void TearDown();
    void Raise(DISPID event, const char* name);
    void Place();  // the caption, the close box and the site inside the frame
    void SizeControl();
    int Dpi() const;
    static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SiteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // IDockedPane
    HWND PaneWindow() const override { return frame_; }
    bool Docked(int& position, int& size) const override;

    gridmate::win::UniqueLibrary module_;  // first: goes after the control
    ExcelWindows* windows_;
    gridmate::win::ComPtr<IDispatch> application_;
    gridmate::win::ComPtr<IDispatch> window_;
    std::wstring title_;
    HWND frame_ = nullptr;
    HWND site_ = nullptr;
    HWND closeBox_ = nullptr;
    HFONT font_ = nullptr;  // owned
    bool visible_ = false;
    bool deleted_ = false;
    bool inPlaceActive_ = false;
    int dock_ = office::kDockRight;
    int restrict_ = 0;
    int width_ = 0;   // points
    int height_ = 0;  // points
    gridmate::win::ComPtr<PaneSite> clientSite_;
    gridmate::win::ComPtr<IOleObject> oleObject_;
    gridmate::win::ComPtr<IOleInPlaceObject> inPlace_;
    gridmate::win::ComPtr<IDispatch> control_;
    gridmate::win::ComPtr<PaneEvents> events_;
    std::vector<std::pair<DWORD, gridmate::win::ComPtr<IDispatch>>> sinks_;
    DWORD nextCookie_ = 1;
    std::vector<std::string> raised_;
};

#pragma GCC diagnostic pop

}  // namespace xlsim::host
