// CTextProgressCtrl, the text-progress kit: a progress bar (msctls_progress32) that draws inside
// the bar either its percentage ("42%") or a text given to it ("12 of 30"), the text over the
// filled part in the colours of a selection. The bar is subclassed; its position and range stay
// those of the common control.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/window.h"

namespace gridmate::ui {

class CTextProgressCtrl : public CProgressBar {
  public:
    using CProgressBar::CProgressBar;

    // Subclasses the bar so that it draws its text; safe to call again.
    bool Attach() const;
    // Shows text in the bar instead of the percentage.
    void SetDisplayText(std::wstring_view text) const;
    // Shows the percentage again.
    void ShowPercent() const;
    // What the bar shows inside: "42%" or the text it was given.
    std::wstring DisplayText() const;
};

}  // namespace gridmate::ui
