/*
 * Implements an ActiveX control that shows a CDataShowDialog inside its own child window and
 * exposes it through automation, OLE embedding, in-place activation, drawing, persistence and
 * quick activation. A container first gives the control a site, then DoVerb reaches
 * ActivateInPlace, which creates the window, picks the resource module, loads the editing library,
 * builds the view and joins this thread's message hook so keystrokes reach the view's dialog
 * navigation. InPlaceDeactivate, called from Close or UIDeactivate's callers, undoes this in
 * reverse. Automation calls go through Invoke, which checks member, call kind and argument count
 * before forwarding to the view's list. View callbacks come back as events and are fired to every
 * advised sink unless FreezeEvents holds them; only the HIMETRIC extent is persisted.
 */
#include "cellpeek/win/cellpeek_ctrl.h"

#include <oleauto.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "cellpeek/resources/cellpeek_ids.h"
#include "cellpeek/win/cellpeek_registration.h"
#include "gridmate/core/automation/win/this_module.h"
#include "gridmate/core/automation/win/type_info_dispatch.h"
#include "shared/win/scintilla_library.h"
#include "ui/activation_context.h"
#include "ui/dialog.h"

namespace gridmate::cellpeek {

namespace {

// Window class name registered once per module by CreateControlWindow and reused by every later
// control window.
constexpr wchar_t kControlClass[] = L"CellpeekCtrlWindow";
// Written as the first DWORD of every saved stream; Load reads this word and then the extent.
constexpr DWORD kPersistVersion = 0x00010000;  // property exchange 1.0
// HIMETRIC units are hundredths of a millimetre, so one inch of 25.4 mm is 2540 of them.
constexpr int kHimetricPerInch = 2540;

// _DCellpeek.
constexpr DISPID kAboutBox = DISPID_ABOUTBOX;
// These ids must match the cases of both switches in Invoke; an id missing from the first switch
// is answered with DISP_E_MEMBERNOTFOUND.
constexpr DISPID kGetHwnd = 5;
constexpr DISPID kIsShowEmptyData = 6;
constexpr DISPID kAddDataItem = 7;
constexpr DISPID kClearAllDataItems = 8;
constexpr DISPID kSetCurrentDataItem = 9;
// _DCellpeekEvents.
constexpr DISPID kPrevLineClicked = 1;
// Event ids passed to CEventConnectionPoint::Fire, which sends them to the sinks as
// DISPATCH_METHOD calls.
constexpr DISPID kNextLineClicked = 2;
constexpr DISPID kCurrentChanged = 4;

// The controls that have a window, by thread, and the one message hook of each such thread. Kept in
// a module-wide table rather than in thread-local storage, whose destructors could run after
// the module is unloaded; every entry goes with the last control of its thread.
struct ThreadHook {
    // Id of the thread that owns the hook; AddToHook and the lookups match entries by
    // GetCurrentThreadId.
    DWORD thread = 0;
    // Owns the hook handle, so erasing the entry from the table removes the hook.
    win::UniqueHook hook;
    // Controls of this thread in creation order; the hook offers each key message to them in this
    // order until one handles it.
    std::vector<CCellpeekCtrl*> controls;
};

// Function-local static, so the mutex exists on first use whatever order the module's statics are
// built in.
std::mutex& HooksLock() {
    static std::mutex lock;
    return lock;
}

// Table of all thread entries; touched only while HooksLock is held.
std::vector<ThreadHook>& TheHooks() {
    static std::vector<ThreadHook> hooks;
    return hooks;
}

// Returns a copy of this thread's list under the lock, so the hook can iterate without holding the
// lock while controls handle messages; empty when the thread has no entry.
std::vector<CCellpeekCtrl*> ControlsOfThisThread() {
    const std::lock_guard<std::mutex> guard(HooksLock());
    const DWORD thread = GetCurrentThreadId();
    for (const ThreadHook& entry : TheHooks()) {
        if (entry.thread == thread) {
            return entry.controls;
        }
    }
    return {};
}

// Runs on the thread that installed it for every message the host takes from its queue.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    // Only messages actually removed are handled; a PM_NOREMOVE peek would show the same message
    // again later and translate it twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam != 0) {
        auto& message = *reinterpret_cast<MSG*>(lParam);
        // Only keyboard messages can drive dialog navigation, so mouse and other messages go
        // straight on.
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
            // A copy: a control may go while it handles the message.
            for (CCellpeekCtrl* control : ControlsOfThisThread()) {
                if (control->PreTranslate(message)) {
                    message = MSG{};  // handled: the host's loop sees a null message
                    break;
                }
            }
        }
    }
    // The chain is always continued, whether or not a control handled the message.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Must be called on the thread that owns the control's window, since both the entry lookup and the
// hook use the current thread id.
void AddToHook(CCellpeekCtrl* control) {
    const std::lock_guard<std::mutex> guard(HooksLock());
    const DWORD thread = GetCurrentThreadId();
    std::vector<ThreadHook>& hooks = TheHooks();
    auto entry = std::find_if(hooks.begin(), hooks.end(),
                              [thread](const ThreadHook& hook) { return hook.thread == thread; });
    if (entry == hooks.end()) {
        ThreadHook added;
        added.thread = thread;
        // The first control of a thread installs one WH_GETMESSAGE hook limited to that thread;
        // later controls only join its list.
        added.hook.Reset(SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, thread));
        hooks.push_back(std::move(added));
        // push_back may have moved the elements, so the iterator is taken again from the new end.
        entry = std::prev(hooks.end());
    }
    entry->controls.push_back(control);
}

