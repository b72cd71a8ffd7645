// The message, keyboard and WinEvent hooks of Excel's thread, as the connection installs them.
// The Windows implementation lives in win/window_hooks.h; tests use a fake.
#pragma once

namespace gridmate {

class CWindowTracker;

// The hooks forward every message, key and event to a tracker. The UI timer does not go through
// them: the tracker works with whichever hooks the system accepted.
class IThreadHooks {
  public:
    virtual ~IThreadHooks() = default;
    // Puts each hook in place on its own: one the system refuses is left out and the others
    // serve. True when at least one is in place (Remove then takes them away); false when none
    // is, and nothing needs removing.
    virtual bool Install(CWindowTracker& tracker) = 0;
    // Takes away every hook in place; harmless when there is none.
    virtual void Remove() = 0;
};

}  // namespace gridmate
