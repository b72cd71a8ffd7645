// The add-in's own help: HTML pages that are installed in the "help" folder beside Gridmate.dll.
// The ribbon's Web button opens the home page; dialogs with a help button open their own page.
#pragma once

#include <string_view>

#include "gridmate/core/tracking/feature.h"

namespace gridmate {

// The help's home page.
inline constexpr std::u16string_view kHelpHomePage = u"index.html";

// True for the name of a page directly inside the help folder: not empty, and with no path
// separator, drive colon or "..", so that a name can never reach outside that folder.
bool IsHelpPageName(std::u16string_view page);

// Registers "Veltrum_Web": it asks the host to open the help's home page.
void RegisterHelpCommands(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
