/*
 * Hands out one shared do-nothing features object, created on first use and never freed.
 */
#include "gridmate/core/tracking/addin_features.h"

namespace gridmate {

IAddinFeatures& NoFeatures() {
    static IAddinFeatures* features = new IAddinFeatures();  // never destroyed
    return *features;
}

}  // namespace gridmate
