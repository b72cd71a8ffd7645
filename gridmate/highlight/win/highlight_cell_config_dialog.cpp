/*
 * Runs the Highlight Cell options page. OnInitDialog sets up the colour button, the opacity
 * trackbar (1 to 100), four icon buttons for the bands and their tooltips, and anchors the
 * controls for resizing; it then calls Load. Load copies the stored look into the controls, Shown
 * reads the controls back into a HighlightLook, and Store saves that through SaveHighlightLook.
 * The tooltip made at init is destroyed in OnDestroy before the base page tears down.
 */
#include "gridmate/highlight/win/highlight_cell_config_dialog.h"

#include <commctrl.h>

#include <string>

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"

namespace gridmate::win {
namespace {

struct BandButton {
    int id;
    int icon;
};
// In the order of bands_: Up, Down, Left, Right.
constexpr BandButton kBands[] = {
    {IDC_HIGHLIGHT_UP, IDI_BAND_UP},
    {IDC_HIGHLIGHT_DOWN, IDI_BAND_DOWN},
    {IDC_HIGHLIGHT_LEFT, IDI_BAND_LEFT},
    {IDC_HIGHLIGHT_RIGHT, IDI_BAND_RIGHT},
};
constexpr int kBandIconSize = 24;
constexpr int kOpacityMin = 1;
constexpr int kOpacityMax = 100;

std::wstring StringOf(int stringId) {
    const std::u16string_view text = ResourceString(stringId);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

CHightlightCellConfigDialog::CHightlightCellConfigDialog(HMODULE module)
    : CConfigPage(IDD_HIGHLIGHT_PAGE, module) {}

bool CHightlightCellConfigDialog::OnInitDialog() {
    CConfigPage::OnInitDialog();

    colour_.Attach(Item(IDC_HIGHLIGHT_COLOUR));
    // The colour starts at the default before Load, so a missing store still shows green; the
    // automatic entry gives the same value when picked.
    colour_.SetColour(kDefaultHighlightColour);
    colour_.EnableAutomatic(StringOf(IDS_DEFAULT), kDefaultHighlightColour);
    colour_.SetMoreColoursLabel(StringOf(IDS_MORE_COLOURS));

    const CWindow opacity(Item(IDC_HIGHLIGHT_OPACITY));
    // Arrow keys move the slider by one percent and page keys by ten; the range set next limits
    // what Shown can read to 1..100.
    opacity.Send(TBM_SETLINESIZE, 0, 1);
    opacity.Send(TBM_SETPAGESIZE, 0, 10);
    opacity.Send(TBM_SETRANGE, FALSE, MAKELPARAM(kOpacityMin, kOpacityMax));

    tooltip_ = ui::CToolTip::Create(hwnd_);
    // bands_ and kBands are walked by the same index, so both must keep the Up, Down, Left, Right
    // order. A button missing from the template, or one that fails to attach, gets neither an icon
    // nor a tooltip.
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const HWND button = Item(kBands[i].id);
        if (button != nullptr && bands_[i].Attach(button, true)) {
            bands_[i].SetIcon(Module(), kBands[i].icon, kBandIconSize);
            if (tooltip_) {
                // The template's text of the button says what it draws.
                tooltip_.AddTool(hwnd_, button, CWindow(button).Text());
            }
        }
    }
    if (tooltip_) {
        // A zero initial delay shows each tooltip as soon as the pointer rests on a control.
        tooltip_.SetInitialDelay(0);
        const HWND colour = Item(IDC_HIGHLIGHT_COLOUR);
        tooltip_.AddTool(hwnd_, colour, CWindow(colour).Text());
    }

    AddAnchor(IDC_HIGHLIGHT_COLOUR_LABEL, ui::kTopLeft);
    AddAnchor(IDC_HIGHLIGHT_COLOUR, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_HIGHLIGHT_OPACITY_LABEL, ui::kTopLeft);
    AddAnchor(IDC_HIGHLIGHT_OPACITY, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_HIGHLIGHT_STYLE_LABEL, ui::kTopLeft);
    for (const BandButton& band : kBands) {
        AddAnchor(band.id, ui::kTopLeft);
    }
    AddAnchor(IDC_HIGHLIGHT_REVERSED, ui::kTopRight);

    // Load runs last, so every control already exists and is attached when the stored values are
    // pushed into it.
    Load();
    return true;
}

void CHightlightCellConfigDialog::Load() {
    const std::optional<HighlightLook> look = LoadHighlightLook(CSettingsStore::Instance());
    if (!look) {
        return;  // no store: the controls keep their first state
    }
    const bool bands[] = {look->up, look->down, look->left, look->right};
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        bands_[i].SetChecked(bands[i]);
    }
    CheckDlgButton(hwnd_, IDC_HIGHLIGHT_REVERSED, look->reversed ? BST_CHECKED : BST_UNCHECKED);
    colour_.SetColour(look->colour);
    // The trackbar keeps a stored opacity outside its range at its nearest end.
    SendDlgItemMessageW(hwnd_, IDC_HIGHLIGHT_OPACITY, TBM_SETPOS, TRUE, look->opacity);
}

HighlightLook CHightlightCellConfigDialog::Shown() const {
    HighlightLook look;
    // Indices 0..3 follow the Up, Down, Left, Right order of bands_ and kBands.
    look.up = bands_[0].Checked();
    look.down = bands_[1].Checked();
    look.left = bands_[2].Checked();
    look.right = bands_[3].Checked();
    look.reversed = IsDlgButtonChecked(hwnd_, IDC_HIGHLIGHT_REVERSED) == BST_CHECKED;
    look.colour = colour_.Colour();
    // TBM_GETPOS gives the slider's position, which stays inside 1..100, so a stored 250 shown at
    // the top end is saved back as 100.
    look.opacity = static_cast<std::int32_t>(
        SendDlgItemMessageW(hwnd_, IDC_HIGHLIGHT_OPACITY, TBM_GETPOS, 0, 0));
    return look;
}

void CHightlightCellConfigDialog::Store() {
    // The result of the save is ignored; with no back end nothing is stored and the page reports
    // nothing.
    SaveHighlightLook(CSettingsStore::Instance(), Shown());
}

void CHightlightCellConfigDialog::OnCommand(int id, int code, HWND /*control*/) {
    if (id == IDC_HIGHLIGHT_COLOUR && code == BN_CLICKED) {
        // A click opens the colour chooser; the chosen colour is read only later, by Shown.
        colour_.Choose();
    }
    // IDOK and IDCANCEL are the window's that holds the page; the page itself never closes.
}

void CHightlightCellConfigDialog::OnDestroy() {
    if (tooltip_) {
        tooltip_.Destroy();
    }
    tooltip_ = ui::CToolTip();
    CConfigPage::OnDestroy();
}

}  // namespace gridmate::win
