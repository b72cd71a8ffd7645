// The deferred UI update: a one-shot 10 ms timer, restarted by every scroll, window move and
// selection change, so that overlays and tool windows are refreshed once after a burst.
#pragma once

#include <cstdint>

namespace gridmate {

// The thread timers of the platform (SetTimer / KillTimer without a window). The Windows
// implementation's timer procedure calls CWindowTracker::OnUiTimer through the connection.
class IUiTimer {
  public:
    virtual ~IUiTimer() = default;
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
