// Entry points of Cellpeek.dll, the in-process server of the Data Pane's control.
#include <windows.h>

#include <objbase.h>

#include "cellpeek/win/cellpeek_module.h"
#include "cellpeek/win/cellpeek_registration.h"
#include "shared/win/scintilla_library.h"

using gridmate::cellpeek::CCellpeekModule;
using gridmate::cellpeek::CellpeekRegistration;
using gridmate::cellpeek::RegistrationScope;
using gridmate::win::ScintillaLibrary;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Not while an editor window of ours exists, whatever the counts say.
extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return ScintillaLibrary::CanUnloadNow(&CCellpeekModule::CanUnloadNow);
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return CCellpeekModule::GetClassObject(clsid, iid, object);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    return CellpeekRegistration(CCellpeekModule::Path(), RegistrationScope::kMachine).Register();
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    return CellpeekRegistration(CCellpeekModule::Path(), RegistrationScope::kMachine).Unregister();
}

// regsvr32 /i:user (per user) or /i (machine-wide); /u with either removes the registration.
extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    const CellpeekRegistration registration(
        CCellpeekModule::Path(), gridmate::win::ScopeFromInstallCommandLine(commandLine));
    if (!install) {
        return registration.Unregister();
    }
    const HRESULT hr = registration.Register();
    if (FAILED(hr)) {
        // Leave nothing half-written behind.
        registration.Unregister();
    }
    return hr;
}
