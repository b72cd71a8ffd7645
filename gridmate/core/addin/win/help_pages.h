// The add-in's help pages on Windows: the installer puts them in the "help" folder beside
// Gridmate.dll, and the shell opens them in the user's browser.
#pragma once

#include <string>
#include <string_view>

namespace gridmate::win {

// The full path of a help page beside the module at modulePath: <module's folder>\help\<page>.
// Empty when the page name is not one of the help folder (IsHelpPageName) or the module path has
// no folder.
std::wstring HelpPagePath(std::wstring_view modulePath, std::u16string_view page);

// Opens a help page beside this module with the shell's default verb, shown normally; true when
// the shell took it.
bool OpenHelpPage(std::u16string_view page);

}  // namespace gridmate::win
