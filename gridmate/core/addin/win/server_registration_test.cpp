// Registration of Gridmate.dll through its exports, as regsvr32 and the installer run it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/win/unique_handle.h"

namespace {

using gridmate::win::UniqueLibrary;
using UniqueKey = gridmate::win::UniqueRegistryKey;

// Identifiers the test looks for in the registry; they have to match what the module registers.
constexpr wchar_t kConnectClsid[] = L"{42F0BF60-2590-4458-BAFA-3C67EF936B84}";
constexpr wchar_t kExcelEventClsid[] = L"{32ACC071-2A6B-4F6F-912B-C7A40BA081F6}";
constexpr wchar_t kDataShowEventClsid[] = L"{17A2DD1B-E34A-4122-A40F-F943D72F7304}";
// An interface key that is expected under Interface after install; the class steps write no
// Interface keys, so it comes from the type library's registration.
constexpr wchar_t kRibbonCallbackIid[] = L"{42F0BF60-2590-4458-BAFA-3C67EF936B85}";
constexpr wchar_t kLibId[] = L"{915D04EF-23F2-4BFC-BAAD-E1741A0390FA}";
constexpr wchar_t kAddinKey[] =
    L"Software\\Microsoft\\Office\\Excel\\Addins\\Veltrum.Excel.Connect";

// Returns an empty UniqueKey when the key cannot be opened for reading, which KeyExists and
// StringValue treat as absent.
UniqueKey OpenKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    return UniqueKey(key);
}

bool KeyExists(HKEY root, const std::wstring& path) {
    return static_cast<bool>(OpenKey(root, path));
}

// A value as text; "<absent>" when it cannot be read.
std::wstring StringValue(HKEY root, const std::wstring& path, const wchar_t* name) {
    UniqueKey key = OpenKey(root, path);
    if (!key) {
        return L"<absent>";
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size in bytes; a value of any type
    // other than REG_SZ also counts as absent.
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return L"<absent>";
    }
    // The size is in bytes, so "Apartment" stored with its null, which is 20 bytes, gives 10
    // characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                     &size);
    // The stored terminator lands in the string, so trailing nulls are stripped before comparing.
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return text;
}

// Every key and value below a key, one line each, so that two snapshots compare as sets.
void Snapshot(HKEY key, const std::wstring& path, std::set<std::wstring>& lines) {
    // The key's own path is a line too, so an empty key that is left behind still shows up in a
    // difference.
    lines.insert(path);
    // The name buffer is sized for the longest value name the registry allows and is reused for
    // subkey names; both buffers serve every loop of one call.
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(65536);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(),
                          &dataSize) != ERROR_SUCCESS) {
            break;
        }
        // Each value becomes one line of path, name, type number and data as hex; ThreadingModel =
        // "A" would read "<path> : ThreadingModel = 1:41000000", since REG_SZ is 1 and the bytes
        // are 41 00 00 00.
        std::wstring line = path + L" : " + std::wstring(name.data(), nameLength) + L" = " +
                            std::to_wstring(type) + L":";
        // The high nibble comes first, then the low one, so byte 0x4f becomes "4f".
        for (DWORD b = 0; b < dataSize; ++b) {
            line += L"0123456789abcdef"[data[b] >> 4];
            line += L"0123456789abcdef"[data[b] & 15];
        }
        lines.insert(std::move(line));
    }
    // Subkey names are gathered first and the children are opened afterwards, each recursion with
    // its own buffers.
    std::vector<std::wstring> subkeys;
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        subkeys.emplace_back(name.data(), nameLength);
    }
    for (const std::wstring& subkey : subkeys) {
        HKEY child = nullptr;
        // Subkeys that cannot be opened for reading are left out of the snapshot.
        if (RegOpenKeyExW(key, subkey.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            UniqueKey owned(child);
            Snapshot(child, path + L"\\" + subkey, lines);
        }
    }
}

// The parts of the registry registration may touch.
std::set<std::wstring> RegistrySnapshot() {
    std::set<std::wstring> lines;
    // HKCU and HKLM Software\Classes cover both class roots, per user and machine-wide; HKCU
    // Software\Microsoft covers the add-in key and its Office parents.
    const struct {
        HKEY root;
        const wchar_t* rootName;
        const wchar_t* path;
    } places[] = {
        {HKEY_CURRENT_USER, L"HKCU", L"Software\\Classes"},
        {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Classes"},
        {HKEY_CURRENT_USER, L"HKCU", L"Software\\Microsoft"},
    };
    for (const auto& place : places) {
        UniqueKey key = OpenKey(place.root, place.path);
        // A root that does not exist contributes nothing.
        if (key) {
            Snapshot(key.Get(), std::wstring(place.rootName) + L"\\" + place.path, lines);
        }
    }
    return lines;
}

// Gives the lines of a that are missing from b, in a's sorted order, for the failure messages.
std::vector<std::wstring> Difference(const std::set<std::wstring>& a,
                                     const std::set<std::wstring>& b) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : a) {
        if (b.count(line) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

std::string Narrow(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) {
        out += std::string(line.begin(), line.end()) + "\n";
    }
    return out;
}

class ServerRegistration : public testing::Test {
  protected:
    using InstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);
    using RegisterFunction = HRESULT(WINAPI*)();

    // Loads the module by name through the normal DLL search order, then resolves the three
    // exports the tests call.
    void SetUp() override {
        module_.Reset(LoadLibraryW(L"Gridmate.dll"));
        ASSERT_TRUE(module_);
        // Exports are found by their undecorated names; the cast goes through void* from FARPROC
        // to the typed pointer.
        install_ = reinterpret_cast<InstallFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "DllInstall")));
        register_ = reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "DllRegisterServer")));
        unregister_ = reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "DllUnregisterServer")));
        ASSERT_NE(install_, nullptr);
        ASSERT_NE(register_, nullptr);
        ASSERT_NE(unregister_, nullptr);
        // GetModuleFileNameW returns the length written, so the string is cut to it; this is the
        // path the registration puts in InprocServer32.
        std::wstring path(MAX_PATH, L'\0');
        path.resize(GetModuleFileNameW(module_.Get(), path.data(), MAX_PATH));
        modulePath_ = path;
    }

    UniqueLibrary module_;
    InstallFunction install_ = nullptr;
    RegisterFunction register_ = nullptr;
    RegisterFunction unregister_ = nullptr;
    std::wstring modulePath_;
};

struct InstallCase {
    const wchar_t* commandLine;
    bool perUser;
};

// Runs the same install and uninstall for each command line listed below.
class InstallScope : public ServerRegistration, public testing::WithParamInterface<InstallCase> {};

TEST_P(InstallScope, RegistersInOneScopeAndUnregistersWithoutTrace) {
    const InstallCase& param = GetParam();
    // The snapshot is taken before install, so the check at the end covers every key and value
    // that install and uninstall touch in the three places read.
    const std::set<std::wstring> before = RegistrySnapshot();

    // TRUE installs; the command line alone picks the scope.
    ASSERT_EQ(install_(TRUE, param.commandLine), S_OK);

    // Where HKEY_CLASSES_ROOT's keys went, and where they must not be.
    HKEY used = param.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY unused = param.perUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // Each key has to be in the chosen scope's Software\Classes and not in the other one.
    for (const std::wstring& key : {
             std::wstring(L"Software\\Classes\\CLSID\\") + kConnectClsid,
             std::wstring(L"Software\\Classes\\CLSID\\") + kExcelEventClsid,
             std::wstring(L"Software\\Classes\\CLSID\\") + kDataShowEventClsid,
             std::wstring(L"Software\\Classes\\Veltrum.Excel.Connect"),
             std::wstring(L"Software\\Classes\\Veltrum.Excel.Connect.1"),
             std::wstring(L"Software\\Classes\\TypeLib\\") + kLibId,
             std::wstring(L"Software\\Classes\\Interface\\") + kRibbonCallbackIid,
         }) {
        EXPECT_TRUE(KeyExists(used, key)) << std::string(key.begin(), key.end());
        EXPECT_FALSE(KeyExists(unused, key)) << std::string(key.begin(), key.end());
    }
    // Excel reads its add-ins per user, whatever the scope of the classes.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kAddinKey));

    // FALSE uninstalls with the same command line, and so with the same scope.
    ASSERT_EQ(install_(FALSE, param.commandLine), S_OK);
    const std::set<std::wstring> after = RegistrySnapshot();
    // The sets are compared whole: any line added or lost, including an emptied parent key left in
    // place, fails the test, and both differences are printed.
    EXPECT_TRUE(before == after) << "left behind:\n"
                                 << Narrow(Difference(after, before)) << "removed:\n"
                                 << Narrow(Difference(before, after));
}

// By these cases only "user" in any letter case selects per-user registration: "USER" and "User"
// do, while "user " with its trailing space, "username" and the empty string fall back to
// machine-wide.
INSTANTIATE_TEST_SUITE_P(CommandLines, InstallScope,
                         testing::Values(InstallCase{L"user", true}, InstallCase{L"USER", true},
                                         InstallCase{L"User", true}, InstallCase{L"user ", false},
                                         InstallCase{L"username", false}, InstallCase{L"", false}));

TEST_F(ServerRegistration, WritesTheClassProgIdAndAddinKeys) {
    // Per user, so the values are read below HKEY_CURRENT_USER.
    ASSERT_EQ(install_(TRUE, L"user"), S_OK);
    const HKEY root = HKEY_CURRENT_USER;
    const std::wstring classes = L"Software\\Classes\\";
    const std::wstring connect = classes + L"CLSID\\" + kConnectClsid;
    const std::wstring excelEvent = classes + L"CLSID\\" + kExcelEventClsid;
    const std::wstring dataShowEvent = classes + L"CLSID\\" + kDataShowEventClsid;

    // Unnamed values are given with a null name; "<absent>" marks a value that must not exist,
    // here ExcelEventImpl's ThreadingModel.
    const struct {
        std::wstring key;
        const wchar_t* name;
        std::wstring expected;
    } values[] = {
        {classes + L"Veltrum.Excel.Connect.1\\CLSID", nullptr, kConnectClsid},
        {classes + L"Veltrum.Excel.Connect\\CLSID", nullptr, kConnectClsid},
        {classes + L"Veltrum.Excel.Connect\\CurVer", nullptr, L"Veltrum.Excel.Connect.1"},
        {connect, nullptr, L"Connect Class"},
        {connect + L"\\ProgID", nullptr, L"Veltrum.Excel.Connect.1"},
        {connect + L"\\VersionIndependentProgID", nullptr, L"Veltrum.Excel.Connect"},
        {connect + L"\\TypeLib", nullptr, kLibId},
        {connect + L"\\InprocServer32", nullptr, modulePath_},
        {connect + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {excelEvent, nullptr, L"ExcelEventImpl Class"},
        {excelEvent + L"\\Version", nullptr, L"1.0"},
        {excelEvent + L"\\TypeLib", nullptr, kLibId},
        {excelEvent + L"\\InprocServer32", nullptr, modulePath_},
        {excelEvent + L"\\InprocServer32", L"ThreadingModel", L"<absent>"},
        {dataShowEvent, nullptr, L"UIDataShowEventsImpl Class"},
        {dataShowEvent + L"\\Version", nullptr, L"1.0"},
        {dataShowEvent + L"\\TypeLib", nullptr, kLibId},
        {dataShowEvent + L"\\InprocServer32", nullptr, modulePath_},
        {dataShowEvent + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {kAddinKey, L"Description", L"Veltrum Excel Add-in"},
        {kAddinKey, L"FriendlyName", L"Veltrum Excel Add-in"},
    };
    for (const auto& value : values) {
        EXPECT_EQ(StringValue(root, value.key, value.name), value.expected)
            << std::string(value.key.begin(), value.key.end());
    }
    // Programmable holds nothing, so only its existence is checked.
    for (const std::wstring& key : {connect, excelEvent, dataShowEvent}) {
        EXPECT_TRUE(KeyExists(root, key + L"\\Programmable"));
    }

    // LoadBehavior is a DWORD, which StringValue would report as absent, so it is read directly.
    UniqueKey addin = OpenKey(root, kAddinKey);
    ASSERT_TRUE(addin);
    DWORD type = 0;
    DWORD loadBehavior = 0;
    DWORD size = sizeof(loadBehavior);
    ASSERT_EQ(RegQueryValueExW(addin.Get(), L"LoadBehavior", nullptr, &type,
                               reinterpret_cast<BYTE*>(&loadBehavior), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(loadBehavior, 3u);

    // Removes the per-user registration so that later tests start from the same registry.
    EXPECT_EQ(install_(FALSE, L"user"), S_OK);
}

// A step of DllInstall that fails part way makes it take back what the steps before it wrote.
// A volatile key where one of the registration's keys goes makes that step fail: a volatile key
// cannot hold the lasting subkeys the step writes below it (ERROR_CHILD_MUST_BE_VOLATILE).
TEST_F(ServerRegistration, AStepThatFailsPartWayLeavesNothingOfTheRegistration) {
    // Each case puts a volatile key where one step writes, either a sink class key or the type
    // library key, and expects DllInstall to fail and roll back.
    const struct {
        const char* step;
        const wchar_t* commandLine;
        HKEY classesRoot;
        std::wstring blocked;  // below the classes root
        HRESULT failure;       // 0: any failure (the type library call reports its own)
    } cases[] = {
        {"the event sink class, per user", L"user", HKEY_CURRENT_USER,
         std::wstring(L"CLSID\\") + kExcelEventClsid,
         HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE)},
        {"the type library, per user", L"user", HKEY_CURRENT_USER,
         std::wstring(L"TypeLib\\") + kLibId, 0},
        {"the type library, machine-wide", L"", HKEY_LOCAL_MACHINE,
         std::wstring(L"TypeLib\\") + kLibId, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::set<std::wstring> before = RegistrySnapshot();
        const std::wstring blocked = L"Software\\Classes\\" + c.blocked;
        // The blocked key's parent is an ordinary key, as it would be on a used machine.
        const std::wstring parent = blocked.substr(0, blocked.find_last_of(L'\\'));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(c.classesRoot, parent.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        UniqueKey parentKey(key);
        ASSERT_EQ(RegCreateKeyExW(c.classesRoot, blocked.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_READ, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        UniqueKey blockedKey(key);

        // Expected to fail at the blocked step and, inside DllInstall, to undo the steps before
        // it.
        const HRESULT hr = install_(TRUE, c.commandLine);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        // The sink class case checks the exact code: FromStatus turns ERROR_CHILD_MUST_BE_VOLATILE
        // into its HRESULT.
        if (c.failure != 0) {
            EXPECT_EQ(hr, c.failure);
        }

        // Both handles are closed before the delete.
        blockedKey.Reset();
        parentKey.Reset();
        // The blocked key is the test's own: it goes before comparing, unless the rollback took it.
        RegDeleteKeyW(c.classesRoot, blocked.c_str());
        // If the parent created above was new, the rollback is expected to remove it, since
        // Unregister prunes an empty CLSID or TypeLib key.
        const std::set<std::wstring> after = RegistrySnapshot();
        EXPECT_TRUE(before == after) << "left behind:\n"
                                     << Narrow(Difference(after, before)) << "removed:\n"
                                     << Narrow(Difference(before, after));
        install_(FALSE, c.commandLine);  // whatever a failure above left
    }
}

// DllRegisterServer always uses the machine scope, so its class key has to appear below
// HKEY_LOCAL_MACHINE\Software\Classes.
TEST_F(ServerRegistration, RegisterServerIsMachineWideAndUnregisterRemovesIt) {
    const std::set<std::wstring> before = RegistrySnapshot();
    ASSERT_EQ(register_(), S_OK);
    EXPECT_TRUE(
        KeyExists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\CLSID\\") + kConnectClsid));
    ASSERT_EQ(unregister_(), S_OK);
    // The comparison also covers the add-in key area below HKEY_CURRENT_USER, which the
    // machine-wide registration writes as well.
    EXPECT_TRUE(before == RegistrySnapshot());
}

// Nothing is registered here, so every removal meets missing keys; DeleteTree and FirstFailure
// count those as success, and both exports give S_OK.
TEST_F(ServerRegistration, UnregisteringWhatIsNotRegisteredChangesNothing) {
    const std::set<std::wstring> before = RegistrySnapshot();
    EXPECT_EQ(install_(FALSE, L"user"), S_OK);
    EXPECT_EQ(unregister_(), S_OK);
    EXPECT_TRUE(before == RegistrySnapshot());
}

}  // namespace
