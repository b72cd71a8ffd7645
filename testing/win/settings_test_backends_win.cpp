/*
 * Supplies the settings back ends that shared settings tests run against: an in-memory one and a
 * registry one. Each registry back end gets its own scratch key under the current user, named by
 * process id and a counter. Any leftover key of that name is cleared first. The shared_ptr's
 * deleter destroys the back end, deletes its tree and then removes the two parent keys if they are
 * left empty.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/win/registry_settings_backend.h"
#include "testing/settings_test_backends.h"

namespace gridmate {
namespace {

// Scratch keys live here, one per back end, and are deleted with it.
constexpr char16_t kScratchParent[] = u"Software\\Veltrum\\GridmateTests";

void DeleteKeyIfEmpty(const std::wstring& path) {
    win::UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS) {
        return;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    // A failed query counts as not empty, so the key is kept.
    const bool empty =
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0;
    // The handle is closed before the delete is attempted.
    key.Reset();
    if (empty) {
        RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
}

std::shared_ptr<ISettingsBackend> MakeScratchRegistryBackend() {
    // The counter is shared by every call in the process, so each back end gets a distinct key;
    // process 4120's third one ends in "4120-3".
    static std::atomic<int> counter{0};
    std::u16string path = kScratchParent;
    path += u"\\";
    for (char c : std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter)) {
        path.push_back(static_cast<char16_t>(c));
    }
    // Copying char by char is enough because the path holds only ASCII.
    const std::wstring widePath(path.begin(), path.end());
    RegDeleteTreeW(HKEY_CURRENT_USER, widePath.c_str());  // left over from a killed run
    return std::shared_ptr<ISettingsBackend>(
        new CRegistrySettingsBackend(HKEY_CURRENT_USER, std::move(path)),
        [widePath](ISettingsBackend* backend) {
            // The back end is destroyed first so it is finished with its key before the tree is
            // deleted. The parents are then tried innermost first.
            delete backend;
            RegDeleteTreeW(HKEY_CURRENT_USER, widePath.c_str());
            DeleteKeyIfEmpty(L"Software\\Veltrum\\GridmateTests");
            DeleteKeyIfEmpty(L"Software\\Veltrum");
        });
}

}  // namespace

std::vector<SettingsTestBackend> SettingsTestBackends() {
    return {{"Memory", [] { return std::make_shared<CMemorySettingsBackend>(); }},
            {"Registry", MakeScratchRegistryBackend}};
}

}  // namespace gridmate
