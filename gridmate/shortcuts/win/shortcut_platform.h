// The Windows side of the additional shortcuts: key names in the user's layout and the modifiers
// held (GetKeyNameText, GetKeyState), the image list of the command catalogue (first image the
// generic command icon 384, then the buttons' pictures) and the accessible descriptions of the
// command bars.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "gridmate/shortcuts/command_table.h"

namespace gridmate::win {

class Win32Keyboard final : public IKeyboard {
  public:
    std::u16string KeyName(std::uint8_t virtualKey, bool extended) const override;
    std::uint8_t HeldModifiers() const override;
};

// The catalogue's image list (16 x 16 at 96 DPI, scaled to the system's DPI; 32-bit with mask),
// made on first use on the calling thread and kept for the life of the process.
HIMAGELIST CommandImageList();

// Keyboard, images and descriptions, and the progress window of ui/ for long filters.
ShortcutPlatform MakeShortcutPlatform();

}  // namespace gridmate::win
