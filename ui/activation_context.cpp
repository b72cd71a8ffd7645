/*
 * Creates one activation context from the manifest resource of the module holding this code and
 * hands it to two users. ScopedActivation activates it around a scope, and EnsureCommonControls
 * registers the control classes while it is active.
 */
#include "ui/activation_context.h"

#include <commctrl.h>

#include <mutex>

#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::ui {

HANDLE ModuleActivationContext() {
    // Never released: windows of the module may use it until the process ends.
    static const HANDLE context = [] {
        ACTCTXW request = {};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = win::ThisModule();
        request.lpResourceName = ISOLATIONAWARE_MANIFEST_RESOURCE_ID;
        // On failure this returns INVALID_HANDLE_VALUE, which the static keeps, so creation is
        // never retried.
        return CreateActCtxW(&request);
    }();
    return context;
}

ScopedActivation::ScopedActivation() {
    const HANDLE context = ModuleActivationContext();
    if (context != INVALID_HANDLE_VALUE) {
        // active_ stays false when activation fails, so the destructor only deactivates a cookie
        // it actually received.
        active_ = ActivateActCtx(context, &cookie_) != FALSE;
    }
}

ScopedActivation::~ScopedActivation() {
    if (active_) {
        DeactivateActCtx(0, cookie_);
    }
}

void EnsureCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ScopedActivation activation;
        INITCOMMONCONTROLSEX controls = {};
        controls.dwSize = sizeof(controls);
        controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_LINK_CLASS |
                         ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES;
        InitCommonControlsEx(&controls);
    });
}

}  // namespace gridmate::ui
