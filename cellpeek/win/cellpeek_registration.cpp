#include "cellpeek/win/cellpeek_registration.h"

#include <oleauto.h>

#include <optional>
#include <utility>
#include <vector>

#include "cellpeek/resources/cellpeek_idl.h"
#include "cellpeek/resources/cellpeek_ids.h"
#include "cellpeek/win/cellpeek_module.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"

// oleaut32 exports the per-user registration calls, but the mingw-w64 headers do not declare them.
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale,
                                      SYSKIND kind);

namespace gridmate::cellpeek {

namespace {

constexpr wchar_t kControlProgId[] = L"Cellpeek.CellpeekCtrl";
constexpr wchar_t kPropPageProgId[] = L"CELLPEEK.CellpeekPropPage.1";

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    const int length = StringFromGUID2(guid, text, 40);
    return length > 1 ? std::wstring(text, static_cast<size_t>(length - 1)) : std::wstring();
}

std::wstring HexText(unsigned value) {
    std::wstring text;
    do {
        text.insert(text.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

std::wstring ModuleString(UINT id, const wchar_t* fallback) {
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(CCellpeekModule::Handle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring(fallback);
}

bool IsAbsent(LSTATUS status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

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

bool SetString(HKEY root, const std::wstring& path, const wchar_t* name,
               const std::wstring& value) {
    win::UniqueRegistryKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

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

bool KeyExists(HKEY root, const std::wstring& path) {
    win::UniqueRegistryKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

// Removes a key that holds neither subkeys nor values.
void DeleteIfEmpty(HKEY root, const std::wstring& path, REGSAM view = 0) {
    DWORD subkeys = 1;
    DWORD values = 1;
    {
        win::UniqueRegistryKey key;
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

// Sends HKEY_CLASSES_ROOT to HKEY_CURRENT_USER\Software\Classes while it lives, as per-user
// registration has always been done: RegisterTypeLibForUser does this itself on Windows, and where
// it is a plain RegisterTypeLib (Wine) the override keeps it out of the machine's classes.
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

HRESULT LoadOwnTypeLib(const std::wstring& modulePath, win::ComPtr<ITypeLib>& library) {
    // REGKIND_NONE: registration is done below, in the scope asked for.
    return LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, library.Receive());
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
    win::ComPtr<ITypeLib> library;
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

// The interfaces RegisterTypeLib writes keys for: here the two dispatch interfaces.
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

// Removes our interface keys below an Interface key: only those that name our library.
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

// The registration calls may also write the 32-bit view of the registry, which Wine keeps apart
// and its unregistration leaves behind: our interface and library keys there go too.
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
        DeleteIfEmpty(typeLibRoot.Get(), libraryId, KEY_WOW64_32KEY);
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
        // through which the system's unregistration finds them: they go here.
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
        hr = S_OK;
    }
    RemoveFromOtherView(classes, library.Get(), attr, version);
    return hr;
}

}  // namespace

RegistrationScope ScopeFromCommandLine(const wchar_t* commandLine) {
    if (commandLine != nullptr &&
        CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
        return RegistrationScope::kUser;
    }
    return RegistrationScope::kMachine;
}

CellpeekRegistration::CellpeekRegistration(std::wstring modulePath, RegistrationScope scope)
    : modulePath_(std::move(modulePath)), scope_(scope) {}

HRESULT CellpeekRegistration::Register() const {
    if (modulePath_.empty()) {
        return kTypeLibraryFailed;
    }
    if (FAILED(RegisterTypeLibrary(modulePath_, scope_))) {
        return kTypeLibraryFailed;
    }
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
    if (FAILED(UnregisterTypeLibrary(modulePath_, scope_))) {
        result = kTypeLibraryFailed;
    }
    const ClassesRoot classes = ClassesRootFor(scope_);
    if (!UnregisterClasses(classes) && SUCCEEDED(result)) {
        result = kClassFailed;
    }
    // Keys made on the way to ours go when nothing else is left in them.
    for (const wchar_t* parent : {L"CLSID", L"TypeLib", L"Interface"}) {
        DeleteIfEmpty(classes.root, classes.prefix + parent);
    }
    return result;
}

}  // namespace gridmate::cellpeek
