// A class object that makes one kind of object through a creation function.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include "gridmate/core/automation/win/com_object_base.h"

namespace gridmate {

// Creates a new object and asks it for iid; *object is null on failure.
using CreateInstanceFunction = HRESULT (*)(REFIID iid, void** object);

// COM objects are destroyed through Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Lives as long as the module (a static object), so its references do not count and do not hold
// the module; LockServer does, as COM expects.
class CClassFactory final
    : public win::StaticComObject<win::Implements<IClassFactory, &IID_IClassFactory>> {
  public:
    explicit CClassFactory(CreateInstanceFunction create) : create_(create) {}
    ~CClassFactory() override = default;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    CreateInstanceFunction create_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate
