/*
 * Supplies the Windows members of DataPanePlatform. registerModule finds the pane's module in the
 * same directory as this module and runs its DllInstall for the current user. It reports true only
 * when the path was found and the install returned success. paneEvents rewraps the pane's
 * underlying IDispatch under the custom task pane events interface, so that Advise connects to the
 * pane's own events.
 */
#include "gridmate/datapane/win/data_pane_platform.h"

#include <windows.h>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/dispatch_bridge.h"
#include "gridmate/core/automation/win/this_module.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::win {

namespace {

using DllInstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);

}  // namespace

HRESULT RegisterModuleForUser(const std::wstring& path) {
    // Only a full path: the module is never looked for along the search path.
    if (path.size() < 3 || !(path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'))) {
        return E_INVALIDARG;
    }
    // With an absolute path, LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the module's own
    // dependencies in the module's directory.
    UniqueLibrary module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) {
        const DWORD error = GetLastError();
        // A zero error code is turned into E_FAIL, so a failed load is never reported as success.
        return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    // GetProcAddress returns a generic procedure pointer; going through void(*)() converts it to
    // the DllInstall signature.
    auto install = reinterpret_cast<DllInstallFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.Get(), "DllInstall")));
    if (install == nullptr) {
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    // Asks the module to install itself for the current user, and its HRESULT is returned
    // unchanged.
    return install(TRUE, L"user");
}

std::wstring PaneModulePath() {
    const std::wstring own = ModulePath(ThisModule());
    // Example: own path "C:\a\b.dll" gives "C:\a\" plus the pane module's name. A path with no
    // separator gives an empty result, which registerModule treats as failure.
    const std::size_t slash = own.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {};
    }
    return own.substr(0, slash + 1) + kPaneModuleName;
}

DataPanePlatform MakeDataPanePlatform() {
    DataPanePlatform platform;
    platform.registerModule = [] {
        const std::wstring path = PaneModulePath();
        return !path.empty() && SUCCEEDED(RegisterModuleForUser(path));
    };
    platform.paneEvents = [](const DispatchRef& pane) -> DispatchRef {
        // If the pane has no underlying IDispatch it is returned as it came, and its events are
        // advised through it unchanged.
        ComPtr<IDispatch> dispatch = ComPtr<IDispatch>::Adopt(UnwrapDispatch(pane));
        return dispatch ? WrapDispatch(dispatch.Get(), kIidCustomTaskPaneEvents) : pane;
    };
    return platform;
}

}  // namespace gridmate::win
