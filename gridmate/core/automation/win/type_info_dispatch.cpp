/*
 * Loads the type information for one interface from the type library inside this module's own
 * file. The module path comes from ThisModule, the library is opened without being registered, and
 * iid is looked up in it.
 */
#include "gridmate/core/automation/win/type_info_dispatch.h"

#include <string>

#include "gridmate/core/automation/win/last_error.h"
#include "gridmate/core/automation/win/this_module.h"

namespace gridmate {

HRESULT LoadModuleTypeInfo(REFIID iid, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    std::wstring path = win::ModulePath(win::ThisModule());
    if (path.empty()) {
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