// Searches every thread's entry because the control keeps no record of which one holds it.
void RemoveFromHook(CCellpeekCtrl* control) {
    const std::lock_guard<std::mutex> guard(HooksLock());
    std::vector<ThreadHook>& hooks = TheHooks();
    for (auto entry = hooks.begin(); entry != hooks.end(); ++entry) {
        // std::erase removes every occurrence, so a control added twice still leaves completely.
        std::erase(entry->controls, control);
        if (entry->controls.empty()) {
            hooks.erase(entry);  // unhooks
            // The loop stops here because erase invalidates the iterator.
            break;
        }
    }
}

// LoadStringW with a zero buffer length hands back a pointer into the read-only resource and its
// length, without a terminator, so the text is copied by length.
std::wstring ResourceString(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    // Falls back to this module's own table when the language library lacks the string, e.g. a
    // string added after the translation.
    if (length <= 0 && module != win::ThisModule()) {
        length = LoadStringW(win::ThisModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
    }
    // Missing strings give an empty string rather than an error.
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// Copies the text with its terminator into task memory, as OLE callers expect to free with
// CoTaskMemFree; null when allocation fails.
LPOLESTR TaskString(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) {
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    }
    return copy;
}

// The argument at position (0 the first) of a dispatch call, named or not; null when missing.
const VARIANT* Argument(const DISPPARAMS& params, UINT position) {
    // Named arguments come first in rgvarg and their DISPIDs are taken as positions, so a name
    // with DISPID 4 fills position 4.
    for (UINT i = 0; i < params.cNamedArgs; ++i) {
        if (params.rgdispidNamedArgs[i] == static_cast<DISPID>(position)) {
            return &params.rgvarg[i];
        }
    }
    // Positional arguments fill the rest of rgvarg in reverse order. With cArgs 5 and no named
    // ones, position 0 is rgvarg[4] and position 4 is rgvarg[0]; with one named argument, position
    // 0 is still rgvarg[4] but only positions 0 to 3 are positional.
    const UINT positional = params.cArgs - params.cNamedArgs;
    if (position >= positional) {
        return nullptr;
    }
    return &params.rgvarg[params.cArgs - 1 - position];
}

// An argument converted to a type; the failure of the conversion names the argument.
HRESULT ArgumentAs(const DISPPARAMS& params, UINT position, VARTYPE type, win::UniqueVariant& out,
                   UINT* argumentError) {
    // A missing argument is reported as not optional, since every argument of the dispatch
    // interface is required.
    const VARIANT* argument = Argument(params, position);
    if (argument == nullptr) {
        return DISP_E_PARAMNOTOPTIONAL;
    }
    // Converts into out, which owns the converted copy; a BSTR conversion of a number makes a new
    // string freed with out.
    const HRESULT hr = VariantChangeType(out.Receive(), const_cast<VARIANT*>(argument), 0, type);
    if (FAILED(hr) && argumentError != nullptr) {
        *argumentError = static_cast<UINT>(argument - params.rgvarg);
    }
    // Any conversion failure is reported as a type mismatch, and argumentError gets the index into
    // rgvarg, as IDispatch::Invoke callers expect.
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Reads the BSTR of a variant already converted to VT_BSTR; a null BSTR counts as empty, and
// embedded nulls are kept because the length comes from SysStringLen.
std::wstring Text(const win::UniqueVariant& value) {
    const BSTR b = value.Get().bstrVal;
    return b != nullptr ? std::wstring(b, SysStringLen(b)) : std::wstring();
}

// COM objects are destroyed through Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The control's verbs: the standard "Properties" verb, which opens the property page.
class CVerbEnumerator final
    : public win::ComObject<win::Implements<IEnumOLEVERB, &IID_IEnumOLEVERB>> {
  public:
    // Starts at position next, so Clone can make an enumerator at the same point.
    explicit CVerbEnumerator(ULONG next = 0) : next_(next) {}

    // IEnumXXXX rules allow a null fetched only when exactly one element is asked for.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, OLEVERB* verbs, ULONG* fetched) override {
        if (verbs == nullptr || (count > 1 && fetched == nullptr)) {
            return E_POINTER;
        }
        ULONG given = 0;
        while (given < count && next_ < kVerbCount) {
            OLEVERB& verb = verbs[given];
            verb.lVerb = OLEIVERB_PROPERTIES;
            // Each verb name is task memory that the caller frees; a failed allocation leaves the
            // name null.
            verb.lpszVerbName = TaskString(L"&Properties...");
            verb.fuFlags = MF_STRING;
            verb.grfAttribs = OLEVERBATTRIB_ONCONTAINERMENU;
            ++given;
            ++next_;
        }
        if (fetched != nullptr) {
            *fetched = given;
        }
        // S_FALSE tells the caller fewer verbs came back than asked: with next_ 0 and count 3,
        // given is 1 and the result is S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Clamped at the verb count, so skipping past the end leaves the enumerator exhausted and
        // reports S_FALSE.
        next_ = std::min<ULONG>(kVerbCount, next_ + count);
        return next_ < kVerbCount ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumOLEVERB** copy) override {
        if (copy == nullptr) {
            return E_POINTER;
        }
        win::ComPtr<CVerbEnumerator> clone = win::MakeComObject<CVerbEnumerator>(next_);
        *copy = clone.Detach();
        // A failed allocation leaves the out pointer null, which is reported as out of memory.
        return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // Number of verbs offered; Next, Skip and Clone all bound next_ by it.
    static constexpr ULONG kVerbCount = 1;
    ULONG next_;
};
#pragma GCC diagnostic pop

// The about box: template 3 of the resources, closed by OK or Esc.
class CAboutDialog final : public ui::CDialog {
  public:
    // Loads the dialog template from the given module, which is the language library when one is
    // loaded.
    explicit CAboutDialog(HMODULE resources) : CDialog(IDD_ABOUTBOX_CELLPEEK, resources) {}
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The connection point.

CEventConnectionPoint::CEventConnectionPoint(IUnknown& owner, IConnectionPointContainer& container)
    : ComPart(owner), container_(container) {}

// Reports the event dispinterface as the only interface this point connects.
HRESULT CEventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = DIID__DCellpeekEvents;
    return S_OK;
}

// Hands back the control with a reference added, as the caller releases it.
HRESULT CEventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) {
        return E_POINTER;
    }
    container_.AddRef();
    *container = &container_;
    return S_OK;
}

// The cookie is zeroed before any check so the caller never reads a stale value on failure.
HRESULT CEventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    if (sink == nullptr) {
        return E_POINTER;
    }
    win::ComPtr<IDispatch> dispatch;
    // Asks for the event dispinterface first and accepts a plain IDispatch otherwise, since Fire
    // only calls IDispatch::Invoke.
    if (FAILED(sink->QueryInterface(DIID__DCellpeekEvents,
                                    reinterpret_cast<void**>(dispatch.Receive()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Receive())))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    // The sink is held by reference until Unadvise or the control's destruction.
    sinks_.push_back({*cookie, std::move(dispatch)});
    return S_OK;
}

// An unknown or already removed cookie gives CONNECT_E_NOCONNECTION.
HRESULT CEventConnectionPoint::Unadvise(DWORD cookie) {
    const auto found = std::find_if(sinks_.begin(), sinks_.end(),
                                    [cookie](const Sink& sink) { return sink.cookie == cookie; });
    if (found == sinks_.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    sinks_.erase(found);
    return S_OK;
}

// Enumeration of connections is not offered; the out pointer is still cleared.
HRESULT CEventConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections != nullptr) {
        *connections = nullptr;
    }
    return E_NOTIMPL;
}

// The variants in arguments stay owned by the caller; the reversed copy shares their contents and
// is not cleared here.
void CEventConnectionPoint::Fire(DISPID id, std::vector<VARIANT>& arguments) {
    // Dispatch calls take their arguments last first.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{};
    // A null rgvarg with cArgs 0 is the form for events without arguments.
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    // A sink may leave (or the control go) during the call: each call holds its own reference.
    std::vector<win::ComPtr<IDispatch>> sinks;
    for (const Sink& sink : sinks_) {
        sinks.push_back(sink.dispatch);
    }
    // Results and failures of each sink are ignored so one failing sink does not stop the others.
    for (const win::ComPtr<IDispatch>& sink : sinks) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Creation.

HRESULT CCellpeekCtrl::CreateInstance(REFIID iid, void** object) {
    // The object starts with the reference held by control; QueryInterface adds the caller's, and
    // the local reference goes on return, so a failed query destroys the object.
    win::ComPtr<CCellpeekCtrl> control = win::MakeComObject<CCellpeekCtrl>();
    if (!control) {
        return E_OUTOFMEMORY;
    }
    return control->QueryInterface(iid, object);
}

// The connection point gets the control's IDispatch identity as its owner and the control as its
// container.
CCellpeekCtrl::CCellpeekCtrl() : events_(*static_cast<IDispatch*>(this), *this) {
    // The data dialog's template size (306 x 123 dialog units) in HIMETRIC, until the container
    // says otherwise.
    const LONG units = GetDialogBaseUnits();
    // Dialog units become pixels as width × base width / 4 and height × base height / 8; with base
    // units 6 and 13, width 306 gives 459 pixels and height 123 gives 200.
    const int width = MulDiv(306, LOWORD(units), 4);
    const int height = MulDiv(123, HIWORD(units), 8);
    // Pixels become HIMETRIC taking 96 pixels per inch: 459 × 2540 / 96 is 12144 and 200 × 2540 /
    // 96 is 5292.
    extent_.cx = MulDiv(width, kHimetricPerInch, 96);
    extent_.cy = MulDiv(height, kHimetricPerInch, 96);
}

CCellpeekCtrl::~CCellpeekCtrl() {
    // Unhooks and frees the window and view even when the container never deactivated the control.
    DestroyControlWindow();
}

// Interfaces reached through more than one base are cast through one chosen base, since a direct
// cast to IUnknown would be ambiguous.
IUnknown* CCellpeekCtrl::FindInterface(REFIID iid) {
    if (IsEqualIID(iid, IID_IOleWindow)) {
        return static_cast<IOleInPlaceObject*>(this);
    }
    if (IsEqualIID(iid, IID_IPersist)) {
        return static_cast<IPersistStreamInit*>(this);
    }
    if (IsEqualIID(iid, IID_IViewObject)) {
        return static_cast<IViewObject2*>(this);
    }
    if (IsEqualIID(iid, IID_IProvideClassInfo)) {
        return static_cast<IProvideClassInfo2*>(this);
    }
    return ComObject::FindInterface(iid);
}

// ---------------------------------------------------------------------------------------------
// IDispatch (_DCellpeek).

HRESULT CCellpeekCtrl::GetTypeInfoCount(UINT* count) {
    // Reports the single type info that GetTypeInfo serves at index 0.
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 1;
    return S_OK;
}

HRESULT CCellpeekCtrl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    // The type info describes the _DCellpeek dispinterface loaded from this module's type library.
    return LoadModuleTypeInfo(DIID__DCellpeek, info);
}

// Names map to DISPIDs through the type library, so they follow the dispinterface's names rather
// than this file's constants.
HRESULT CCellpeekCtrl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    win::ComPtr<ITypeInfo> info;
    const HRESULT hr = LoadModuleTypeInfo(DIID__DCellpeek, info.Receive());
    if (FAILED(hr)) {
        return hr;
    }
    return DispGetIDsOfNames(info.Get(), names, count, ids);
}

HRESULT CCellpeekCtrl::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO*, UINT* argumentError) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    DISPPARAMS none{};
    // A call without params is treated as a call without arguments.
    const DISPPARAMS& args = params != nullptr ? *params : none;
    if (result != nullptr) {
        VariantInit(result);
    }
    // Every member is a method; the two with a value may also be read as a property.
    const bool returnsValue = id == kGetHwnd || id == kIsShowEmptyData;
    const WORD allowed = returnsValue ? (DISPATCH_METHOD | DISPATCH_PROPERTYGET) : DISPATCH_METHOD;
    if ((flags & allowed) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Counts include named arguments, so every member must get exactly its full list.
    UINT expected = 0;
    switch (id) {
        case kAboutBox:
        case kGetHwnd:
        case kIsShowEmptyData:
        case kClearAllDataItems:
            expected = 0;
            break;
        case kAddDataItem:
            expected = 5;
            break;
        case kSetCurrentDataItem:
            expected = 1;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    if (args.cArgs != expected) {
        return DISP_E_BADPARAMCOUNT;
    }
    switch (id) {
        case kAboutBox:
            AboutBox();
            return S_OK;
        case kGetHwnd:
            if (result != nullptr) {
                result->vt = VT_UI8;
                // The handle is returned as an unsigned 64-bit integer; with no view the value is
                // 0.
                result->ullVal = reinterpret_cast<ULONGLONG>(GetHwnd());
            }
            return S_OK;
        case kIsShowEmptyData:
            if (result != nullptr) {
                result->vt = VT_BOOL;
                // VARIANT_TRUE and VARIANT_FALSE are used because automation booleans are -1 and
                // 0, not 1 and 0.
                result->boolVal = IsShowEmptyData() ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        case kClearAllDataItems:
            ClearAllDataItems();
            return S_OK;
        case kSetCurrentDataItem: {
            win::UniqueVariant key;
            const HRESULT hr = ArgumentAs(args, 0, VT_BSTR, key, argumentError);
            if (FAILED(hr)) {
                return hr;
            }
            SetCurrentDataItem(Text(key));
            return S_OK;
        }
        case kAddDataItem: {
            // Each converted argument is owned by its UniqueVariant and freed when Invoke returns.
            win::UniqueVariant key;
            win::UniqueVariant title;
            win::UniqueVariant formula;
            win::UniqueVariant front;
            // Conversions run in order key, title, formula, front, and the first failure stops the
            // rest, so argumentError names that argument.
            HRESULT hr = ArgumentAs(args, 0, VT_BSTR, key, argumentError);
            if (SUCCEEDED(hr)) {
                hr = ArgumentAs(args, 1, VT_BSTR, title, argumentError);
            }
            if (SUCCEEDED(hr)) {
                hr = ArgumentAs(args, 3, VT_BSTR, formula, argumentError);
            }
            if (SUCCEEDED(hr)) {
                hr = ArgumentAs(args, 4, VT_BOOL, front, argumentError);
            }
            // The value is passed as given without conversion, so it may be of any variant type;
            // the list only borrows it for the call.
            const VARIANT* value = Argument(args, 2);
            if (SUCCEEDED(hr) && value == nullptr) {
                hr = DISP_E_PARAMNOTOPTIONAL;
            }
            if (FAILED(hr)) {
                return hr;
            }
            AddDataItem(Text(key), Text(title), *value, Text(formula),
                        front.Get().boolVal != VARIANT_FALSE);
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

void CCellpeekCtrl::AboutBox() {
    // The dialog's owner is the control window, else the site's window when the control has none.
    HWND parent = window_.Get();
    if (parent == nullptr && inPlaceSite_) {
        inPlaceSite_->GetWindow(&parent);
    }
    // Modeless windows of the container's frame are disabled while the modal box runs and enabled
    // again after it closes.
    if (frame_) {
        frame_->EnableModeless(FALSE);
    }
    // The template comes from the language library while one is loaded, else from this module.
    CAboutDialog about(resources_ != nullptr ? resources_ : win::ThisModule());
    about.DoModal(parent);
    if (frame_) {
        frame_->EnableModeless(TRUE);
    }
}

HWND CCellpeekCtrl::GetHwnd() const {
    // Null whenever the view does not exist.
    return view_ ? view_->Handle() : nullptr;
}

// False before activation or once the view's window or its list window is gone.
bool CCellpeekCtrl::IsShowEmptyData() const {
    return view_ && view_->Handle() != nullptr && view_->List().Handle() != nullptr &&
           view_->List().Options().showEmpty;
}

void CCellpeekCtrl::AddDataItem(const std::wstring& key, const std::wstring& title,
                                const VARIANT& value, const std::wstring& formula,
                                bool insertFront) {
    // Calls made while the control has no view window are ignored without error; the same holds
    // for the other list methods.
    if (view_ && view_->Handle() != nullptr) {
        view_->List().AddDataItem(key, title, value, formula, insertFront);
    }
}

void CCellpeekCtrl::ClearAllDataItems() {
    if (view_ && view_->Handle() != nullptr) {
        view_->List().ClearAllDataItems();
    }
}

void CCellpeekCtrl::SetCurrentDataItem(const std::wstring& key) {
    if (view_ && view_->Handle() != nullptr) {
        view_->List().SetCurrentDataItem(key);
    }
}

// ---------------------------------------------------------------------------------------------
// Events.

void CCellpeekCtrl::Raise(DISPID id, std::vector<VARIANT> arguments) {
    // frozen_ counts nested FreezeEvents(TRUE) calls; events raised while it is nonzero are
    // dropped, not queued.
    if (frozen_ == 0) {
        // The container may release the control while it hears the event.
        const win::ComPtr<IUnknown> keep(Unknown());
        events_.Fire(id, arguments);
    }
    // Raise owns the argument variants and clears them whether or not they were fired.
    for (VARIANT& argument : arguments) {
        VariantClear(&argument);
    }
}

void CCellpeekCtrl::OnPrevLineClicked() {
    Raise(kPrevLineClicked, {});
}

void CCellpeekCtrl::OnNextLineClicked() {
    Raise(kNextLineClicked, {});
}

void CCellpeekCtrl::OnCurrentChanged(const std::wstring& key) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    // The BSTR is freed by Raise after firing; a failed allocation passes a null BSTR.
    argument.bstrVal = SysAllocStringLen(key.data(), static_cast<UINT>(key.size()));
    Raise(kCurrentChanged, {argument});
}

// Only the _DCellpeekEvents point exists; it is a member, so the reference added goes through its
// owner's count.
HRESULT CCellpeekCtrl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    *point = nullptr;
    if (!IsEqualIID(iid, DIID__DCellpeekEvents)) {
        return CONNECT_E_NOCONNECTION;
    }
    events_.AddRef();
    *point = &events_;
    return S_OK;
}

HRESULT CCellpeekCtrl::FreezeEvents(BOOL freeze) {
    // Clamped at zero, so an extra FreezeEvents(FALSE) cannot leave a negative count that a later
    // freeze would fail to stop.
    frozen_ = std::max(0, frozen_ + (freeze ? 1 : -1));
    return S_OK;
}

// No accelerator table is given; keystrokes reach the view through the thread hook instead.
HRESULT CCellpeekCtrl::GetControlInfo(CONTROLINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    info->cb = sizeof(CONTROLINFO);
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IOleObject.

HRESULT CCellpeekCtrl::SetClientSite(IOleClientSite* site) {
    // Replaces the site; a null site releases the previous one.
    site_ = win::ComPtr<IOleClientSite>(site);
    return S_OK;
}

// The caller gets its own reference, or null when no site is set.
HRESULT CCellpeekCtrl::GetClientSite(IOleClientSite** site) {
    if (site == nullptr) {
        return E_POINTER;
    }
    *site = site_.Get();
    if (*site != nullptr) {
        (*site)->AddRef();
    }
    return S_OK;
}

// Deactivation destroys the window before the advise sinks hear that the object closed.
HRESULT CCellpeekCtrl::Close(DWORD) {
    InPlaceDeactivate();
    if (adviseHolder_) {
        adviseHolder_->SendOnClose();
    }
    return S_OK;
}

HRESULT CCellpeekCtrl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CCellpeekCtrl::GetClipboardData(DWORD, IDataObject** data) {
    if (data != nullptr) {
        *data = nullptr;
    }
    return E_NOTIMPL;
}

// Primary, show and in-place activate only activate in place; UI activation also takes focus and
// sets the active object.
HRESULT CCellpeekCtrl::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent,
                              LPCRECT position) {
    switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
            return ActivateInPlace(false, parent, position);
        case OLEIVERB_UIACTIVATE:
            return ActivateInPlace(true, parent, position);
        case OLEIVERB_HIDE:
            // Hiding drops UI activation but keeps the control active in place with its window
            // kept.
            UIDeactivate();
            if (window_) {
                ShowWindow(window_.Get(), SW_HIDE);
            }
            return S_OK;
        case OLEIVERB_PROPERTIES:
            return ShowProperties(parent);
        default:
            // Negative verbs are standard ones this control does not support; positive unknown
            // verbs are reported as invalid.
            return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT CCellpeekCtrl::EnumVerbs(IEnumOLEVERB** verbs) {
    if (verbs == nullptr) {
        return E_POINTER;
    }
    win::ComPtr<CVerbEnumerator> enumerator = win::MakeComObject<CVerbEnumerator>();
    *verbs = enumerator.Detach();
    return *verbs != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCellpeekCtrl::GetUserClassID(CLSID* clsid) {
    return GetClassID(clsid);
}

// The registry entry for the class is tried first; the type-name string from resources is the
// fallback.
HRESULT CCellpeekCtrl::GetUserType(DWORD form, LPOLESTR* type) {
    if (type == nullptr) {
        return E_POINTER;
    }
    if (SUCCEEDED(OleRegGetUserType(CLSID_Cellpeek, form, type))) {
        return S_OK;
    }
    *type = TaskString(ResourceString(win::ThisModule(), IDS_CELLPEEK_TYPE_NAME));
    return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The new extent is only stored; the window size changes through SetObjectRects.
HRESULT CCellpeekCtrl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    if (size == nullptr) {
        return E_POINTER;
    }
    // The extent is saved with the control by Save and returned by GetExtent.
    extent_ = *size;
    return S_OK;
}

HRESULT CCellpeekCtrl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    if (size == nullptr) {
        return E_POINTER;
    }
    *size = extent_;
    return S_OK;
}

HRESULT CCellpeekCtrl::Advise(IAdviseSink* sink, DWORD* connection) {
    // The OLE advise holder is created on the first Advise and keeps every IAdviseSink connection.
    if (!adviseHolder_) {
        const HRESULT hr = CreateOleAdviseHolder(adviseHolder_.Receive());
        if (FAILED(hr)) {
            return hr;
        }
    }
    return adviseHolder_->Advise(sink, connection);
}

HRESULT CCellpeekCtrl::Unadvise(DWORD connection) {
    // Without a holder no connection was ever made.
    return adviseHolder_ ? adviseHolder_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT CCellpeekCtrl::EnumAdvise(IEnumSTATDATA** advises) {
    if (advises == nullptr) {
        return E_POINTER;
    }
    *advises = nullptr;
    // Enumerating without any advise made fails rather than returning an empty enumerator.
    return adviseHolder_ ? adviseHolder_->EnumAdvise(advises) : E_FAIL;
}

// The same status bits are returned for every aspect.
HRESULT CCellpeekCtrl::GetMiscStatus(DWORD, DWORD* status) {
    if (status == nullptr) {
        return E_POINTER;
    }
    *status = kMiscStatus;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// In-place activation.

HRESULT CCellpeekCtrl::GetWindow(HWND* window) {
    // Fails while the control has no window, i.e. before in-place activation or after
    // deactivation.
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = window_.Get();
    return *window != nullptr ? S_OK : E_FAIL;
}

// In-place activation happens once; a later call only adds UI activation when asked and not yet
// active.
HRESULT CCellpeekCtrl::ActivateInPlace(bool uiActivate, HWND parent, LPCRECT position) {
    if (!inPlaceActive_) {
        // A site without IOleInPlaceSite leaves site null, so activation then needs parent and
        // position from DoVerb.
        win::ComPtr<IOleInPlaceSite> site = site_.As<IOleInPlaceSite>(IID_IOleInPlaceSite);
        RECT place{};
        HWND owner = nullptr;
        if (site) {
            // The site may refuse activation, which is reported as failure before any state
            // changes.
            if (site->CanInPlaceActivate() != S_OK) {
                return E_FAIL;
            }
            site->OnInPlaceActivate();
            RECT clip{};
            OLEINPLACEFRAMEINFO frameInfo{};
            frameInfo.cb = sizeof(frameInfo);
            // On failure the site is told of deactivation and the frame and document are released,
            // so the control stays inactive.
            if (FAILED(site->GetWindow(&owner)) ||
                FAILED(site->GetWindowContext(frame_.Receive(), document_.Receive(), &place, &clip,
                                              &frameInfo))) {
                site->OnInPlaceDeactivate();
                frame_.Reset();
                document_.Reset();
                return E_FAIL;
            }
            // Kept for deactivation and UI callbacks only once the whole window context is known.
            inPlaceSite_ = site;
        } else if (parent != nullptr && position != nullptr) {
            owner = parent;
            place = *position;
        } else {
            return E_UNEXPECTED;
        }
        // A window that already exists is reused; a failed creation undoes the site's activation
        // like the failure above.
        if (!window_ && !CreateControlWindow(owner, place)) {
            if (inPlaceSite_) {
                inPlaceSite_->OnInPlaceDeactivate();
            }
            inPlaceSite_.Reset();
            frame_.Reset();
            document_.Reset();
            return E_FAIL;
        }
        inPlaceActive_ = true;
        // SW_SHOWNA shows the window without activating it, so activation alone does not steal
        // focus.
        ShowWindow(window_.Get(), SW_SHOWNA);
        if (site_) {
            site_->ShowObject();
        }
    }
    if (uiActivate && !uiActive_) {
        // The site hears of UI activation before the frame and document receive the active object.
        uiActive_ = true;
        if (inPlaceSite_) {
            inPlaceSite_->OnUIActivate();
        }
        auto* active = static_cast<IOleInPlaceActiveObject*>(this);
        if (frame_) {
            frame_->SetActiveObject(active, nullptr);
            // A null border space tells the frame the control needs no toolbar space.
            frame_->SetBorderSpace(nullptr);
        }
        if (document_) {
            document_->SetActiveObject(active, nullptr);
        }
        const HWND focus = GetFocus();
        // Focus moves into the control only when it is not already in the window or one of its
        // children, so an inner focused field keeps it.
        if (focus == nullptr || (focus != window_.Get() && !IsChild(window_.Get(), focus))) {
            SetFocus(window_.Get());
        }
    }
    return S_OK;
}

// The reverse of UI activation: the frame and document drop the active object before the site is
// told.
HRESULT CCellpeekCtrl::UIDeactivate() {
    if (!uiActive_) {
        return S_OK;
    }
    uiActive_ = false;
    if (frame_) {
        frame_->SetActiveObject(nullptr, nullptr);
    }
    if (document_) {
        document_->SetActiveObject(nullptr, nullptr);
    }
    if (inPlaceSite_) {
        inPlaceSite_->OnUIDeactivate(FALSE);
    }
    return S_OK;
}

// UI deactivation comes first because it still uses the frame, document and site that are released
// below.
HRESULT CCellpeekCtrl::InPlaceDeactivate() {
    if (!inPlaceActive_) {
        return S_OK;
    }
    UIDeactivate();
    inPlaceActive_ = false;
    // The window and view go before the site hears of deactivation.
    DestroyControlWindow();
    if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
    }
    inPlaceSite_.Reset();
    frame_.Reset();
    document_.Reset();
    return S_OK;
}

HRESULT CCellpeekCtrl::SetObjectRects(LPCRECT position, LPCRECT clip) {
    // Before activation there is no window, and the rectangles are only accepted.
    if (position == nullptr) {
        return E_POINTER;
    }
    if (!window_) {
        return S_OK;
    }
    MoveWindow(window_.Get(), position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
    // Only what lies inside the clip rectangle shows.
    RECT visible{};
    // When the clip rectangle cuts the control, the window gets a region of the visible part in
    // its own coordinates. With position (10,10,110,60) and clip (0,0,80,100), visible is
    // (10,10,80,60) and after the offset (0,0,70,50).
    if (clip != nullptr && IntersectRect(&visible, position, clip) &&
        !EqualRect(&visible, position)) {
        OffsetRect(&visible, -position->left, -position->top);
        // The system owns the region once SetWindowRgn succeeds.
        SetWindowRgn(window_.Get(),
                     CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom), TRUE);
    } else {
        // When the clip leaves the whole control visible, any region set earlier is removed.
        SetWindowRgn(window_.Get(), nullptr, TRUE);
    }
    return S_OK;
}

bool CCellpeekCtrl::CreateControlWindow(HWND parent, const RECT& position) {
    // 1. The language library of the thread's locale, else the module's own resources.
    language_ = LoadLanguageLibrary();
    // Every resource load of the view, the about box and the dialogs uses resources_, so it must
    // be set before the view is made.
    resources_ = language_ ? language_.Get() : win::ThisModule();

    // 2. The control's window.
    const HMODULE module = win::ThisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // The class is registered on first use and found by GetClassInfoExW on later calls.
    if (!GetClassInfoExW(module, kControlClass, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &CCellpeekCtrl::WindowProc;
        windowClass.hInstance = module;
        // MAKEINTRESOURCE-style cast for the system arrow cursor.
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        windowClass.lpszClassName = kControlClass;
        if (RegisterClassExW(&windowClass) == 0) {
            return false;
        }
    }
    ui::EnsureCommonControls();
    // Keeps the activation context active while windows are created so they use the common
    // controls it names.
    const ui::ScopedActivation activation;
    // this goes into lpCreateParams, where WindowProc stores it at WM_NCCREATE.
    window_.Reset(CreateWindowExW(WS_EX_CONTROLPARENT, kControlClass, L"",
                                  WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left,
                                  position.top, position.right - position.left,
                                  position.bottom - position.top, parent, nullptr, module, this));
    if (!window_) {
        // On failure the language library is released so no state is kept from the failed attempt.
        language_.Reset();
        resources_ = nullptr;
        return false;
    }

    // The editing component, from the module's folder, before the view makes any text area.
    win::ScintillaLibrary::Load(module);

    // 3. and 4. The data dialog over the whole window; it raises this control's events.
    view_ = std::make_unique<CDataShowDialog>(resources_, static_cast<IDataViewEvents&>(*this));
    // The view is created as a child of the control window and sized to its client area.
    if (view_->Create(window_.Get())) {
        RECT client{};
        GetClientRect(window_.Get(), &client);
        MoveWindow(view_->Handle(), 0, 0, client.right, client.bottom, TRUE);
        ShowWindow(view_->Handle(), SW_SHOWNA);
    }

    // 5. The keyboard of the thread reaches the view through the message hook.
    AddToHook(this);
    // Marks that DestroyControlWindow must leave the hook.
    hooked_ = true;
    return true;
}

void CCellpeekCtrl::DestroyControlWindow() {
    // Leaves the hook first so no key message reaches this control while its view is being torn
    // down.
    if (hooked_) {
        RemoveFromHook(this);
        hooked_ = false;
    }
    // The view, a child of the window, goes before the window, and the language library only after
    // nothing that loaded from it remains.
    view_.reset();
    window_.Reset();
    language_.Reset();
    resources_ = nullptr;
}

bool CCellpeekCtrl::PreTranslate(MSG& message) {
    // Returns false when there is no view window or the message has no target window.
    if (!view_ || view_->Handle() == nullptr || message.hwnd == nullptr) {
        return false;
    }
    // Messages for windows outside this control are left to the host or other controls.
    if (message.hwnd != window_.Get() && !IsChild(window_.Get(), message.hwnd)) {
        return false;
    }
    // IsDialogMessageW handles Tab, arrow and default-button keys for the view's dialog and
    // dispatches the message itself when it takes it.
    return IsDialogMessageW(view_->Handle(), &message) != FALSE;
}

LRESULT CALLBACK CCellpeekCtrl::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    // WM_NCCREATE carries the CreateWindowExW parameter, the control, which is stored for all
    // later messages.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CCellpeekCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The pointer is cleared and window_ gives up the handle without destroying it again, since
    // the window is already being destroyed.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_.Detach();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // During CreateWindowExW window_ is still empty, so messages sent while the window is being
    // created go to the default procedure.
    if (!self->window_) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT CCellpeekCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_.Get();
    switch (message) {
        case WM_SIZE:
            if (view_ && view_->Handle() != nullptr) {
                // LOWORD and HIWORD of lParam are the new client width and height, so the view
                // always fills the control.
                MoveWindow(view_->Handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
            return 0;
        // Returning MA_ACTIVATE lets the click through after the control is made UI-active.
        case WM_MOUSEACTIVATE:
            // A click into the control makes it the container's active object.
            if (inPlaceActive_ && !uiActive_) {
                ActivateInPlace(true, nullptr, nullptr);
            }
            return MA_ACTIVATE;
        case WM_SETFOCUS:
            // Focus given to the control window is passed on to the first tab stop of the view's
            // page, or to the page itself when it has none.
            if (view_ && view_->Page().Handle() != nullptr) {
                const HWND first = GetNextDlgTabItem(view_->Page().Handle(), nullptr, FALSE);
                SetFocus(first != nullptr ? first : view_->Page().Handle());
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HRESULT CCellpeekCtrl::ShowProperties(HWND parent) {
    // With no parent given the frame is owned by the control window.
    if (parent == nullptr) {
        parent = window_.Get();
    }
    // The frame gets the control's IUnknown as its single object, and the page works on it.
    IUnknown* self = Unknown();
    CLSID page = CLSID_CellpeekPropPage;
    // The frame makes the page by its class and shows itself without it when that fails: a frame
    // the user could not even cancel. The page must be available first.
    win::ComPtr<IPropertyPage> available;
    const HRESULT made = CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                          reinterpret_cast<void**>(available.Receive()));
    if (FAILED(made)) {
        return made;
    }
    // The probe page is released at once; only success of its creation matters.
    available.Reset();
    // The frame's caption is the control's type name from the module's resources.
    const std::wstring caption = ResourceString(win::ThisModule(), IDS_CELLPEEK_TYPE_NAME);
    if (frame_) {
        frame_->EnableModeless(FALSE);
    }
    // OleCreatePropertyFrame is modal, so frame modeless windows are disabled around it like the
    // about box.
    const HRESULT hr = OleCreatePropertyFrame(parent, 0, 0, caption.c_str(), 1, &self, 1, &page,
                                              LOCALE_USER_DEFAULT, 0, nullptr);
    if (frame_) {
        frame_->EnableModeless(TRUE);
    }
    return hr;
}

// ---------------------------------------------------------------------------------------------
// IViewObject2.

HRESULT CCellpeekCtrl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                            LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                            ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    // Both the target DC and the bounds are needed to draw.
    if (dc == nullptr || bounds == nullptr) {
        return E_INVALIDARG;
    }
    // The window paints itself while the control is active; this is the picture without it.
    RECT rect{bounds->left, bounds->top, bounds->right, bounds->bottom};
    FillRect(dc, &rect, GetSysColorBrush(COLOR_3DFACE));
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW));
    const std::wstring name = ResourceString(win::ThisModule(), IDS_CELLPEEK_TYPE_NAME);
    // The background mode is restored afterwards so the caller's DC is left as it was.
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, mode);
    return S_OK;
}

HRESULT CCellpeekCtrl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    // Only one view sink is kept; a new call replaces the previous one and a null sink clears it.
    viewAspects_ = aspects;
    viewFlags_ = flags;
    viewSink_ = win::ComPtr<IAdviseSink>(sink);
    return S_OK;
}

// Each out pointer is optional; the sink is returned with a reference added.
HRESULT CCellpeekCtrl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects != nullptr) {
        *aspects = viewAspects_;
    }
    if (flags != nullptr) {
        *flags = viewFlags_;
    }
    if (sink != nullptr) {
        *sink = viewSink_.Get();
        if (*sink != nullptr) {
            (*sink)->AddRef();
        }
    }
    return S_OK;
}

// Target device and index are ignored; the extent is the same for any device.
HRESULT CCellpeekCtrl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    return GetExtent(aspect, size);
}

// ---------------------------------------------------------------------------------------------
// IPersistStreamInit.

HRESULT CCellpeekCtrl::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = CLSID_Cellpeek;
    return S_OK;
}

