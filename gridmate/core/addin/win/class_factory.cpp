/*
 * Implements the class object: CreateInstance clears the output, refuses aggregation and hands
 * creation to the stored function, and LockServer raises or lowers the module's lock count.
 */
#include "gridmate/core/addin/win/class_factory.h"

#include "gridmate/core/addin/win/gridmate_module.h"

namespace gridmate {

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                        void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // The output was cleared above, so it is null after each early failure.
    return create_(iid, object);
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
    if (lock) {
        CGridmateModule::Lock();
    } else {
        CGridmateModule::Unlock();
    }
    return S_OK;
}

}  // namespace gridmate
