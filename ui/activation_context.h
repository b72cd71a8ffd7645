// The add-in's own activation context. Gridmate lives inside Excel's process, whose manifest is
// not ours: the common controls of version 6 (visual styles, SysLink, ...) reach our windows only
// while the context made from our module's manifest (resource 2, ISOLATIONAWARE_MANIFEST) is
// active. Window creation and the window and dialog procedures of ui/ run inside it.
#pragma once

#include <windows.h>

namespace gridmate::ui {

// The context of the module holding this code, made on first use and kept for the life of the
// process; INVALID_HANDLE_VALUE when the module has no manifest or the system refused it.
HANDLE ModuleActivationContext();

// Activates the module's context for the life of the object (nothing when there is none).
class ScopedActivation {
  public:
    ScopedActivation();
    ~ScopedActivation();
    ScopedActivation(const ScopedActivation&) = delete;
    ScopedActivation& operator=(const ScopedActivation&) = delete;

    bool Active() const { return active_; }

  private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Registers the common control classes ui/ uses (inside the module's context, so that the
// version 6 classes are the ones registered); once per process.
void EnsureCommonControls();

}  // namespace gridmate::ui
