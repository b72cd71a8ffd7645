#include "gridmate/text/char_classes.h"

#include <gtest/gtest.h>

namespace gridmate {
namespace {

// Only characters that every locale we run in classifies alike: the user locale on Windows and a
// UTF-8 locale elsewhere.
TEST(CharClassesTest, ClassesOfCommonCharacters) {
    struct Case {
        char16_t c;
        bool space, alpha, digit, print, punct;
    };
    const Case cases[] = {
        {u' ', true, false, false, true, false},      {u'\t', true, false, false, false, false},
        {u'\n', true, false, false, false, false},    {u'\r', true, false, false, false, false},
        {u'\u3000', true, false, false, true, false}, {u'a', false, true, false, true, false},
        {u'Z', false, true, false, true, false},      {u'\u00E9', false, true, false, true, false},
        {u'\u03B1', false, true, false, true, false}, {u'\u4E00', false, true, false, true, false},
        {u'7', false, false, true, true, false},      {u'!', false, false, false, true, true},
        {u',', false, false, false, true, true},      {u'\u00A9', false, false, false, true, true},
        {u'\x01', false, false, false, false, false}, {u'\x7F', false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(CharClasses::IsSpace(c.c), c.space);
        EXPECT_EQ(CharClasses::IsAlpha(c.c), c.alpha);
        EXPECT_EQ(CharClasses::IsDigit(c.c), c.digit);
        EXPECT_EQ(CharClasses::IsPrint(c.c), c.print);
        EXPECT_EQ(CharClasses::IsPunct(c.c), c.punct);
    }
}

TEST(CharClassesTest, CaseMappingOneCodeUnitToOne) {
    const std::pair<char16_t, char16_t> pairs[] = {
        {u'a', u'A'},           {u'z', u'Z'},           {u'\u00E9', u'\u00C9'},
        {u'\u03B1', u'\u0391'}, {u'\u0436', u'\u0416'}, {u'\uFF41', u'\uFF21'},
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(CharClasses::ToUpper(lower), upper) << static_cast<int>(lower);
        EXPECT_EQ(CharClasses::ToLower(upper), lower) << static_cast<int>(upper);
    }
    // No case, or a surrogate half: the character itself.
    for (char16_t c : {u'1', u'-', u'\u4E00', char16_t(0xD83D), char16_t(0xDE00)}) {
        EXPECT_EQ(CharClasses::ToUpper(c), c);
        EXPECT_EQ(CharClasses::ToLower(c), c);
    }
    EXPECT_FALSE(CharClasses::IsAlpha(0xD83D));
}

}  // namespace
}  // namespace gridmate
