/*
 * Drives an in-process COM add-in through the calls a spreadsheet host makes, over an ExcelSim and
 * its COM wrappers. The module is loaded first for its registration and unload exports.
 * CreateAddin makes the add-in object by ProgID, falling back to per-user class data when COM does
 * not know the class. ConnectWith hands over the application object and the host's ComAddIn,
 * GetCustomUi parses the ribbon XML into document_, and the Invoke methods call the callbacks
 * named there late bound. connected_ records an S_OK OnConnection, so the destructor disconnects
 * only then, and teardown releases every COM object before the modules.
 */
#include "xlsim/win/simulated_host.h"

#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/win/user_classes.h"

namespace xlsim::host {

namespace {

using gridmate::win::ComPtr;
using gridmate::win::UniqueBstr;
using gridmate::win::UniqueSafeArray;
using gridmate::win::UniqueVariant;

using DllInstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);
using DllCanUnloadNowFunction = HRESULT(WINAPI*)();

// The ribbon Excel asks add-ins about for a workbook window.
constexpr wchar_t kWorkbookRibbon[] = L"Microsoft.Excel.Workbook";

// Wraps the pointer without an AddRef, so the VARIANT borrows the caller's reference and must not
// be passed to VariantClear, which would release a reference it never took. InvokeCallback does
// not clear the arguments it passes.
VARIANT DispatchArgument(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    return v;
}

}  // namespace

// events_ must exist before application_ is built from it; members are initialised in declaration
// order, which puts events_ ahead of application_.
SimulatedHost::SimulatedHost(ExcelSim& excel)
    : excel_(excel),
      events_(std::make_shared<com::EventLog>()),
      application_(com::ComApplicationOf(excel.Application(), events_)),
      comAddIn_(ComAddIn::Create()),
      ribbon_(RibbonUi::Create()) {}

// Releases in a fixed order: add-in, ribbon, ComAddIn, application, then the two modules last, so
// DLL code stays mapped while the objects it made are still being released.
SimulatedHost::~SimulatedHost() {
    if (connected_) {
        Disconnect(office::kDisconnectHostShutdown);
    }
    ReleaseAddin();
    ribbon_.Reset();
    comAddIn_.Reset();
    application_.Reset();
    // COM's own load of the module goes when COM sweeps unused libraries; ours goes here.
    CoFreeUnusedLibraries();
    serverModule_.Reset();
    module_.Reset();
}

// Null when no module is loaded, so Register, Unregister and CanUnloadNow answer E_NOTIMPL both
// before LoadModule and when the export is missing.
FARPROC SimulatedHost::Export(const char* name) const {
    return module_ ? GetProcAddress(module_.Get(), name) : nullptr;
}

// Replaces any earlier handle. A failed load with no last error still reports E_FAIL, because
// HRESULT_FROM_WIN32(0) would be S_OK.
HRESULT SimulatedHost::LoadModule(const std::wstring& path) {
    module_.Reset(LoadLibraryW(path.c_str()));
    if (!module_) {
        const DWORD error = GetLastError();
        return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return S_OK;
}

// The cast through void(*)() turns FARPROC into the DllInstall signature without a direct cast
// between unrelated function pointer types.
HRESULT SimulatedHost::Register() const {
    auto install =
        reinterpret_cast<DllInstallFunction>(reinterpret_cast<void (*)()>(Export("DllInstall")));
    return install != nullptr ? install(TRUE, L"user") : E_NOTIMPL;
}

HRESULT SimulatedHost::Unregister() const {
    auto install =
        reinterpret_cast<DllInstallFunction>(reinterpret_cast<void (*)()>(Export("DllInstall")));
    return install != nullptr ? install(FALSE, L"user") : E_NOTIMPL;
}

HRESULT SimulatedHost::CanUnloadNow() const {
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(
        reinterpret_cast<void (*)()>(Export("DllCanUnloadNow")));
    return canUnload != nullptr ? canUnload() : E_NOTIMPL;
}

// The add-in and the flag are reset first, so a failed call keeps nothing from an earlier one.
// Only the two class-unknown errors reach the per-user fallback; any other result, success or
// failure, is returned as COM gave it. When the fallback fails too, the caller sees COM's error,
// not the fallback's.
HRESULT SimulatedHost::CreateAddin(const std::wstring& progId) {
    addin_.Reset();
    createdFromUserClasses_ = false;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(addin_.Receive()));
    }
    if (hr != CO_E_CLASSSTRING && hr != REGDB_E_CLASSNOTREG) {
        return hr;
    }
    // Windows reads classes registered per user through HKEY_CLASSES_ROOT; Wine's COM does not
    // look there yet, so do what COM would do with that view.
    const HRESULT fallback = CreateFromUserClasses(progId, addin_, serverModule_);
    createdFromUserClasses_ = SUCCEEDED(fallback);
    return SUCCEEDED(fallback) ? fallback : hr;
}

