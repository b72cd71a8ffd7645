// COM test doubles shared by the add-in object's Windows tests: a bare automation object and the
// control argument of a ribbon callback. Test only.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <utility>

#include "gridmate/resources/gridmate_idl.h"

// Test doubles are COM objects, destroyed through Release only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace gridmate::testing_com {

// IUnknown and IDispatch of a test double for the interface I; QueryInterface answers I's id
// (and IUnknown and IDispatch). Invoke knows no member.
template <typename I>
class Fake : public I {
  public:
    explicit Fake(const IID& iid) : iid_(iid) {}
    virtual ~Fake() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, iid_)) {
            *object = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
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
    IID iid_;
    ULONG refs_ = 0;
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

}  // namespace gridmate::testing_com

#pragma GCC diagnostic pop
