/*
 * Lists the back ends for shared settings tests: only "Memory", each call making a fresh in-memory
 * back end.
 */
#include "gridmate/core/settings_test_backends.h"

#include "gridmate/core/memory_settings_backend.h"

namespace gridmate {

std::vector<SettingsTestBackend> SettingsTestBackends() {
    return {{"Memory", [] { return std::make_shared<CMemorySettingsBackend>(); }}};
}

}  // namespace gridmate
