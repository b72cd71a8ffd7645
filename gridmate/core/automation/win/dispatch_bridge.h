// The Windows side of the automation interface: conversions between gridmate::Variant and VARIANT,
// and a DispatchObject over a real IDispatch (see dispatch_object.h for the mapping).
//
// Conversions from VARIANT fold the types Excel may send into the nearest portable kind:
//   VT_I1, VT_I2, VT_I4, VT_INT, VT_UI1, VT_UI2            -> Int
//   VT_UI4, VT_UINT, VT_I8, VT_UI8                          -> Int inside the 32-bit range, else
//                                                              Double (exact up to 2^53)
//   VT_R4, VT_R8                                            -> Double
//   VT_CY (fixed point, 4 decimals), VT_DECIMAL              -> Double, the nearest one
//   VT_UNKNOWN                                              -> Object when it answers IDispatch
//   SAFEARRAY of any of these, or of VARIANT, 1 or 2 dims   -> Array (1 dim: a single row)
//   VT_BYREF of any of these                                -> the value referred to
// Anything else (VT_RECORD, arrays of 3 dimensions, ...) is DISP_E_BADVARTYPE.
// Arrays go to Excel as VT_ARRAY | VT_VARIANT with lower bounds 1, as Excel itself returns them.
#pragma once

#include <oaidl.h>
#include <ocidl.h>
#include <windows.h>

#include <utility>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/variant.h"

namespace gridmate {

namespace win {

// A reference on a COM interface: AddRef on copy, Release on destruction.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    // Shares p: takes a reference of its own.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) {
            p_->AddRef();
        }
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller holds, as after an out-parameter.
    static ComPtr Adopt(T* p) {
        ComPtr ptr;
        ptr.p_ = p;
        return ptr;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For an out-parameter; releases what was held before.
    T** Receive() {
        Reset();
        return &p_;
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (T* old = std::exchange(p_, nullptr)) {
            old->Release();
        }
    }

    // QueryInterface for U; empty when the object does not answer it.
    template <typename U>
    ComPtr<U> As(const IID& iid) const {
        ComPtr<U> out;
        if (p_) {
            p_->QueryInterface(iid, reinterpret_cast<void**>(out.Receive()));
        }
        return out;
    }

  private:
    T* p_ = nullptr;
};

// Owns a BSTR (SysFreeString). A null BSTR is the empty string.
class UniqueBstr {
  public:
    UniqueBstr() = default;
    explicit UniqueBstr(BSTR b) : b_(b) {}
    UniqueBstr(UniqueBstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    UniqueBstr& operator=(UniqueBstr&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.b_, nullptr));
        }
        return *this;
    }
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    ~UniqueBstr() { Reset(); }

    BSTR Get() const { return b_; }
    BSTR* Receive() {
        Reset();
        return &b_;
    }
    BSTR Detach() { return std::exchange(b_, nullptr); }
    void Reset(BSTR b = nullptr) {
        if (b_ != nullptr) {
            SysFreeString(b_);
        }
        b_ = b;
    }

  private:
    BSTR b_ = nullptr;
};

// Owns a VARIANT and clears it (VariantClear) when it goes.
class UniqueVariant {
  public:
    UniqueVariant() { VariantInit(&v_); }
    UniqueVariant(UniqueVariant&& other) noexcept : UniqueVariant() { std::swap(v_, other.v_); }
    UniqueVariant& operator=(UniqueVariant&& other) noexcept {
        if (this != &other) {
            Reset();
            std::swap(v_, other.v_);
        }
        return *this;
    }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    ~UniqueVariant() { VariantClear(&v_); }

    const VARIANT& Get() const { return v_; }
    VARIANT* Mutable() { return &v_; }
    // For an out-parameter; clears what was held before.
    VARIANT* Receive() {
        Reset();
        return &v_;
    }
    // Moves the value into raw storage the caller owns from now on; this one is left empty.
    void MoveTo(VARIANT& target) {
        target = v_;
        VariantInit(&v_);
    }
    void Reset() {
        VariantClear(&v_);
        VariantInit(&v_);
    }

  private:
    VARIANT v_;
};

// Owns a SAFEARRAY (SafeArrayDestroy).
class UniqueSafeArray {
  public:
    UniqueSafeArray() = default;
    explicit UniqueSafeArray(SAFEARRAY* a) : a_(a) {}
    UniqueSafeArray(UniqueSafeArray&& other) noexcept : a_(std::exchange(other.a_, nullptr)) {}
    UniqueSafeArray& operator=(UniqueSafeArray&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.a_, nullptr));
        }
        return *this;
    }
    UniqueSafeArray(const UniqueSafeArray&) = delete;
    UniqueSafeArray& operator=(const UniqueSafeArray&) = delete;
    ~UniqueSafeArray() { Reset(); }

    SAFEARRAY* Get() const { return a_; }
    SAFEARRAY* Detach() { return std::exchange(a_, nullptr); }
    void Reset(SAFEARRAY* a = nullptr) {
        if (a_ != nullptr) {
            SafeArrayDestroy(a_);
        }
        a_ = a;
    }

  private:
    SAFEARRAY* a_ = nullptr;
};

}  // namespace win

// Converts a portable value into out (cleared first). Objects that came from the bridge go back as
// their own IDispatch; other portable objects have no COM form and give DISP_E_TYPEMISMATCH.
// A malformed array (items not rows * columns) gives E_INVALIDARG. out is empty on failure.
HResult ToVariant(const Variant& in, win::UniqueVariant& out);

// Converts a VARIANT (read only, not cleared) into a portable value; see the table above.
// out is Empty on failure.
HResult FromVariant(const VARIANT& in, Variant& out);

// Wraps an IDispatch (which gets one reference of the wrapper's own) as a portable object. Null
// gives an empty handle. Advise connects to the source interface the object names as its default
// (IProvideClassInfo2), or to its only connection point. Connections belong to the handle that
// made them: Unadvise through that handle; those still open when its last reference goes are cut.
DispatchRef WrapDispatch(IDispatch* dispatch);
// As above; Advise connects to the connection point of eventSource (for Excel's Application,
// {00024413-0000-0000-C000-000000000046}).
DispatchRef WrapDispatch(IDispatch* dispatch, const IID& eventSource);

// The IDispatch under a handle made by WrapDispatch, with a reference for the caller; null for an
// empty handle or an object of another implementation.
IDispatch* UnwrapDispatch(const DispatchRef& ref);

}  // namespace gridmate
