/*
 * Builds the path of a help page in the help folder beside the module and hands that file to the
 * shell to open.
 */
#include "gridmate/core/addin/win/help_pages.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "gridmate/core/addin/help_commands.h"
#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::win {

std::wstring HelpPagePath(std::wstring_view modulePath, std::u16string_view page) {
    if (!IsHelpPageName(page)) {
        return {};
    }
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    // No separator, or one only at index 0, leaves no folder to put help beside; with
    // "C:\Gridmate.dll" slash is 2 and the path becomes "C:\help\<page>".
    if (slash == std::wstring_view::npos || slash == 0) {
        return {};
    }
    std::wstring path(modulePath.substr(0, slash + 1));
    path += L"help\\";
    // The char16_t units are copied one by one into wchar_t.
    path.append(page.begin(), page.end());
    return path;
}

bool OpenHelpPage(std::u16string_view page) {
    const std::wstring path = HelpPagePath(ModulePath(ThisModule()), page);
    if (path.empty()) {
        return false;
    }
    // Values above 32 mean the shell started something for the file.
    const HINSTANCE result =
        ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace gridmate::win
