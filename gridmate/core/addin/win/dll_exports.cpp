// Entry points of Gridmate.dll, the in-process server Excel loads as a COM add-in.
#include <windows.h>

#include <objbase.h>

#include "gridmate/core/addin/win/gridmate_module.h"
#include "gridmate/core/addin/win/server_registration.h"

using gridmate::CGridmateModule;
using gridmate::CServerRegistration;
using gridmate::RegistrationScope;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return CGridmateModule::CanUnloadNow();
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return CGridmateModule::GetClassObject(clsid, iid, object);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    return CServerRegistration(CGridmateModule::Path(), RegistrationScope::kMachine).Register();
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    return CServerRegistration(CGridmateModule::Path(), RegistrationScope::kMachine).Unregister();
}

// regsvr32 /i:user (per user) or /i (machine-wide); /u with either removes the registration.
extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    const CServerRegistration registration(CGridmateModule::Path(),
                                           gridmate::ScopeFromInstallCommandLine(commandLine));
    if (!install) {
        return registration.Unregister();
    }
    HRESULT hr = registration.Register();
    if (FAILED(hr)) {
        // Leave nothing half-written behind.
        registration.Unregister();
    }
    return hr;
}
