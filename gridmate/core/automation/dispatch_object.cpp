/*
 * Implements the DispatchRef handle, which holds one reference on a DispatchObject. It takes that
 * reference with AddRef when built from a raw pointer or copied, moves it without touching the
 * count, and gives it back with Release in Reset and the destructor. Get, Put and Call all funnel
 * into Invoke, which answers hr::kPointer on an empty handle rather than reaching a null object.
 * The typed readers build on Get, and the base Advise and Unadvise answer not implemented for
 * objects without events.
 */
#include "gridmate/core/automation/dispatch_object.h"

#include <utility>

namespace gridmate {

DispatchRef::DispatchRef(DispatchObject* object) : object_(object) {
    if (object_) {
        object_->AddRef();
    }
}

// Skips the AddRef of the pointer constructor, so the handle takes ownership of a reference the
// caller already held, and its later Release balances that earlier one.
DispatchRef DispatchRef::Adopt(DispatchObject* object) {
    DispatchRef ref;
    ref.object_ = object;
    return ref;
}

DispatchRef::DispatchRef(const DispatchRef& other) : DispatchRef(other.object_) {}

DispatchRef::DispatchRef(DispatchRef&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)) {}

// Copy and swap: the copy takes its AddRef before the old object is touched, and the old pointer
// leaves with the copy, whose destructor releases it.
DispatchRef& DispatchRef::operator=(const DispatchRef& other) {
    if (this != &other) {
        DispatchRef copy(other);
        std::swap(object_, copy.object_);
    }
    return *this;
}

// The self check matters here, because Reset would otherwise release the very object this move is
// about to keep.
DispatchRef& DispatchRef::operator=(DispatchRef&& other) noexcept {
    if (this != &other) {
        Reset();
        object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
}

DispatchRef::~DispatchRef() {
    Reset();
}

void DispatchRef::Reset() {
    // The member is cleared before Release runs, so the handle never still points at an object
    // that Release may have deleted.
    if (DispatchObject* old = std::exchange(object_, nullptr)) {
        old->Release();
    }
}

InvokeResult DispatchRef::Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) const {
    if (!object_) {
        return {hr::kPointer, {}};
    }
    return object_->Invoke(id, kind, args);
}

InvokeResult DispatchRef::Get(DispId id, std::initializer_list<Variant> args) const {
    return Invoke(id, InvokeKind::PropertyGet, std::span<const Variant>(args.begin(), args.size()));
}

// An initializer_list cannot grow, so the arguments are copied to append the value. For example,
// Put(6, v, {Missing}) sends [Missing, v], with the value last as PropertyPut expects.
InvokeResult DispatchRef::Put(DispId id, const Variant& value,
                              std::initializer_list<Variant> args) const {
    std::vector<Variant> all(args.begin(), args.end());
    all.push_back(value);
    return Invoke(id, InvokeKind::PropertyPut, all);
}

InvokeResult DispatchRef::Call(DispId id, std::initializer_list<Variant> args) const {
    return Invoke(id, InvokeKind::Method, std::span<const Variant>(args.begin(), args.size()));
}

// out is written only by ToInt after a successful call, so on any failure it keeps the caller's
// value.
bool DispatchRef::GetInt(DispId id, std::int32_t& out) const {
    const InvokeResult r = Get(id);
    return r.ok() && r.value.ToInt(out);
}

bool DispatchRef::GetDouble(DispId id, double& out) const {
    const InvokeResult r = Get(id);
    return r.ok() && r.value.ToDouble(out);
}

std::u16string DispatchRef::GetText(DispId id) const {
    const InvokeResult r = Get(id);
    return r.ok() && r.value.IsString() ? r.value.AsString() : std::u16string();
}

IdResult DispatchRef::GetIdOfName(std::u16string_view name) const {
    if (!object_) {
        return {hr::kPointer, 0};
    }
    return object_->GetIdOfName(name);
}

const void* DispatchRef::IdentityKey() const {
    return object_ ? object_->IdentityKey() : nullptr;
}

DispatchRef InvokeResult::Object() const {
    return ok() && value.IsObject() ? value.AsObject() : DispatchRef();
}

// The cookie is zeroed so that a caller whose Advise failed never holds a stale connection id.
HResult DispatchObject::Advise(std::shared_ptr<IEventSink>, std::uint32_t& cookie) {
    cookie = 0;
    return hr::kNotImplemented;
}

HResult DispatchObject::Unadvise(std::uint32_t) {
    return hr::kNotImplemented;
}

}  // namespace gridmate
