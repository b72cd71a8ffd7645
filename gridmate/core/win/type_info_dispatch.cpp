/*
 * Loads the ITypeInfo for one interface from the type library in the module's own file, without
 * registering that library.
 */
#include "gridmate/core/win/type_info_dispatch.h"

#include <string>

#include "gridmate/core/win/gridmate_module.h"
#include "gridmate/core/win/last_error.h"

namespace gridmate {

HRESULT LoadModuleTypeInfo(REFIID iid, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    std::wstring path = CGridmateModule::Path();
    if (path.empty()) {
        // An empty path means GetModuleFileNameW failed, so its last error becomes the HRESULT.
        return HResultFromLastError();
    }
    // REGKIND_NONE: reading our own library must never touch the registry.
    win::ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive());
    if (FAILED(hr)) {
        return hr;
    }
    return library->GetTypeInfoOfGuid(iid, info);
}

}  // namespace gridmate
