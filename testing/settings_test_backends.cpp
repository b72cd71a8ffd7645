/*
 * Gives the settings tests their back ends: here one, a new memory back end per make call.
 */
#include "testing/settings_test_backends.h"

#include "gridmate/core/settings/memory_settings_backend.h"

namespace gridmate {

std::vector<SettingsTestBackend> SettingsTestBackends() {
    return {{"Memory", [] { return std::make_shared<CMemorySettingsBackend>(); }}};
}

}  // namespace gridmate
