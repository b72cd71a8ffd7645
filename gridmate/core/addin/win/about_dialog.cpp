/*
 * Runs the About box. OnInitDialog sets the picture for the window's current DPI, pins the OK
 * button and the help link to the edges they follow on resize, and adds a tooltip to the link.
 * OnDpiChanged reloads the picture at the new DPI. OnNotify opens the help home page when the link
 * is clicked or activated with Enter. OpenAboutBox hands a new dialog to the base class, which
 * deletes it when the window closes.
 */
#include "gridmate/core/addin/win/about_dialog.h"

#include <commctrl.h>

#include <memory>

#include "gridmate/core/addin/help_commands.h"
#include "gridmate/core/addin/win/help_pages.h"
#include "gridmate/resources/resource_ids.h"
#include "ui/dpi.h"
#include "ui/png_image.h"

namespace gridmate {

CAboutDialog::CAboutDialog() : CDialogBase(IDD_ABOUT) {}

bool CAboutDialog::OnInitDialog() {
    CDialogBase::OnInitDialog();
    SetPicture(ui::WindowDpi(hwnd_));
    // OK keeps its place against the bottom-right corner, and the link stretches between the left
    // and right edges.
    AddAnchor(IDOK, ui::kBottomRight);
    AddAnchor(IDC_ABOUT_LINK, ui::kTopLeft, ui::kTopRight);
    AddToolTip(IDC_ABOUT_LINK, L"Opens the help pages installed with the add-in");
    return true;
}

void CAboutDialog::SetPicture(UINT dpi) {
    // kPictureSize is the 96-DPI size, scaled here for the given dpi, and used for both width and
    // height.
    const int size = ui::ScaleForDpi(kPictureSize, dpi);
    ui::UniqueBitmap picture =
        ui::LoadPngResource(Module(), IDB_ABOUT_PICTURE, size, size, GetSysColor(COLOR_3DFACE));
    if (!picture) {
        return;  // the box still opens, without its picture
    }
    // The control gets the new bitmap before picture_ is replaced, so it never holds a bitmap that
    // was already destroyed.
    Control<ui::CStatic>(IDC_ABOUT_PICTURE).SetBitmap(picture.Get());
    picture_ = std::move(picture);  // the one shown before is no longer in use
}

LRESULT CAboutDialog::OnNotify(int id, NMHDR& header) {
    if (id == IDC_ABOUT_LINK && (header.code == NM_CLICK || header.code == NM_RETURN)) {
        win::OpenHelpPage(kHelpHomePage);
    }
    return 0;
}

void CAboutDialog::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // The base class handles the new DPI and suggested rectangle first; then the picture is
    // reloaded at the new size.
    CDialogBase::OnDpiChanged(dpi, suggested);
    SetPicture(dpi);
}

HWND OpenAboutBox(HWND owner) {
    // The base class takes ownership of the dialog; a null result means no window could be made.
    CAboutDialog* dialog =
        ui::CDialogBase::OpenSelfDeleting(std::make_unique<CAboutDialog>(), owner);
    return dialog != nullptr ? dialog->Handle() : nullptr;
}

}  // namespace gridmate
