// A class object that makes one kind of object through a creation function.
#pragma once

#include <windows.h>

#include <unknwn.h>

namespace gridmate {

// Creates a new object and asks it for iid; *object is null on failure.
using CreateInstanceFunction = HRESULT (*)(REFIID iid, void** object);

// COM objects are destroyed through Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Lives as long as the module (a static object), so its references do not count and do not hold
// the module; LockServer does, as COM expects.
class CClassFactory final : public IClassFactory {
  public:
    explicit CClassFactory(CreateInstanceFunction create) : create_(create) {}
    CClassFactory(const CClassFactory&) = delete;
    CClassFactory& operator=(const CClassFactory&) = delete;
    virtual ~CClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    CreateInstanceFunction create_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate
