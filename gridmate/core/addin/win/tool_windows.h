// The ribbon commands that open the add-in's Windows-only tool windows. The portable features are
// registered by RegisterFeatures (feature_list.cpp); the Windows wiring adds these after them.
#pragma once

#include "gridmate/core/tracking/feature.h"

namespace gridmate::win {

// "Veltrum_About" opens a new About box, "Veltrum_Find" a new Find and Replace window,
// "Veltrum_FormulaEditor" a new Formula Editor on the active cell, "Veltrum_Selection" a new
// Selection Helper and "Veltrum_Modify" a new Modify Selection window, each owned by the Excel
// main window in front.
void RegisterToolWindows(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate::win
