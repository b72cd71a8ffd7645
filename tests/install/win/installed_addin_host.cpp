// installed_addin_host.exe: starts the simulated Excel as Excel starts on a machine where Gridmate
// was installed. It reads Excel's list of COM add-ins (per user, then machine-wide), creates each
// one that loads at start-up by its ProgID, connects it and asks for its ribbon, and checks that
// Gridmate.dll came from the folder given on the command line.
//
//   installed_addin_host.exe <installation folder>
//
// Prints each step; exit code 0 when every step answered as Excel expects. The program must not
// sit beside a Gridmate.dll of its own, or Windows could load that one.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/unique_handle.h"
#include "xlsim/excel_sim.h"
#include "xlsim/win/simulated_host.h"

namespace {

using gridmate::win::UniqueRegistryKey;

constexpr wchar_t kAddinsKey[] = L"Software\\Microsoft\\Office\\Excel\\Addins";
constexpr DWORD kLoadAtStartup = 3;

struct StartupAddin {
    std::wstring progId;
    const char* scope;
};

// The add-ins Excel loads at start-up: subkeys of the Addins key with LoadBehavior 3.
void ReadStartupAddins(HKEY root, const char* scope, std::vector<StartupAddin>& addins) {
    UniqueRegistryKey key;
    if (RegOpenKeyExW(root, kAddinsKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        return;
    }
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        DWORD behavior = 0;
        DWORD size = sizeof(behavior);
        if (RegGetValueW(key.Get(), name, L"LoadBehavior", RRF_RT_REG_DWORD, nullptr, &behavior,
                         &size) == ERROR_SUCCESS &&
            behavior == kLoadAtStartup) {
            addins.push_back({std::wstring(name, length), scope});
        }
    }
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

bool Step(const char* what, HRESULT hr) {
    std::printf("%-40s 0x%08lx\n", what, static_cast<unsigned long>(hr));
    return hr == S_OK;
}

std::wstring Folder(std::wstring path) {
    const size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash);
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    return path;
}

int Run(const std::wstring& expectedFolder) {
    std::vector<StartupAddin> addins;
    ReadStartupAddins(HKEY_CURRENT_USER, "per user", addins);
    ReadStartupAddins(HKEY_LOCAL_MACHINE, "machine-wide", addins);
    const StartupAddin* gridmate = nullptr;
    for (const StartupAddin& addin : addins) {
        std::printf("start-up add-in: %s (%s)\n", Narrow(addin.progId).c_str(), addin.scope);
        if (CompareStringOrdinal(addin.progId.c_str(), -1, L"Veltrum.Excel.Connect", -1, TRUE) ==
            CSTR_EQUAL) {
            gridmate = &addin;
        }
    }
    if (gridmate == nullptr) {
        std::printf("Gridmate is not among Excel's start-up add-ins\n");
        return 1;
    }

    xlsim::ExcelSim excel;
    excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    xlsim::host::SimulatedHost host(excel);
    bool ok = Step("CreateAddin", host.CreateAddin(gridmate->progId));
    if (ok) {
        HMODULE module = GetModuleHandleW(L"Gridmate.dll");
        wchar_t path[MAX_PATH] = {};
        const DWORD length = module != nullptr ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
        const std::wstring folder = Folder(std::wstring(path, length));
        std::wstring expected = expectedFolder;
        while (!expected.empty() && (expected.back() == L'\\' || expected.back() == L'/')) {
            expected.pop_back();
        }
        std::printf("Gridmate.dll loaded from %s\n", Narrow(folder).c_str());
        if (CompareStringOrdinal(folder.c_str(), -1, expected.c_str(), -1, TRUE) != CSTR_EQUAL) {
            std::printf("expected it from %s\n", Narrow(expected).c_str());
            ok = false;
        }
    }
    ok = ok && Step("OnConnection", host.Connect());
    std::wstring document;
    ok = ok && Step("GetCustomUI", host.GetCustomUi(document));
    ok = ok && Step("onLoad", host.LoadRibbon());
    if (ok && excel.SinkCount() != 1) {
        std::printf("the add-in's event sink is not connected\n");
        ok = false;
    }
    ok = Step("OnDisconnection", host.Disconnect()) && ok;
    host.ReleaseAddin();
    return ok ? 0 : 1;
}

}  // namespace

int main() {
    int argc = 0;
    std::unique_ptr<wchar_t*, decltype(&LocalFree)> args(
        CommandLineToArgvW(GetCommandLineW(), &argc), &LocalFree);
    if (!args || argc != 2) {
        std::printf("usage: installed_addin_host.exe <installation folder>\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    const int status = Run(args.get()[1]);
    CoUninitialize();
    std::printf("%s\n", status == 0 ? "installed add-in: loaded and connected" : "FAILED");
    return status;
}
