/*
 * Tests CharClasses' five class tests and its case mapping on characters inside and beyond the
 * basic plane and on lone surrogate halves, and checks that CharAt and AppendChar read and write a
 * mixed text back to the same code units.
 */
#include "gridmate/text/char_classes.h"

#include <gtest/gtest.h>

namespace gridmate {
namespace {

// Only characters that every locale we run in classifies alike: the user locale on Windows and a
// UTF-8 locale elsewhere.
TEST(CharClassesTest, ClassesOfCommonCharacters) {
    // Each case lists the five answers expected of IsSpace, IsAlpha, IsDigit, IsPrint and IsPunct.
    struct Case {
        char32_t c;
        bool space, alpha, digit, print, punct;
    };
    const Case cases[] = {
        {u' ', true, false, false, true, false},
        {u'\t', true, false, false, false, false},
        {u'\n', true, false, false, false, false},
        {u'\r', true, false, false, false, false},
        {u'\u3000', true, false, false, true, false},
        {u'a', false, true, false, true, false},
        {u'Z', false, true, false, true, false},
        {u'\u00E9', false, true, false, true, false},
        {u'\u03B1', false, true, false, true, false},
        {u'\u4E00', false, true, false, true, false},
        {u'7', false, false, true, true, false},
        {u'!', false, false, false, true, true},
        {u',', false, false, false, true, true},
        {u'\u00A9', false, false, false, true, true},
        {u'\x01', false, false, false, false, false},
        {u'\x7F', false, false, false, false, false},
        // Beyond the basic plane, by code point: an emoji, an ideograph, a noncharacter and a
        // code point of an unassigned plane. A lone surrogate half is no character.
        {U'\U0001F600', false, false, false, true, true},
        {U'\U0001F44D', false, false, false, true, true},
        {U'\U00020000', false, true, false, true, false},
        {U'\U0002A6D6', false, true, false, true, false},
        {U'\U0010FFFF', false, false, false, false, false},
        {U'\U00050000', false, false, false, false, false},
        {0xD83D, false, false, false, false, false},
        {0xDE00, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The code point in decimal names the failing case.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(CharClasses::IsSpace(c.c), c.space);
        EXPECT_EQ(CharClasses::IsAlpha(c.c), c.alpha);
        EXPECT_EQ(CharClasses::IsDigit(c.c), c.digit);
        EXPECT_EQ(CharClasses::IsPrint(c.c), c.print);
        EXPECT_EQ(CharClasses::IsPunct(c.c), c.punct);
    }
}

TEST(CharClassesTest, CaseMappingKeepsTheLength) {
    // Each pair is checked both ways, upper from lower and lower from upper.
    const std::pair<char32_t, char32_t> pairs[] = {
        {u'a', u'A'},
        {u'z', u'Z'},
        {u'\u00E9', u'\u00C9'},
        {u'\u03B1', u'\u0391'},
        {u'\u0436', u'\u0416'},
        {u'\uFF41', u'\uFF21'},
        {U'\U00010428', U'\U00010400'},  // a pair to a pair
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(CharClasses::ToUpper(lower), upper) << static_cast<int>(lower);
        EXPECT_EQ(CharClasses::ToLower(upper), lower) << static_cast<int>(upper);
    }
    // No case, or a surrogate half: the character itself.
    for (char32_t c : {U'1', U'-', U'\u4E00', char32_t{0xD83D}, char32_t{0xDE00}, U'\U0001F600',
                       U'\U00020000'}) {
        EXPECT_EQ(CharClasses::ToUpper(c), c);
        EXPECT_EQ(CharClasses::ToLower(c), c);
    }
    EXPECT_FALSE(CharClasses::IsAlpha(0xD83D));
}

TEST(CharClassesTest, CharAtReadsPairsWhole) {
    // The text's units: 'a', the pair D83D DE00, a lone low half, and a high half at the very end,
    // which has no unit after it to pair with.
    const std::u16string text = u"a\U0001F600\xDE00\xD83D";
    const std::pair<char32_t, std::size_t> expected[] = {
        {U'a', 1}, {U'\U0001F600', 2}, {0xDE00, 1}, {0xD83D, 1}};
    std::size_t at = 0;
    // Traced: at 1 the pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 with size 2; at 3 DE00
    // is no high half and at 4 D83D has no next unit, so each is one unit of its own.
    for (const auto& [code, size] : expected) {
        ASSERT_LT(at, text.size());
        const TextChar c = CharAt(text, at);
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.size, size);
        std::u16string again;
        // AppendChar must give back exactly the units CharAt read, so a pair survives as two units
        // and a lone half as one.
        AppendChar(again, c.code);
        EXPECT_EQ(again, text.substr(at, size));
        at += c.size;
    }
    // The sizes must add up to the whole text, five units.
    EXPECT_EQ(at, text.size());
}

}  // namespace
}  // namespace gridmate
