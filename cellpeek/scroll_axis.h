// One direction of the data list's scrolling: the visible size (page), the content size (extent)
// and the position, with the rules the list follows. Sizes are pixels.
#pragma once

namespace gridmate::cellpeek {

class ScrollAxis {
  public:
    int Page() const { return page_; }
    int Extent() const { return extent_; }
    int Position() const { return position_; }

    // Whether there is anything to scroll: the content is larger than the page. When not, the
    // position is 0 and the scroll bar is shown disabled.
    bool CanScroll() const { return extent_ > page_; }
    // The largest position: content size minus page size, never below 0.
    int Limit() const;

    // A new content size; the position stays within the new limit.
    void SetExtent(int extent);
    // A new page size. A positive position is scaled by the new page over the old one and then
    // kept below content size minus page size (strictly, so the last pixel row is not the top).
    void SetPage(int page);

    // Moves to position (kept between 0 and the limit) and returns how far it moved.
    int ScrollTo(int position);
    int ScrollBy(int delta) { return ScrollTo(position_ + delta); }

  private:
    int page_ = 0;
    int extent_ = 0;
    int position_ = 0;
};

// The number of line steps one wheel movement scrolls, for the system's wheel setting
// linesPerNotch (its "one page per notch" value excluded) and a delta in WHEEL_DELTA units of 120:
// lines = lines per notch times whole notches; one step when lines is below 6, else lines / 3.
// Negative for a movement towards the user (scrolling down). 0 for less than a whole notch.
int WheelLineSteps(int linesPerNotch, int wheelDelta);

}  // namespace gridmate::cellpeek
