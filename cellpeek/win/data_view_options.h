// The four options of the data list, kept per user as DWORDs in the "UIDataShow" section of the
// module's settings (HKEY_CURRENT_USER\Software\Veltrum\Excel\Cellpeek\UIDataShow).
#pragma once

#include <string>

namespace gridmate::cellpeek {

struct DataViewOptions {
    bool showEmpty = false;          // "ShowEmpty": only reported to the host
    bool defaultShowFormula = true;  // "DefaultShowFormula": a row with a formula shows it
    bool connect = true;             // "Connect": clicks make a row current; current rows scroll in
    bool wrap = false;               // "Wrap": the text areas wrap long lines
};

// The stored options; an entry that is missing or unreadable keeps its default.
DataViewOptions LoadDataViewOptions();
// Stores one entry ("ShowEmpty", "DefaultShowFormula", "Connect" or "Wrap").
void SaveDataViewOption(const wchar_t* entry, bool on);

// The key of the section, below HKEY_CURRENT_USER.
std::wstring DataViewOptionsKey();

}  // namespace gridmate::cellpeek
