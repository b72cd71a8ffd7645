/*
 * Writes and removes the registry entries that make Cellpeek.dll usable through COM: the type
 * library, the control class and the property page class, all below the classes root that the
 * scope selects. Register goes type library, control, page, and stops at the first failed write,
 * leaving the earlier entries in place. Unregister attempts every removal, keeps the first failure
 * code, and then deletes any parent keys that were left empty. The helper functions wrap single
 * registry calls and return true or false.
 */
#include "cellpeek/win/cellpeek_registration.h"

#include <utility>

#include "cellpeek/resources/cellpeek_idl.h"
#include "cellpeek/resources/cellpeek_ids.h"
#include "cellpeek/win/cellpeek_module.h"
#include "gridmate/core/automation/win/com_registration.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::cellpeek {

namespace {

using win::ClassesRoot;
using win::ClassesRootFor;
using win::GuidText;

constexpr wchar_t kControlProgId[] = L"Cellpeek.CellpeekCtrl";
constexpr wchar_t kPropPageProgId[] = L"CELLPEEK.CellpeekPropPage.1";

// A length of 0 means there is no such string in the module, so the fallback text is used.
std::wstring ModuleString(UINT id, const wchar_t* fallback) {
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(CCellpeekModule::Handle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring(fallback);
}

// Either status means the key is not there, which counts as already removed.
bool IsAbsent(LSTATUS status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// RegCreateKeyExW also creates any missing keys on the path; a null name writes the key's default
// value.
bool SetString(HKEY root, const std::wstring& path, const wchar_t* name,
               const std::wstring& value) {
    win::UniqueRegistryKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The byte count includes the terminator: "Cellpeek" has 8 characters and gives 18 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

// Creates an empty key whose presence alone is the entry, as with Control.
bool CreateKey(HKEY root, const std::wstring& path) {
    win::UniqueRegistryKey key;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                           nullptr, key.Receive(), nullptr) == ERROR_SUCCESS;
}

// The key with everything below it; false only when it was there and could not be removed.
bool DeleteTree(HKEY root, const std::wstring& path) {
    const LSTATUS status = RegDeleteTreeW(root, path.c_str());
    return status == ERROR_SUCCESS || IsAbsent(status);
}

// The chain of && stops at the first failed write, so a failure leaves a partial entry that
// Unregister removes.
bool RegisterControlClass(const ClassesRoot& classes, const std::wstring& modulePath) {
    const HKEY root = classes.root;
    const std::wstring clsid = GuidText(CLSID_Cellpeek);
    const std::wstring key = classes.prefix + L"CLSID\\" + clsid;
    const std::wstring name = ModuleString(IDS_CELLPEEK_TYPE_NAME, L"Cellpeek Control");
    const std::wstring progId = classes.prefix + kControlProgId;
    return SetString(root, key, nullptr, name) &&
           SetString(root, key + L"\\InprocServer32", nullptr, modulePath) &&
           SetString(root, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
           SetString(root, key + L"\\ProgID", nullptr, kControlProgId) &&
           SetString(root, key + L"\\ToolboxBitmap32", nullptr,
                     modulePath + L", " + std::to_wstring(IDB_CELLPEEK)) &&
           SetString(root, key + L"\\MiscStatus", nullptr, L"0") &&
           SetString(root, key + L"\\MiscStatus\\1", nullptr, std::to_wstring(kMiscStatus)) &&
           CreateKey(root, key + L"\\Control") &&
           SetString(root, key + L"\\TypeLib", nullptr, GuidText(LIBID_CellpeekLib)) &&
           SetString(root, key + L"\\Version", nullptr, L"1.0") &&
           SetString(root, progId, nullptr, name) &&
           SetString(root, progId + L"\\CLSID", nullptr, clsid);
}

bool RegisterPropPageClass(const ClassesRoot& classes, const std::wstring& modulePath) {
    const HKEY root = classes.root;
    const std::wstring clsid = GuidText(CLSID_CellpeekPropPage);
    const std::wstring key = classes.prefix + L"CLSID\\" + clsid;
    const std::wstring name = ModuleString(IDS_PROPPAGE_TYPE_NAME, L"Cellpeek Property Page");
    const std::wstring progId = classes.prefix + kPropPageProgId;
    return SetString(root, key, nullptr, name) &&
           SetString(root, key + L"\\InprocServer32", nullptr, modulePath) &&
           SetString(root, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
           SetString(root, key + L"\\ProgID", nullptr, kPropPageProgId) &&
           SetString(root, progId, nullptr, name) &&
           SetString(root, progId + L"\\CLSID", nullptr, clsid);
}

// The delete is evaluated before "&& ok", so every key is tried even after an earlier failure.
bool UnregisterClasses(const ClassesRoot& classes) {
    bool ok = true;
    for (const std::wstring& key :
         {classes.prefix + L"CLSID\\" + GuidText(CLSID_Cellpeek), classes.prefix + kControlProgId,
          classes.prefix + L"CLSID\\" + GuidText(CLSID_CellpeekPropPage),
          classes.prefix + kPropPageProgId}) {
        ok = DeleteTree(classes.root, key) && ok;
    }
    return ok;
}

}  // namespace

CellpeekRegistration::CellpeekRegistration(std::wstring modulePath, RegistrationScope scope)
    : modulePath_(std::move(modulePath)), scope_(scope) {}

HRESULT CellpeekRegistration::Register() const {
    // An empty path is reported as a type library failure, since the library is read from the
    // module.
    if (modulePath_.empty()) {
        return kTypeLibraryFailed;
    }
    if (FAILED(win::RegisterTypeLibrary(modulePath_, scope_))) {
        return kTypeLibraryFailed;
    }
    // The class keys are written only after the type library has been registered.
    const ClassesRoot classes = ClassesRootFor(scope_);
    if (!RegisterControlClass(classes, modulePath_) ||
        !RegisterPropPageClass(classes, modulePath_)) {
        return kClassFailed;
    }
    return S_OK;
}

HRESULT CellpeekRegistration::Unregister() const {
    if (modulePath_.empty()) {
        return kTypeLibraryFailed;
    }
    HRESULT result = S_OK;
    // A failure here does not stop the removal of the class keys.
    if (FAILED(win::UnregisterTypeLibrary(modulePath_, scope_))) {
        result = kTypeLibraryFailed;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    // Only the first failure is reported; a class failure does not replace a type library failure.
    if (!UnregisterClasses(classes) && SUCCEEDED(result)) {
        result = kClassFailed;
    }
    // Keys made on the way to ours go when nothing else is left in them.
    for (const wchar_t* parent : {L"CLSID", L"TypeLib", L"Interface"}) {
        // Each result is ignored: a parent that still holds other keys stays.
        win::DeleteIfEmpty(classes.root, classes.prefix + parent);
    }
    return result;
}

}  // namespace gridmate::cellpeek
