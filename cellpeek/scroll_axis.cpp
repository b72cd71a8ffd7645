/*
 * Keeps one scroll direction's position between 0 and content minus page, and turns wheel movement
 * into line steps. SetExtent, SetPage and ScrollTo each clamp after changing their value.
 */
#include "cellpeek/scroll_axis.h"

#include <algorithm>

namespace gridmate::cellpeek {

int ScrollAxis::Limit() const {
    return std::max(0, extent_ - page_);
}

void ScrollAxis::SetExtent(int extent) {
    extent_ = std::max(0, extent);
    position_ = CanScroll() ? std::clamp(position_, 0, Limit()) : 0;
}

void ScrollAxis::SetPage(int page) {
    page = std::max(0, page);
    if (position_ > 0 && page_ > 0 && page != page_) {
        // For example, position 300 with the page going from 200 to 100 and extent 1000 gives 150,
        // below the cap 1000 - 100 - 1 = 899.
        const long long scaled = static_cast<long long>(position_) * page / page_;
        position_ = static_cast<int>(std::min<long long>(scaled, extent_ - page - 1));
    }
    page_ = page;
    position_ = CanScroll() ? std::clamp(position_, 0, Limit()) : 0;
}

int ScrollAxis::ScrollTo(int position) {
    const int target = CanScroll() ? std::clamp(position, 0, Limit()) : 0;
    const int moved = target - position_;
    position_ = target;
    return moved;
}

int WheelLineSteps(int linesPerNotch, int wheelDelta) {
    const int notches = wheelDelta / 120;
    if (notches == 0 || linesPerNotch <= 0) {
        return 0;
    }
    const int lines = linesPerNotch * (notches < 0 ? -notches : notches);
    // For example, 3 lines per notch with one notch gives 3 lines, so 1 step; with two notches, 6
    // lines give 2 steps.
    const int steps = lines < 6 ? 1 : lines / 3;
    // A positive delta (away from the user) scrolls up.
    return notches > 0 ? steps : -steps;
}

}  // namespace gridmate::cellpeek
