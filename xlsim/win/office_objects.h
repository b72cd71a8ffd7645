// The small Office objects the host hands to the add-in: the ribbon (IRibbonUI) given to onLoad,
// the controls (IRibbonControl) given to each callback, and the add-in's COMAddIn object given to
// OnConnection. Each answers through its vtable and, as Office's objects do, late-bound through
// IDispatch.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "xlsim/win/office_interfaces.h"

namespace xlsim::host {

struct MemberName {
    const wchar_t* name;
    DISPID id;
};

// The name side of IDispatch for an object that answers one interface, and that interface's id.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface>
class OfficeObject : public gridmate::win::ComObject<gridmate::win::Implements<Interface>> {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;

  protected:
    OfficeObject(const IID& iid, std::span<const MemberName> members)
        : iid_(iid), members_(members) {}
    ~OfficeObject() override = default;

  private:
    IUnknown* FindInterface(REFIID iid) override;

    const IID iid_;
    const std::span<const MemberName> members_;
};
#pragma GCC diagnostic pop

// The ribbon as the add-in holds it after onLoad: records what the add-in asks to redraw, one
// entry per call, such as L"InvalidateControl Veltrum_Previous" or L"Invalidate".
class RibbonUi final : public OfficeObject<office::IRibbonUI> {
  public:
    static gridmate::win::ComPtr<RibbonUi> Create();

    const std::vector<std::wstring>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Told of every Invalidate (an empty id) and InvalidateControl (the control's id), after it
    // is recorded.
    void SetInvalidated(std::function<void(const std::wstring&)> listener) {
        invalidated_ = std::move(listener);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;
    HRESULT STDMETHODCALLTYPE Invalidate() override;
    HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR controlId) override;
    HRESULT STDMETHODCALLTYPE InvalidateControlMso(BSTR controlId) override;
    HRESULT STDMETHODCALLTYPE ActivateTab(BSTR controlId) override;
    HRESULT STDMETHODCALLTYPE ActivateTabMso(BSTR controlId) override;
    HRESULT STDMETHODCALLTYPE ActivateTabQ(BSTR controlId, BSTR nameSpace) override;

  private:
    RibbonUi();
    HRESULT Record(const wchar_t* method, BSTR argument);

    std::vector<std::wstring> calls_;
    std::function<void(const std::wstring&)> invalidated_;
};

// A control of the ribbon, as a callback receives it.
class RibbonControl final : public OfficeObject<office::IRibbonControl> {
  public:
    // context is what Office gives as the control's context: the active Excel window.
    static gridmate::win::ComPtr<RibbonControl> Create(std::wstring id,
                                                       gridmate::win::ComPtr<IDispatch> context,
                                                       std::wstring tag = {});

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override;
    HRESULT STDMETHODCALLTYPE get_Context(IDispatch** context) override;
    HRESULT STDMETHODCALLTYPE get_Tag(BSTR* tag) override;

  private:
    RibbonControl(std::wstring id, gridmate::win::ComPtr<IDispatch> context, std::wstring tag);

    const std::wstring id_;
    const gridmate::win::ComPtr<IDispatch> context_;
    const std::wstring tag_;
};

// The add-in's own entry in Office's list of add-ins; the add-in only holds it.
class ComAddIn final : public OfficeObject<IDispatch> {
  public:
    static gridmate::win::ComPtr<ComAddIn> Create();

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;

  private:
    ComAddIn();
};

}  // namespace xlsim::host
