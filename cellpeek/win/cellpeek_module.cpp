/*
 * Keeps two atomic counters, live objects and server locks, that CanUnloadNow checks, and hands
 * out two class factories that make the control or its property page through their CreateInstance
 * functions. ModuleReference members move the object count and IClassFactory::LockServer moves the
 * lock count, so every increment needs a matching decrement before the module reports itself
 * unloadable. Path, BaseName, SettingsKey and LoadLanguageLibrary all derive from the module's
 * file path, so renaming the DLL changes the settings key and the language library looked for.
 */
#include "cellpeek/win/cellpeek_module.h"

#include <atomic>

#include "cellpeek/resources/cellpeek_idl.h"
#include "cellpeek/win/cellpeek_ctrl.h"
#include "cellpeek/win/cellpeek_prop_page.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::cellpeek {

namespace {

// Moved only by ObjectCreated and ObjectDestroyed; g_locks only by Lock. CanUnloadNow gives S_OK
// only when both read 0.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

using CreateFunction = HRESULT (*)(REFIID iid, void** object);

// COM objects are destroyed through Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A class object lives as long as the module; LockServer holds the module, as COM expects.
class CClassObject final
    : public win::StaticComObject<win::Implements<IClassFactory, &IID_IClassFactory>> {
  public:
    explicit CClassObject(CreateFunction create) : create_(create) {}
    ~CClassObject() override = default;

    // The out pointer is cleared before any check, so the caller sees null on every failure;
    // creation and the interface query are left to create_.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return create_(iid, object);
    }
    // Each LockServer(TRUE) must be matched by a LockServer(FALSE), or g_locks never returns to 0
    // and CanUnloadNow keeps answering S_FALSE.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        CCellpeekModule::Lock(lock != FALSE);
        return S_OK;
    }

  private:
    CreateFunction create_;
};
#pragma GCC diagnostic pop

}  // namespace

HMODULE CCellpeekModule::Handle() {
    return win::ThisModule();
}

std::wstring CCellpeekModule::Path() {
    return win::ModulePath(Handle());
}

// Example: "C:\x\Cellpeek.dll" gives "Cellpeek.dll" after the last separator, then "Cellpeek"
// before the last dot. "a.b.dll" gives "a.b", and a name without a dot stays whole.
std::wstring CCellpeekModule::BaseName() {
    const std::wstring path = Path();
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) {
        name.resize(dot);
    }
    // An empty path, or a file named just ".dll", leaves nothing, so the fixed name is used
    // instead.
    return name.empty() ? std::wstring(L"Cellpeek") : name;
}

std::wstring CCellpeekModule::SettingsKey() {
    return L"Software\\Veltrum\\Excel\\" + BaseName();
}

void CCellpeekModule::ObjectCreated() {
    g_objects.fetch_add(1);
}

void CCellpeekModule::ObjectDestroyed() {
    g_objects.fetch_sub(1);
}

void CCellpeekModule::Lock(bool lock) {
    if (lock) {
        g_locks.fetch_add(1);
    } else {
        g_locks.fetch_sub(1);
    }
}

HRESULT CCellpeekModule::CanUnloadNow() {
    return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE;
}

HRESULT CCellpeekModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Function statics, built on the first call and kept for the life of the process; every
    // request for a class gets the same factory.
    static CClassObject control(&CCellpeekCtrl::CreateInstance);
    static CClassObject propertyPage(&CCellpeekPropPage::CreateInstance);
    if (IsEqualCLSID(clsid, CLSID_Cellpeek)) {
        return control.QueryInterface(iid, object);
    }
    if (IsEqualCLSID(clsid, CLSID_CellpeekPropPage)) {
        return propertyPage.QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Example: module C:\x\Cellpeek.dll and locale abbreviation ENU give C:\x\CellpeekENU.dll. Every
// failure returns an empty library rather than an error.
win::UniqueLibrary LoadLanguageLibrary() {
    wchar_t language[16] = {};
    // The abbreviation has to fit 16 characters; a failed lookup means no language library.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_SABBREVLANGNAME, language, 16) <= 0) {
        return {};
    }
    const std::wstring path = CCellpeekModule::Path();
    const std::size_t slash = path.find_last_of(L"\\/");
    // A path without a separator has no folder to look in.
    if (slash == std::wstring::npos) {
        return {};
    }
    const std::wstring library =
        path.substr(0, slash + 1) + CCellpeekModule::BaseName() + language + L".dll";
    // Checking for the file first means a missing translation never reaches LoadLibraryExW.
    if (GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    return win::UniqueLibrary(LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

}  // namespace gridmate::cellpeek
