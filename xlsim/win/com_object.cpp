/*
 * Serves xlsim's portable dispatch objects to COM clients. SimDispatch wraps a DispatchRef as an
 * IDispatch, turning VARIANT arguments into portable Variants and results back again. A
 * process-wide map keeps one COM object per identity key, so the same portable object always comes
 * back as the same COM pointer. The Application object also offers a connection point: Advise
 * wraps the sink in an EventForwarder registered with the portable application. The forwarder
 * calls the sink's Invoke, copies Cancel flags back and logs each delivery to an EventLog.
 * Conversions recognise their own objects through a private IID, so objects round-trip unchanged.
 */
#include "xlsim/win/com_object.h"

#include <olectl.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/dispatch_bridge.h"
#include "gridmate/core/automation/win/variant_conversion.h"

namespace xlsim::com {

namespace {

namespace xl = gridmate::excel;
using gridmate::DispatchRef;
using gridmate::HResult;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::Variant;
using gridmate::win::ComObject;
using gridmate::win::ComPart;
using gridmate::win::ComPtr;
using gridmate::win::Implements;
using gridmate::win::MakeComObject;
using gridmate::win::UniqueVariant;

// Answered only by our own objects, whose QueryInterface hands back the object itself.
constexpr IID kIidSimDispatch = {
    0xB6454A49, 0x093C, 0x42B8, {0x8B, 0x02, 0x9C, 0xEC, 0x14, 0xAD, 0x34, 0xC0}};

// The event arguments Excel passes by reference: the Cancel flags.
bool IsByReference(DISPID event, std::size_t index) {
    // The index counts from the first argument: WorkbookBeforeClose(Wb, Cancel) has Cancel at 1,
    // and WorkbookBeforeSave(Wb, SaveAsUI, Cancel) has it at 2.
    return (event == xl::event::kWorkbookBeforeClose && index == 1) ||
           (event == xl::event::kWorkbookBeforeSave && index == 2);
}

// Excel reports errors of its object model (facility CONTROL, such as 0x800A03EC) as exceptions
// carrying the code; failures of the call itself (DISP_E_*, E_*) are Invoke's own result.
bool RaisedAsException(HRESULT status) {
    return HRESULT_FACILITY(status) == FACILITY_CONTROL;
}

std::u16string_view View(const OLECHAR* text) {
    // A null string gives an empty view; the cast relies on OLECHAR being 16 bits wide, as on
    // Windows.
    return {reinterpret_cast<const char16_t*>(text), text == nullptr ? 0 : std::wcslen(text)};
}

// Hands a portable event to a COM sink, the way Excel's connection point calls its sinks.
class EventForwarder final : public gridmate::IEventSink {
  public:
    EventForwarder(ComPtr<IDispatch> sink, std::shared_ptr<EventLog> log)
        : sink_(std::move(sink)), log_(std::move(log)) {}

    // The status starts as E_OUTOFMEMORY, so an exception thrown inside Deliver, such as a failed
    // vector allocation, is logged with that status; a failure to log is swallowed too.
    void OnEvent(gridmate::DispId event, std::span<Variant> args) override {
        // Nothing escapes into xlsim: an event lost for want of memory is recorded as such.
        HRESULT status = E_OUTOFMEMORY;
        try {
            status = Deliver(event, args);
        } catch (...) {
        }
        if (log_) {
            try {
                log_->Add({event, status});
            } catch (...) {
            }
        }
    }

  private:
    HRESULT Deliver(gridmate::DispId event, std::span<Variant> args) {
        const std::size_t count = args.size();
        // All three vectors are sized before the loop and never grow, so the pointers into flags
        // and the shallow copies of values stay valid until Invoke returns. When the vectors are
        // destroyed, values frees what it converted.
        std::vector<UniqueVariant> values(count);
        std::vector<VARIANT_BOOL> flags(count, VARIANT_FALSE);
        // rgvarg holds the last argument first; its entries borrow from values and flags.
        std::vector<VARIANT> list(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Reverses the order: with 3 arguments, args[0] lands in list[2] and args[2] in
            // list[0].
            VARIANT& slot = list[count - 1 - i];
            VariantInit(&slot);
            if (IsByReference(event, i)) {
                double value = 0;
                // If the argument cannot be converted, value stays 0 and the flag starts as
                // VARIANT_FALSE; any nonzero value becomes VARIANT_TRUE.
                args[i].ToDouble(value);
                flags[i] = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                V_VT(&slot) = VT_BOOL | VT_BYREF;
                V_BOOLREF(&slot) = &flags[i];
                continue;
            }
            // An argument without a COM form reaches the sink as Empty.
            if (FAILED(ToComVariant(args[i], values[i]))) {
                values[i].Reset();
            }
            // A shallow copy: ownership stays with values[i], which frees it when Deliver returns.
            slot = values[i].Get();
        }
        DISPPARAMS params{};
        params.rgvarg = list.data();
        params.cArgs = static_cast<UINT>(count);
        UniqueVariant result;
        EXCEPINFO exception{};
        UINT argError = 0;
        // The sink's return value is discarded when result goes out of scope.
        const HRESULT status = sink_->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                             &params, result.Receive(), &exception, &argError);
        // The sink may fill these strings; they start null from the zeroed EXCEPINFO, and
        // SysFreeString accepts null.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        // Copied back even when Invoke failed, so the code raising the event sees whatever Cancel
        // value the sink left.
        for (std::size_t i = 0; i < count; ++i) {
            if (IsByReference(event, i)) {
                args[i] = Variant(flags[i] != VARIANT_FALSE);
            }
        }
        return status;
    }

    const ComPtr<IDispatch> sink_;
    const std::shared_ptr<EventLog> log_;
};

// COM objects are destroyed by their own Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Enumerates the one connection point of the Application.
class PointEnumerator final
    : public ComObject<Implements<IEnumConnectionPoints, &IID_IEnumConnectionPoints>> {
  public:
    // position_ is 0 before the single point and 1 after it.
    PointEnumerator(ComPtr<IConnectionPoint> point, ULONG position)
        : point_(std::move(point)), position_(position) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** out, ULONG* fetched) override {
        // Under the enumerator rules, fetched may be null only when exactly one item is asked for.
        if (out == nullptr || (count != 1 && fetched == nullptr)) {
            return E_POINTER;
        }
        ULONG taken = 0;
        while (taken < count && position_ < kPoints) {
            out[taken] = point_.Get();
            out[taken]->AddRef();
            ++taken;
            ++position_;
        }
        if (fetched != nullptr) {
            *fetched = taken;
        }
        // For example, Next(2) at position 0 hands out the one point, sets fetched to 1 and
        // returns S_FALSE.
        return taken == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Clamped to the end: Skip(3) at position 0 moves to 1 and returns S_FALSE.
        const ULONG left = kPoints - position_;
        position_ += std::min(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = MakeComObject<PointEnumerator>(point_, position_).Detach();
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

  private:
    static constexpr ULONG kPoints = 1;
    const ComPtr<IConnectionPoint> point_;
    ULONG position_ = 0;
};

class SimDispatch;

// Identity key of a portable object -> its live COM object. Never destroyed: objects an add-in
// still holds may be released while the process exits.
std::unordered_map<const void*, SimDispatch*>& LiveObjects() {
    // Holds plain pointers that take no reference; each entry is removed by ~SimDispatch.
    static auto* objects = new std::unordered_map<const void*, SimDispatch*>();
    return *objects;
}

class SimDispatch final : public ComObject<Implements<IDispatch, &IID_IDispatch>,
                                           Implements<IConnectionPointContainer>> {
  public:
    // The COM object of object: the live one with its identity, or a new one.
    static ComPtr<IDispatch> Serve(const DispatchRef& object) {
        // An empty DispatchRef gives a null ComPtr.
        if (!object) {
            return {};
        }
        const void* key = object.IdentityKey();
        auto& live = LiveObjects();
        if (const auto found = live.find(key); found != live.end()) {
            // Reusing the live object keeps COM identity stable: two calls for the same portable
            // object give the same IDispatch pointer.
            return ComPtr<IDispatch>(static_cast<IDispatch*>(found->second));
        }
        auto* created = new (std::nothrow) SimDispatch(object, key);
        if (created == nullptr) {
            return {};
        }
        try {
            // If the map cannot take the entry, the object is deleted directly, since no reference
            // to it has been handed out yet.
            live.emplace(key, created);
        } catch (...) {
            delete created;
            return {};
        }
        return ComPtr<IDispatch>(static_cast<IDispatch*>(created));
    }

    static SimDispatch* FromUnknown(IUnknown* unknown) {
        void* self = nullptr;
        // Foreign objects do not know kIidSimDispatch and fail here, giving nullptr; only a
        // SimDispatch answers it.
        if (unknown == nullptr || FAILED(unknown->QueryInterface(kIidSimDispatch, &self)) ||
            self == nullptr) {
            return nullptr;
        }
        // The reference QueryInterface took stays with the caller's ComPtr (see PortableObjectOf).
        return static_cast<SimDispatch*>(static_cast<IDispatch*>(self));
    }

    // Turns on _Application and the connection point in FindInterface. Each call replaces log_,
    // which only affects later Advise calls, because existing forwarders keep the log they were
    // given.
    void ServeAsApplication(std::shared_ptr<EventLog> log) {
        application_ = true;
        log_ = std::move(log);
    }
    const DispatchRef& Object() const { return object_; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    // No type information exists; GetTypeInfoCount reports 0 to match.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (names == nullptr || ids == nullptr || count == 0) {
            return E_INVALIDARG;
        }
        // Filling every slot first makes the slots of parameter names report DISPID_UNKNOWN. For
        // example, names {Range, RowIndex} give ids[0] = the Range id, ids[1] = DISPID_UNKNOWN and
        // DISP_E_UNKNOWNNAME.
        std::fill(ids, ids + count, DISPID_UNKNOWN);
        const gridmate::IdResult member = object_.GetIdOfName(View(names[0]));
        if (!member.ok()) {
            return DISP_E_UNKNOWNNAME;
        }
        ids[0] = member.id;
        // xlsim's members take positional arguments only: no parameter has a name.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) override {
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (result != nullptr) {
            // Past the IID check, result is Empty on every failure path.
            VariantInit(result);
        }
        // A sink or a callee may drop the last outside reference while the call runs.
        const ComPtr<IDispatch> keepAlive(static_cast<IDispatch*>(this));
        // C++ exceptions must not cross the COM boundary, so they are turned into HRESULTs here.
        try {
            return InvokeChecked(id, flags, params, result, exception, argError);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = MakeComObject<PointEnumerator>(
                   ComPtr<IConnectionPoint>(static_cast<IConnectionPoint*>(&events_)), 0)
                   .Detach();
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        // Only the application-events IID has a connection point. The container interface itself
        // is only given out by FindInterface for the application.
        if (!IsEqualIID(iid, kIidApplicationEvents)) {
            return CONNECT_E_NOCONNECTION;
        }
        *out = &events_;
        events_.AddRef();
        return S_OK;
    }

  private:
    // The connection point of the application events; lives inside its container and shares its
    // reference count, so neither keeps the other alive in a cycle.
    class ApplicationEvents final
        : public ComPart<Implements<IConnectionPoint, &IID_IConnectionPoint>> {
      public:
        explicit ApplicationEvents(SimDispatch& owner)
            : ComPart(static_cast<IDispatch&>(owner)), owner_(owner) {}

        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
            if (iid == nullptr) {
                return E_POINTER;
            }
            *iid = kIidApplicationEvents;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE
        GetConnectionPointContainer(IConnectionPointContainer** out) override {
            if (out == nullptr) {
                return E_POINTER;
            }
            *out = &owner_;
            owner_.AddRef();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
            if (sink == nullptr || cookie == nullptr) {
                return E_POINTER;
            }
            *cookie = 0;
            // As Excel: the sink must answer the events interface (or at least IDispatch).
            ComPtr<IDispatch> dispatch;
            if (FAILED(sink->QueryInterface(kIidApplicationEvents,
                                            reinterpret_cast<void**>(dispatch.Receive()))) ||
                !dispatch) {
                // A second QueryInterface into the same ComPtr, tried only if the events interface
                // was refused.
                if (FAILED(sink->QueryInterface(IID_IDispatch,
                                                reinterpret_cast<void**>(dispatch.Receive()))) ||
                    !dispatch) {
                    return CONNECT_E_CANNOTCONNECT;
                }
            }
            std::shared_ptr<EventForwarder> forwarder;
            try {
                // The forwarder copies the log held at this moment.
                forwarder = std::make_shared<EventForwarder>(std::move(dispatch), owner_.log_);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            // Connections belong to the simulated Excel, not to this COM object: a later
            // Application object sees them too, as Excel has only one.
            std::uint32_t connection = 0;
            // The connection number from the portable application becomes the cookie, and Unadvise
            // passes it back.
            const HResult hr = owner_.object_.get()->Advise(std::move(forwarder), connection);
            if (FAILED(hr)) {
                return hr;
            }
            *cookie = connection;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
            // Any failure, such as an unknown cookie, is reported as CONNECT_E_NOCONNECTION.
            return FAILED(owner_.object_.get()->Unadvise(cookie)) ? CONNECT_E_NOCONNECTION : S_OK;
        }
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
            if (out != nullptr) {
                *out = nullptr;
            }
            return E_NOTIMPL;
        }

      private:
        SimDispatch& owner_;
    };

    SimDispatch(DispatchRef object, const void* key)
        : object_(std::move(object)), key_(key), events_(*this) {}
    // Removing the entry lets the next Serve for this identity create a new object instead of
    // finding a dead one.
    ~SimDispatch() override { LiveObjects().erase(key_); }

    // Besides IDispatch: our own id, and for the Application _Application and the container.
    IUnknown* FindInterface(REFIID iid) override {
        // Every SimDispatch answers its private IID, but only the application answers _Application
        // and IConnectionPointContainer.
        if (IsEqualIID(iid, kIidSimDispatch) ||
            (application_ && IsEqualIID(iid, kIidApplication))) {
            return static_cast<IDispatch*>(this);
        }
        if (application_ && IsEqualIID(iid, IID_IConnectionPointContainer)) {
            return static_cast<IConnectionPointContainer*>(this);
        }
        return ComObject::FindInterface(iid);
    }

    HRESULT InvokeChecked(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* exception, UINT* argError) {
        InvokeKind kind = InvokeKind::Method;
        // Put takes precedence over get, and get over method: GET|METHOD, as scripting callers
        // send, becomes PropertyGet. Flags with none of these bits are rejected.
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            kind = InvokeKind::PropertyPut;
        } else if ((flags & DISPATCH_PROPERTYGET) != 0) {
            kind = InvokeKind::PropertyGet;
        } else if ((flags & DISPATCH_METHOD) == 0) {
            return E_INVALIDARG;
        }
        const UINT count = params != nullptr ? params->cArgs : 0;
        const UINT named = params != nullptr ? params->cNamedArgs : 0;
        // Counts that promise arrays the caller did not pass are rejected before any array is
        // read.
        if ((count != 0 && params->rgvarg == nullptr) ||
            (named != 0 && params->rgdispidNamedArgs == nullptr)) {
            return E_INVALIDARG;
        }
        if (kind == InvokeKind::PropertyPut) {
            // The new value is rgvarg[0], named DISPID_PROPERTYPUT.
            if (count == 0 || named != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return DISP_E_PARAMNOTFOUND;
            }
        } else if (named != 0) {
            return DISP_E_NONAMEDARGS;
        }
        // rgvarg runs from the last argument to the first (the put value last of all).
        std::vector<Variant> args(count);
        // For example, with cArgs 2 and rgvarg = [value, index], args becomes [index, value].
        for (UINT i = 0; i < count; ++i) {
            const UINT slot = count - 1 - i;
            const HResult hr = FromComVariant(params->rgvarg[slot], args[i]);
            if (FAILED(hr)) {
                if (argError != nullptr) {
                    *argError = slot;
                }
                return hr;
            }
        }
        InvokeResult answer = object_.Invoke(id, kind, args);
        if (FAILED(answer.status)) {
            // For example, 0x800A03EC with an EXCEPINFO supplied gives DISP_E_EXCEPTION with that
            // code in scode. Without an EXCEPINFO, the code is returned as is.
            if (exception != nullptr && RaisedAsException(answer.status)) {
                *exception = EXCEPINFO{};
                exception->bstrSource = SysAllocString(L"xlsim");
                exception->scode = answer.status;
                return DISP_E_EXCEPTION;
            }
            return answer.status;
        }
        if (result != nullptr) {
            UniqueVariant converted;
            // If the result cannot be converted, that failure is returned and result stays Empty.
            const HResult hr = ToComVariant(answer.value, converted);
            if (FAILED(hr)) {
                return hr;
            }
            converted.MoveTo(*result);
        }
        // This may be a success code other than S_OK.
        return answer.status;
    }

    const DispatchRef object_;
    const void* const key_;
    bool application_ = false;
    std::shared_ptr<EventLog> log_;
    ApplicationEvents events_;
};

#pragma GCC diagnostic pop

bool HoldsObjects(const gridmate::VariantArray& array) {
    return std::any_of(array.items.begin(), array.items.end(),
                       [](const Variant& item) { return item.IsObject(); });
}

}  // namespace

