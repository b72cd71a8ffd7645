/*
 * Registers one event handler whose shortcut-message callback passes each hooked key message to
 * the process-wide command table, returning whether Dispatch took it.
 */
#include "gridmate/shortcuts/shortcuts_feature.h"

#include <memory>

#include "gridmate/shortcuts/command_table.h"

namespace gridmate {

namespace {

class ShortcutEvents final : public IFeatureEvents {
  public:
    bool OnShortcutMessage(const HookMessage& message) override {
        return CommandTable().Dispatch(message);
    }
};

}  // namespace

void RegisterShortcuts(FeatureSet& features, IFeatureHost& /*host*/) {
    features.AddEvents(std::make_unique<ShortcutEvents>());
}

}  // namespace gridmate
