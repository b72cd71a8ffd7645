// CAboutDialog: the About box, a modeless tool window opened by the ribbon's About button. It shows
// the product picture, the version of the build and a link that opens the add-in's own help pages
// (installed beside the DLLs). Each click opens a window of its own, which deletes itself when
// closed.
#pragma once

#include <windows.h>

#include "ui/dialog_base.h"
#include "ui/gdi.h"

namespace gridmate {

class CAboutDialog final : public ui::CDialogBase {
  public:
    CAboutDialog();

    // The picture's size in pixels at 96 DPI; it grows with the window's DPI.
    static constexpr int kPictureSize = 128;

  protected:
    bool OnInitDialog() override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;

  private:
    void SetPicture(UINT dpi);

    ui::UniqueBitmap picture_;  // shown by control 1010, which never deletes it
};

// Opens a new About box owned by owner (may be null); the window, or null when none could be made.
HWND OpenAboutBox(HWND owner);

}  // namespace gridmate
