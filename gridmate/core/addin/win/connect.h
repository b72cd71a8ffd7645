// CConnect: the add-in object Excel creates and connects. It keeps Excel's objects, answers the
// Office interfaces and hands everything else to the connection hooks.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/addin/connection_hooks.h"
#include "gridmate/core/addin/win/gridmate_module.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/type_info_dispatch.h"
#include "gridmate/resources/gridmate_idl.h"

namespace gridmate {

// Resource of the ribbon document: UTF-16 text with its byte-order mark.
inline constexpr WORD kCustomUiResource = 369;

// COM objects are destroyed through Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// IRibbonCallback is first: it is the object's IUnknown, and its IDispatch the one Office calls
// callbacks through.
class CConnect final
    : public win::ComObject<TypeInfoDispatch<IRibbonCallback, &IID_IRibbonCallback>,
                            TypeInfoDispatch<_IDTExtensibility2, &IID__IDTExtensibility2>,
                            TypeInfoDispatch<ICustomTaskPaneConsumer, &IID_ICustomTaskPaneConsumer>,
                            TypeInfoDispatch<IRibbonExtensibility, &IID_IRibbonExtensibility>>,
      private IAddinHost {
  public:
    // The class object's creation function: a new CConnect with the module's hooks.
    static HRESULT CreateInstance(REFIID iid, void** object);
    // Creates a CConnect on the given hooks and asks it for iid.
    static HRESULT Create(std::unique_ptr<IConnectionHooks> hooks, REFIID iid, void** object);

    // The live add-in object, set at construction and cleared at disconnection. Hook procedures,
    // timers and event handlers find the add-in here and do nothing while it is null.
    static CConnect* Current() { return current_; }

    bool IsConnected() const { return static_cast<bool>(application_); }
    // Excel's application object (as _Application), null while not connected.
    IDispatch* ExcelApplication() const { return application_.Get(); }
    ICTPFactory* TaskPaneFactory() const { return taskPaneFactory_.Get(); }

    // IRibbonCallback
    HRESULT STDMETHODCALLTYPE OnRibbonLoaded(IDispatch* ribbon) override;
    HRESULT STDMETHODCALLTYPE OnRibbonAction(IDispatch* control, VARIANT_BOOL* pressed) override;
    HRESULT STDMETHODCALLTYPE OnRibbonAction2(IDispatch* control) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetLabel(IDispatch* control, BSTR* label) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetImage(IDispatch* control, IPictureDisp** image) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetKeytip(IDispatch* control, BSTR* keytip) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetScreentip(IDispatch* control, BSTR* screentip) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetSupertip(IDispatch* control, BSTR* supertip) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetVisible(IDispatch* control,
                                                 VARIANT_BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetPressed(IDispatch* control,
                                                 VARIANT_BOOL* pressed) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetEnabled(IDispatch* control,
                                                 VARIANT_BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE OnRibbonOnChange(IDispatch* control, BSTR text) override;
    HRESULT STDMETHODCALLTYPE OnRibbonGetText(IDispatch* control, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE GetContent(IDispatch* control, BSTR* content) override;
    HRESULT STDMETHODCALLTYPE OnUndo() override;

    // _IDTExtensibility2
    HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode,
                                           IDispatch* addIn, SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) override;

    // ICustomTaskPaneConsumer
    HRESULT STDMETHODCALLTYPE CTPFactoryAvailable(ICTPFactory* factory) override;

    // IRibbonExtensibility
    HRESULT STDMETHODCALLTYPE GetCustomUI(BSTR ribbonId, BSTR* ribbonXml) override;

  private:
    explicit CConnect(std::unique_ptr<IConnectionHooks> hooks);
    ~CConnect() override;

    // The id of a callback's control for the callbacks that only answer while connected: S_OK
    // with the id, S_FALSE while not connected, or the failure of reading the id.
    HRESULT ConnectedControlId(IDispatch* control, std::u16string& id) const;

    // The portable image of the loaded ribbon, for the hooks.
    class RibbonUi final : public IRibbonUi {
      public:
        explicit RibbonUi(const win::ComPtr<IRibbonUI>& ribbon) : ribbon_(ribbon) {}
        void Invalidate() override;
        // Nothing for an empty id.
        void InvalidateControl(std::u16string_view id) override;

      private:
        const win::ComPtr<IRibbonUI>& ribbon_;
    };

    // IAddinHost
    DispatchRef Application() const override { return applicationRef_; }
    bool HasTaskPaneFactory() const override { return static_cast<bool>(taskPaneFactory_); }
    DispatchRef TaskPaneFactoryObject() const override { return taskPaneFactoryRef_; }

    static CConnect* current_;

    ModuleLockHolder moduleLock_;

    win::ComPtr<IDispatch> application_;  // answers _Application
    DispatchRef applicationRef_;          // the same, for the portable features
    win::ComPtr<IRibbonUI> ribbon_;
    RibbonUi ribbonUi_{ribbon_};
    win::ComPtr<IDispatch> addIn_;  // answers COMAddIn; held, not used
    win::ComPtr<ICTPFactory> taskPaneFactory_;
    DispatchRef taskPaneFactoryRef_;  // the same, for the portable features
    // Last, so that it goes first: the hooks may hold the ribbon image above.
    std::unique_ptr<IConnectionHooks> hooks_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate
