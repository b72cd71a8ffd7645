// Owners of COM resources: interface references, BSTRs, VARIANTs and SAFEARRAYs.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <utility>

namespace gridmate::win {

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

}  // namespace gridmate::win
