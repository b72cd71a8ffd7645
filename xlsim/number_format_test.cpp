#include "xlsim/number_format.h"

#include <gtest/gtest.h>

namespace xlsim {
namespace {

using gridmate::Variant;

TEST(NumberFormatTest, DisplayedTexts) {
    struct Case {
        Variant value;
        const char16_t* format;
        const char16_t* text;
    };
    const Case cases[] = {
        {Variant(0.1), u"General", u"0.1"},
        {Variant(42.0), u"", u"42"},
        {Variant(1e20), u"General", u"1E+20"},
        {Variant(-2.5), u"General", u"-2.5"},
        {Variant(1.0 / 3), u"General", u"0.333333333"},
        {Variant(2.5), u"0", u"3"},
        {Variant(3.14159), u"0.00", u"3.14"},
        {Variant(1234.5), u"#,##0.00", u"1,234.50"},
        {Variant(-1234567.0), u"#,##0", u"-1,234,567"},
        {Variant(0.5), u"0%", u"50%"},
        {Variant(0.5), u"0.00%", u"50.00%"},
        {Variant(45292.0), u"m/d/yyyy", u"1/1/2024"},
        {Variant(45306.0), u"yyyy-mm-dd", u"2024-01-15"},
        {Variant(45306.0), u"d-mmm-yy", u"15-Jan-24"},
        {Variant(0.75), u"h:mm:ss", u"18:00:00"},
        {Variant(0.5625), u"hh:mm", u"13:30"},
        {Variant(0.5625), u"h:mm AM/PM", u"1:30 PM"},
        {Variant(1.5), u"[h]:mm", u"36:00"},
        {Variant(-1.0), u"m/d/yyyy", u"########"},
        {Variant(true), u"0.00", u"TRUE"},
        {Variant(u"text"), u"0.00%", u"text"},
        {Variant::Error(static_cast<gridmate::HResult>(0x800A07D7u)), u"General", u"#DIV/0!"},
        {Variant(), u"0.00", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatValue(c.value, c.format), c.text) << gridmate::U16ToAscii(c.format);
    }
}

TEST(NumberFormatTest, DateFormatsAreRecognised) {
    for (const char16_t* f : {u"m/d/yyyy", u"h:mm:ss", u"[h]:mm", u"d-mmm", u"yyyy"}) {
        EXPECT_TRUE(IsDateFormat(f)) << gridmate::U16ToAscii(f);
    }
    for (const char16_t* f :
         {u"General", u"0.00%", u"#,##0", u"[Red]0.00", u"0 \"days\"", u"@", u""}) {
        EXPECT_FALSE(IsDateFormat(f)) << gridmate::U16ToAscii(f);
    }
}

TEST(NumberFormatTest, TypedTexts) {
    struct Case {
        const char16_t* typed;
        Variant value;
        const char16_t* format;
    };
    const Case cases[] = {
        {u"12", Variant(12.0), u""},
        {u"-1.5e3", Variant(-1500.0), u""},
        {u"50%", Variant(0.5), u"0%"},
        {u"1,234", Variant(1234.0), u"#,##0"},
        {u"true", Variant(true), u""},
        {u"'12", Variant(u"12"), u""},
        {u"12 apples", Variant(u"12 apples"), u""},
    };
    for (const Case& c : cases) {
        TypedValue t = ReadTypedText(c.typed);
        EXPECT_EQ(t.value, c.value) << gridmate::U16ToAscii(c.typed);
        EXPECT_EQ(t.impliedFormat, c.format) << gridmate::U16ToAscii(c.typed);
    }
}

}  // namespace
}  // namespace xlsim
