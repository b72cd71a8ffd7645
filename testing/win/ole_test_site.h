// A minimal OLE container for the tests of an ActiveX control: a client site and in-place site
// over a window of the test, counting what the control tells it, and a sink that records the
// events a control raises through IDispatch. Test only.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"

// Test doubles are COM objects, destroyed through Release only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace gridmate::testing_ole {

// Plays the container's side of embedding over the test's window. Its public counters are raised
// by the matching callbacks and start at zero for assertions. place_ is the rectangle handed to
// the control.
class TestSite final
    : public win::ComObject<win::Implements<IOleClientSite, &IID_IOleClientSite>,
                            win::Implements<IOleInPlaceSite, &IID_IOleInPlaceSite>> {
  public:
    TestSite(HWND window, RECT place) : window_(window), place_(place) {}

    // Changes only what later GetWindowContext calls report; an active control is not moved by
    // this.
    void SetPlace(RECT place) { place_ = place; }

    // IOleClientSite.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    // E_NOINTERFACE tells the control there is no container object behind the site.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override {
        ++shown;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow and IOleInPlaceSite.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Always agrees, so a control's in-place activation can go on.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
        ++inPlaceActivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override {
        ++uiActivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, LPRECT position,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        *frame = nullptr;
        *document = nullptr;
        *position = place_;
        *clip = place_;
        // No frame or document objects are given; position and clip are both place_, and the test
        // window serves as frame with no accelerator table.
        info->fMDIApp = FALSE;
        info->hwndFrame = window_;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
        ++uiDeactivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
        ++inPlaceDeactivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    int shown = 0;
    int inPlaceActivations = 0;
    int uiActivations = 0;
    int uiDeactivations = 0;
    int inPlaceDeactivations = 0;

  private:
    // The parent for the control's window, returned by GetWindow.
    HWND window_;
    RECT place_;
};

// One event as a sink heard it: its DISPID and its arguments as texts, in their natural order.
struct HeardEvent {
    // The member id the control invoked, whatever its flags.
    DISPID id;
    std::vector<std::wstring> arguments;
};

// Answers IDispatch and the event interface's id; Invoke records every call.
class EventRecorder final : public win::ComObject<win::Implements<IDispatch>> {
  public:
    // eventInterface is the id a connection point asks the sink for in Advise.
    explicit EventRecorder(const IID& eventInterface) : eventInterface_(eventInterface) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        // Every call is recorded and answered with S_OK, whatever its id.
        HeardEvent event{id, {}};
        // Counts only calls carrying DISPATCH_METHOD, so tests can check that events came as
        // method calls.
        methodCalls += (flags & DISPATCH_METHOD) != 0 ? 1 : 0;
        // Walks rgvarg from its last entry down, which restores declared order: rgvarg {"b","a"}
        // is recorded as {"a","b"}.
        for (UINT i = params != nullptr ? params->cArgs : 0; i > 0; --i) {
            VARIANT text;
            VariantInit(&text);
            // Numbers and other convertible types become text; an argument that cannot be
            // converted is recorded as a placeholder.
            if (SUCCEEDED(VariantChangeType(&text, &params->rgvarg[i - 1], 0, VT_BSTR))) {
                event.arguments.emplace_back(text.bstrVal, SysStringLen(text.bstrVal));
            } else {
                event.arguments.emplace_back(L"<not a text>");
            }
            // Frees only the converted copy; the caller's argument is left as it was.
            VariantClear(&text);
        }
        heard.push_back(std::move(event));
        return S_OK;
    }

    std::vector<HeardEvent> heard;
    int methodCalls = 0;

  protected:
    // Answers the event interface's id with IDispatch, so a connection point's QueryInterface for
    // it succeeds.
    IUnknown* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, eventInterface_)) {
            return static_cast<IDispatch*>(this);
        }
        return ComObject::FindInterface(iid);
    }

  private:
    IID eventInterface_;
};

}  // namespace gridmate::testing_ole

#pragma GCC diagnostic pop