std::size_t EventLog::Count(DISPID event) const {
    // Counts every delivery of the event, whether the sink succeeded or not.
    return static_cast<std::size_t>(
        std::count_if(deliveries_.begin(), deliveries_.end(),
                      [event](const EventDelivery& d) { return d.event == event; }));
}

std::size_t EventLog::Failures() const {
    // Includes events lost to an exception, which OnEvent logs as E_OUTOFMEMORY.
    return static_cast<std::size_t>(
        std::count_if(deliveries_.begin(), deliveries_.end(),
                      [](const EventDelivery& d) { return FAILED(d.status); }));
}

ComPtr<IDispatch> ComObjectOf(const DispatchRef& object) {
    return SimDispatch::Serve(object);
}

ComPtr<IDispatch> ComApplicationOf(const DispatchRef& application, std::shared_ptr<EventLog> log) {
    // Serve returns the one live object for this identity, so after marking it, ComObjectOf on the
    // application also gets the application interfaces.
    ComPtr<IDispatch> served = SimDispatch::Serve(application);
    if (served) {
        static_cast<SimDispatch*>(served.Get())->ServeAsApplication(std::move(log));
    }
    return served;
}

DispatchRef PortableObjectOf(IUnknown* object) {
    SimDispatch* sim = SimDispatch::FromUnknown(object);
    if (sim == nullptr) {
        return {};
    }
    // Takes over the reference QueryInterface added and releases it on return. The returned
    // DispatchRef is copied from Object() before hold is destroyed.
    const auto hold = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(sim));
    return sim->Object();
}

