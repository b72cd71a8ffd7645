/*
 * Stores what features register (ribbon commands, window-state factories and event listeners) and
 * answers the lookups that the ribbon and window tracking make over them. Registration order is
 * kept, and it is the order in which lookups search and listeners are called.
 */
#include "gridmate/core/tracking/feature.h"

#include <utility>

#include "gridmate/core/tracking/window_item.h"

namespace gridmate {

void FeatureSet::AddCommand(RibbonCommand command) {
    commands_.push_back(std::move(command));
}

void FeatureSet::AddWindowState(WindowStateFactory factory) {
    stateFactories_.push_back(std::move(factory));
}

void FeatureSet::AddEvents(std::unique_ptr<IFeatureEvents> events) {
    // listeners_ takes the raw pointer so that both overloads share one call list; ownedListeners_
    // only keeps the object alive.
    listeners_.push_back(events.get());
    ownedListeners_.push_back(std::move(events));
}

void FeatureSet::AddEvents(IFeatureEvents& events) {
    listeners_.push_back(&events);
}

const RibbonCommand* FeatureSet::FindCommand(std::u16string_view id) const {
    for (const RibbonCommand& command : commands_) {
        if (!command.prefix && command.id == id) {
            return &command;
        }
    }
    // Prefix commands are searched only after no exact id matched, so a prefix family never
    // shadows an exact id.
    for (const RibbonCommand& command : commands_) {
        if (command.prefix && id.starts_with(command.id)) {
            return &command;
        }
    }
    return nullptr;
}

void FeatureSet::CreateWindowStates(CWindowItem& item) const {
    for (const WindowStateFactory& factory : stateFactories_) {
        // A factory may return null, which gives this item no state.
        if (auto state = factory(item)) {
            item.AddState(std::move(state));
        }
    }
}

}  // namespace gridmate
