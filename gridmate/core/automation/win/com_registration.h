// What the self-registration of our COM modules (Gridmate.dll, Cellpeek.dll) shares: the scope and
// where it puts the classes' keys, and the registration and removal of the module's type library.
#pragma once

#include <windows.h>

#include <string>

namespace gridmate::win {

enum class RegistrationScope { kMachine, kUser };

// DllInstall's command line: per user exactly when it is "user" in any letter case.
RegistrationScope ScopeFromInstallCommandLine(const wchar_t* commandLine);

// Where the keys of HKEY_CLASSES_ROOT go in a scope: the root key and the path below it, which
// ends in a backslash when it is not empty.
struct ClassesRoot {
    HKEY root;
    std::wstring prefix;
};

ClassesRoot ClassesRootFor(RegistrationScope scope);

// The registry form of a GUID, "{...}"; empty when it cannot be written.
std::wstring GuidText(REFGUID guid);

// Removes a key that holds neither subkeys nor values; anything else stays as it is. view is
// KEY_WOW64_32KEY or KEY_WOW64_64KEY for a key of that registry view.
void DeleteIfEmpty(HKEY root, const std::wstring& path, REGSAM view = 0);

// The type library in the module at modulePath: with RegisterTypeLib, or RegisterTypeLibForUser
// per user (its keys below HKEY_CURRENT_USER\Software\Classes also where the system's call is a
// plain RegisterTypeLib).
HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope);

// Removes the library's keys and its interfaces' keys in the scope, in both registry views; only
// interface keys that name our library go. A library that is not registered is no failure.
HRESULT UnregisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope);

}  // namespace gridmate::win
