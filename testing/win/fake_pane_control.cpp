/*
 * Implements the pane control double. Create is the only way to build one. A container drives it
 * through SetClientSite, DoVerb, SetObjectRects, InPlaceDeactivate and Close, each logged in
 * calls. DoVerb creates a STATIC child window that later calls move and destroy. Invoke serves
 * dispatch ids 6 to 9 by reading showEmpty or updating items, clears and current. For events, the
 * object is its own connection point: Advise keeps one sink under cookie 1, and Raise invokes that
 * sink with string arguments.
 */
#include "testing/win/fake_pane_control.h"

#include <olectl.h>

#include <new>
#include <string>

namespace gridmate::testing_com {

namespace {

std::string Narrow(const wchar_t* text, UINT length) {
    std::string out;
    for (UINT i = 0; i < length; ++i) {
        out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

// A null BSTR gives "", VT_EMPTY gives "<empty>", and any other type gives "?", so a recorded line
// shows which arguments were not texts.
std::string TextOf(const VARIANT& v) {
    if (V_VT(&v) == VT_BSTR) {
        return V_BSTR(&v) != nullptr ? Narrow(V_BSTR(&v), SysStringLen(V_BSTR(&v))) : "";
    }
    return V_VT(&v) == VT_EMPTY ? "<empty>" : "?";
}

}  // namespace

// The constructor and destructor are private, so objects are made only here; with nothrow new, a
// failed allocation hands ComPtr a null pointer instead of throwing.
win::ComPtr<FakePaneControl> FakePaneControl::Create() {
    return win::ComPtr<FakePaneControl>(new (std::nothrow) FakePaneControl());
}

// Covers a release without InPlaceDeactivate; IsWindow skips a window already destroyed with its
// parent.
FakePaneControl::~FakePaneControl() {
    if (window_ != nullptr && IsWindow(window_)) {
        DestroyWindow(window_);
    }
}

// IOleWindow and IProvideClassInfo are not in the Implements list, so they are answered through
// the interfaces derived from them.
IUnknown* FakePaneControl::FindInterface(REFIID iid) {
    if (IsEqualIID(iid, IID_IOleWindow)) {
        return static_cast<IOleInPlaceObject*>(this);
    }
    if (IsEqualIID(iid, IID_IProvideClassInfo)) {
        return static_cast<IProvideClassInfo2*>(this);
    }
    return ComObject::FindInterface(iid);
}

// Fails with E_FAIL when no sink is connected.
HRESULT FakePaneControl::Raise(DISPID event, const std::vector<std::wstring>& args) {
    if (!sink_) {
        return E_FAIL;
    }
    std::vector<VARIANT> list(args.size());
    // Fills rgvarg from the end, since IDispatch expects the last argument first: args {"a","b"}
    // give rgvarg[0]="b" and rgvarg[1]="a".
    for (std::size_t i = 0; i < args.size(); ++i) {
        VariantInit(&list[args.size() - 1 - i]);
        V_VT(&list[args.size() - 1 - i]) = VT_BSTR;
        V_BSTR(&list[args.size() - 1 - i]) = SysAllocString(args[i].c_str());
    }
    DISPPARAMS params{list.data(), nullptr, static_cast<UINT>(list.size()), 0};
    // The call goes through a local copy, so a handler that calls Unadvise, and so resets sink_,
    // does not clear the pointer in use.
    win::ComPtr<IDispatch> sink = sink_;
    const HRESULT hr = sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                    nullptr, nullptr, nullptr);
    // The sink only borrowed the arguments; the BSTRs made above are freed here.
    for (VARIANT& v : list) {
        VariantClear(&v);
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                                  VARIANT* result, EXCEPINFO*, UINT*) {
    // Starts the result as VT_EMPTY, so ids that return nothing leave it empty.
    if (result != nullptr) {
        VariantInit(result);
    }
    const UINT count = params != nullptr ? params->cArgs : 0;
    // Maps the natural argument index i to rgvarg, which holds the arguments reversed.
    auto arg = [&](UINT i) -> const VARIANT& { return params->rgvarg[count - 1 - i]; };
    switch (id) {
        case 6:
            if (result != nullptr) {
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = showEmpty ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        // Needs exactly five arguments but records only the first four, joined by '|', for example
        // "k|Title|<empty>|=A1".
        case 7: {
            if (count != 5) {
                return DISP_E_BADPARAMCOUNT;
            }
            items.push_back(TextOf(arg(0)) + "|" + TextOf(arg(1)) + "|" + TextOf(arg(2)) + "|" +
                            TextOf(arg(3)));
            return S_OK;
        }
        case 8:
            items.clear();
            // Counting clears lets a test tell a clear apart from never having had items.
            ++clears;
            return S_OK;
        case 9:
            if (count != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            current = TextOf(arg(0));
            return S_OK;
        // GetIDsOfNames always fails, so callers must use these ids directly.
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT STDMETHODCALLTYPE FakePaneControl::SetClientSite(IOleClientSite* site) {
    calls.push_back(site != nullptr ? "SetClientSite" : "SetClientSite null");
    site_ = win::ComPtr<IOleClientSite>(site);
    return S_OK;
}

// Adds a reference for the caller as COM out-parameters require, and returns S_OK with null when
// there is no site.
HRESULT STDMETHODCALLTYPE FakePaneControl::GetClientSite(IOleClientSite** site) {
    *site = site_.Get();
    if (*site != nullptr) {
        (*site)->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::Close(DWORD) {
    calls.push_back("Close");
    return S_OK;
}

// Only OLEIVERB_INPLACEACTIVATE (logged as "DoVerb -5") with a site is handled. The in-place site
// must agree to activate and is told so. Then the STATIC window is created as a child of the
// site's window at the position from GetWindowContext: {10,20,110,220} gives a 100x200 window at
// 10,20.
HRESULT STDMETHODCALLTYPE FakePaneControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG,
                                                  HWND, LPCRECT) {
    calls.push_back("DoVerb " + std::to_string(verb));
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) {
        return E_NOTIMPL;
    }
    // inPlaceSite_ is kept for InPlaceDeactivate; if the site offers no in-place site, the check
    // below returns E_FAIL.
    site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlaceSite_.Receive()));
    if (!inPlaceSite_ || inPlaceSite_->CanInPlaceActivate() != S_OK) {
        return E_FAIL;
    }
    inPlaceSite_->OnInPlaceActivate();
    win::ComPtr<IOleInPlaceFrame> frame;
    win::ComPtr<IOleInPlaceUIWindow> document;
    RECT position{};
    RECT clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    HRESULT hr = inPlaceSite_->GetWindowContext(frame.Receive(), document.Receive(), &position,
                                                &clip, &info);
    if (FAILED(hr)) {
        return hr;
    }
    HWND parent = nullptr;
    hr = inPlaceSite_->GetWindow(&parent);
    if (FAILED(hr)) {
        return hr;
    }
    window_ = CreateWindowExW(0, L"STATIC", L"Fake pane control", WS_CHILD | WS_VISIBLE,
                              position.left, position.top, position.right - position.left,
                              position.bottom - position.top, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    return window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::SetExtent(DWORD, SIZEL*) {
    return S_OK;
}

// Only cookie 1 from the connection point's Advise is accepted; IOleObject::Advise returns
// E_NOTIMPL, so it never issues cookies.
HRESULT STDMETHODCALLTYPE FakePaneControl::Unadvise(DWORD cookie) {
    if (cookie != 1 || !sink_) {
        return CONNECT_E_NOCONNECTION;
    }
    sink_.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetMiscStatus(DWORD, DWORD* status) {
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

// Gives E_FAIL before activation and after deactivation.
HRESULT STDMETHODCALLTYPE FakePaneControl::GetWindow(HWND* window) {
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
}

// Destroys the window, tells the site, and drops it; a repeated call only appends to calls.
HRESULT STDMETHODCALLTYPE FakePaneControl::InPlaceDeactivate() {
    calls.push_back("InPlaceDeactivate");
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
        inPlaceSite_.Reset();
    }
    return S_OK;
}

// Logs left, top, width and height: {5,5,305,405} gives "SetObjectRects 5 5 300 400". The window
// moves only while active.
HRESULT STDMETHODCALLTYPE FakePaneControl::SetObjectRects(LPCRECT position, LPCRECT) {
    calls.push_back("SetObjectRects " + std::to_string(position->left) + " " +
                    std::to_string(position->top) + " " +
                    std::to_string(position->right - position->left) + " " +
                    std::to_string(position->bottom - position->top));
    if (window_ != nullptr) {
        MoveWindow(window_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    }
    return S_OK;
}

// Only the events interface has a connection point, and that point is this object, with a
// reference added for the caller.
HRESULT STDMETHODCALLTYPE FakePaneControl::FindConnectionPoint(REFIID iid,
                                                               IConnectionPoint** point) {
    *point = nullptr;
    if (!IsEqualIID(iid, kIidFakePaneEvents)) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetClassInfo(ITypeInfo** info) {
    *info = nullptr;
    return E_NOTIMPL;
}

// Answers only the default source interface, which tells a container which connection point to ask
// for.
HRESULT STDMETHODCALLTYPE FakePaneControl::GetGUID(DWORD kind, GUID* guid) {
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        return E_INVALIDARG;
    }
    *guid = kIidFakePaneEvents;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakePaneControl::GetConnectionInterface(IID* iid) {
    *iid = kIidFakePaneEvents;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
FakePaneControl::GetConnectionPointContainer(IConnectionPointContainer** container) {
    *container = this;
    AddRef();
    return S_OK;
}

// Holds one sink at a time, so a second Advise gets CONNECT_E_ADVISELIMIT. The sink must answer
// kIidFakePaneEvents, and its cookie is always 1.
HRESULT STDMETHODCALLTYPE FakePaneControl::Advise(IUnknown* sink, DWORD* cookie) {
    *cookie = 0;
    if (sink_) {
        return CONNECT_E_ADVISELIMIT;
    }
    if (FAILED(
            sink->QueryInterface(kIidFakePaneEvents, reinterpret_cast<void**>(sink_.Receive())))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = 1;
    return S_OK;
}

}  // namespace gridmate::testing_com