HRESULT SimulatedHost::Connect(int connectMode) {
    return ConnectWith(application_.Get(), connectMode);
}

// Needs an add-in answering IDTExtensibility2. OnConnection gets the empty custom array by pointer
// and may swap in its own, which the UniqueSafeArray then owns. connected_ is set only for S_OK;
// an add-in answering S_FALSE stays unconnected and the destructor will not disconnect it.
HRESULT SimulatedHost::ConnectWith(IDispatch* application, int connectMode) {
    if (!addin_) {
        return E_POINTER;
    }
    auto extensibility = addin_.As<office::IDTExtensibility2>(office::kIidDtExtensibility2);
    if (!extensibility) {
        return E_NOINTERFACE;
    }
    UniqueSafeArray custom(SafeArrayCreateVector(VT_VARIANT, 0, 0));
    SAFEARRAY* customArray = custom.Get();
    const HRESULT hr = extensibility->OnConnection(
        application, connectMode, static_cast<IDispatch*>(comAddIn_.Get()), &customArray);
    if (customArray != custom.Get()) {
        custom.Reset(customArray);  // the add-in may hand back an array of its own
    }
    connected_ = hr == S_OK;
    return hr;
}

// The out string is cleared, then filled with whatever XML came back, even on failure. document_
// is parsed only on S_OK, so an S_FALSE leaves it untouched by this call.
HRESULT SimulatedHost::GetCustomUi(std::wstring& document) {
    document.clear();
    auto extensibility = addin_.As<office::IRibbonExtensibility>(office::kIidRibbonExtensibility);
    if (!extensibility) {
        return E_NOINTERFACE;
    }
    UniqueBstr ribbonId(SysAllocString(kWorkbookRibbon));
    UniqueBstr xml;
    const HRESULT hr = extensibility->GetCustomUI(ribbonId.Get(), xml.Receive());
    if (xml.Get() != nullptr) {
        document.assign(xml.Get(), SysStringLen(xml.Get()));
    }
    if (hr == S_OK && !document_.Parse(document)) {
        return E_INVALIDARG;
    }
    return hr;
}

HRESULT SimulatedHost::OfferTaskPaneFactory(office::ICTPFactory* factory) {
    auto consumer = addin_.As<office::ICustomTaskPaneConsumer>(office::kIidCustomTaskPaneConsumer);
    if (!consumer) {
        return E_NOINTERFACE;
    }
    return consumer->CTPFactoryAvailable(factory);
}

// Reads document_, so GetCustomUi must have succeeded first; with no onLoad attribute the add-in
// is not called and S_FALSE is returned.
HRESULT SimulatedHost::LoadRibbon() {
    const std::wstring onLoad = document_.OnLoad();
    if (onLoad.empty()) {
        return S_FALSE;  // nothing to call: the add-in does not want the ribbon object
    }
    return InvokeCallback(onLoad, {DispatchArgument(static_cast<IDispatch*>(ribbon_.Get()))},
                          nullptr);
}

