/*
 * Implements the add-in object Excel connects to. OnConnection keeps Excel's _Application, an
 * optional COMAddIn and a portable wrapper, makes this object the current one and tells the hooks.
 * The ribbon callbacks read the control's id and pass it to the hooks' ribbon handler, most of
 * them only while connected. GetCustomUI serves the ribbon XML from a module resource, and
 * OnRibbonGetImage turns resource icons into OLE pictures. OnDisconnection tells the hooks before
 * and after it drops the Excel references.
 */
#include "gridmate/core/addin/win/connect.h"

#include <olectl.h>

#include <memory>
#include <new>
#include <utility>

#include "gridmate/core/automation/win/dispatch_bridge.h"
#include "gridmate/core/automation/win/last_error.h"
#include "gridmate/core/automation/win/office_ids.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate {

namespace {

// A null BSTR is read as an empty view of length 0.
std::u16string_view View(BSTR text) {
    return {reinterpret_cast<const char16_t*>(text), text == nullptr ? 0 : SysStringLen(text)};
}

// Allocates a new BSTR that the caller owns; a failed allocation leaves *out null and gives
// E_OUTOFMEMORY.
HRESULT MakeBstr(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The id of the ribbon control behind a callback's control argument.
HRESULT ControlId(IDispatch* control, std::u16string& id) {
    // A null control, or one that does not answer IRibbonControl, gives E_POINTER.
    if (control == nullptr) {
        return E_POINTER;
    }
    win::ComPtr<IRibbonControl> ribbonControl;
    if (FAILED(control->QueryInterface(IID_IRibbonControl,
                                       reinterpret_cast<void**>(ribbonControl.Receive()))) ||
        !ribbonControl) {
        return E_POINTER;
    }
    win::UniqueBstr text;
    HRESULT hr = ribbonControl->get_Id(text.Receive());
    if (FAILED(hr)) {
        return hr;
    }
    id.assign(View(text.Get()));
    return S_OK;
}

// *out is written only when the answer carries a value; otherwise it keeps its previous contents.
// The answer's status is returned as it is.
HRESULT WriteBool(const RibbonAnswer<bool>& answer, VARIANT_BOOL* out) {
    if (answer.value) {
        *out = *answer.value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return answer.status;
}

}  // namespace

CConnect* CConnect::current_ = nullptr;

// The newest object becomes the current one as soon as it is built.
CConnect::CConnect(std::unique_ptr<IConnectionHooks> hooks) : hooks_(std::move(hooks)) {
    current_ = this;
}

CConnect::~CConnect() {
    // An object released without OnDisconnection must not stay reachable from the hooks.
    if (current_ == this) {
        current_ = nullptr;
    }
}

HRESULT CConnect::CreateInstance(REFIID iid, void** object) {
    return Create(MakeConnectionHooks(), iid, object);
}

// *object is cleared first, so it is null on each failure; hooks that could not be made count as
// out of memory.
HRESULT CConnect::Create(std::unique_ptr<IConnectionHooks> hooks, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!hooks) {
        return E_OUTOFMEMORY;
    }
    auto* connect = new (std::nothrow) CConnect(std::move(hooks));
    if (connect == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The temporary reference keeps the object alive during QueryInterface. Release then leaves
    // only the reference handed out, or destroys the object when QueryInterface failed.
    connect->AddRef();
    HRESULT hr = connect->QueryInterface(iid, object);
    connect->Release();
    return hr;
}

// ---- IRibbonCallback ------------------------------------------------------------------------

HRESULT CConnect::ConnectedControlId(IDispatch* control, std::u16string& id) const {
    // The id is read first, so a bad control reports its failure even while disconnected.
    const HRESULT hr = ControlId(control, id);
    if (FAILED(hr)) {
        return hr;
    }
    return IsConnected() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonLoaded(IDispatch* ribbon) {
    // Each load replaces the earlier ribbon. ribbonUi_ refers to ribbon_, so the hooks get the
    // ribbon image only when IRibbonUI was obtained, and null otherwise.
    ribbon_.Reset();
    if (ribbon != nullptr) {
        ribbon->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(ribbon_.Receive()));
    }
    hooks_->OnRibbonLoaded(ribbon_ ? &ribbonUi_ : nullptr);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonAction(IDispatch* control, VARIANT_BOOL* pressed) {
    std::u16string id;
    HRESULT hr = ConnectedControlId(control, id);
    if (hr != S_OK) {
        return hr;
    }
    // A missing pressed argument counts as not pressed.
    return hooks_->Ribbon().OnAction(id, pressed != nullptr && *pressed == VARIANT_TRUE);
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonAction2(IDispatch* control) {
    std::u16string id;
    HRESULT hr = ConnectedControlId(control, id);
    if (hr != S_OK) {
        return hr;
    }
    return hooks_->Ribbon().OnAction(id, false);
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetLabel(IDispatch* control, BSTR* label) {
    if (label == nullptr) {
        return E_POINTER;
    }
    *label = nullptr;
    std::u16string id;
    // Labels use ControlId rather than ConnectedControlId, so they are answered even while
    // disconnected.
    HRESULT hr = ControlId(control, id);
    if (FAILED(hr)) {
        return hr;
    }
    return MakeBstr(hooks_->Ribbon().GetLabel(id), label);
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetImage(IDispatch* control, IPictureDisp** image) {
    if (image == nullptr) {
        return E_POINTER;
    }
    *image = nullptr;
    std::u16string id;
    HRESULT hr = ControlId(control, id);
    if (FAILED(hr)) {
        return hr;
    }
    const std::int32_t resource = hooks_->Ribbon().GetImageId(id);
    // Nothing to give for a control without an image: the ribbon shows none.
    if (resource <= 0 || resource > 0xFFFF) {
        return S_FALSE;
    }
    // A private copy of the icon, not a shared one: the picture owns the handle and destroys it.
    win::UniqueIcon icon(
        static_cast<HICON>(LoadImageW(CGridmateModule::Handle(), MAKEINTRESOURCEW(resource),
                                      IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR)));
    if (!icon) {
        return HResultFromLastError();
    }
    PICTDESC picture = {};
    picture.cbSizeofstruct = sizeof(picture);
    picture.picType = PICTYPE_ICON;
    picture.icon.hicon = icon.Get();
    // With fOwn TRUE, the picture destroys the icon when it is released.
    hr =
        OleCreatePictureIndirect(&picture, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(image));
    if (SUCCEEDED(hr)) {
        icon.Detach();  // owned by the picture now
    }
    return hr;
}

// Keytips, screentips and supertips are never supplied: the output, when given, is cleared and
// S_FALSE is returned.
HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetKeytip(IDispatch*, BSTR* keytip) {
    if (keytip != nullptr) {
        *keytip = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetScreentip(IDispatch*, BSTR* screentip) {
    if (screentip != nullptr) {
        *screentip = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetSupertip(IDispatch*, BSTR* supertip) {
    if (supertip != nullptr) {
        *supertip = nullptr;
    }
    return S_FALSE;
}

// Visibility is never answered, and the output is left untouched.
HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetVisible(IDispatch*, VARIANT_BOOL*) {
    return S_FALSE;
}

// pressed must be given, and it is written only while connected and when the handler returns a
// value.
HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetPressed(IDispatch* control, VARIANT_BOOL* pressed) {
    if (pressed == nullptr) {
        return E_POINTER;
    }
    std::u16string id;
    HRESULT hr = ConnectedControlId(control, id);
    if (hr != S_OK) {
        return hr;
    }
    return WriteBool(hooks_->Ribbon().GetPressed(id), pressed);
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetEnabled(IDispatch* control, VARIANT_BOOL* enabled) {
    if (enabled == nullptr) {
        return E_POINTER;
    }
    std::u16string id;
    HRESULT hr = ConnectedControlId(control, id);
    if (hr != S_OK) {
        return hr;
    }
    return WriteBool(hooks_->Ribbon().GetEnabled(id), enabled);
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonOnChange(IDispatch*, BSTR) {
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CConnect::OnRibbonGetText(IDispatch*, BSTR* text) {
    if (text != nullptr) {
        *text = nullptr;
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CConnect::GetContent(IDispatch* control, BSTR* content) {
    if (content == nullptr) {
        return E_POINTER;
    }
    *content = nullptr;
    std::u16string id;
    HRESULT hr = ConnectedControlId(control, id);
    if (hr != S_OK) {
        return hr;
    }
    RibbonAnswer<std::u16string> answer = hooks_->Ribbon().GetContent(id);
    // A BSTR is made only for a successful answer with a value; the handler's status, such as
    // S_FALSE, is returned either way, with *content still null when there was no value.
    if (answer.value && SUCCEEDED(answer.status)) {
        hr = MakeBstr(*answer.value, content);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return answer.status;
}

HRESULT STDMETHODCALLTYPE CConnect::OnUndo() {
    return S_OK;
}

// ---- _IDTExtensibility2 ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CConnect::OnConnection(IDispatch* application, int, IDispatch* addIn,
                                                 SAFEARRAY**) {
    // References from an earlier connection are dropped before the new application is checked.
    applicationRef_.Reset();
    application_.Reset();
    // Only Excel: its application object answers _Application.
    if (application == nullptr ||
        FAILED(application->QueryInterface(kIidExcelApplication,
                                           reinterpret_cast<void**>(application_.Receive()))) ||
        !application_) {
        // On failure application_ stays null, so the object stays disconnected and the hooks are
        // not told.
        application_.Reset();
        return S_FALSE;
    }
    // The portable wrapper carries the application-events interface id along with the application.
    applicationRef_ = WrapDispatch(application_.Get(), kIidExcelAppEvents);

    addIn_.Reset();
    if (addIn != nullptr) {
        // The COMAddIn object is optional; a failed query leaves addIn_ null.
        addIn->QueryInterface(kIidComAddIn, reinterpret_cast<void**>(addIn_.Receive()));
    }

    // A connection after an earlier disconnection of this object makes it the live one again.
    current_ = this;
    // The hooks are told last, when Application() already returns the new wrapper.
    hooks_->OnConnected(*this);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CConnect::OnDisconnection(int, SAFEARRAY**) {
    // A second disconnection, or one without a connection, does nothing and returns S_FALSE.
    if (!application_) {
        return S_FALSE;
    }
    // OnDisconnecting runs while Excel's objects are still held, so the hooks can still use them;
    // OnDisconnected runs after every reference here is dropped.
    hooks_->OnDisconnecting();
    if (current_ == this) {
        current_ = nullptr;
    }
    applicationRef_.Reset();
    application_.Reset();
    addIn_.Reset();
    hooks_->OnDisconnected();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CConnect::OnAddInsUpdate(SAFEARRAY**) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CConnect::OnStartupComplete(SAFEARRAY**) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CConnect::OnBeginShutdown(SAFEARRAY**) {
    return S_OK;
}

// ---- ICustomTaskPaneConsumer ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CConnect::CTPFactoryAvailable(ICTPFactory* factory) {
    // A factory offered while disconnected is ignored.
    if (!IsConnected()) {
        return S_FALSE;
    }
    // Any earlier factory and its wrapper are dropped first; if the query fails, both stay null
    // but the hooks are still told.
    taskPaneFactoryRef_.Reset();
    taskPaneFactory_.Reset();
    if (factory != nullptr) {
        factory->QueryInterface(IID_ICTPFactory,
                                reinterpret_cast<void**>(taskPaneFactory_.Receive()));
    }
    if (taskPaneFactory_) {
        taskPaneFactoryRef_ = WrapDispatch(taskPaneFactory_.Get());
    }
    hooks_->OnTaskPaneFactoryAvailable();
    return S_OK;
}

// ---- IRibbonExtensibility -------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CConnect::GetCustomUI(BSTR, BSTR* ribbonXml) {
    // Like the other callbacks, the output is cleared before any other check; S_FALSE while
    // disconnected.
    if (ribbonXml == nullptr) {
        return E_POINTER;
    }
    *ribbonXml = nullptr;
    if (!IsConnected()) {
        return S_FALSE;
    }
    // One document for every ribbon Office asks about.
    HMODULE module = CGridmateModule::Handle();
    // The ribbon document is stored under resource type "TEXTFILE".
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kCustomUiResource), L"TEXTFILE");
    if (resource == nullptr) {
        return HResultFromLastError();
    }
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return HResultFromLastError();
    }
    // The size is in bytes, so it is halved into UTF-16 units; per the resource's own note, the
    // text starts with its byte-order mark, which is copied into the BSTR with the rest.
    std::u16string_view text(static_cast<const char16_t*>(data), size / sizeof(char16_t));
    return MakeBstr(text, ribbonXml);
}

// ---- The loaded ribbon -----------------------------------------------------------------------

void CConnect::RibbonUi::Invalidate() {
    // Before a ribbon has loaded, invalidation does nothing.
    if (ribbon_) {
        ribbon_->Invalidate();
    }
}

void CConnect::RibbonUi::InvalidateControl(std::u16string_view id) {
    if (!ribbon_ || id.empty()) {
        return;
    }
    win::UniqueBstr text;
    // If the BSTR for the id cannot be made, the control is silently not invalidated.
    if (SUCCEEDED(MakeBstr(id, text.Receive()))) {
        ribbon_->InvalidateControl(text.Get());
    }
}

}  // namespace gridmate
