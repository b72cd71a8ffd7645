#include "gridmate/core/addin/win/server_registration.h"

#include <oleauto.h>

#include <optional>
#include <utility>
#include <vector>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/resources/gridmate_idl.h"

// oleaut32 exports the per-user registration calls, but the mingw-w64 headers do not declare them.
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale,
                                      SYSKIND kind);

namespace gridmate {

namespace {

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
constexpr DWORD kLoadAtStartup = 3;

struct ClassEntry {
    const CLSID* clsid;
    const wchar_t* name;
    const wchar_t* version;         // null: no Version key
    const wchar_t* threadingModel;  // null: no ThreadingModel value
    const wchar_t* progId;          // null: no ProgIDs
    const wchar_t* versionIndependentProgId;
};

const ClassEntry kConnectClass = {&CLSID_Connect, L"Connect Class", nullptr,
                                  L"Apartment",   kProgId,          kVersionIndependentProgId};
const ClassEntry kSinkClasses[] = {
    {&CLSID_ExcelEventImpl, L"ExcelEventImpl Class", L"1.0", nullptr, nullptr, nullptr},
    {&CLSID_UIDataShowEventImpl, L"UIDataShowEventsImpl Class", L"1.0", L"Apartment", nullptr,
     nullptr},
};

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    int length = StringFromGUID2(guid, text, 40);
    return length > 1 ? std::wstring(text, static_cast<size_t>(length - 1)) : std::wstring();
}

// Type library versions are written in hexadecimal under the TypeLib key.
std::wstring HexText(unsigned value) {
    std::wstring text;
    do {
        text.insert(text.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

bool IsAbsent(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// Keeps the first failure of a sequence of steps that all run.
class FirstFailure {
  public:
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
        HRESULT hr = FromStatus(RegDeleteTreeW(root_, path.c_str()));
        return IsAbsent(hr) ? S_OK : hr;
    }

    bool Exists(const std::wstring& path) const {
        win::UniqueRegistryKey key;
        return RegOpenKeyExW(root_, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
    }

    // Removes a key that holds neither subkeys nor values; anything else stays as it is.
    void DeleteIfEmpty(const std::wstring& path) const {
        DWORD subkeys = 1;
        DWORD values = 1;
        {
            win::UniqueRegistryKey key;
            if (RegOpenKeyExW(root_, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS ||
                RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                return;
            }
        }
        if (subkeys == 0 && values == 0) {
            RegDeleteKeyW(root_, path.c_str());
        }
    }

  private:
    HKEY root_;
};

// Where the keys of HKEY_CLASSES_ROOT go in a scope.
struct ClassesRoot {
    HKEY root;
    std::wstring prefix;
};

ClassesRoot ClassesRootFor(RegistrationScope scope) {
    if (scope == RegistrationScope::kUser) {
        return {HKEY_CURRENT_USER, L"Software\\Classes\\"};
    }
    return {HKEY_CLASSES_ROOT, L""};
}

HRESULT RegisterClass(const ClassesRoot& classes, const ClassEntry& entry,
                      const std::wstring& modulePath) {
    RegistryWriter writer(classes.root);
    const std::wstring clsid = GuidText(*entry.clsid);
    const std::wstring key = classes.prefix + L"CLSID\\" + clsid;
    const std::wstring server = key + L"\\InprocServer32";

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
    for (const wchar_t* parent : kAddinParents) {
        writer.DeleteIfEmpty(parent);
    }
    return hr;
}

HRESULT LoadOwnTypeLib(const std::wstring& modulePath, win::ComPtr<ITypeLib>& library) {
    // REGKIND_NONE: registration is done below, in the scope asked for.
    return LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, library.Receive());
}

// Sends HKEY_CLASSES_ROOT to HKEY_CURRENT_USER\Software\Classes for as long as it lives, as
// per-user registration has always been done. RegisterTypeLibForUser does this itself on Windows;
// where it is a plain RegisterTypeLib (Wine), the override keeps it out of the machine's classes.
class ClassesRootOverride {
  public:
    ClassesRootOverride() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key_.Receive(),
                            nullptr) == ERROR_SUCCESS) {
            active_ = RegOverridePredefKey(HKEY_CLASSES_ROOT, key_.Get()) == ERROR_SUCCESS;
        }
    }
    ~ClassesRootOverride() {
        if (active_) {
            RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        }
    }
    ClassesRootOverride(const ClassesRootOverride&) = delete;
    ClassesRootOverride& operator=(const ClassesRootOverride&) = delete;

  private:
    win::UniqueRegistryKey key_;
    bool active_ = false;
};

HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
    win::ComPtr<ITypeLib> library;
    HRESULT hr = LoadOwnTypeLib(modulePath, library);
    if (FAILED(hr)) {
        return hr;
    }
    std::wstring path = modulePath;  // the registration calls take a non-const string
    if (scope == RegistrationScope::kUser) {
        ClassesRootOverride perUser;
        return RegisterTypeLibForUser(library.Get(), path.data(), nullptr);
    }
    return RegisterTypeLib(library.Get(), path.data(), nullptr);
}

// The interfaces RegisterTypeLib writes keys for: dispatch interfaces, and interfaces marked dual
// or oleautomation.
std::vector<GUID> RegisteredInterfaces(ITypeLib* library) {
    std::vector<GUID> interfaces;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        win::ComPtr<ITypeInfo> info;
        TYPEATTR* attr = nullptr;
        if (FAILED(library->GetTypeInfo(i, info.Receive())) || FAILED(info->GetTypeAttr(&attr))) {
            continue;
        }
        if (attr->typekind == TKIND_DISPATCH ||
            (attr->typekind == TKIND_INTERFACE &&
             (attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) != 0)) {
            interfaces.push_back(attr->guid);
        }
        info->ReleaseTypeAttr(attr);
    }
    return interfaces;
}

