// The message, keyboard and WinEvent hooks of Excel's thread, as the connection installs them.
// The Windows implementation lives in win/window_hooks.h; tests use a fake.
#pragma once

namespace gridmate {

class CWindowTracker;

// The hooks forward every message, key and event to a tracker.
class IThreadHooks {
  public:
    virtual ~IThreadHooks() = default;
    // True when every hook is in place; on failure none is left installed.
    virtual bool Install(CWindowTracker& tracker) = 0;
    virtual void Remove() = 0;
};

}  // namespace gridmate
