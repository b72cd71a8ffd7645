// IDispatch of a dual interface answered from the module's own type library, so that late-bound
// callers (Office's ribbon calls callbacks by name) reach the interface's vtable methods.
#pragma once

#include <windows.h>

#include <oaidl.h>
#include <oleauto.h>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate {

// The type information of interface iid from the type library embedded in this module
// (resource 1 of kind TYPELIB). *info is null on failure.
HRESULT LoadModuleTypeInfo(REFIID iid, ITypeInfo** info);

// COM objects are destroyed through Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Implements the IDispatch members of Interface through its type information; an entry of
// win::ComObject's list, which provides IUnknown. The derived class provides the interface's own
// methods. Each base of this kind keeps its own type information, so an object with several dual
// interfaces answers for each of them.
template <typename Interface, const IID* InterfaceId>
class TypeInfoDispatch : public win::Implements<Interface, InterfaceId> {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        *info = nullptr;
        if (index != 0) {
            return DISP_E_BADINDEX;
        }
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) {
            return hr;
        }
        typeInfo_->AddRef();
        *info = typeInfo_.Get();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) {
            return hr;
        }
        return DispGetIDsOfNames(typeInfo_.Get(), names, count, ids);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) {
            return hr;
        }
        return DispInvoke(static_cast<Interface*>(this), typeInfo_.Get(), id, flags, params, result,
                          exception, argumentError);
    }

  protected:
    TypeInfoDispatch() = default;
    virtual ~TypeInfoDispatch() = default;

  private:
    HRESULT EnsureTypeInfo() {
        if (typeInfo_) {
            return S_OK;
        }
        return LoadModuleTypeInfo(*InterfaceId, typeInfo_.Receive());
    }

    win::ComPtr<ITypeInfo> typeInfo_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate
