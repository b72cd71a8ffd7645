/*
 * Adapts a COM IDispatch to the portable DispatchObject interface. Wrap builds a DispatchBridge
 * that holds its own reference on the object. Invoke converts the portable arguments with
 * ToVariant into an ArgumentList in reverse order and calls IDispatch::Invoke. A DISP_E_EXCEPTION
 * is replaced by the status that ExceptionInfo reads, and the result is converted back with
 * FromVariant. Advise finds a connection point, attaches a sink from MakeComEventSink and records
 * the cookie in connections_, which Unadvise and the destructor empty. UnwrapDispatch gives the
 * raw pointer back only for handles made here.
 */
#include "gridmate/core/automation/win/dispatch_bridge.h"

#include <olectl.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_event_sink.h"
#include "gridmate/core/automation/win/variant_conversion.h"

namespace gridmate {
namespace {

using win::ComPtr;
using win::UniqueVariant;

// Frees the strings of an EXCEPINFO and tells the status it carries.
class ExceptionInfo {
  public:
    ExceptionInfo() = default;
    // SysFreeString does nothing with null, so strings the callee never set cost nothing here.
    // Strings written later by a deferred fill-in are freed here as well.
    ~ExceptionInfo() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;

    // Invoke writes into this struct. It starts zeroed (see info_), so any field the callee leaves
    // alone reads as null or 0 in Status.
    EXCEPINFO* Receive() { return &info_; }

    // scode when it is a failure; otherwise wCode as the 0x800A.... code it stands for (Excel's
    // 1004 is 0x800A03EC); otherwise DISP_E_EXCEPTION itself.
    HResult Status() {
        // The pointer is cleared before the call, so a second Status call does not run the fill-in
        // again over strings it already wrote.
        if (info_.pfnDeferredFillIn != nullptr) {
            auto fill = info_.pfnDeferredFillIn;
            info_.pfnDeferredFillIn = nullptr;
            fill(&info_);
        }
        if (FAILED(info_.scode)) {
            return info_.scode;
        }
        if (info_.wCode != 0) {
            // SEVERITY_ERROR sets 0x80000000 and FACILITY_CONTROL (10) puts 0x000A0000 above the
            // code, so wCode 1004 (0x3EC) becomes 0x800A03EC.
            return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, info_.wCode);
        }
        return DISP_E_EXCEPTION;
    }

  private:
    EXCEPINFO info_{};
};

// The arguments of one IDispatch::Invoke, owned and cleared together.
class ArgumentList {
  public:
    // Every slot is VariantInit'd up front. An early return after a failed conversion then clears
    // a mix of filled and still-empty slots without harm.
    explicit ArgumentList(std::size_t count) : items_(count) {
        for (VARIANT& v : items_) {
            VariantInit(&v);
        }
    }
    ~ArgumentList() {
        for (VARIANT& v : items_) {
            VariantClear(&v);
        }
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    // A call with no arguments passes a null rgvarg alongside a cArgs of 0, not a pointer into an
    // empty vector.
    VARIANT* data() { return items_.empty() ? nullptr : items_.data(); }
    VARIANT& operator[](std::size_t i) { return items_[i]; }
    std::size_t size() const { return items_.size(); }

  private:
    std::vector<VARIANT> items_;
};

class DispatchBridge final : public RefCountedDispatchObject {
  public:
    // ComPtr's pointer constructor AddRefs, so the wrapper holds a reference of its own. The IID
    // is copied, so the caller's IID only needs to live through this call.
    DispatchBridge(IDispatch* dispatch, const IID* source) : dispatch_(dispatch) {
        if (source != nullptr) {
            source_ = *source;
            hasSource_ = true;
        }
    }
    ~DispatchBridge() override {
        // Each connection still open is cut here. The map's ComPtrs then release the points, and
        // dispatch_ is released last by member destruction.
        for (auto& [cookie, point] : connections_) {
            point->Unadvise(cookie);
        }
    }

    IDispatch* dispatch() const { return dispatch_.Get(); }

    InvokeResult Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override {
        // The call may re-enter (an event handler dropping the last handle to this object), so
        // the object lives at least until the call returns.
        const DispatchRef self(this);
        // No exception from a conversion may leave through the portable interface. Allocation
        // failure becomes E_OUTOFMEMORY and anything else becomes E_UNEXPECTED, with an empty
        // value in both cases.
        try {
            return InvokeChecked(id, kind, args);
        } catch (const std::bad_alloc&) {
            return {E_OUTOFMEMORY, {}};
        } catch (...) {
            return {E_UNEXPECTED, {}};
        }
    }

    IdResult GetIdOfName(std::u16string_view name) override {
        try {
            // Each char16_t unit is copied as it is into a 16-bit wchar_t, so surrogate pairs pass
            // unchanged. Only this allocation can throw, which is why the catch reports
            // E_OUTOFMEMORY.
            std::wstring text(name.begin(), name.end());
            LPOLESTR names[1] = {text.data()};
            DISPID id = DISPID_UNKNOWN;
            const HRESULT hr =
                dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            // The status passes through unchanged: an unknown name gives the object's
            // DISP_E_UNKNOWNNAME together with whatever id it wrote.
            return {hr, id};
        } catch (...) {
            return {E_OUTOFMEMORY, DISPID_UNKNOWN};
        }
    }

    // COM identity is the IUnknown pointer, which stays the same while we hold the object. Asked
    // for on first use only: most objects handed out are never compared.
    const void* IdentityKey() const override {
        if (identity_ == nullptr) {
            ComPtr<IUnknown> unknown = dispatch_.As<IUnknown>(IID_IUnknown);
            // If the object does not answer IUnknown, the dispatch pointer stands in for it. The
            // QueryInterface reference in unknown is released at the end of this block.
            identity_ = unknown ? static_cast<const void*>(unknown.Get())
                                : static_cast<const void*>(dispatch_.Get());
        }
        return identity_;
    }

    HResult Advise(std::shared_ptr<IEventSink> sink, std::uint32_t& cookie) override {
        // Zeroed first, so that every failure path leaves the caller with cookie 0.
        cookie = 0;
        if (!sink) {
            return E_POINTER;
        }
        ComPtr<IConnectionPoint> point;
        IID source{};
        HRESULT hr = FindEventSource(point, source);
        if (FAILED(hr)) {
            return hr;
        }
        const ComPtr<IDispatch> receiver = MakeComEventSink(source, std::move(sink));
        if (!receiver) {
            return E_OUTOFMEMORY;
        }
        DWORD connection = 0;
        hr = point->Advise(receiver.Get(), &connection);
        if (FAILED(hr)) {
            return hr;
        }
        // If the cookie cannot be recorded, the connection is undone. That way no connection stays
        // open that neither Unadvise nor the destructor could close.
        try {
            connections_.emplace(connection, point);
        } catch (...) {
            point->Unadvise(connection);
            return E_OUTOFMEMORY;
        }
        cookie = connection;
        return S_OK;
    }

    HResult Unadvise(std::uint32_t cookie) override {
        // An unknown cookie, including one already removed, is refused without calling the object.
        const auto found = connections_.find(cookie);
        if (found == connections_.end()) {
            return CONNECT_E_NOCONNECTION;
        }
        // The point is copied out before erase destroys the map's reference to it. Erasing before
        // the call means a re-entrant Unadvise with the same cookie finds nothing.
        const ComPtr<IConnectionPoint> point = found->second;
        connections_.erase(found);
        return point->Unadvise(cookie);
    }

  private:
    InvokeResult InvokeChecked(DispId id, InvokeKind kind, std::span<const Variant> args) {
        // A put carries its new value as the last argument, so at least one argument is required.
        const bool put = kind == InvokeKind::PropertyPut;
        if (put && args.empty()) {
            return {DISP_E_BADPARAMCOUNT, {}};
        }
        const std::size_t count = args.size();
        // cArgs is a UINT, so a larger count could not be passed.
        if (count > std::numeric_limits<UINT>::max()) {
            return {DISP_E_BADPARAMCOUNT, {}};
        }
        // First argument last: rgvarg runs from the last argument to the first.
        ArgumentList list(count);
        for (std::size_t i = 0; i < count; ++i) {
            UniqueVariant arg;
            const HResult hr = ToVariant(args[i], arg);
            if (FAILED(hr)) {
                return {hr, {}};
            }
            // Worked example for arguments (a, b, c): a goes to list[2], b to list[1] and c to
            // list[0]. MoveTo hands each value to the list, which clears them all when the call is
            // done.
            arg.MoveTo(list[count - 1 - i]);
        }
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{};
        params.rgvarg = list.data();
        params.cArgs = static_cast<UINT>(count);
        // IDispatch recognises the value of a put only through the single named argument
        // DISPID_PROPERTYPUT. A put also passes no result VARIANT.
        if (put) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        UniqueVariant result;
        ExceptionInfo exception;
        UINT argError = 0;
        // The InvokeKind value goes straight into the wFlags word.
        HRESULT hr =
            dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(kind), &params,
                              put ? nullptr : result.Receive(), exception.Receive(), &argError);
        // Only DISP_E_EXCEPTION consults the exception info. Any other failure, such as E_FAIL, is
        // returned as it is.
        if (hr == DISP_E_EXCEPTION) {
            hr = exception.Status();
        }
        if (FAILED(hr)) {
            return {hr, {}};
        }
        InvokeResult out;
        // A success code other than S_OK is kept as the status of the result.
        out.status = hr;
        // For a put, result was never handed to the object and is still the empty VARIANT it was
        // built as.
        const HResult converted = FromVariant(result.Get(), out.value);
        if (FAILED(converted)) {
            return {converted, {}};
        }
        return out;
    }

    // The connection point Advise uses: the one named at wrapping, the object's default source,
    // or the object's only connection point.
    HRESULT FindEventSource(ComPtr<IConnectionPoint>& point, IID& source) {
        ComPtr<IConnectionPointContainer> container =
            dispatch_.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        // Without a container the object offers no events at all.
        if (!container) {
            return E_NOINTERFACE;
        }
        if (hasSource_) {
            source = source_;
            return container->FindConnectionPoint(source, point.Receive());
        }
        ComPtr<IProvideClassInfo2> info = dispatch_.As<IProvideClassInfo2>(IID_IProvideClassInfo2);
        // If class information is absent or names no default source, the search falls through to
        // enumerating the points.
        if (info && SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source))) {
            return container->FindConnectionPoint(source, point.Receive());
        }
        ComPtr<IEnumConnectionPoints> points;
        HRESULT hr = container->EnumConnectionPoints(points.Receive());
        if (FAILED(hr) || !points) {
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }
        ComPtr<IConnectionPoint> first;
        ComPtr<IConnectionPoint> second;
        ULONG fetched = 0;
        // Next returns S_FALSE when it gives fewer items than asked for. An object with no point
        // at all therefore ends here.
        if (points->Next(1, first.Receive(), &fetched) != S_OK || !first) {
            return CONNECT_E_NOCONNECTION;
        }
        if (points->Next(1, second.Receive(), &fetched) == S_OK && second) {
            return CONNECT_E_NOCONNECTION;  // several sources and none named
        }
        // source receives the point's own IID, and Advise builds the sink for that interface.
        hr = first->GetConnectionInterface(&source);
        if (FAILED(hr)) {
            return hr;
        }
        point = first;
        return S_OK;
    }

    ComPtr<IDispatch> dispatch_;
    // A lazily filled cache; mutable because IdentityKey is const.
    mutable const void* identity_ = nullptr;
    IID source_{};
    bool hasSource_ = false;
    // Maps each cookie to the point it was made on. Each entry holds a reference on that point
    // until the connection is cut.
    std::map<DWORD, ComPtr<IConnectionPoint>> connections_;
};

DispatchRef Wrap(IDispatch* dispatch, const IID* source) {
    if (dispatch == nullptr) {
        return {};
    }
    // The nothrow new yields null on allocation failure rather than throwing.
    return DispatchRef(new (std::nothrow) DispatchBridge(dispatch, source));
}

}  // namespace

DispatchRef WrapDispatch(IDispatch* dispatch) {
    return Wrap(dispatch, nullptr);
}

// Only a pointer to eventSource is passed on, and the constructor copies it at once.
DispatchRef WrapDispatch(IDispatch* dispatch, const IID& eventSource) {
    return Wrap(dispatch, &eventSource);
}

IDispatch* UnwrapDispatch(const DispatchRef& ref) {
    // dynamic_cast gives null both for an empty handle and for an object of another
    // implementation.
    auto* bridge = dynamic_cast<DispatchBridge*>(ref.get());
    if (bridge == nullptr) {
        return nullptr;
    }
    IDispatch* dispatch = bridge->dispatch();
    // The reference taken here belongs to the caller, who must Release it.
    dispatch->AddRef();
    return dispatch;
}

}  // namespace gridmate
