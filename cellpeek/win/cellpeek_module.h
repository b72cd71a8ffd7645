// The Cellpeek module: its handle and path, the count of live objects and locks that keeps it
// loaded, its class objects, where its settings live, and its language library.
#pragma once

#include <windows.h>

#include <string>

#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::cellpeek {

class CCellpeekModule {
  public:
    static HMODULE Handle();
    // The module's full path; empty when it cannot be read.
    static std::wstring Path();
    // The module file's base name ("Cellpeek" for Cellpeek.dll).
    static std::wstring BaseName();
    // The per-user settings key of the module, below HKEY_CURRENT_USER:
    // Software\Veltrum\Excel\<base name>.
    static std::wstring SettingsKey();

    // Live objects and server locks; the module may unload when both are 0.
    static void ObjectCreated();
    static void ObjectDestroyed();
    static void Lock(bool lock);
    static HRESULT CanUnloadNow();

    static HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
};

// A member of every COM object of the module: the module stays while the object lives.
class ModuleReference {
  public:
    ModuleReference() { CCellpeekModule::ObjectCreated(); }
    ~ModuleReference() { CCellpeekModule::ObjectDestroyed(); }
    ModuleReference(const ModuleReference&) = delete;
    ModuleReference& operator=(const ModuleReference&) = delete;
};

// The language library for the thread's locale: <module folder>\<base name><language>.dll, where
// the language is the locale's three-letter abbreviated name (CellpeekENU.dll, CellpeekDEU.dll).
// Loaded as a data file (its resources only, no code of it runs); empty when there is none.
win::UniqueLibrary LoadLanguageLibrary();

}  // namespace gridmate::cellpeek
