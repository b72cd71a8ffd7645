#include "gridmate/shortcuts/shortcut_key.h"

#include <gtest/gtest.h>

namespace gridmate {
namespace {

TEST(ShortcutKeyTest, ParsesMenuShortcutTexts) {
    const struct {
        const char16_t* text;
        ShortcutKey key;
    } cases[] = {
        {u"Ctrl+C", 0x0243},
        {u"Ctrl+Shift+Z", 0x035A},
        {u"Shift+Ctrl+Z", 0x035A},
        {u"Ctrl+Alt+V", 0x0656},
        {u"ctrl+c", 0x0243},        // any case
        {u"  Ctrl +  C ", 0x0243},  // blanks around the pieces
        {u"Alt+F4", 0},             // a function key yields none
        {u"Ctrl+F3", 0},
        {u"Ctrl+1", 0},  // nor a digit
        {u"K", 0},       // a letter needs a modifier
        {u"Ctrl+", 0},
        {u"", 0},
        {u"Del", 0},
        {u"Ctrl+Shift+(", 0},
        {u"Strg+C", 0x0243},  // the keyboard's own name for Ctrl
    };
    // A keyboard whose system calls Ctrl "Strg": its texts and the English ones are both read.
    struct German final : IKeyboard {
        std::u16string KeyName(std::uint8_t key, bool extended) const override {
            return key == vk::kControl ? u"Strg" : PortableKeyboard().KeyName(key, extended);
        }
        std::uint8_t HeldModifiers() const override { return 0; }
    };
    const German keyboard;
    for (const auto& c : cases) {
        EXPECT_EQ(ParseShortcutText(c.text, keyboard), c.key)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    EXPECT_EQ(ParseShortcutText(u"Strg+C", PortableKeyboard()), 0);
}

TEST(ShortcutKeyTest, FormatsModifiersInOrderThenTheKey) {
    const PortableKeyboard keyboard;
    EXPECT_EQ(FormatShortcutKey(0x034B, keyboard), u"Ctrl + Shift + K");
    EXPECT_EQ(FormatShortcutKey(0x0770, keyboard), u"Ctrl + Shift + Alt + F1");
    EXPECT_EQ(
        FormatShortcutKey(MakeShortcutKey(0x26, hotkey::kControl | hotkey::kExtended), keyboard),
        u"Ctrl + Up");
    EXPECT_EQ(FormatShortcutKey(0x0041, keyboard), u"A");
    EXPECT_EQ(FormatShortcutKey(0, keyboard), u"");
}

}  // namespace
}  // namespace gridmate
