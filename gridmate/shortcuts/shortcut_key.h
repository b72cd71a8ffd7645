// ShortcutKey: the 16-bit key of an additional shortcut, as the hot-key control reports it: the
// modifier flags (Shift 1, Ctrl 2, Alt 4, extended key 8) times 256 plus the virtual-key code.
// 0 is no key. What the keyboard is (key names, the modifiers held now) belongs to the platform:
// IKeyboard, with a portable stand-in of English names for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gridmate {

using ShortcutKey = std::uint16_t;

namespace hotkey {
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kControl = 2;
inline constexpr std::uint8_t kAlt = 4;
inline constexpr std::uint8_t kExtended = 8;
// Shift, Ctrl and Alt: the modifiers a shortcut is matched on.
inline constexpr std::uint8_t kModifiers = kShift | kControl | kAlt;
}  // namespace hotkey

// Virtual-key codes the shortcuts name (values of the platform).
namespace vk {
inline constexpr std::uint8_t kShift = 0x10;
inline constexpr std::uint8_t kControl = 0x11;
inline constexpr std::uint8_t kMenu = 0x12;  // Alt
}  // namespace vk

inline constexpr ShortcutKey MakeShortcutKey(std::uint8_t virtualKey, std::uint8_t modifiers) {
    return static_cast<ShortcutKey>(modifiers * 256 + virtualKey);
}
inline constexpr std::uint8_t VirtualKeyOf(ShortcutKey key) {
    return static_cast<std::uint8_t>(key & 0xFF);
}
inline constexpr std::uint8_t ModifiersOf(ShortcutKey key) {
    return static_cast<std::uint8_t>(key >> 8);
}

class IKeyboard {
  public:
    virtual ~IKeyboard() = default;
    // The name of a key in the user's layout and language ("Ctrl", "K", "Up").
    virtual std::u16string KeyName(std::uint8_t virtualKey, bool extended) const = 0;
    // The modifiers held now (hotkey::kShift, kControl, kAlt); only asked on Excel's thread while
    // a key message is handled.
    virtual std::uint8_t HeldModifiers() const = 0;
};

// English key names; the held modifiers are what a test sets.
class PortableKeyboard final : public IKeyboard {
  public:
    std::u16string KeyName(std::uint8_t virtualKey, bool extended) const override;
    std::uint8_t HeldModifiers() const override { return held_; }
    void Hold(std::uint8_t modifiers) { held_ = modifiers; }

  private:
    std::uint8_t held_ = 0;
};

// A shortcut text of a menu item ("Ctrl+C") read as a key: the pieces between "+" compared,
// trimmed and without regard to case, with the names of Ctrl, Shift and Alt (the keyboard's, or
// the English ones); a piece of one
// letter A to Z is the key. A key only when a modifier and a letter were found, so a function
// key ("Alt+F4") or a text without modifier gives 0.
ShortcutKey ParseShortcutText(std::u16string_view text, const IKeyboard& keyboard);

// "Ctrl + Shift + K": the names of the modifiers set, each followed by " + ", then the key's
// name (with the extended flag, the extended key's). Empty for 0.
std::u16string FormatShortcutKey(ShortcutKey key, const IKeyboard& keyboard);

}  // namespace gridmate
