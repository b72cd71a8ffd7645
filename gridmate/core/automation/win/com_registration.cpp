#include "gridmate/core/automation/win/com_registration.h"

#include <oleauto.h>

#include <optional>
#include <vector>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"

// oleaut32 exports the per-user registration calls, but the mingw-w64 headers do not declare them.
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale,
                                      SYSKIND kind);

namespace gridmate::win {

namespace {

// Type library versions are written in hexadecimal under the TypeLib key.
std::wstring HexText(unsigned value) {
    std::wstring text;
    do {
        text.insert(text.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

bool KeyExists(HKEY root, const std::wstring& path) {
    UniqueRegistryKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

HRESULT LoadOwnTypeLib(const std::wstring& modulePath, ComPtr<ITypeLib>& library) {
    // REGKIND_NONE: registration is done by the caller, in the scope asked for.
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
    UniqueRegistryKey key_;
    bool active_ = false;
};

// The interfaces RegisterTypeLib writes keys for: dispatch interfaces, and interfaces marked dual
// or oleautomation.
std::vector<GUID> RegisteredInterfaces(ITypeLib* library) {
    std::vector<GUID> interfaces;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        ComPtr<ITypeInfo> info;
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
    UniqueRegistryKey interfaceRoot;
    if (RegOpenKeyExW(classes.root, (classes.prefix + L"Interface").c_str(), 0, access,
                      interfaceRoot.Receive()) == ERROR_SUCCESS) {
        RemoveOwnInterfaces(interfaceRoot.Get(), library, libraryId);
    }
    UniqueRegistryKey typeLibRoot;
    if (RegOpenKeyExW(classes.root, (classes.prefix + L"TypeLib").c_str(), 0, access,
                      typeLibRoot.Receive()) == ERROR_SUCCESS) {
        RegDeleteTreeW(typeLibRoot.Get(), (libraryId + L"\\" + version).c_str());
        // The library's key goes with its last version.
        DeleteIfEmpty(typeLibRoot.Get(), libraryId, KEY_WOW64_32KEY);
    }
}

}  // namespace

RegistrationScope ScopeFromInstallCommandLine(const wchar_t* commandLine) {
    if (commandLine != nullptr &&
        CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
        return RegistrationScope::kUser;
    }
    return RegistrationScope::kMachine;
}

ClassesRoot ClassesRootFor(RegistrationScope scope) {
    if (scope == RegistrationScope::kUser) {
        return {HKEY_CURRENT_USER, L"Software\\Classes\\"};
    }
    return {HKEY_CLASSES_ROOT, L""};
}

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    const int length = StringFromGUID2(guid, text, 40);
    return length > 1 ? std::wstring(text, static_cast<size_t>(length - 1)) : std::wstring();
}

void DeleteIfEmpty(HKEY root, const std::wstring& path, REGSAM view) {
    DWORD subkeys = 1;
    DWORD values = 1;
    {
        UniqueRegistryKey key;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.Receive()) != ERROR_SUCCESS ||
            RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return;
        }
    }
    if (subkeys == 0 && values == 0) {
        RegDeleteKeyExW(root, path.c_str(), view, 0);
    }
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadOwnTypeLib(modulePath, library);
    if (FAILED(hr)) {
        return hr;
    }
    std::wstring path = modulePath;  // the registration calls take a non-const string
    if (scope == RegistrationScope::kUser) {
        const ClassesRootOverride perUser;
        return RegisterTypeLibForUser(library.Get(), path.data(), nullptr);
    }
    return RegisterTypeLib(library.Get(), path.data(), nullptr);
}

HRESULT UnregisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
    ComPtr<ITypeLib> library;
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
    const std::wstring version = HexText(attr.wMajorVerNum) + L"." + HexText(attr.wMinorVerNum);
    if (KeyExists(classes.root,
                  classes.prefix + L"TypeLib\\" + GuidText(attr.guid) + L"\\" + version)) {
        if (scope == RegistrationScope::kUser) {
            const ClassesRootOverride perUser;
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
            UniqueRegistryKey interfaceRoot;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0,
                              KEY_READ | KEY_WRITE | DELETE | view,
                              interfaceRoot.Receive()) == ERROR_SUCCESS) {
                RemoveOwnInterfaces(interfaceRoot.Get(), library.Get(), GuidText(attr.guid));
            }
        }
        hr = S_OK;
    }
    RemoveFromOtherView(classes, library.Get(), attr, version);
    return hr;
}

}  // namespace gridmate::win
