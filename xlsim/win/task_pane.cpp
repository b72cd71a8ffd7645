/*
 * Hosts ActiveX controls in task panes inside a simulated host's main window and exposes each pane
 * through the custom task pane automation model. TaskPaneFactory::CreateCTP reads the main window
 * handle from the parent window's Hwnd property, finds its ExcelWindows through the lookup
 * function, creates the control by ProgID and passes everything to TaskPane::Create. A pane owns a
 * frame window with caption and close button and a site window where PaneSite activates the
 * control in place; PaneEvents is the connection point for sinks hearing visibility and dock
 * changes. PaneSite and PaneEvents keep a raw back-pointer that TearDown clears through Detach.
 */
#include "xlsim/win/task_pane.h"

#include <olectl.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/win/user_classes.h"

namespace xlsim::host {

namespace {

using gridmate::win::ComObject;
using gridmate::win::ComPtr;
using gridmate::win::Implements;
using gridmate::win::MakeComObject;
using gridmate::win::UniqueLibrary;
using gridmate::win::UniqueVariant;

// Window classes registered once per process; the frame is the pane with its caption, the site the
// area the control is activated in.
constexpr wchar_t kFrameClass[] = L"XLSIM_TaskPane";
constexpr wchar_t kSiteClass[] = L"XLSIM_TaskPaneSite";
// The close button's child id, matched by FrameProc in WM_COMMAND.
constexpr int kCloseBoxId = 1;
// The pane's default size in points, as Office's panes open.
constexpr int kDefaultWidth = 240;
// Points become pixels as points × dpi / 72, so 240 points is 320 pixels at 96 dpi.
constexpr int kDefaultHeight = 180;

// Classes are registered against the executable's module, and windows are created with the same
// handle so the classes are found.
HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// A class already registered is reused with whatever procedure it has. A registration racing
// another that already exists still counts as success through ERROR_CLASS_ALREADY_EXISTS.
bool RegisterOnce(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (GetClassInfoExW(Instance(), name, &windowClass)) {
        return true;
    }
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A system colour index plus one, the convention for class background brushes.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Allocates with the exact length, so embedded nulls are kept; a null out gives E_POINTER, a
// failed allocation E_OUTOFMEMORY.
HRESULT CopyString(const std::wstring& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Hands out the object with a new reference for the caller; a null object gives a null result with
// S_OK, which is how an unset property reads.
HRESULT CopyDispatch(IDispatch* object, IDispatch** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = object;
    if (object != nullptr) {
        object->AddRef();
    }
    return S_OK;
}

// The one argument of a property put (or the last of a method), as the type asked for.
HRESULT PutArgument(DISPPARAMS* params, VARTYPE type, UniqueVariant& out) {
    // Only one positional argument is accepted; a put with none or more is refused before any
    // conversion.
    if (params == nullptr || params->cArgs != 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Coerces rather than requires the type, so a VT_I2 of 300 or the string "300" both become
    // VT_I4 300; a value that will not convert gives DISP_E_TYPEMISMATCH.
    return FAILED(VariantChangeType(out.Mutable(), &params->rgvarg[0], 0, type))
               ? DISP_E_TYPEMISMATCH
               : S_OK;
}

// One entry of a name-to-DISPID table for GetIDsOfNames.
struct MemberName {
    const wchar_t* name;
    DISPID id;
};

// Looks up only names[0], ignoring case, so "visible" finds Visible. Every id is first set to
// DISPID_UNKNOWN; with parameter names too (count above 1), a match fills ids[0] but the result is
// DISP_E_UNKNOWNNAME because no parameter name is known. Null arrays or a zero count give
// E_INVALIDARG.
HRESULT IdsOfNames(std::span<const MemberName> members, LPOLESTR* names, UINT count, DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    for (const MemberName& member : members) {
        if (names[0] != nullptr && _wcsicmp(names[0], member.name) == 0) {
            ids[0] = member.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

// The pane's automation members; TaskPane::Invoke switches on the same DISPIDs.
constexpr MemberName kPaneMembers[] = {
    {L"Title", office::kCtpTitle},
    {L"Application", office::kCtpApplication},
    {L"Window", office::kCtpWindow},
    {L"Visible", office::kCtpVisible},
    {L"ContentControl", office::kCtpContentControl},
    {L"Height", office::kCtpHeight},
    {L"Width", office::kCtpWidth},
    {L"DockPosition", office::kCtpDockPosition},
    {L"DockPositionRestrict", office::kCtpDockPositionRestrict},
    {L"Delete", office::kCtpDelete},
};
// CreateCTP's id, 1, is the one TaskPaneFactory::Invoke checks for.
constexpr MemberName kFactoryMembers[] = {{L"CreateCTP", 1}};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The frame Office gives an in-place object: the main window, no tools, no menus.
class InPlaceFrame final : public ComObject<Implements<IOleInPlaceFrame, &IID_IOleInPlaceFrame>> {
  public:
    // main is handed to the control as the in-place frame's window; it is null when the pane has
    // no windows object.
    explicit InPlaceFrame(HWND main) : main_(main) {}

    // The base interfaces of IOleInPlaceFrame share its vtable, so they are answered with the same
    // pointer.
    IUnknown* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceUIWindow)) {
            return static_cast<IOleInPlaceFrame*>(this);
        }
        return ComObject::FindInterface(iid);
    }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr) {
            return E_POINTER;
        }
        *window = main_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // No toolbars: no border space is offered, and SetBorderSpace with null, meaning none wanted,
    // is the only request accepted.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override {
        return widths == nullptr ? S_OK : INPLACE_E_NOTOOLSPACE;
    }
    // The active object is accepted but not kept.
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE tells the control the message is not one of the frame's accelerators.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  private:
    const HWND main_;
};

#pragma GCC diagnostic pop

}  // namespace

// Same route as SimulatedHost::CreateAddin: COM first, the per-user classes only when COM reports
// the ProgID or class unknown. When the fallback loads the control's module, module receives it
// and must be kept as long as the control lives. A failed fallback reports COM's own error.
HRESULT CreateControlByProgId(const std::wstring& progId, ComPtr<IUnknown>& control,
                              UniqueLibrary& module) {
    control.Reset();
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(control.Receive()));
    }
    if (hr != CO_E_CLASSSTRING && hr != REGDB_E_CLASSNOTREG) {
        return hr;
    }
    const HRESULT fallback = CreateFromUserClasses(progId, control, module);
    return SUCCEEDED(fallback) ? fallback : hr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// ---- the pane's connection point ------------------------------------------------------------

class TaskPane::PaneEvents final
    : public ComObject<Implements<IConnectionPoint, &IID_IConnectionPoint>> {
  public:
    // Holds the pane without a reference, since the pane owns this object; Detach, called from
    // TearDown, makes every later call answer as disconnected.
    explicit PaneEvents(TaskPane* pane) : pane_(pane) {}
    void Detach() { pane_ = nullptr; }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (iid == nullptr) {
            return E_POINTER;
        }
        *iid = office::kIidCustomTaskPaneEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = pane_;
        // The out pointer was already written, so it is null on E_UNEXPECTED.
        if (pane_ == nullptr) {
            return E_UNEXPECTED;
        }
        pane_->AddRef();
        return S_OK;
    }
    // The sink must answer the events interface, taken as IDispatch because Raise calls it late
    // bound. The cookie is handed out only after the sink is stored, so a failed allocation uses
    // none.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (sink == nullptr || cookie == nullptr) {
            return E_POINTER;
        }
        *cookie = 0;
        if (pane_ == nullptr) {
            return E_UNEXPECTED;
        }
        ComPtr<IDispatch> dispatch;
        if (FAILED(sink->QueryInterface(office::kIidCustomTaskPaneEvents,
                                        reinterpret_cast<void**>(dispatch.Receive()))) ||
            !dispatch) {
            return CONNECT_E_CANNOTCONNECT;
        }
        try {
            pane_->sinks_.emplace_back(pane_->nextCookie_, std::move(dispatch));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *cookie = pane_->nextCookie_++;
        return S_OK;
    }
    // Removes the sink with that cookie; an unknown cookie or a detached pane gives
    // CONNECT_E_NOCONNECTION.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        if (pane_ == nullptr) {
            return CONNECT_E_NOCONNECTION;
        }
        auto& sinks = pane_->sinks_;
        const auto found = std::find_if(sinks.begin(), sinks.end(),
                                        [cookie](const auto& s) { return s.first == cookie; });
        if (found == sinks.end()) {
            return CONNECT_E_NOCONNECTION;
        }
        sinks.erase(found);
        return S_OK;
    }
    // No enumeration; the out pointer is nulled so a caller gets no stale value.
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        if (out != nullptr) {
            *out = nullptr;
        }
        return E_NOTIMPL;
    }

  private:
    TaskPane* pane_;
};

