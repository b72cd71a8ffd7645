/*
 * Writes and removes the registry entries that make the module a COM in-process server and an
 * Excel add-in. Register runs the Connect class, the add-in key, each sink class and the type
 * library in that order and stops at the first failure, leaving earlier writes for the caller to
 * undo. Unregister runs every removal step regardless, keeps the first failure through
 * FirstFailure so that missing keys do not count, and then prunes shared parent keys left empty.
 * Class keys go below the scope's classes root, and the add-in key always goes below
 * HKEY_CURRENT_USER.
 */
#include "gridmate/core/addin/win/server_registration.h"

#include <utility>

#include "gridmate/core/automation/win/com_registration.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/resources/gridmate_idl.h"

namespace gridmate {

namespace {

using win::ClassesRoot;
using win::ClassesRootFor;
using win::GuidText;

// The versioned ProgID, which is also the CurVer target of the version-independent one below.
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect.1";
constexpr wchar_t kVersionIndependentProgId[] = L"Veltrum.Excel.Connect";
constexpr wchar_t kAddinName[] = L"Veltrum Excel Add-in";
constexpr wchar_t kAddinKey[] =
    L"Software\\Microsoft\\Office\\Excel\\Addins\\Veltrum.Excel.Connect";
// Created on the way to the add-in key when missing, so removed again when left empty.
constexpr const wchar_t* kAddinParents[] = {
    L"Software\\Microsoft\\Office\\Excel\\Addins",
    L"Software\\Microsoft\\Office\\Excel",
    L"Software\\Microsoft\\Office",
};
// Written as the add-in key's LoadBehavior DWORD.
constexpr DWORD kLoadAtStartup = 3;

// One class's registration; RegisterClass skips each optional part whose pointer is null, so
// ProgID keys appear only for a non-null progId or versionIndependentProgId.
struct ClassEntry {
    const CLSID* clsid;
    const wchar_t* name;
    const wchar_t* version;         // null: no Version key
    const wchar_t* threadingModel;  // null: no ThreadingModel value
    const wchar_t* progId;          // null: no ProgIDs
    const wchar_t* versionIndependentProgId;
};

// The only entry with ProgIDs, so it is the only one that gets ProgID keys and a CurVer.
const ClassEntry kConnectClass = {&CLSID_Connect, L"Connect Class", nullptr,
                                  L"Apartment",   kProgId,          kVersionIndependentProgId};
const ClassEntry kSinkClasses[] = {
    {&CLSID_ExcelEventImpl, L"ExcelEventImpl Class", L"1.0", nullptr, nullptr, nullptr},
    {&CLSID_UIDataShowEventImpl, L"UIDataShowEventsImpl Class", L"1.0", L"Apartment", nullptr,
     nullptr},
};

// Registry calls return Win32 codes; ERROR_ACCESS_DENIED (5) becomes 0x80070005, and ERROR_SUCCESS
// becomes S_OK.
HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// The two not-found results, 0x80070002 and 0x80070003, which removal treats as already done.
bool IsAbsent(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// Keeps the first failure of a sequence of steps that all run.
class FirstFailure {
  public:
    // Only the first real failure is kept; later failures and any not-found result are dropped, so
    // removing an absent registration still ends in S_OK.
    void Add(HRESULT hr) {
        if (SUCCEEDED(result_) && FAILED(hr) && !IsAbsent(hr)) {
            result_ = hr;
        }
    }
    HRESULT Result() const { return result_; }

  private:
    HRESULT result_ = S_OK;
};

// A registry location: a root key and the path of a key below it.
class RegistryWriter {
  public:
    explicit RegistryWriter(HKEY root) : root_(root) {}

    // Only the creation matters: the handle in key is opened with KEY_SET_VALUE and not used
    // further.
    HRESULT CreateKey(const std::wstring& path) const {
        win::UniqueRegistryKey key;
        return FromStatus(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_SET_VALUE, nullptr, key.Receive(), nullptr));
    }

    // name null: the key's unnamed value.
    HRESULT SetString(const std::wstring& path, const wchar_t* name,
                      const std::wstring& value) const {
        win::UniqueRegistryKey key;
        HRESULT hr =
            FromStatus(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, key.Receive(), nullptr));
        if (FAILED(hr)) {
            return hr;
        }
        // The byte count includes the terminating null: "1.0" is 3 characters, so (3 + 1) * 2 = 8
        // bytes.
        auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
        return FromStatus(RegSetValueExW(key.Get(), name, 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(value.c_str()), bytes));
    }

    HRESULT SetDword(const std::wstring& path, const wchar_t* name, DWORD value) const {
        win::UniqueRegistryKey key;
        HRESULT hr =
            FromStatus(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, key.Receive(), nullptr));
        if (FAILED(hr)) {
            return hr;
        }
        return FromStatus(RegSetValueExW(key.Get(), name, 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&value), sizeof(value)));
    }

    // The key with everything below it; a missing key is no failure.
    HRESULT DeleteTree(const std::wstring& path) const {
        // Both not-found codes are mapped, so a path whose parent is already gone also counts as
        // done.
        HRESULT hr = FromStatus(RegDeleteTreeW(root_, path.c_str()));
        return IsAbsent(hr) ? S_OK : hr;
    }

    // Removes a key that holds neither subkeys nor values; anything else stays as it is.
    void DeleteIfEmpty(const std::wstring& path) const { win::DeleteIfEmpty(root_, path); }

  private:
    HKEY root_;
};

// Each step runs only while every step before it succeeded, and the first failure is returned;
// keys already written stay for the caller to remove. The class key's unnamed value is the display
// name, InprocServer32's unnamed value is modulePath, and TypeLib names LIBID_GridmateLib for
// every class.
HRESULT RegisterClass(const ClassesRoot& classes, const ClassEntry& entry,
                      const std::wstring& modulePath) {
    RegistryWriter writer(classes.root);
    const std::wstring clsid = GuidText(*entry.clsid);
    const std::wstring key = classes.prefix + L"CLSID\\" + clsid;
    const std::wstring server = key + L"\\InprocServer32";

    // Creating the class key also creates CLSID below the classes prefix when it is missing, which
    // Unregister later prunes if it is left empty.
    HRESULT hr = writer.SetString(key, nullptr, entry.name);
    if (SUCCEEDED(hr) && entry.progId != nullptr) {
        hr = writer.SetString(key + L"\\ProgID", nullptr, entry.progId);
    }
    if (SUCCEEDED(hr) && entry.versionIndependentProgId != nullptr) {
        hr = writer.SetString(key + L"\\VersionIndependentProgID", nullptr,
                              entry.versionIndependentProgId);
    }
    if (SUCCEEDED(hr) && entry.version != nullptr) {
        hr = writer.SetString(key + L"\\Version", nullptr, entry.version);
    }
    if (SUCCEEDED(hr)) {
        hr = writer.CreateKey(key + L"\\Programmable");
    }
    if (SUCCEEDED(hr)) {
        hr = writer.SetString(key + L"\\TypeLib", nullptr, GuidText(LIBID_GridmateLib));
    }
    if (SUCCEEDED(hr)) {
        hr = writer.SetString(server, nullptr, modulePath);
    }
    if (SUCCEEDED(hr) && entry.threadingModel != nullptr) {
        hr = writer.SetString(server, L"ThreadingModel", entry.threadingModel);
    }
    // ProgID keys go at the top of the classes root, beside CLSID; each one names the class and
    // points back to its CLSID.
    if (SUCCEEDED(hr) && entry.progId != nullptr) {
        const std::wstring progId = classes.prefix + entry.progId;
        hr = writer.SetString(progId, nullptr, entry.name);
        if (SUCCEEDED(hr)) {
            hr = writer.SetString(progId + L"\\CLSID", nullptr, clsid);
        }
    }
    if (SUCCEEDED(hr) && entry.versionIndependentProgId != nullptr) {
        const std::wstring progId = classes.prefix + entry.versionIndependentProgId;
        hr = writer.SetString(progId, nullptr, entry.name);
        if (SUCCEEDED(hr)) {
            hr = writer.SetString(progId + L"\\CLSID", nullptr, clsid);
        }
        // CurVer links the version-independent ProgID to the versioned one, so it is written only
        // when both exist.
        if (SUCCEEDED(hr) && entry.progId != nullptr) {
            hr = writer.SetString(progId + L"\\CurVer", nullptr, entry.progId);
        }
    }
    return hr;
}

HRESULT UnregisterClass(const ClassesRoot& classes, const ClassEntry& entry) {
    RegistryWriter writer(classes.root);
    FirstFailure result;
    result.Add(writer.DeleteTree(classes.prefix + L"CLSID\\" + GuidText(*entry.clsid)));
    if (entry.progId != nullptr) {
        result.Add(writer.DeleteTree(classes.prefix + entry.progId));
    }
    if (entry.versionIndependentProgId != nullptr) {
        result.Add(writer.DeleteTree(classes.prefix + entry.versionIndependentProgId));
    }
    return result.Result();
}

// Three values go under the add-in key, stopping at the first failed write; RegCreateKeyExW
// creates the key and any missing Office parents on the way.
HRESULT RegisterAddin() {
    RegistryWriter writer(HKEY_CURRENT_USER);
    HRESULT hr = writer.SetString(kAddinKey, L"Description", kAddinName);
    if (SUCCEEDED(hr)) {
        hr = writer.SetString(kAddinKey, L"FriendlyName", kAddinName);
    }
    if (SUCCEEDED(hr)) {
        hr = writer.SetDword(kAddinKey, L"LoadBehavior", kLoadAtStartup);
    }
    return hr;
}

HRESULT UnregisterAddin() {
    RegistryWriter writer(HKEY_CURRENT_USER);
    HRESULT hr = writer.DeleteTree(kAddinKey);
    // The deepest parent comes first: Addins must be gone before Excel can be empty, and Excel
    // before Office.
    for (const wchar_t* parent : kAddinParents) {
        writer.DeleteIfEmpty(parent);
    }
    return hr;
}

}  // namespace

CServerRegistration::CServerRegistration(std::wstring modulePath, RegistrationScope scope)
    : modulePath_(std::move(modulePath)), scope_(scope) {}

// An empty module path gives E_INVALIDARG before any key is touched; Path returns empty when the
// module's path cannot be read.
HRESULT CServerRegistration::Register() const {
    if (modulePath_.empty()) {
        return E_INVALIDARG;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    HRESULT hr = RegisterClass(classes, kConnectClass, modulePath_);
    if (SUCCEEDED(hr)) {
        hr = RegisterAddin();
    }
    // Once hr has failed, the remaining sink classes are skipped rather than the loop being left.
    for (const ClassEntry& entry : kSinkClasses) {
        if (SUCCEEDED(hr)) {
            hr = RegisterClass(classes, entry, modulePath_);
        }
    }
    if (SUCCEEDED(hr)) {
        // This is the last step; its failure, like any earlier one, leaves the class and add-in
        // keys for DllInstall's Unregister to remove.
        hr = win::RegisterTypeLibrary(modulePath_, scope_);
    }
    return hr;
}

HRESULT CServerRegistration::Unregister() const {
    if (modulePath_.empty()) {
        return E_INVALIDARG;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    // Every step runs whatever the earlier ones returned, so a partial registration from a failed
    // Register is removed as far as possible.
    FirstFailure result;
    for (const ClassEntry& entry : kSinkClasses) {
        result.Add(UnregisterClass(classes, entry));
    }
    result.Add(win::UnregisterTypeLibrary(modulePath_, scope_));
    result.Add(UnregisterClass(classes, kConnectClass));
    result.Add(UnregisterAddin());

    // Keys made on the way to ours go when nothing else is left in them.
    RegistryWriter writer(classes.root);
    // Only these three shared parents are tried; by now the sink and Connect class keys are gone,
    // and Interface entries come from the type library's registration.
    for (const wchar_t* parent : {L"CLSID", L"TypeLib", L"Interface"}) {
        writer.DeleteIfEmpty(classes.prefix + parent);
    }
    return result.Result();
}

}  // namespace gridmate
