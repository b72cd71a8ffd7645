// SimulatedHost: loads and drives a COM add-in the way Excel does, over xlsim.
//
//   xlsim::ExcelSim excel;  ...
//   SimulatedHost host(excel);
//   host.LoadModule(folder + L"\\Gridmate.dll");  // for its registration exports
//   host.Register();                              // DllInstall(TRUE, L"user")
//   host.CreateAddin(L"Veltrum.Excel.Connect");   // CoCreateInstance by ProgID
//   host.Connect();                               // OnConnection(Application, start-up, ...)
//   host.GetCustomUi(xml);  host.LoadRibbon();    // the ribbon document, then its onLoad
//   host.InvokeControlCallback(L"Veltrum_Next", L"onAction", nullptr);
//   excel.UserSelect(sheet, u"B3");               // events reach the add-in's sink
//   host.Disconnect();  host.ReleaseAddin();  host.Unregister();
//
// Every step returns the HRESULT the add-in (or COM) gave. The caller initialises COM on the
// thread (apartment threaded, as Excel's main thread is).
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "xlsim/excel_sim.h"
#include "xlsim/win/com_object.h"
#include "xlsim/win/office_interfaces.h"
#include "xlsim/win/office_objects.h"
#include "xlsim/win/ribbon_document.h"

namespace xlsim::host {

class SimulatedHost {
  public:
    explicit SimulatedHost(ExcelSim& excel);
    // Disconnects an add-in still connected and lets go of everything, the module last.
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    // Loads the add-in's module for its exports (registration, DllCanUnloadNow).
    HRESULT LoadModule(const std::wstring& path);
    HRESULT Register() const;    // DllInstall(TRUE, L"user")
    HRESULT Unregister() const;  // DllInstall(FALSE, L"user")
    // The module's DllCanUnloadNow: S_OK once nothing of it is in use.
    HRESULT CanUnloadNow() const;

    // Creates the add-in object by ProgID with CoCreateInstance, as Excel does at start-up. When
    // COM does not know the class because it is registered per user only (Wine's COM reads no
    // per-user classes), the object is made as COM would from HKEY_CURRENT_USER\Software\Classes:
    // the module named by InprocServer32, its class object, CreateInstance.
    HRESULT CreateAddin(const std::wstring& progId);
    // Whether the last CreateAddin had to read the per-user classes itself.
    bool CreatedFromUserClasses() const { return createdFromUserClasses_; }
    // OnConnection with the simulated Application, the add-in's COMAddIn object and an empty
    // custom array.
    HRESULT Connect(int connectMode = office::kConnectStartup);
    // OnConnection with another object in the application's place.
    HRESULT ConnectWith(IDispatch* application, int connectMode);
    // GetCustomUI for Excel's workbook ribbon; on S_OK the document is also read into Document().
    HRESULT GetCustomUi(std::wstring& document);
    // Calls the document's onLoad callback with the ribbon object.
    HRESULT LoadRibbon();
    // Offers Office's task-pane factory: the add-in's ICustomTaskPaneConsumer::CTPFactoryAvailable.
    // E_NOINTERFACE when the add-in takes no task panes.
    HRESULT OfferTaskPaneFactory(office::ICTPFactory* factory);
    // The DISPID of a callback name on the add-in's IDispatch.
    HRESULT ResolveCallback(std::wstring_view name, DISPID& id) const;
    // Calls a callback by name with DISPATCH_METHOD; args in declared order (borrowed).
    HRESULT InvokeCallback(std::wstring_view name, std::vector<VARIANT> args,
                           gridmate::win::UniqueVariant* result) const;
    // Calls the callback the document names in the control's attribute (onAction, getLabel, ...),
    // with a new control object and, for a check box's onAction, its pressed state. E_INVALIDARG
    // when the document has no such control or attribute.
    HRESULT InvokeControlCallback(std::wstring_view controlId, std::wstring_view attribute,
                                  gridmate::win::UniqueVariant* result,
                                  const VARIANT* pressed = nullptr) const;
    // Calls a callback by name for a control of any id, as Office does for the items of a
    // dynamic menu, which the document itself does not list.
    HRESULT InvokeCallbackFor(std::wstring_view controlId, std::wstring_view callback,
                              gridmate::win::UniqueVariant* result,
                              const VARIANT* pressed = nullptr) const;
    // OnDisconnection.
    HRESULT Disconnect(int removeMode = office::kDisconnectHostShutdown);
    // Lets go of the add-in object (its last reference from the host).
    void ReleaseAddin();

    IDispatch* Application() const { return application_.Get(); }
    IUnknown* Addin() const { return addin_.Get(); }
    RibbonUi* Ribbon() const { return ribbon_.Get(); }
    const RibbonDocument& Document() const { return document_; }
    const com::EventLog& Events() const { return *events_; }
    com::EventLog& Events() { return *events_; }

  private:
    FARPROC Export(const char* name) const;

    ExcelSim& excel_;
    std::shared_ptr<com::EventLog> events_;
    gridmate::win::UniqueLibrary module_;
    gridmate::win::UniqueLibrary
        serverModule_;  // the add-in's module as CreateFromUserClasses loaded it
    gridmate::win::ComPtr<IDispatch> application_;
    gridmate::win::ComPtr<ComAddIn> comAddIn_;
    gridmate::win::ComPtr<RibbonUi> ribbon_;
    gridmate::win::ComPtr<IUnknown> addin_;
    RibbonDocument document_;
    bool connected_ = false;
    bool createdFromUserClasses_ = false;
};

}  // namespace xlsim::host