// ---- the control's site ---------------------------------------------------------------------

class TaskPane::PaneSite final : public ComObject<Implements<IOleClientSite, &IID_IOleClientSite>,
                                                  Implements<IOleInPlaceSite, &IID_IOleInPlaceSite>,
                                                  Implements<IOleControlSite, &IID_IOleControlSite>,
                                                  Implements<IDispatch, &IID_IDispatch>> {
  public:
    // Holds the pane without a reference and is detached in TearDown, so a control still holding
    // the site afterwards gets failures or S_FALSE instead of reaching the pane.
    explicit PaneSite(TaskPane* pane) : pane_(pane) {}
    void Detach() { pane_ = nullptr; }

    // IOleWindow is a base of IOleInPlaceSite, so it is answered through that interface and served
    // by the GetWindow below.
    IUnknown* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, IID_IOleWindow)) {
            return static_cast<IOleInPlaceSite*>(this);
        }
        return ComObject::FindInterface(iid);
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker != nullptr) {
            *moniker = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container != nullptr) {
            *container = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr) {
            return E_POINTER;
        }
        *window = pane_ != nullptr ? pane_->site_ : nullptr;
        // The site window is the control's parent; once the pane is detached or torn down there is
        // none and E_FAIL is returned.
        return *window != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_FALSE after Detach tells a control not to activate in a pane that is gone.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
        return pane_ != nullptr ? S_OK : S_FALSE;
    }
    // inPlaceActive_ follows the control's own activation and deactivation calls.
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
        if (pane_ != nullptr) {
            pane_->inPlaceActive_ = true;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, LPRECT position,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        // All five out pointers are required. frame and document are nulled first so every failure
        // leaves them null; document stays null on success too, as the pane has no separate
        // document window.
        if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
            info == nullptr) {
            return E_POINTER;
        }
        *frame = nullptr;
        *document = nullptr;
        if (pane_ == nullptr || pane_->site_ == nullptr) {
            return E_UNEXPECTED;
        }
        // A new frame object is made each call and its one reference goes to the caller; its
        // window is the main window.
        HWND main = pane_->windows_ != nullptr ? pane_->windows_->Main() : nullptr;
        *frame = MakeComObject<InPlaceFrame>(main).Detach();
        if (*frame == nullptr) {
            return E_OUTOFMEMORY;
        }
        // The control gets the whole site client area, in site coordinates, with the same
        // rectangle as its clip.
        GetClientRect(pane_->site_, position);
        *clip = *position;
        info->fMDIApp = FALSE;
        info->hwndFrame = main;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
        if (pane_ != nullptr) {
            pane_->inPlaceActive_ = false;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override {
        // The pane decides the control's place: it is put back where the pane has it.
        if (pane_ != nullptr) {
            // A size the control asks for is not granted: SizeControl puts it back over the site's
            // client area.
            pane_->SizeControl();
        }
        return S_OK;
    }

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override {
        if (control != nullptr) {
            *control = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties a control asks of its container.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        // Only property gets of ambient properties with a non-null result are served; a method
        // call or put gives DISP_E_MEMBERNOTFOUND.
        if ((flags & DISPATCH_PROPERTYGET) == 0 || result == nullptr) {
            return DISP_E_MEMBERNOTFOUND;
        }
        VariantInit(result);
        switch (id) {
            // User mode true puts the control in run mode rather than design mode.
            case DISPID_AMBIENT_USERMODE:
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = VARIANT_TRUE;
                return S_OK;
            // Not UI-dead, and no hatching or grab handles, as for a running control.
            case DISPID_AMBIENT_UIDEAD:
            case DISPID_AMBIENT_SHOWHATCHING:
            case DISPID_AMBIENT_SHOWGRABHANDLES:
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = VARIANT_FALSE;
                return S_OK;
            // Any other ambient gives DISP_E_MEMBERNOTFOUND, with result left VT_EMPTY by the
            // VariantInit above.
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

  private:
    TaskPane* pane_;
};

#pragma GCC diagnostic pop

// ---- TaskPaneFactory ------------------------------------------------------------------------

TaskPaneFactory::TaskPaneFactory(IDispatch* application, WindowLookup lookup)
    : application_(application), lookup_(std::move(lookup)), creator_(CreateControlByProgId) {}

// Deletes every pane it made, so their windows and controls go with the factory even while the
// add-in still holds pane objects.
TaskPaneFactory::~TaskPaneFactory() {
    Shutdown();
}

// Allocated with nothrow: on out-of-memory the ComPtr is null and the caller must check it.
ComPtr<TaskPaneFactory> TaskPaneFactory::Create(IDispatch* application, WindowLookup lookup) {
    return ComPtr<TaskPaneFactory>(new (std::nothrow)
                                       TaskPaneFactory(application, std::move(lookup)));
}

// Deleted panes stay in panes_ until Shutdown but are left out of this list.
std::vector<TaskPane*> TaskPaneFactory::Panes() const {
    std::vector<TaskPane*> panes;
    for (const auto& pane : panes_) {
        if (!pane->Deleted()) {
            panes.push_back(pane.Get());
        }
    }
    return panes;
}

// Delete returns at once for a pane already deleted, and panes_ is empty after this, so a later
// call, as from the destructor, does nothing; clearing drops the factory's references.
void TaskPaneFactory::Shutdown() {
    for (const auto& pane : panes_) {
        pane->Delete();
    }
    panes_.clear();
}

// No type information is offered; callers use GetIDsOfNames and Invoke.
HRESULT STDMETHODCALLTYPE TaskPaneFactory::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPaneFactory::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

// Only the name CreateCTP is known.
HRESULT STDMETHODCALLTYPE TaskPaneFactory::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                         DISPID* ids) {
    return IdsOfNames(kFactoryMembers, names, count, ids);
}

HRESULT STDMETHODCALLTYPE TaskPaneFactory::Invoke(DISPID id, REFIID iid, LCID, WORD flags,
                                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                                  UINT* argError) {
    // A non-null riid is reserved and refused.
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (result != nullptr) {
        VariantInit(result);
    }
    // Only the method form of CreateCTP is served.
    if (id != 1 || (flags & DISPATCH_METHOD) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Exactly three positional arguments; named arguments are refused.
    if (params == nullptr || params->cArgs != 3 || params->cNamedArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    // First argument last.
    UniqueVariant progId;
    UniqueVariant title;
    // Slot 2 is the ProgID and slot 1 the title, both coerced to strings; slot 0, the parent
    // window, is left as given. argError reports the failing slot index.
    for (UINT slot : {2u, 1u}) {
        UniqueVariant& out = slot == 2 ? progId : title;
        if (FAILED(VariantChangeType(out.Mutable(), &params->rgvarg[slot], 0, VT_BSTR))) {
            if (argError != nullptr) {
                *argError = slot;
            }
            return DISP_E_TYPEMISMATCH;
        }
    }
    ComPtr<office::CustomTaskPane> pane;
    // The window VARIANT, by-reference wrappers included, is unwrapped by CreateCTP. On success
    // the pane's reference moves into result.
    const HRESULT hr =
        CreateCTP(progId.Get().bstrVal, title.Get().bstrVal, params->rgvarg[0], pane.Receive());
    if (SUCCEEDED(hr) && result != nullptr) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = pane.Detach();
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE TaskPaneFactory::CreateCTP(BSTR progId, BSTR title, VARIANT parentWindow,
                                                     office::CustomTaskPane** pane) {
    if (pane == nullptr) {
        return E_POINTER;
    }
    *pane = nullptr;
    // An empty or null ProgID is refused before any window or COM work.
    if (progId == nullptr || SysStringLen(progId) == 0) {
        return E_INVALIDARG;
    }
    // The window: an Excel Window object (its Hwnd is the main window's handle).
    const VARIANT* window = &parentWindow;
    // Follows VT_VARIANT | VT_BYREF chains, so a window nested in by-reference variants is found;
    // a null reference stops at the wrapper, which then fails the checks below.
    while (V_VT(window) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(window) != nullptr) {
        window = V_VARIANTREF(window);
    }
    // Only an IDispatch, by value or by reference, is taken as the window; anything else, or a
    // null pointer, gives E_INVALIDARG.
    IDispatch* windowObject = V_VT(window) == VT_DISPATCH                ? V_DISPATCH(window)
                              : V_VT(window) == (VT_DISPATCH | VT_BYREF) ? *V_DISPATCHREF(window)
                                                                         : nullptr;
    if (windowObject == nullptr) {
        return E_INVALIDARG;
    }
    DISPPARAMS none{};
    UniqueVariant handle;
    // Reads the window's Hwnd property late bound and coerces it to VT_I4, so a handle given as
    // another numeric type is accepted; any failure becomes E_INVALIDARG.
    HRESULT hr =
        windowObject->Invoke(gridmate::excel::window::kHwnd, IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_PROPERTYGET, &none, handle.Receive(), nullptr, nullptr);
    UniqueVariant handleNumber;
    if (SUCCEEDED(hr)) {
        hr = VariantChangeType(handleNumber.Mutable(), handle.Mutable(), 0, VT_I4);
    }
    if (FAILED(hr)) {
        return E_INVALIDARG;
    }
    HWND main = reinterpret_cast<HWND>(static_cast<LONG_PTR>(V_I4(&handleNumber.Get())));
    // The lookup maps the main window handle to the windows object that lays out panes; no lookup
    // or an unknown handle gives E_INVALIDARG.
    ExcelWindows* windows = lookup_ ? lookup_(main) : nullptr;
    if (windows == nullptr) {
        return E_INVALIDARG;
    }
    ComPtr<IUnknown> control;
    UniqueLibrary module;
    // creator_ starts as CreateControlByProgId; a null creator reports the class unregistered, and
    // a success without an object becomes E_NOINTERFACE.
    hr = creator_ ? creator_(std::wstring(progId, SysStringLen(progId)), control, module)
                  : REGDB_E_CLASSNOTREG;
    if (FAILED(hr) || !control) {
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    ComPtr<TaskPane> made;
    // The library handle moves into the pane so the control's module stays loaded as long as the
    // pane holds the control; a null title becomes empty.
    hr = TaskPane::Create(*windows, application_.Get(), windowObject,
                          title != nullptr ? std::wstring(title, SysStringLen(title)) : L"",
                          std::move(control), std::move(module), made);
    if (FAILED(hr)) {
        return hr;
    }
    // If the list cannot grow the new pane is deleted at once, so no window or control outlives
    // the failed call; otherwise panes_ keeps one reference and the caller gets the other.
    try {
        panes_.push_back(made);
    } catch (const std::bad_alloc&) {
        made->Delete();
        return E_OUTOFMEMORY;
    }
    *pane = made.Detach();
    return S_OK;
}

// ---- TaskPane -------------------------------------------------------------------------------

TaskPane::TaskPane(ExcelWindows& windows, IDispatch* application, IDispatch* window,
                   std::wstring title, UniqueLibrary module)
    : module_(std::move(module)),
      windows_(&windows),
      application_(application),
      window_(window),
      title_(std::move(title)),
      width_(kDefaultWidth),
      height_(kDefaultHeight) {}

// TearDown releases whatever is still held; after Delete or WM_DESTROY it finds nothing left.
TaskPane::~TaskPane() {
    TearDown();
}

// Order matters: the connection point and site exist before the windows, and the windows before
// Embed, which needs the site window as the control's parent and for its rectangle. A failing step
// deletes the pane, undoing what was made, and leaves pane null.
HRESULT TaskPane::Create(ExcelWindows& windows, IDispatch* application, IDispatch* window,
                         const std::wstring& title, ComPtr<IUnknown> control, UniqueLibrary module,
                         ComPtr<TaskPane>& pane) {
    pane = ComPtr<TaskPane>(new (std::nothrow)
                                TaskPane(windows, application, window, title, std::move(module)));
    if (!pane) {
        return E_OUTOFMEMORY;
    }
    pane->events_ = MakeComObject<PaneEvents>(pane.Get());
    pane->clientSite_ = MakeComObject<PaneSite>(pane.Get());
    if (!pane->events_ || !pane->clientSite_) {
        pane.Reset();
        return E_OUTOFMEMORY;
    }
    if (!pane->BuildWindows()) {
        // The last error is read before Delete can change it; a zero error maps to S_OK, so it
        // becomes E_FAIL.
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        pane->Delete();
        pane.Reset();
        return FAILED(hr) ? hr : E_FAIL;
    }
    const HRESULT hr = pane->Embed(std::move(control));
    if (FAILED(hr)) {
        pane->Delete();
        pane.Reset();
        return hr;
    }
    return S_OK;
}

// DPI from the screen DC, 96 when the DC or its value is unavailable; the layout scales its pixel
// sizes from 96 with it.
int TaskPane::Dpi() const {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

// this goes in as the creation parameter so FrameProc and SiteProc store it on WM_NCCREATE. The
// frame starts hidden and zero sized as a child of the main window, holding the visible close
// button and site. Without a font the button keeps the system font.
bool TaskPane::BuildWindows() {
    if (!RegisterOnce(kFrameClass, FrameProc) || !RegisterOnce(kSiteClass, SiteProc)) {
        return false;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    frame_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClass, title_.c_str(),
                             WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                             windows_->Main(), nullptr, Instance(), this);
    if (frame_ == nullptr) {
        return false;
    }
    closeBox_ =
        CreateWindowExW(0, L"BUTTON", L"\u00D7", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                        frame_, reinterpret_cast<HMENU>(kCloseBoxId), Instance(), nullptr);
    site_ = CreateWindowExW(WS_EX_CONTROLPARENT, kSiteClass, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, frame_, nullptr,
                            Instance(), this);
    if (closeBox_ == nullptr || site_ == nullptr) {
        return false;
    }
    if (font_ != nullptr) {
        SendMessageW(closeBox_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    // The pane joins the windows object only once all three windows exist; Place then lays out the
    // children in the frame's current client area, which may still be empty: at 96 dpi a
    // zero-width frame puts the close box at max(0 - 2 - 20, 0) = 0.
    windows_->AddPane(this);
    Place();
    return true;
}

// The control must be an OLE object. OLEMISC_SETCLIENTSITEFIRST decides whether SetClientSite
// comes before or after InitNew; a failed GetMiscStatus counts as no flags, so the site is set
// after InitNew.
HRESULT TaskPane::Embed(ComPtr<IUnknown> control) {
    oleObject_ = control.As<IOleObject>(IID_IOleObject);
    if (!oleObject_) {
        return E_NOINTERFACE;
    }
    DWORD misc = 0;
    if (FAILED(oleObject_->GetMiscStatus(DVASPECT_CONTENT, &misc))) {
        misc = 0;
    }
    IOleClientSite* site = static_cast<IOleClientSite*>(clientSite_.Get());
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    HRESULT hr = S_OK;
    if (siteFirst) {
        hr = oleObject_->SetClientSite(site);
    }
    if (SUCCEEDED(hr)) {
        if (auto persist = control.As<IPersistStreamInit>(IID_IPersistStreamInit)) {
            persist->InitNew();
        }
        if (!siteFirst) {
            hr = oleObject_->SetClientSite(site);
        }
    }
    RECT rect{};
    GetClientRect(site_, &rect);
    const int dpi = Dpi();
    // The extent is in HIMETRIC, 2540 per inch: a site 200 pixels wide at 96 dpi gives MulDiv(200,
    // 2540, 96) = 5292.
    SIZEL extent{MulDiv(rect.right, 2540, dpi), MulDiv(rect.bottom, 2540, dpi)};
    if (SUCCEEDED(hr)) {
        oleObject_->SetExtent(DVASPECT_CONTENT, &extent);
        // Activation in place inside the site window over its client rectangle; on failure the
        // site stays set for TearDown to clear.
        hr = oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, site_, &rect);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // Both are optional: without IOleInPlaceObject the pane cannot move the control, and without
    // IDispatch ContentControl reads as null.
    inPlace_ = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
    control_ = control.As<IDispatch>(IID_IDispatch);
    SizeControl();
    return S_OK;
}

// Deactivates and closes the control and clears its site before dropping the pointers, then
// detaches site and connection point so objects others still hold stop reaching the pane. User
// data is cleared before DestroyWindow, so WM_DESTROY finds no pane and does not run TearDown
// again; destroying the frame also destroys its children. The font goes only after its windows.
// Each step checks its handle, so a repeated call does nothing more.
void TaskPane::TearDown() {
    if (oleObject_ || inPlace_) {
        if (inPlace_) {
            inPlace_->InPlaceDeactivate();
        }
        if (oleObject_) {
            oleObject_->Close(OLECLOSE_NOSAVE);
            oleObject_->SetClientSite(nullptr);
        }
    }
    inPlace_.Reset();
    control_.Reset();
    oleObject_.Reset();
    if (clientSite_) {
        clientSite_->Detach();
        clientSite_.Reset();
    }
    if (events_) {
        events_->Detach();
        events_.Reset();
    }
    sinks_.clear();
    if (windows_ != nullptr) {
        windows_->RemovePane(this);
        windows_ = nullptr;
    }
    if (frame_ != nullptr) {
        SetWindowLongPtrW(frame_, GWLP_USERDATA, 0);
        if (site_ != nullptr) {
            SetWindowLongPtrW(site_, GWLP_USERDATA, 0);
        }
        HWND frame = std::exchange(frame_, nullptr);
        site_ = nullptr;
        closeBox_ = nullptr;
        if (IsWindow(frame)) {
            DestroyWindow(frame);
        }
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    inPlaceActive_ = false;
}

// The control's own window through IOleInPlaceObject; null when not in place or when none is
// given.
HWND TaskPane::ControlWindow() const {
    HWND window = nullptr;
    if (!inPlace_ || FAILED(inPlace_->GetWindow(&window))) {
        return nullptr;
    }
    return window;
}

// Floating or hidden panes take no dock space. Left and right docks use the width, top and bottom
// the height, in pixels: 240 points at 96 dpi is MulDiv(240, 96, 72) = 320.
bool TaskPane::Docked(int& position, int& size) const {
    if (!visible_ || dock_ == office::kDockFloating) {
        return false;
    }
    position = dock_;
    const int points = dock_ == office::kDockLeft || dock_ == office::kDockRight ? width_ : height_;
    size = MulDiv(points, Dpi(), 72);
    return true;
}

// A caption strip 24 pixels high at 96 dpi holds a 20 pixel close box at its right with equal gaps
// around it; the site fills the rest. At 144 dpi: caption 36, box 30, gap 3. Sizes are clamped at
// zero for a frame smaller than the caption.
void TaskPane::Place() {
    if (frame_ == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(frame_, &client);
    const int dpi = Dpi();
    const int caption = MulDiv(24, dpi, 96);
    const int box = MulDiv(20, dpi, 96);
    const int gap = (caption - box) / 2;
    MoveWindow(closeBox_, std::max<int>(client.right - gap - box, 0), gap, box, box, TRUE);
    MoveWindow(site_, 0, caption, client.right, std::max<int>(client.bottom - caption, 0), TRUE);
    InvalidateRect(frame_, nullptr, TRUE);
}

// Gives the control the site's whole client area, as its OLE extent in HIMETRIC and as its
// in-place position and clip rectangles.
void TaskPane::SizeControl() {
    if (site_ == nullptr) {
        return;
    }
    RECT rect{};
    GetClientRect(site_, &rect);
    if (oleObject_) {
        const int dpi = Dpi();
        SIZEL extent{MulDiv(rect.right, 2540, dpi), MulDiv(rect.bottom, 2540, dpi)};
        oleObject_->SetExtent(DVASPECT_CONTENT, &extent);
    }
    if (inPlace_) {
        inPlace_->SetObjectRects(&rect, &rect);
    }
}

// Every event is recorded by name in raised_, whether or not a sink listens.
void TaskPane::Raise(DISPID event, const char* name) {
    raised_.emplace_back(name);
    // A sink may disconnect while it hears the event: call the ones connected now.
    std::vector<ComPtr<IDispatch>> sinks;
    for (const auto& sink : sinks_) {
        sinks.push_back(sink.second);
    }
    // The extra reference keeps the pane alive if a sink releases its last reference during the
    // call.
    ComPtr<TaskPane> keep(this);
    for (const auto& sink : sinks) {
        VARIANT argument;
        VariantInit(&argument);
        V_VT(&argument) = VT_DISPATCH;
        // The pane is the one argument, borrowed for the call; each sink's result and error are
        // ignored.
        V_DISPATCH(&argument) = static_cast<office::CustomTaskPane*>(this);
        DISPPARAMS params{&argument, nullptr, 1, 0};
        sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                     nullptr, nullptr);
    }
}

// Closing only hides the pane through put_Visible, so sinks hear VisibleStateChange and the pane
// can be shown again.
void TaskPane::CloseFromCaption() {
    put_Visible(VARIANT_FALSE);
}

LRESULT CALLBACK TaskPane::FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pane pointer is stored as early as possible; messages before then, or after it is
    // cleared, get default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TaskPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        // Each resize lays out the close box and site again.
        case WM_SIZE:
            self->Place();
            return 0;
        case WM_COMMAND:
            // Only a click of the caption's close box hides the pane.
            if (LOWORD(wParam) == kCloseBoxId && HIWORD(wParam) == BN_CLICKED) {
                self->CloseFromCaption();
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr) {
                RECT client{};
                GetClientRect(window, &client);
                const int dpi = self->Dpi();
                // The title sits in the caption strip from 8 pixels in at the left to 28 pixels
                // from the right, clear of the close box, at 96 dpi and scaled with it.
                RECT caption{MulDiv(8, dpi, 96), 0, client.right - MulDiv(28, dpi, 96),
                             MulDiv(24, dpi, 96)};
                HGDIOBJ old = self->font_ != nullptr ? SelectObject(dc, self->font_) : nullptr;
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                DrawTextW(dc, self->title_.c_str(), static_cast<int>(self->title_.size()), &caption,
                          DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
                // A line between the pane and the grid, on the pane's inner edge.
                HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
                HGDIOBJ oldPen = SelectObject(dc, pen);
                // The line goes on the side facing the grid: right edge when docked left, bottom
                // when docked top, and so on; a floating pane gets none.
                switch (self->dock_) {
                    case office::kDockLeft:
                        MoveToEx(dc, client.right - 1, 0, nullptr);
                        LineTo(dc, client.right - 1, client.bottom);
                        break;
                    case office::kDockTop:
                        MoveToEx(dc, 0, client.bottom - 1, nullptr);
                        LineTo(dc, client.right, client.bottom - 1);
                        break;
                    case office::kDockRight:
                        MoveToEx(dc, 0, 0, nullptr);
                        LineTo(dc, 0, client.bottom);
                        break;
                    case office::kDockBottom:
                        MoveToEx(dc, 0, 0, nullptr);
                        LineTo(dc, client.right, 0);
                        break;
                    default:
                        break;
                }
                SelectObject(dc, oldPen);
                DeleteObject(pen);
                if (old != nullptr) {
                    SelectObject(dc, old);
                }
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_CLOSE:
            // The floating pane's own close button.
            self->CloseFromCaption();
            return 0;
        // Cleared user data and frame_ make TearDown skip DestroyWindow on a window already being
        // destroyed; deleted_ then marks the pane deleted, so Panes() leaves it out.
        case WM_DESTROY:
            // The main window closes: the control goes with the pane.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->frame_ = nullptr;
            self->TearDown();
            self->deleted_ = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TaskPane::SiteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The site reacts only to resizing, by putting the control over its new client area.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TaskPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_SIZE) {
        self->SizeControl();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- _CustomTaskPane ------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TaskPane::get_Title(BSTR* title) {
    // The title is fixed at creation; there is no put.
    return CopyString(title_, title);
}

HRESULT STDMETHODCALLTYPE TaskPane::get_Application(IDispatch** application) {
    return CopyDispatch(application_.Get(), application);
}

HRESULT STDMETHODCALLTYPE TaskPane::get_Window(IDispatch** window) {
    return CopyDispatch(window_.Get(), window);
}

// The value is written even for a deleted pane, but the result is then E_UNEXPECTED.
HRESULT STDMETHODCALLTYPE TaskPane::get_Visible(VARIANT_BOOL* visible) {
    if (visible == nullptr) {
        return E_POINTER;
    }
    *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
    return deleted_ ? E_UNEXPECTED : S_OK;
}

// A deleted pane or one without a frame refuses. Setting the current state changes nothing and
// raises no event. SW_SHOWNA shows without activating, and the layout is redone before sinks hear
// VisibleStateChange.
HRESULT STDMETHODCALLTYPE TaskPane::put_Visible(VARIANT_BOOL visible) {
    if (deleted_ || frame_ == nullptr) {
        return E_UNEXPECTED;
    }
    const bool shown = visible != VARIANT_FALSE;
    if (shown == visible_) {
        return S_OK;
    }
    visible_ = shown;
    ShowWindow(frame_, shown ? SW_SHOWNA : SW_HIDE);
    if (windows_ != nullptr) {
        windows_->Relayout();
    }
    Raise(office::kCtpVisibleStateChange, "VisibleStateChange");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::get_ContentControl(IDispatch** control) {
    return CopyDispatch(control_.Get(), control);
}

HRESULT STDMETHODCALLTYPE TaskPane::get_Height(int* height) {
    if (height == nullptr) {
        return E_POINTER;
    }
    *height = height_;
    return S_OK;
}

// Heights are in points; zero or negative is refused, and the layout is redone at once.
HRESULT STDMETHODCALLTYPE TaskPane::put_Height(int height) {
    if (height <= 0) {
        return E_INVALIDARG;
    }
    height_ = height;
    if (windows_ != nullptr) {
        windows_->Relayout();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::get_Width(int* width) {
    if (width == nullptr) {
        return E_POINTER;
    }
    *width = width_;
    return S_OK;
}

// As put_Height, for the width used by left and right docks and by floating.
HRESULT STDMETHODCALLTYPE TaskPane::put_Width(int width) {
    if (width <= 0) {
        return E_INVALIDARG;
    }
    width_ = width;
    if (windows_ != nullptr) {
        windows_->Relayout();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::get_DockPosition(int* position) {
    if (position == nullptr) {
        return E_POINTER;
    }
    *position = dock_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::put_DockPosition(int position) {
    // Values outside kDockLeft to kDockFloating are refused before the deleted check.
    if (position < office::kDockLeft || position > office::kDockFloating) {
        return E_INVALIDARG;
    }
    if (deleted_ || frame_ == nullptr) {
        return E_UNEXPECTED;
    }
    if (position == dock_) {
        return S_OK;
    }
    const bool wasFloating = dock_ == office::kDockFloating;
    dock_ = position;
    HWND main = windows_ != nullptr ? windows_->Main() : nullptr;
    if (position == office::kDockFloating) {
        // A window of its own, owned by the main window, over its right part.
        RECT mainRect{};
        GetWindowRect(main, &mainRect);
        SetParent(frame_, nullptr);
        SetWindowLongPtrW(frame_, GWL_STYLE,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN |
                              (visible_ ? WS_VISIBLE : 0));
        SetWindowLongPtrW(frame_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));
        // Width comes from width_ and height from twice height_: 240 by 180 points at 96 dpi gives
        // 320 by 480 pixels, placed 40 pixels in from the main window's right edge and 120 below
        // its top.
        const int width = MulDiv(width_, Dpi(), 72);
        const int height = MulDiv(height_ * 2, Dpi(), 72);
        SetWindowPos(frame_, nullptr, mainRect.right - width - 40, mainRect.top + 120, width,
                     height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else if (wasFloating) {
        // Leaving floating: the owner is cleared and the child style restored before SetParent,
        // and SWP_FRAMECHANGED applies the style without moving or sizing; Relayout then places
        // the frame.
        SetWindowLongPtrW(frame_, GWLP_HWNDPARENT, 0);
        SetWindowLongPtrW(
            frame_, GWL_STYLE,
            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0));
        SetParent(frame_, main);
        SetWindowPos(frame_, nullptr, 0, 0, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    }
    if (windows_ != nullptr) {
        windows_->Relayout();
    }
    // Repainted because the divider line depends on the dock side.
    InvalidateRect(frame_, nullptr, TRUE);
    Raise(office::kCtpDockPositionStateChange, "DockPositionStateChange");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::get_DockPositionRestrict(int* restrict) {
    if (restrict == nullptr) {
        return E_POINTER;
    }
    *restrict = restrict_;
    return S_OK;
}

// Stored as given, with no range check; put_DockPosition does not consult it.
HRESULT STDMETHODCALLTYPE TaskPane::put_DockPositionRestrict(int restrict) {
    restrict_ = restrict;
    return S_OK;
}

// deleted_ is set before TearDown, so a repeat call, or one made during teardown, returns S_OK at
// once.
HRESULT STDMETHODCALLTYPE TaskPane::Delete() {
    if (deleted_) {
        return S_OK;
    }
    deleted_ = true;
    TearDown();
    return S_OK;
}

// ---- IConnectionPointContainer --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TaskPane::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

// Only the task pane events interface has a connection point; after teardown events_ is gone and
// E_UNEXPECTED is returned.
HRESULT STDMETHODCALLTYPE TaskPane::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    *point = nullptr;
    if (!IsEqualIID(iid, office::kIidCustomTaskPaneEvents)) {
        return CONNECT_E_NOCONNECTION;
    }
    if (!events_) {
        return E_UNEXPECTED;
    }
    *point = events_.Get();
    (*point)->AddRef();
    return S_OK;
}

// ---- IDispatch ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TaskPane::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TaskPane::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

// Names resolve through kPaneMembers, ignoring case, one name per call.
HRESULT STDMETHODCALLTYPE TaskPane::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                  DISPID* ids) {
    return IdsOfNames(kPaneMembers, names, count, ids);
}

HRESULT STDMETHODCALLTYPE TaskPane::Invoke(DISPID id, REFIID iid, LCID, WORD flags,
                                           DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (result != nullptr) {
        VariantInit(result);
    }
    // DISPATCH_METHOD counts as a get, so a property can also be read with a method call.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool get = (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
    // Delete is served only as a method, before the put and get checks.
    if (id == office::kCtpDelete) {
        return (flags & DISPATCH_METHOD) != 0 ? Delete() : DISP_E_MEMBERNOTFOUND;
    }
    if (put) {
        // Visible is coerced to VT_BOOL and every other put to VT_I4; a put on Title or another
        // read-only member ends in DISP_E_MEMBERNOTFOUND once its value converts.
        const bool logical = id == office::kCtpVisible;
        UniqueVariant value;
        const HRESULT hr = PutArgument(params, logical ? VT_BOOL : VT_I4, value);
        if (FAILED(hr)) {
            return hr;
        }
        switch (id) {
            case office::kCtpVisible:
                return put_Visible(V_BOOL(&value.Get()));
            case office::kCtpHeight:
                return put_Height(V_I4(&value.Get()));
            case office::kCtpWidth:
                return put_Width(V_I4(&value.Get()));
            case office::kCtpDockPosition:
                return put_DockPosition(V_I4(&value.Get()));
            case office::kCtpDockPositionRestrict:
                return put_DockPositionRestrict(V_I4(&value.Get()));
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }
    // A get with no result gives E_INVALIDARG; flags with neither put nor get give
    // DISP_E_MEMBERNOTFOUND.
    if (!get || result == nullptr) {
        return get ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
    }
    if (params != nullptr && params->cArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    int number = 0;
    HRESULT hr = S_OK;
    switch (id) {
        // String and object getters write straight into result after its type is set.
        case office::kCtpTitle:
            V_VT(result) = VT_BSTR;
            return get_Title(&V_BSTR(result));
        case office::kCtpApplication:
            V_VT(result) = VT_DISPATCH;
            return get_Application(&V_DISPATCH(result));
        case office::kCtpWindow:
            V_VT(result) = VT_DISPATCH;
            return get_Window(&V_DISPATCH(result));
        case office::kCtpContentControl:
            V_VT(result) = VT_DISPATCH;
            return get_ContentControl(&V_DISPATCH(result));
        case office::kCtpVisible:
            V_VT(result) = VT_BOOL;
            return get_Visible(&V_BOOL(result));
        case office::kCtpHeight:
            hr = get_Height(&number);
            break;
        case office::kCtpWidth:
            hr = get_Width(&number);
            break;
        case office::kCtpDockPosition:
            hr = get_DockPosition(&number);
            break;
        case office::kCtpDockPositionRestrict:
            hr = get_DockPositionRestrict(&number);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    // The integer properties share one path into a VT_I4 result, set only on success.
    if (SUCCEEDED(hr)) {
        V_VT(result) = VT_I4;
        V_I4(result) = number;
    }
    return hr;
}

}  // namespace xlsim::host
