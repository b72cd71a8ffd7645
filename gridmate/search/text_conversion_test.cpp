/*
 * Tests the text conversions against fixed tables of inputs and expected outputs. The UTF-8 cases
 * cover each encoding length, cutting at NUL, unpaired surrogates and ill-formed byte sequences,
 * and a round trip checks code points on both sides of each length boundary. The Windows-1252 test
 * checks bytes in and around the 0x80 to 0x9F table. The FromAnsi tests compare against
 * FromWindows1252 only where AnsiCodePage() reports 1252, and skip on other systems.
 */
#include "gridmate/search/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace gridmate {
namespace {

using namespace std::string_literals;

// One case for each UTF-8 length and its upper end. The s suffix keeps the embedded NUL, which
// building a std::u16string from a plain literal would cut off.
TEST(TextConversionTest, ToUtf8EncodesEveryPlane) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\uffff", "\xEF\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"ab\0cd"s, "ab"},  // stops at the first NUL
        {u"\0ab"s, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.in), c.out);
    }
}

// The last case checks that a high surrogate followed by another high one is replaced alone, while
// the second high still pairs with the low unit after it.
TEST(TextConversionTest, ToUtf8ReplacesUnpairedSurrogates) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {std::u16string{0xD800}, fffd},
        {std::u16string{0xDC00}, fffd},
        {std::u16string{u'a', 0xD83D}, "a" + fffd},     // high at the end
        {std::u16string{0xD83D, u'a'}, fffd + "a"},     // high before a non-surrogate
        {std::u16string{0xDE00, 0xD83D}, fffd + fffd},  // reversed pair
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, fffd + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.in), c.out);
    }
}

// The expected number of U+FFFD follows the decoder's rule of resuming at the byte that failed. C0
// AF gives two, because C0 is no valid lead and AF is then a stray continuation byte; F8 and its
// four followers give five.
TEST(TextConversionTest, FromUtf8DecodesAndReplacesIllFormedSequences) {
    const char16_t r = 0xFFFD;
    struct Case {
        std::string in;
        std::u16string out;
    };
    // Literals are split where a letter follows a hex escape, since \x would otherwise take the
    // letter as another hex digit.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00e9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\0b"s, u"a"},                         // stops at the first NUL byte
        {"\xE2\x82\0\x41"s, std::u16string{r}},  // NUL inside a sequence stops too
        {"\x80", std::u16string{r}},             // stray continuation byte
        {"\xC3", std::u16string{r}},             // truncated at the end
        {"\xE2\x82"
         "A",
         std::u16string{r, u'A'}},                         // truncated before a letter
        {"\xC0\xAF", std::u16string{r, r}},                // overlong
        {"\xE0\x80\xAF", std::u16string{r, r, r}},         // overlong three-byte form
        {"\xED\xA0\x80", std::u16string{r, r, r}},         // an encoded surrogate
        {"\xF4\x90\x80\x80", std::u16string{r, r, r, r}},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", std::u16string(5, r)},    // five-byte form
        {"\xFF"
         "a",
         std::u16string{r, u'a'}},
    };
    for (const auto& c : cases) {
        // Only the size is printed, since the inputs are raw bytes.
        EXPECT_EQ(FromUtf8(c.in), c.out) << "input of " << c.in.size() << " bytes";
    }
}

// Supplementary code points are split into pairs the same way AppendUtf16 splits them. The list
// holds both sides of each length boundary and of the surrogate block, so a wrong boundary in
// either direction breaks the round trip.
TEST(TextConversionTest, RoundTripsAtEncodingBoundaries) {
    std::u16string text;
    for (char32_t c : {0x01u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                       0x10000u, 0x1F600u, 0x10FFFFu}) {
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

// Both ends of the 0x80 to 0x9F table are covered, along with 0x7F and 0xA0 just outside it, which
// must pass through unchanged.
TEST(TextConversionTest, Windows1252MapsItsSpecialBytes) {
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    const Case cases[] = {
        {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
        {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
        {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(FromWindows1252(in), std::u16string(1, c.ch)) << "byte " << int{c.byte};
    }
    // One character per byte, NUL included.
    EXPECT_EQ(FromWindows1252("a\0\x80"s), (std::u16string{u'a', 0, 0x20AC}));
}

// Every byte value from 1 to 255, once each and in order.
std::string AllNonNulBytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Only ASCII is used, so this test runs on any code page. Empty input must still give an empty
// string.
TEST(TextConversionTest, FromAnsiKeepsAscii) {
    // Every ANSI code page agrees with ASCII.
    EXPECT_EQ(FromAnsi(""), u"");
    EXPECT_EQ(FromAnsi("Regex: missing ): a("), u"Regex: missing ): a(");
}

TEST(TextConversionTest, FromAnsiReadsTheSystemCodePage) {
    // The byte-for-byte comparison holds only for code page 1252, so on any other page the test is
    // skipped instead of failed.
    if (AnsiCodePage() != 1252) {
        GTEST_SKIP() << "ANSI code page is " << AnsiCodePage();
    }
    const std::string bytes = AllNonNulBytes();
    EXPECT_EQ(FromAnsi(bytes), FromWindows1252(bytes));
    EXPECT_EQ(FromAnsi("\x80\x81"), (std::u16string{0x20AC, 0x0081}));
}

}  // namespace
}  // namespace gridmate
