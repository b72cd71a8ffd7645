// The deferred UI update: a one-shot 10 ms timer, restarted by every scroll, window move and
// selection change, so that overlays and tool windows are refreshed once after a burst.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace gridmate {

// The thread timers of the platform (SetTimer / KillTimer without a window). Each timer object
// knows what its ticks call, so that they reach the add-in whatever else is in place (the thread
// hooks may be missing).
class IUiTimer {
  public:
    virtual ~IUiTimer() = default;
    // What every tick of a timer armed here calls from now on; empty: a tick only kills its timer.
    virtual void SetHandler(std::function<void()> handler) = 0;
    // Arms the timer with this id, or a new one when the id is 0 or stale; returns the id in
    // use (0 on failure). Arming an armed timer starts its period again.
    virtual std::uintptr_t Set(std::uintptr_t id, std::uint32_t milliseconds) = 0;
    virtual void Kill(std::uintptr_t id) = 0;
};

class CUIUpdate {
  public:
    static constexpr std::uint32_t kDelayMilliseconds = 10;

    explicit CUIUpdate(IUiTimer& timer) : timer_(timer) {}
    CUIUpdate(const CUIUpdate&) = delete;
    CUIUpdate& operator=(const CUIUpdate&) = delete;
    ~CUIUpdate() { Kill(); }

    // What the timer calls when it fires (the tracker's OnUiTimer).
    void SetHandler(std::function<void()> handler) { timer_.SetHandler(std::move(handler)); }
    void Restart() { id_ = timer_.Set(id_, kDelayMilliseconds); }
    // One shot: the tracker kills the timer when it fires. The id is kept; arming it again
    // after that makes a new timer.
    void Kill() {
        if (id_ != 0) {
            timer_.Kill(id_);
        }
    }
    std::uintptr_t Id() const { return id_; }

  private:
    IUiTimer& timer_;
    std::uintptr_t id_ = 0;
};

}  // namespace gridmate
