// DispatchRef: the reference-counted handle of an automation object (the portable image of a
// smart IDispatch pointer). Declared apart from DispatchObject so that Variant can hold one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace gridmate {

class DispatchObject;
class Variant;
struct InvokeResult;
struct IdResult;

// HRESULT-like status of an automation call: negative values are failures.
using HResult = std::int32_t;
// A member id of a dispatch interface (DISPID).
using DispId = std::int32_t;

// How a member is invoked. The values are the DISPATCH_* flags of IDispatch::Invoke.
enum class InvokeKind : std::uint16_t {
    Method = 1,       // DISPATCH_METHOD
    PropertyGet = 2,  // DISPATCH_PROPERTYGET
    PropertyPut = 4,  // DISPATCH_PROPERTYPUT
};

class DispatchRef {
  public:
    DispatchRef() = default;
    // Shares the object: takes a reference of its own (AddRef).
    explicit DispatchRef(DispatchObject* object);
    // Takes over a reference the caller already holds (no AddRef), as after a COM out-parameter.
    static DispatchRef Adopt(DispatchObject* object);

    DispatchRef(const DispatchRef& other);
    DispatchRef(DispatchRef&& other) noexcept;
    DispatchRef& operator=(const DispatchRef& other);
    DispatchRef& operator=(DispatchRef&& other) noexcept;
    ~DispatchRef();

    explicit operator bool() const { return object_ != nullptr; }
    DispatchObject* get() const { return object_; }
    void Reset();

    // All calls on an empty handle answer hr::kPointer with an empty value; nothing throws.
    InvokeResult Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) const;
    // Property get with positional arguments.
    InvokeResult Get(DispId id, std::initializer_list<Variant> args = {}) const;
    // Property put: the positional arguments, then the new value.
    InvokeResult Put(DispId id, const Variant& value,
                     std::initializer_list<Variant> args = {}) const;
    // Method call with positional arguments.
    InvokeResult Call(DispId id, std::initializer_list<Variant> args = {}) const;

    // Readers of a property without arguments. The number readers are true when the call
    // succeeds and its value converts (Variant::ToInt, Variant::ToDouble); out is left as it was
    // otherwise. GetText is empty when the call fails or gives something other than a string.
    bool GetInt(DispId id, std::int32_t& out) const;
    bool GetDouble(DispId id, double& out) const;
    std::u16string GetText(DispId id) const;

    // Late binding: the member id of a name (IDispatch::GetIDsOfNames for one name).
    IdResult GetIdOfName(std::u16string_view name) const;

    // COM identity: two handles denote the same object when their identity keys are equal
    // (the IUnknown pointers obtained through QueryInterface). Empty handles have key null.
    const void* IdentityKey() const;
    bool SameObject(const DispatchRef& other) const { return IdentityKey() == other.IdentityKey(); }

  private:
    DispatchObject* object_ = nullptr;
};

}  // namespace gridmate