HResult ToComVariant(const Variant& in, UniqueVariant& out) {
    out.Reset();
    // A null object Variant skips this branch and goes to the generic conversion.
    if (in.IsObject() && in.AsObject()) {
        // An object that came from a real COM object goes back as that object.
        if (IDispatch* foreign = gridmate::UnwrapDispatch(in.AsObject())) {
            V_VT(out.Mutable()) = VT_DISPATCH;
            V_DISPATCH(out.Mutable()) = foreign;
            return S_OK;
        }
        ComPtr<IDispatch> served = ComObjectOf(in.AsObject());
        if (!served) {
            // For a non-null object, Serve only fails when allocating the object or its map entry
            // fails.
            return E_OUTOFMEMORY;
        }
        V_VT(out.Mutable()) = VT_DISPATCH;
        V_DISPATCH(out.Mutable()) = served.Detach();
        return S_OK;
    }
    // Arrays holding objects are rejected with a type mismatch rather than passed to the generic
    // conversion.
    if (in.IsArray() && HoldsObjects(in.AsArray())) {
        return DISP_E_TYPEMISMATCH;
    }
    return gridmate::ToVariant(in, out);
}

HResult FromComVariant(const VARIANT& in, Variant& out) {
    IUnknown* object = nullptr;
    switch (V_VT(&in)) {
        case VT_DISPATCH:
            object = V_DISPATCH(&in);
            break;
        case VT_UNKNOWN:
            object = V_UNKNOWN(&in);
            break;
        case VT_DISPATCH | VT_BYREF:
            // A null reference pointer leaves object null, so the value goes to the generic
            // conversion.
            object = V_DISPATCHREF(&in) != nullptr ? *V_DISPATCHREF(&in) : nullptr;
            break;
        case VT_UNKNOWN | VT_BYREF:
            object = V_UNKNOWNREF(&in) != nullptr ? *V_UNKNOWNREF(&in) : nullptr;
            break;
        case VT_VARIANT | VT_BYREF:
            if (const VARIANT* inner = V_VARIANTREF(&in);
                inner != nullptr && V_VT(inner) != (VT_VARIANT | VT_BYREF)) {
                return FromComVariant(*inner, out);
            }
            break;
        default:
            break;
    }
    // PortableObjectOf gives an empty ref for null and for foreign objects. Only SimDispatch
    // objects become object Variants here; everything else goes to gridmate::FromVariant.
    if (DispatchRef ours = PortableObjectOf(object)) {
        out = Variant(std::move(ours));
        return S_OK;
    }
    return gridmate::FromVariant(in, out);
}

std::size_t LiveComObjects() {
    // The number of SimDispatch objects still alive, one per identity key.
    return LiveObjects().size();
}

}  // namespace xlsim::com
