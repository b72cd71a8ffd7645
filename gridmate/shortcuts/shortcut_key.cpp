/*
 * Names keys, parses Excel's shortcut texts into a ShortcutKey and formats a ShortcutKey for
 * display. ParseShortcutText accepts a modifier under either the keyboard's own name or the
 * English name that PortableKeyboard gives. FormatShortcutKey builds its text from the keyboard's
 * names, so the platform's keyboard decides how a key reads.
 */
#include "gridmate/shortcuts/shortcut_key.h"

#include <algorithm>
#include <cstdio>

namespace gridmate {

namespace {

// Only ASCII a to z are raised; every other character is left as it is.
char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Trims spaces and tabs at both ends before raising the case, so " ctrl " compares equal to
// "CTRL".
std::u16string UpperTrimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

}  // namespace

std::u16string PortableKeyboard::KeyName(std::uint8_t virtualKey, bool extended) const {
    // Digits and letters use their own character as the name, since their virtual-key codes equal
    // their ASCII codes.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return std::u16string(1, static_cast<char16_t>(virtualKey));
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {  // F1 to F24
        char name[8];
        // 0x70 gives F1, since 0x70 - 0x6F is 1; 0x87 gives F24.
        std::snprintf(name, sizeof name, "F%d", virtualKey - 0x6F);
        return std::u16string(name, name + std::char_traits<char>::length(name));
    }
    switch (virtualKey) {
        case vk::kShift:
            return u"Shift";
        case vk::kControl:
            return u"Ctrl";
        case vk::kMenu:
            return u"Alt";
        case 0x08:
            return u"Backspace";
        case 0x09:
            return u"Tab";
        case 0x0D:
            return extended ? u"Num Enter" : u"Enter";
        case 0x1B:
            return u"Esc";
        case 0x20:
            return u"Space";
        case 0x21:
            // Without the extended flag, the navigation codes name the numeric keypad key that
            // sends them.
            return extended ? u"Page Up" : u"Num 9";
        case 0x22:
            return extended ? u"Page Down" : u"Num 3";
        case 0x23:
            return extended ? u"End" : u"Num 1";
        case 0x24:
            return extended ? u"Home" : u"Num 7";
        case 0x25:
            return extended ? u"Left" : u"Num 4";
        case 0x26:
            return extended ? u"Up" : u"Num 8";
        case 0x27:
            return extended ? u"Right" : u"Num 6";
        case 0x28:
            return extended ? u"Down" : u"Num 2";
        case 0x2D:
            return extended ? u"Insert" : u"Num 0";
        case 0x2E:
            return extended ? u"Delete" : u"Num Del";
        default:
            break;
    }
    char name[16];
    // Any other code is named by its hex value, for example 0xBA as "Key BA".
    std::snprintf(name, sizeof name, "Key %02X", virtualKey);
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

ShortcutKey ParseShortcutText(std::u16string_view text, const IKeyboard& keyboard) {
    // The system's names of the modifiers, and the English ones, which Excel's texts use wherever
    // the system's differ (one system calls Ctrl "Control").
    const PortableKeyboard english;
    const auto name = [&](const IKeyboard& k, std::uint8_t key) {
        return UpperTrimmed(k.KeyName(key, false));
    };
    const std::u16string control[2] = {name(keyboard, vk::kControl), name(english, vk::kControl)};
    const std::u16string shift[2] = {name(keyboard, vk::kShift), name(english, vk::kShift)};
    const std::u16string alt[2] = {name(keyboard, vk::kMenu), name(english, vk::kMenu)};
    const auto is = [](const std::u16string& piece, const std::u16string(&names)[2]) {
        return piece == names[0] || piece == names[1];
    };
    std::uint8_t modifiers = 0;
    std::uint8_t key = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find(u'+', start);
        // When no '+' is left, plus - start exceeds the remaining length, and substr takes the
        // rest of the text.
        const std::u16string piece = UpperTrimmed(text.substr(start, plus - start));
        if (is(piece, control)) {
            modifiers |= hotkey::kControl;
        } else if (is(piece, shift)) {
            modifiers |= hotkey::kShift;
        } else if (is(piece, alt)) {
            modifiers |= hotkey::kAlt;
        } else if (piece.size() == 1 && piece[0] >= u'A' && piece[0] <= u'Z') {
            key = static_cast<std::uint8_t>(piece[0]);
        }
        if (plus == std::u16string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    // At least one modifier and a letter are both needed, so a text like "K" or "Ctrl" gives 0.
    // "Ctrl+Shift+K" gives 'K' with Ctrl|Shift.
    return modifiers != 0 && key != 0 ? MakeShortcutKey(key, modifiers) : ShortcutKey{0};
}

std::u16string FormatShortcutKey(ShortcutKey key, const IKeyboard& keyboard) {
    if (key == 0) {
        return {};
    }
    const std::uint8_t modifiers = ModifiersOf(key);
    std::u16string text;
    // The modifiers always come in the order Ctrl, Shift, Alt, each followed by " + ", as in "Ctrl
    // + Shift + K".
    if (modifiers & hotkey::kControl) {
        text += keyboard.KeyName(vk::kControl, false) + u" + ";
    }
    if (modifiers & hotkey::kShift) {
        text += keyboard.KeyName(vk::kShift, false) + u" + ";
    }
    if (modifiers & hotkey::kAlt) {
        text += keyboard.KeyName(vk::kMenu, false) + u" + ";
    }
    // The extended flag only chooses the key's name; Ctrl with extended 0x26 reads "Ctrl + Up",
    // and without the flag "Ctrl + Num 8".
    return text + keyboard.KeyName(VirtualKeyOf(key), (modifiers & hotkey::kExtended) != 0);
}

}  // namespace gridmate