// id is DISPID_UNKNOWN after any failure. The name is copied because GetIDsOfNames wants a
// mutable, null-terminated string, which a string_view need not be.
HRESULT SimulatedHost::ResolveCallback(std::wstring_view name, DISPID& id) const {
    id = DISPID_UNKNOWN;
    auto dispatch = addin_.As<IDispatch>(IID_IDispatch);
    if (!dispatch) {
        return E_NOINTERFACE;
    }
    std::wstring text(name);
    LPOLESTR names[] = {text.data()};
    return dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
}

// args come in declared order and are reversed for rgvarg: {control, pressed} becomes {pressed,
// control}. None are named and none are cleared. A null result sends the return value to a local
// UniqueVariant that frees it. The EXCEPINFO strings are freed whatever Invoke returned;
// SysFreeString accepts null.
HRESULT SimulatedHost::InvokeCallback(std::wstring_view name, std::vector<VARIANT> args,
                                      UniqueVariant* result) const {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = ResolveCallback(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    auto dispatch = addin_.As<IDispatch>(IID_IDispatch);
    // rgvarg holds the last argument first.
    std::vector<VARIANT> list(args.rbegin(), args.rend());
    DISPPARAMS params{list.data(), nullptr, static_cast<UINT>(list.size()), 0};
    UniqueVariant ignored;
    EXCEPINFO exception{};
    UINT argError = 0;
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                          result != nullptr ? result->Receive() : ignored.Receive(), &exception,
                          &argError);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

// A missing control and a control without the attribute both give E_INVALIDARG before the add-in
// is called.
HRESULT SimulatedHost::InvokeControlCallback(std::wstring_view controlId,
                                             std::wstring_view attribute, UniqueVariant* result,
                                             const VARIANT* pressed) const {
    const RibbonElement* element = document_.Find(controlId);
    if (element == nullptr) {
        return E_INVALIDARG;
    }
    const std::optional<std::wstring> callback = element->Callback(attribute);
    if (!callback) {
        return E_INVALIDARG;
    }
    return InvokeCallbackFor(element->id, *callback, result, pressed);
}

// Each call makes a new control object whose context is the simulated application's active window.
// pressed is copied bit for bit into the list, so a VT_BYREF value still points at the caller's
// storage and the callback can write through it.
HRESULT SimulatedHost::InvokeCallbackFor(std::wstring_view controlId, std::wstring_view callback,
                                         UniqueVariant* result, const VARIANT* pressed) const {
    // Office gives the active window as the control's context.
    ComPtr<IDispatch> window = com::ComObjectOf(
        excel_.Application().Get(gridmate::excel::application::kActiveWindow).Object());
    ComPtr<RibbonControl> control = RibbonControl::Create(std::wstring(controlId), window);
    if (!control) {
        return E_OUTOFMEMORY;
    }
    std::vector<VARIANT> args{DispatchArgument(static_cast<IDispatch*>(control.Get()))};
    if (pressed != nullptr) {
        args.push_back(*pressed);
    }
    return InvokeCallback(callback, std::move(args), result);
}

// connected_ is cleared whatever OnDisconnection returns, and the call reaches the add-in even
// when it was not connected; the custom array is handled as in ConnectWith.
HRESULT SimulatedHost::Disconnect(int removeMode) {
    auto extensibility = addin_.As<office::IDTExtensibility2>(office::kIidDtExtensibility2);
    if (!extensibility) {
        return E_NOINTERFACE;
    }
    UniqueSafeArray custom(SafeArrayCreateVector(VT_VARIANT, 0, 0));
    SAFEARRAY* customArray = custom.Get();
    const HRESULT hr = extensibility->OnDisconnection(removeMode, &customArray);
    if (customArray != custom.Get()) {
        custom.Reset(customArray);
    }
    connected_ = false;
    return hr;
}

// Drops only the host's reference without calling OnDisconnection, so Disconnect comes first when
// the add-in was connected.
void SimulatedHost::ReleaseAddin() {
    addin_.Reset();
    connected_ = false;
}

}  // namespace xlsim::host
