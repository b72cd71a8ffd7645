// CCellpeekCtrl: the ActiveX control of the Data Pane. Its container creates it by ProgID, gives it
// a client site, activates it in place in a window of its own and sizes it; the control then shows
// the data view (CDataShowDialog) over its whole window. The host fills the view through the
// dispatch interface _DCellpeek and hears the user through _DCellpeekEvents, the control's one
// connection point.
//
// Each control raises its own view's events, and the message hook that gives the view its
// keyboard is shared by the controls of a thread and stays until the last of them goes, so a
// second control (a second Excel window's pane) works beside the first.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <string>
#include <vector>

#include "cellpeek/resources/cellpeek_idl.h"
#include "cellpeek/win/cellpeek_module.h"
#include "cellpeek/win/data_show_dialog.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::cellpeek {

// COM objects are destroyed through Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The control's connection point for _DCellpeekEvents: the advised sinks and the raising of events.
class CEventConnectionPoint final
    : public win::ComPart<win::Implements<IConnectionPoint, &IID_IConnectionPoint>> {
  public:
    CEventConnectionPoint(IUnknown& owner, IConnectionPointContainer& container);
    ~CEventConnectionPoint() override = default;

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

    // Calls the event on every sink; arguments in their natural order.
    void Fire(DISPID id, std::vector<VARIANT>& arguments);
    void Clear() { sinks_.clear(); }
    std::size_t SinkCount() const { return sinks_.size(); }

  private:
    struct Sink {
        DWORD cookie;
        win::ComPtr<IDispatch> dispatch;
    };

    IConnectionPointContainer& container_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

class CCellpeekCtrl final
    : public win::ComObject<
          win::Implements<IDispatch, &DIID__DCellpeek>,
          win::Implements<IOleObject, &IID_IOleObject>,
          win::Implements<IOleInPlaceObject, &IID_IOleInPlaceObject>,
          win::Implements<IOleInPlaceActiveObject, &IID_IOleInPlaceActiveObject>,
          win::Implements<IOleControl, &IID_IOleControl>,
          win::Implements<IViewObject2, &IID_IViewObject2>,
          win::Implements<IPersistStreamInit, &IID_IPersistStreamInit>,
          win::Implements<IProvideClassInfo2, &IID_IProvideClassInfo2>,
          win::Implements<IConnectionPointContainer, &IID_IConnectionPointContainer>,
          win::Implements<IQuickActivate, &IID_IQuickActivate>,
          win::Implements<ISpecifyPropertyPages, &IID_ISpecifyPropertyPages>>,
      private IDataViewEvents {
  public:
    // The class object's creation function.
    static HRESULT CreateInstance(REFIID iid, void** object);

    CCellpeekCtrl();
    ~CCellpeekCtrl() override;

    // IDispatch (_DCellpeek).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    // IOleObject.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent,
                                     LPCRECT position) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow (of both in-place interfaces).
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceObject.
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

    // IOleInPlaceActiveObject. Keys reach the view through the message hook, so nothing is left
    // for TranslateAccelerator.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IOleControl.
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

    // IViewObject2.
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                                   LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                   ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override;

    // IPersistStreamInit: the control keeps no properties of its own; a stream holds the version
    // of the property exchange (1.0) and the extent.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }

    // IProvideClassInfo2.
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

    // IConnectionPointContainer.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IQuickActivate.
    HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL size) override;
    HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL size) override;

    // ISpecifyPropertyPages.
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

    // The view, for tests; null before in-place activation.
    CDataShowDialog* View() { return view_.get(); }
    HWND ControlWindow() const { return window_.Get(); }
    HMODULE ResourceModule() const { return resources_; }
    bool InPlaceActive() const { return inPlaceActive_; }
    bool UIActive() const { return uiActive_; }
    // Pre-translates a keyboard message of the thread for the view; true when it was handled.
    bool PreTranslate(MSG& message);

  protected:
    IUnknown* FindInterface(REFIID iid) override;

  private:
    // _DCellpeek's members.
    void AboutBox();
    HWND GetHwnd() const;
    bool IsShowEmptyData() const;
    void AddDataItem(const std::wstring& key, const std::wstring& title, const VARIANT& value,
                     const std::wstring& formula, bool insertFront);
    void ClearAllDataItems();
    void SetCurrentDataItem(const std::wstring& key);

    // IDataViewEvents: the view's events go out through the connection point.
    void OnPrevLineClicked() override;
    void OnNextLineClicked() override;
    void OnCurrentChanged(const std::wstring& key) override;

    HRESULT ActivateInPlace(bool uiActivate, HWND parent, LPCRECT position);
    bool CreateControlWindow(HWND parent, const RECT& position);
    void DestroyControlWindow();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT ShowProperties(HWND parent);
    void Raise(DISPID id, std::vector<VARIANT> arguments);
    IUnknown* Unknown() { return static_cast<IDispatch*>(this); }

    ModuleReference module_;
    CEventConnectionPoint events_;
    win::ComPtr<IOleClientSite> site_;
    win::ComPtr<IOleInPlaceSite> inPlaceSite_;
    win::ComPtr<IOleInPlaceFrame> frame_;
    win::ComPtr<IOleInPlaceUIWindow> document_;
    win::ComPtr<IOleAdviseHolder> adviseHolder_;
    win::ComPtr<IAdviseSink> viewSink_;
    DWORD viewAspects_ = 0;
    DWORD viewFlags_ = 0;
    SIZEL extent_{};
    bool inPlaceActive_ = false;
    bool uiActive_ = false;
    int frozen_ = 0;
    win::UniqueLibrary language_;
    HMODULE resources_ = nullptr;
    win::UniqueWindow window_;
    std::unique_ptr<CDataShowDialog> view_;
    bool hooked_ = false;
};

#pragma GCC diagnostic pop

}  // namespace gridmate::cellpeek