// Removes the library's interface keys below an Interface key, and only ours: an interface key
// goes only when it names our library.
void RemoveOwnInterfaces(HKEY interfaceRoot, ITypeLib* library, const std::wstring& libraryId) {
    for (const GUID& iid : RegisteredInterfaces(library)) {
        const std::wstring key = GuidText(iid);
        wchar_t owner[64] = {};
        DWORD size = sizeof(owner);
        if (RegGetValueW(interfaceRoot, (key + L"\\TypeLib").c_str(), nullptr, RRF_RT_REG_SZ,
                         nullptr, owner, &size) == ERROR_SUCCESS &&
            CompareStringOrdinal(owner, -1, libraryId.c_str(), -1, TRUE) == CSTR_EQUAL) {
            RegDeleteTreeW(interfaceRoot, key.c_str());
        }
    }
}

// The registration calls may also write the 32-bit registry view, which Wine keeps apart and its
// UnRegisterTypeLib leaves behind. Removes our interface and library keys there.
void RemoveFromOtherView(const ClassesRoot& classes, ITypeLib* library, const TLIBATTR& attr,
                         const std::wstring& version) {
    const std::wstring libraryId = GuidText(attr.guid);
    const REGSAM access = KEY_READ | KEY_WRITE | DELETE | KEY_WOW64_32KEY;
    win::UniqueRegistryKey interfaceRoot;
    if (RegOpenKeyExW(classes.root, (classes.prefix + L"Interface").c_str(), 0, access,
                      interfaceRoot.Receive()) == ERROR_SUCCESS) {
        RemoveOwnInterfaces(interfaceRoot.Get(), library, libraryId);
    }
    win::UniqueRegistryKey typeLibRoot;
    if (RegOpenKeyExW(classes.root, (classes.prefix + L"TypeLib").c_str(), 0, access,
                      typeLibRoot.Receive()) == ERROR_SUCCESS) {
        RegDeleteTreeW(typeLibRoot.Get(), (libraryId + L"\\" + version).c_str());
        // The library's key goes with its last version.
        win::UniqueRegistryKey libraryKey;
        DWORD subkeys = 1;
        DWORD values = 1;
        if (RegOpenKeyExW(typeLibRoot.Get(), libraryId.c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                          libraryKey.Receive()) == ERROR_SUCCESS &&
            RegQueryInfoKeyW(libraryKey.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                             nullptr, &values, nullptr, nullptr, nullptr,
                             nullptr) == ERROR_SUCCESS &&
            subkeys == 0 && values == 0) {
            libraryKey.Reset();
            RegDeleteKeyExW(typeLibRoot.Get(), libraryId.c_str(), KEY_WOW64_32KEY, 0);
        }
    }
}

HRESULT UnregisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
    win::ComPtr<ITypeLib> library;
    HRESULT hr = LoadOwnTypeLib(modulePath, library);
    if (FAILED(hr)) {
        return hr;
    }
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) {
        return hr;
    }
    const TLIBATTR attr = *attributes;
    library->ReleaseTLibAttr(attributes);

    const ClassesRoot classes = ClassesRootFor(scope);
    RegistryWriter writer(classes.root);
    const std::wstring version = HexText(attr.wMajorVerNum) + L"." + HexText(attr.wMinorVerNum);
    if (writer.Exists(classes.prefix + L"TypeLib\\" + GuidText(attr.guid) + L"\\" + version)) {
        if (scope == RegistrationScope::kUser) {
            ClassesRootOverride perUser;
            hr = UnRegisterTypeLibForUser(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum,
                                          attr.lcid, attr.syskind);
        } else {
            hr = UnRegisterTypeLib(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid,
                                   attr.syskind);
        }
    } else {
        // A registration cut short may have written interface keys without the library's key,
        // through which the system's unregistration finds them: they go here, from where the
        // registration call writes them (the classes root of the scope, in both views).
        std::optional<ClassesRootOverride> perUser;
        if (scope == RegistrationScope::kUser) {
            perUser.emplace();
        }
        for (const REGSAM view : {REGSAM{0}, REGSAM{KEY_WOW64_32KEY}}) {
            win::UniqueRegistryKey interfaceRoot;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0,
                              KEY_READ | KEY_WRITE | DELETE | view,
                              interfaceRoot.Receive()) == ERROR_SUCCESS) {
                RemoveOwnInterfaces(interfaceRoot.Get(), library.Get(), GuidText(attr.guid));
            }
        }
    }
    RemoveFromOtherView(classes, library.Get(), attr, version);
    return hr;
}

}  // namespace

RegistrationScope ScopeFromInstallCommandLine(const wchar_t* commandLine) {
    if (commandLine != nullptr &&
        CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
        return RegistrationScope::kUser;
    }
    return RegistrationScope::kMachine;
}

CServerRegistration::CServerRegistration(std::wstring modulePath, RegistrationScope scope)
    : modulePath_(std::move(modulePath)), scope_(scope) {}

HRESULT CServerRegistration::Register() const {
    if (modulePath_.empty()) {
        return E_INVALIDARG;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    HRESULT hr = RegisterClass(classes, kConnectClass, modulePath_);
    if (SUCCEEDED(hr)) {
        hr = RegisterAddin();
    }
    for (const ClassEntry& entry : kSinkClasses) {
        if (SUCCEEDED(hr)) {
            hr = RegisterClass(classes, entry, modulePath_);
        }
    }
    if (SUCCEEDED(hr)) {
        hr = RegisterTypeLibrary(modulePath_, scope_);
    }
    return hr;
}

HRESULT CServerRegistration::Unregister() const {
    if (modulePath_.empty()) {
        return E_INVALIDARG;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    FirstFailure result;
    for (const ClassEntry& entry : kSinkClasses) {
        result.Add(UnregisterClass(classes, entry));
    }
    result.Add(UnregisterTypeLibrary(modulePath_, scope_));
    result.Add(UnregisterClass(classes, kConnectClass));
    result.Add(UnregisterAddin());

    // Keys made on the way to ours go when nothing else is left in them.
    RegistryWriter writer(classes.root);
    for (const wchar_t* parent : {L"CLSID", L"TypeLib", L"Interface"}) {
        writer.DeleteIfEmpty(classes.prefix + parent);
    }
    return result.Result();
}

}  // namespace gridmate
