// A DLL for the settings tests: its code finds its own module, not the program that loaded it.
#include <windows.h>

#include <cstring>
#include <string>

#include "gridmate/core/settings/win/registry_settings_backend.h"

// Copies the settings path this module would use into buffer; returns its length, or -1 when it
// does not fit or there is none.
extern "C" __declspec(dllexport) int GmSettingsProbePath(char16_t* buffer, int capacity) {
    const auto backend = gridmate::CRegistrySettingsBackend::ForModule(u"Veltrum\\Excel");
    if (!backend || capacity < 0 || backend->Path().size() >= static_cast<std::size_t>(capacity)) {
        return -1;
    }
    const std::u16string& path = backend->Path();
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return static_cast<int>(path.size());
}
