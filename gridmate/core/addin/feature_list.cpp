// The features of the add-in. A new feature adds its folder and one line here; the order of the
// lines is the order in which features hear of each event.
#include "gridmate/core/addin/addin_connection.h"
#include "gridmate/core/addin/help_commands.h"
#include "gridmate/datapane/data_pane.h"
#include "gridmate/highlight/highlight_feature.h"
#include "gridmate/navigation/bookmarks_feature.h"
#include "gridmate/navigation/navigation_feature.h"
#include "gridmate/shortcuts/shortcuts_feature.h"

namespace gridmate {

void RegisterFeatures(FeatureSet& features, IFeatureHost& host) {
    RegisterNavigation(features, host);
    RegisterBookmarks(features, host);
    RegisterHighlight(features, host);
    RegisterDataPane(features, host);
    RegisterHelpCommands(features, host);
    RegisterShortcuts(features, host);
}

}  // namespace gridmate
