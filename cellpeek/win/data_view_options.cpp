/*
 * Loads and stores the four data view options as per-user DWORD values under DataViewOptionsKey().
 * Loading starts from the struct's defaults and replaces each one only when its value reads as a
 * DWORD. Storing creates the key when needed and writes 1 or 0, and no registry failure is
 * reported.
 */
#include "cellpeek/win/data_view_options.h"

#include <windows.h>

#include "cellpeek/win/cellpeek_module.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::cellpeek {

namespace {

// RRF_RT_REG_DWORD makes a value of any other type fail just like a missing one, so the fallback
// is kept. Any non-zero DWORD counts as on.
bool ReadOption(HKEY key, const wchar_t* entry, bool fallback) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(key, nullptr, entry, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return fallback;
    }
    return value != 0;
}

}  // namespace

std::wstring DataViewOptionsKey() {
    return CCellpeekModule::SettingsKey() + L"\\UIDataShow";
}

DataViewOptions LoadDataViewOptions() {
    DataViewOptions options;
    win::UniqueRegistryKey key;
    // Without the key, which is the case when nothing has been stored yet, every option keeps its
    // default.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, DataViewOptionsKey().c_str(), 0, KEY_QUERY_VALUE,
                      key.Receive()) != ERROR_SUCCESS) {
        return options;
    }
    options.showEmpty = ReadOption(key.Get(), L"ShowEmpty", options.showEmpty);
    options.defaultShowFormula =
        ReadOption(key.Get(), L"DefaultShowFormula", options.defaultShowFormula);
    options.connect = ReadOption(key.Get(), L"Connect", options.connect);
    options.wrap = ReadOption(key.Get(), L"Wrap", options.wrap);
    return options;
}

void SaveDataViewOption(const wchar_t* entry, bool on) {
    win::UniqueRegistryKey key;
    // KEY_SET_VALUE is all the write needs. Creating the key here means the first save works on a
    // fresh profile.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, DataViewOptionsKey().c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const DWORD value = on ? 1 : 0;
    RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

}  // namespace gridmate::cellpeek
