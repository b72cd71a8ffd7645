// The additional shortcuts as a feature: the key messages the get-message hook offers to features
// go to the process-wide command table, which runs the command of an assigned key and takes the
// message. The Shortcuts window (Windows only) is opened by the ribbon's "Veltrum_Shortcuts".
#pragma once

#include "gridmate/core/tracking/feature.h"

namespace gridmate {

void RegisterShortcuts(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