// A stream that holds only the version word still loads successfully with the current extent.
HRESULT CCellpeekCtrl::Load(LPSTREAM stream) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    DWORD version = 0;
    ULONG read = 0;
    // The version is read but only its presence is required.
    if (FAILED(stream->Read(&version, sizeof(version), &read)) || read != sizeof(version)) {
        return E_FAIL;
    }
    SIZEL extent{};
    if (SUCCEEDED(stream->Read(&extent, sizeof(extent), &read)) && read == sizeof(extent) &&
        extent.cx > 0 && extent.cy > 0) {
        extent_ = extent;
    }
    return S_OK;
}

// The layout is the version DWORD then the SIZEL, 4 + 8 bytes, matching what Load reads.
HRESULT CCellpeekCtrl::Save(LPSTREAM stream, BOOL) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    const DWORD version = kPersistVersion;
    HRESULT hr = stream->Write(&version, sizeof(version), nullptr);
    if (SUCCEEDED(hr)) {
        hr = stream->Write(&extent_, sizeof(extent_), nullptr);
    }
    return hr;
}

HRESULT CCellpeekCtrl::GetSizeMax(ULARGE_INTEGER* size) {
    if (size == nullptr) {
        return E_POINTER;
    }
    // 4 bytes of version plus 8 bytes of extent, 12 in all, the exact size Save writes.
    size->QuadPart = sizeof(DWORD) + sizeof(SIZEL);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IProvideClassInfo2, IQuickActivate, ISpecifyPropertyPages.

HRESULT CCellpeekCtrl::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    // The coclass type info comes from the same module type library as the dispinterface.
    return LoadModuleTypeInfo(CLSID_Cellpeek, info);
}

