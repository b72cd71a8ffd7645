// A stand-in for the Data Pane's ActiveX control, for the task-pane container's tests and the
// bridge's end-to-end tests: it embeds as a control does (client site, in-place activation with a
// child window of the site's window, rectangles from the container, deactivation and close),
// records the calls of its dispatch interface by member id, and raises its events through a
// connection point named by IProvideClassInfo2. Test only.
#pragma once

#include <ocidl.h>
#include <oleidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate::testing_com {

// The source interface the control names as its default; any id of the test's own.
inline constexpr IID kIidFakePaneEvents = {
    0x6d1c2b7e, 0x51a4, 0x4c0e, {0x9b, 0x2a, 0x7e, 0x10, 0x44, 0x3f, 0xa2, 0x91}};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class FakePaneControl final
    : public win::ComObject<
          win::Implements<IDispatch, &IID_IDispatch>, win::Implements<IOleObject, &IID_IOleObject>,
          win::Implements<IOleInPlaceObject, &IID_IOleInPlaceObject>,
          win::Implements<IConnectionPointContainer, &IID_IConnectionPointContainer>,
          win::Implements<IProvideClassInfo2, &IID_IProvideClassInfo2>,
          win::Implements<IConnectionPoint, &IID_IConnectionPoint>> {
  public:
    static win::ComPtr<FakePaneControl> Create();

    // What the container did, in order: "SetClientSite", "DoVerb -5", "SetObjectRects 0 0 w h",
    // "InPlaceDeactivate", "Close", "SetClientSite null", ...
    std::vector<std::string> calls;
    // The items the bridge added, one line each: "key|title|value|formula".
    std::vector<std::string> items;
    std::string current;
    int clears = 0;
    bool showEmpty = false;

    HWND Window() const { return window_; }
    bool HasSink() const { return static_cast<bool>(sink_); }
    // Raises an event to the connected sink with string arguments.
    HRESULT Raise(DISPID event, const std::vector<std::wstring>& args = {});

    IUnknown* FindInterface(REFIID iid) override;

    // IDispatch: IsShowEmptyData (6), AddDataItem (7), ClearAllDataItems (8), SetCurrentDataItem
    // (9)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                     LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;  // also IConnectionPoint's
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

    // IConnectionPoint (Unadvise is shared with IOleObject's: the cookies never meet)
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  private:
    FakePaneControl() = default;
    ~FakePaneControl() override;

    win::ComPtr<IOleClientSite> site_;
    win::ComPtr<IOleInPlaceSite> inPlaceSite_;
    win::ComPtr<IDispatch> sink_;
    HWND window_ = nullptr;
};

#pragma GCC diagnostic pop

}  // namespace gridmate::testing_com
