#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/settings/settings_backend.h"

namespace gridmate {

// A back end the settings tests run against. Each call of make gives a fresh, empty one that
// leaves nothing behind when released.
struct SettingsTestBackend {
    std::string name;
    std::function<std::shared_ptr<ISettingsBackend>()> make;
};

// The memory back end everywhere; on Windows also the registry, under a scratch key.
std::vector<SettingsTestBackend> SettingsTestBackends();

}  // namespace gridmate
