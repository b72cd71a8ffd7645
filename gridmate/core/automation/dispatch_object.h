// The automation interface through which the portable core reaches Excel.
//
// DispatchObject mirrors IDispatch; its two implementations are the Windows bridge over a real
// IDispatch (gridmate/core/automation/win/) and the simulated Excel of xlsim/. Mapping for the
// bridge:
//
//   AddRef / Release   -> IUnknown::AddRef / Release of the bridge object itself; the bridge holds
//                         one reference on the wrapped IDispatch and releases it when its own
//                         count reaches zero. Hand out objects as DispatchRef (see dispatch_ref.h).
//   Invoke(id, kind, args)
//                      -> IDispatch::Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind flags, ...).
//                         args are positional, first argument first: the bridge fills
//                         DISPPARAMS.rgvarg in reverse order. For PropertyPut the last element of
//                         args is the new value; it goes to rgvarg[0] with the named argument
//                         DISPID_PROPERTYPUT. A Missing() variant is passed as VT_ERROR
//                         DISP_E_PARAMNOTFOUND. The result VARIANT (pVarResult) becomes
//                         InvokeResult::value; Invoke's HRESULT becomes InvokeResult::status. When
//                         Invoke reports DISP_E_EXCEPTION the status is EXCEPINFO.scode (after
//                         calling pfnDeferredFillIn) when that is a failure code, so that Excel's
//                         0x800A03EC reaches the caller; EXCEPINFO's strings are freed.
//                         The bridge never lets a C++ or SEH exception out.
//   GetIdOfName(name)  -> IDispatch::GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id).
//   IdentityKey()      -> the IUnknown pointer returned by QueryInterface(IID_IUnknown), released
//                         at once; it is only compared, never dereferenced.
//   Advise / Unadvise  -> IConnectionPointContainer::FindConnectionPoint for the source interface
//                         of the object's events (for Excel's Application: {00024413-0000-0000-
//                         C000-000000000046}), then IConnectionPoint::Advise with a COM sink
//                         whose IDispatch::Invoke forwards (dispid, rgvarg reversed) to
//                         IEventSink::OnEvent and writes back the by-reference arguments.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/core/automation/variant.h"

namespace gridmate {

struct InvokeResult {
    HResult status = hr::kOk;
    Variant value;

    bool ok() const { return Succeeded(status); }
    // The object of a successful call that returned a non-empty object handle, else empty.
    DispatchRef Object() const;
};

struct IdResult {
    HResult status = hr::kOk;
    DispId id = 0;

    bool ok() const { return Succeeded(status); }
};

// Receiver of an object's events (the portable image of an event dispinterface). args are the
// event's arguments in declared order; those Excel passes by reference (such as Cancel) may be
// changed by the sink and are handed back to the source.
class IEventSink {
  public:
    virtual ~IEventSink() = default;
    virtual void OnEvent(DispId event, std::span<Variant> args) = 0;
};

class DispatchObject {
  public:
    DispatchObject() = default;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;

    virtual InvokeResult Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) = 0;
    virtual IdResult GetIdOfName(std::u16string_view name) = 0;
    virtual const void* IdentityKey() const = 0;

    // Connects a sink to the object's events; cookie identifies the connection for Unadvise.
    virtual HResult Advise(std::shared_ptr<IEventSink> sink, std::uint32_t& cookie);
    virtual HResult Unadvise(std::uint32_t cookie);

  protected:
    virtual ~DispatchObject() = default;
};

// A DispatchObject that deletes itself when its last reference goes, like a COM object.
class RefCountedDispatchObject : public DispatchObject {
  public:
    void AddRef() noexcept override { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept override {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    // Identity is the object itself unless a derived class shares one with other wrappers.
    const void* IdentityKey() const override { return this; }

  private:
    std::atomic<std::int32_t> refs_{0};
};

// Creates a ref-counted object and hands out its first reference.
template <typename T, typename... Args>
DispatchRef MakeDispatch(Args&&... args) {
    return DispatchRef(new T(std::forward<Args>(args)...));
}

}  // namespace gridmate
