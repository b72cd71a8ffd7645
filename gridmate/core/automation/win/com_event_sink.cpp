/*
 * Builds the IDispatch object that a connection point calls with each event. Invoke turns the
 * DISPPARAMS into portable variants in declared order, hands them to the IEventSink, and writes
 * back the by-reference arguments the sink changed. Events come by DISPID, so type information and
 * name lookup are refused. The object also answers the source interface's id, and it shares
 * ownership of the sink, keeping the sink alive while COM holds the object.
 */
#include "gridmate/core/automation/win/com_event_sink.h"

#include <new>
#include <span>
#include <utility>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/variant_conversion.h"

namespace gridmate {
namespace {

// COM objects are deleted by their own Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class EventSinkObject final : public win::ComObject<win::Implements<IDispatch, &IID_IDispatch>> {
  public:
    EventSinkObject(const IID& source, std::shared_ptr<IEventSink> sink)
        : source_(source), sink_(std::move(sink)) {}

    // Zero, because no type information is offered; callers invoke by DISPID.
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
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        // Exceptions must not cross the COM boundary, so they become HRESULTs: an allocation
        // failure as E_OUTOFMEMORY, anything else as E_UNEXPECTED.
        try {
            return Forward(event, params, result);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

  private:
    // Private, so only Release on the last reference deletes the object.
    ~EventSinkObject() override = default;

    IUnknown* FindInterface(REFIID iid) override {
        // The source id is known only at run time, so it is answered here with the IDispatch face;
        // every other id goes to the listed interfaces.
        if (IsEqualIID(iid, source_)) {
            return static_cast<IDispatch*>(this);
        }
        return ComObject::FindInterface(iid);
    }

    HRESULT Forward(DISPID event, DISPPARAMS* params, VARIANT* result) {
        if (result != nullptr) {
            // The caller gets VT_EMPTY as the result on every path, including the early failures
            // below.
            VariantInit(result);
        }
        const UINT count = params != nullptr ? params->cArgs : 0;
        if (count != 0 && params->rgvarg == nullptr) {
            return E_POINTER;
        }
        // Arguments are taken by position only; named arguments are refused.
        if (params != nullptr && params->cNamedArgs != 0) {
            return DISP_E_NONAMEDARGS;
        }
        // rgvarg holds the last argument first; the sink sees them in declared order.
        std::vector<Variant> args(count);
        for (UINT i = 0; i < count; ++i) {
            // An argument without a portable image reaches the sink as Empty.
            FromVariant(params->rgvarg[count - 1 - i], args[i]);
        }
        // A copy taken before the call, so only arguments the sink actually changed are written
        // back. Unchanged ones keep their original VARIANT, even when it had no portable image.
        const std::vector<Variant> before = args;
        sink_->OnEvent(event, std::span<Variant>(args));
        HRESULT status = S_OK;
        for (UINT i = 0; i < count; ++i) {
            // Same reversed index as above: with two arguments, i = 0 reads rgvarg[1].
            const VARIANT& arg = params->rgvarg[count - 1 - i];
            if ((arg.vt & VT_BYREF) != 0 && !(args[i] == before[i])) {
                const HRESULT hr = WriteByReference(arg, args[i]);
                // A failed write-back does not stop the others; the status of the last failure is
                // returned.
                if (FAILED(hr)) {
                    status = hr;
                }
            }
        }
        return status;
    }

    // Held by value, so the caller's IID need not outlive the object.
    const IID source_;
    const std::shared_ptr<IEventSink> sink_;
};

#pragma GCC diagnostic pop

}  // namespace

win::ComPtr<IDispatch> MakeComEventSink(const IID& source, std::shared_ptr<IEventSink> sink) {
    // The nothrow new yields null when memory runs out, leaving the ComPtr empty; otherwise the
    // ComPtr takes the first reference.
    return win::ComPtr<IDispatch>(new (std::nothrow) EventSinkObject(source, std::move(sink)));
}

}  // namespace gridmate
