/*
 * Checks that a help page name stays inside the help folder, and registers the ribbon's Web
 * command, whose action asks the host to open the home page.
 */
#include "gridmate/core/addin/help_commands.h"

#include <utility>

namespace gridmate {

bool IsHelpPageName(std::u16string_view page) {
    return !page.empty() && page.find_first_of(u"\\/:") == std::u16string_view::npos &&
           page.find(u"..") == std::u16string_view::npos;
}

void RegisterHelpCommands(FeatureSet& features, IFeatureHost& host) {
    RibbonCommand web;
    web.id = u"Veltrum_Web";
    // The host is captured by reference, so it must outlive the command; the control id and
    // pressed flag are ignored.
    web.action = [&host](std::u16string_view, bool) { host.OpenHelpPage(kHelpHomePage); };
    features.AddCommand(std::move(web));
}

}  // namespace gridmate