HRESULT CCellpeekCtrl::GetGUID(DWORD kind, GUID* guid) {
    if (guid == nullptr) {
        return E_POINTER;
    }
    // Only the default source dispinterface kind is known; any other kind clears the GUID and
    // fails.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__DCellpeekEvents;
    return S_OK;
}

HRESULT CCellpeekCtrl::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    if (container == nullptr || control == nullptr) {
        return E_POINTER;
    }
    // Structures smaller than the sizes this code knows are refused rather than read past their
    // end.
    if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL)) {
        return E_INVALIDARG;
    }
    // Does in one call what the container would otherwise do with SetClientSite and SetAdvise.
    SetClientSite(container->pClientSite);
    if (container->pAdviseSink != nullptr) {
        SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    }
    control->dwMiscStatus = kMiscStatus;
    control->dwViewStatus = VIEWSTATUS_OPAQUE;
    control->dwEventCookie = 0;
    control->dwPropNotifyCookie = 0;
    control->dwPointerActivationPolicy = 0;
    // Connects the container's event sink; when Advise fails it leaves the cookie 0 and activation
    // still succeeds.
    if (container->pUnkEventSink != nullptr) {
        events_.Advise(container->pUnkEventSink, &control->dwEventCookie);
    }
    return S_OK;
}

HRESULT CCellpeekCtrl::SetContentExtent(LPSIZEL size) {
    return SetExtent(DVASPECT_CONTENT, size);
}

HRESULT CCellpeekCtrl::GetContentExtent(LPSIZEL size) {
    return GetExtent(DVASPECT_CONTENT, size);
}

// The caller frees pElems with CoTaskMemFree; the control offers a single page.
HRESULT CCellpeekCtrl::GetPages(CAUUID* pages) {
    if (pages == nullptr) {
        return E_POINTER;
    }
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (pages->pElems == nullptr) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = CLSID_CellpeekPropPage;
    return S_OK;
}

}  // namespace gridmate::cellpeek
