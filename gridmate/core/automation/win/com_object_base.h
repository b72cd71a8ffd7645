// IUnknown, written once for every COM object of ours:
//
//   class Sink final : public win::ComObject<win::Implements<IDispatch, &IID_IDispatch>> { ... };
//   win::ComPtr<Sink> sink = win::MakeComObject<Sink>(...);
//
// QueryInterface answers the listed interfaces by their ids; the first listed is the object's
// IUnknown, and the first that derives from IDispatch its IDispatch. A class that answers more ids
// (or fewer, depending on its state) overrides FindInterface and calls it for the rest.
//
// Three lifetimes: ComObject counts its references and deletes itself on the last Release;
// ComPart is served by a member of another object and shares that object's count; StaticComObject
// lives as long as the module and does not count. A module lock is held by a member of the class
// (the add-in's ModuleLockHolder), so the base needs no part in it.
#pragma once

#include <oaidl.h>
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate::win {

// COM objects are destroyed through their own Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// An interface a COM object implements, answered for the id Id. Without an id the interface is
// answered only as the object's IUnknown or IDispatch, or through FindInterface (for ids known at
// run time).
template <typename I, const IID* Id = nullptr>
class Implements : public I {
  public:
    using Interface = I;
    static bool Answers(REFIID iid) { return IsEqualIID(iid, *Id); }
};

template <typename I>
class Implements<I, nullptr> : public I {
  public:
    using Interface = I;
    static bool Answers(REFIID) { return false; }
};

// QueryInterface over the listed interfaces (each an Implements or a class derived from one).
template <typename... Entries>
class ComInterfaces : public Entries... {
    static_assert(sizeof...(Entries) > 0, "a COM object implements at least one interface");

  public:
    ComInterfaces(const ComInterfaces&) = delete;
    ComInterfaces& operator=(const ComInterfaces&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        IUnknown* found = FindInterface(iid);
        *out = found;
        if (found == nullptr) {
            return E_NOINTERFACE;
        }
        found->AddRef();
        return S_OK;
    }

  protected:
    ComInterfaces() = default;
    virtual ~ComInterfaces() = default;

    // The interface that answers iid, without a reference of its own; null for none.
    virtual IUnknown* FindInterface(REFIID iid) {
        if (IsEqualIID(iid, IID_IUnknown)) {
            return Face<std::tuple_element_t<0, std::tuple<Entries...>>>();
        }
        IUnknown* found = nullptr;
        if (IsEqualIID(iid, IID_IDispatch) &&
            (((found = DispatchFace<Entries>()) != nullptr) || ...)) {
            return found;
        }
        static_cast<void>(((Entries::Answers(iid) && ((found = Face<Entries>()), true)) || ...));
        return found;
    }

  private:
    template <typename Entry>
    IUnknown* Face() {
        return static_cast<typename Entry::Interface*>(static_cast<Entry*>(this));
    }

    template <typename Entry>
    IUnknown* DispatchFace() {
        if constexpr (std::is_base_of_v<IDispatch, typename Entry::Interface>) {
            return static_cast<IDispatch*>(
                static_cast<typename Entry::Interface*>(static_cast<Entry*>(this)));
        } else {
            return nullptr;
        }
    }
};

// A COM object on the heap. It starts with no reference: MakeComObject (or a ComPtr taking the
// new object) takes the first.
template <typename... Entries>
class ComObject : public ComInterfaces<Entries...> {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override {
        return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    ComObject() = default;
    ~ComObject() override = default;

    // The references held now, for the checks of tests.
    ULONG RefCount() const { return refs_.load(std::memory_order_acquire); }

  private:
    std::atomic<ULONG> refs_{0};
};

// Interfaces served by a member of another COM object (its connection point, a second face of an
// interface it implements twice). Its references are the owner's, so neither keeps the other alive
// in a cycle; its QueryInterface answers its own interfaces.
template <typename... Entries>
class ComPart : public ComInterfaces<Entries...> {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

  protected:
    explicit ComPart(IUnknown& owner) : owner_(owner) {}
    ~ComPart() override = default;

    IUnknown& Owner() const { return owner_; }

  private:
    IUnknown& owner_;
};

// A COM object that lives as long as the module (a static class object): its references do not
// count and Release never deletes it.
template <typename... Entries>
class StaticComObject : public ComInterfaces<Entries...> {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

  protected:
    StaticComObject() = default;
    ~StaticComObject() override = default;
};

#pragma GCC diagnostic pop

// A new COM object with one reference for the caller; empty when memory runs out.
template <typename T, typename... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace gridmate::win
