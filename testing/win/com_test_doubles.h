// COM test doubles shared by the add-in object's Windows tests: a bare automation object, the
// control argument of a ribbon callback, and late-bound calls by name as Office makes them. Test
// only.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/resources/gridmate_idl.h"

// Test doubles are COM objects, destroyed through Release only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace gridmate::testing_com {

// IDispatch of a test double for the interface I; QueryInterface answers I's id (and IUnknown and
// IDispatch). Invoke knows no member.
template <typename I>
class Fake : public win::ComObject<win::Implements<I>> {
  public:
    explicit Fake(const IID& iid) : iid_(iid) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    IUnknown* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, iid_)) {
            return static_cast<I*>(this);
        }
        return win::ComObject<win::Implements<I>>::FindInterface(iid);
    }

    IID iid_;
};

// An automation object that answers IDispatch and, optionally, one more interface id with itself
// (enough for OnConnection's check for Excel's _Application).
class FakeDispatch final : public Fake<IDispatch> {
  public:
    explicit FakeDispatch(const IID* also = nullptr)
        : Fake(also != nullptr ? *also : IID_IDispatch) {}
};

// The control argument of a ribbon callback, with the control's id.
class FakeRibbonControl final : public Fake<IRibbonControl> {
  public:
    explicit FakeRibbonControl(std::u16string id) : Fake(IID_IRibbonControl), id_(std::move(id)) {}
    explicit FakeRibbonControl(const std::wstring& id)
        : FakeRibbonControl(std::u16string(id.begin(), id.end())) {}
    explicit FakeRibbonControl(const wchar_t* id) : FakeRibbonControl(std::wstring(id)) {}

    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override {
        *id = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(id_.data()),
                                static_cast<UINT>(id_.size()));
        return *id != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_Context(IDispatch** context) override {
        *context = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_Tag(BSTR* tag) override {
        *tag = nullptr;
        return S_FALSE;
    }

  private:
    std::u16string id_;
};

// An argument that lends object to a call, without a reference of its own.
inline VARIANT DispatchArg(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    return v;
}

// IDispatch::Invoke of a method by name, as Office calls ribbon callbacks: the name's DISPID from
// GetIDsOfNames, then DISPATCH_METHOD with args in declared order (borrowed for the call).
inline HRESULT InvokeByName(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args,
                            VARIANT* result = nullptr, EXCEPINFO* exception = nullptr) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        return hr;
    }
    // rgvarg holds the last argument first.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    UINT argumentError = 0;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                          exception, &argumentError);
}

}  // namespace gridmate::testing_com

#pragma GCC diagnostic pop
