// Puts together the features the add-in object hands its connection to. For now the add-in runs
// on inert hooks: it connects and serves its ribbon document, and the ribbon's controls answer
// nothing until the ribbon controller and the window tracking join here.
#include <memory>

#include "gridmate/core/connection_hooks.h"

namespace gridmate {

std::unique_ptr<ConnectionHooks> MakeConnectionHooks() {
    return std::make_unique<InertConnectionHooks>();
}

}  // namespace gridmate
