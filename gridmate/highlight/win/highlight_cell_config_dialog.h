// CHightlightCellConfigDialog: the "Highlight Cell" page of the Options window, where the user
// chooses how the highlight looks: its colour (with a "Default" entry for green), its opacity,
// which of the four bands around the selection are drawn, and whether the tint is reversed. It
// shows the stored look when it is made and stores what it shows when the Options window closes
// with OK or Apply. It never touches the highlight windows: the add-in applies the settings to
// them after OK.
#pragma once

#include <windows.h>

#include <array>

#include "gridmate/highlight/highlight_look.h"
#include "shared/win/flat_button.h"
#include "ui/colour_button.h"
#include "ui/config_page.h"
#include "ui/window.h"

namespace gridmate::win {

class CHightlightCellConfigDialog : public ui::CConfigPage {
  public:
    // The page's template in module (null: the module holding this code).
    explicit CHightlightCellConfigDialog(HMODULE module = nullptr);

    // The look the controls show now.
    HighlightLook Shown() const;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnDestroy() override;
    void Store() override;

  private:
    void Load();

    ui::CColourButton colour_;
    // Up, Down, Left, Right.
    std::array<shared::CFlatButton, 4> bands_;
    ui::CToolTip tooltip_;
};

}  // namespace gridmate::win
