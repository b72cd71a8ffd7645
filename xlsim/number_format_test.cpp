/*
 * Checks the number-format functions against fixed tables: FormatValue for the text a stored value
 * shows, IsDateFormat for which codes count as dates, and ReadTypedText for what a typed string
 * stores. A final round trip shows each typed text under the format it implied and expects the
 * same text back. Each table row is checked on its own. The format or typed text is streamed into
 * the failure message, so a failing row can be found.
 */
#include "xlsim/number_format.h"
#include "xlsim/workbook_model.h"

#include <gtest/gtest.h>

namespace xlsim {
namespace {

using gridmate::Variant;

// Each row pairs a stored value and a format with the text it must show. General keeps at most
// nine decimals (1/3 gives 0.333333333) and switches to exponent form for 1e20. An empty format
// acts as General, and "0" rounds 2.5 up to 3. A negative date shows a row of #. Bool, String,
// error and Empty values ignore the format entirely.
TEST(NumberFormatTest, DisplayedTexts) {
    struct Case {
        Variant value;
        const char16_t* format;
        const char16_t* text;
    };
    // Times are fractions of a day: 0.5625 is 13.5 hours, so 13:30 or 1:30 PM. Under [h] the hours
    // do not wrap at 24, so 1.5 days shows 36:00.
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

// The second list guards the scan. "[Red]0.00" holds a d inside brackets, and "0 \"days\"" holds
// d, y and s inside quotes; neither may count as a date. A bare "yyyy" is enough for one.
TEST(NumberFormatTest, DateFormatsAreRecognised) {
    for (const char16_t* f : {u"m/d/yyyy", u"h:mm:ss", u"[h]:mm", u"d-mmm", u"yyyy"}) {
        EXPECT_TRUE(IsDateFormat(f)) << gridmate::U16ToAscii(f);
    }
    for (const char16_t* f :
         {u"General", u"0.00%", u"#,##0", u"[Red]0.00", u"0 \"days\"", u"@", u""}) {
        EXPECT_FALSE(IsDateFormat(f)) << gridmate::U16ToAscii(f);
    }
}

// Excel reads a text put into a General cell as if the user typed it (Range.Value put parses the
// string with the user's locale, here English (United States)): "1-2" and "3/4" are dates of
// this year, "1/2/2024" a date, "13:45" and "1:45 PM" times, "$1,234.50" currency, "(5)" is -5,
// "0 1/2" a fraction, "1E3" a number in scientific format, "#N/A" an error value, and a sign
// before anything that is not a number makes a formula ("-x" is "=-x"). Only a leading
// apostrophe (which is not part of the value) keeps such a text a text.
TEST(NumberFormatTest, TypedTexts) {
    // An empty format or formula in a row means ReadTypedText must leave that field empty.
    struct Case {
        const char16_t* typed;
        Variant value;
        const char16_t* format;
        const char16_t* formula;
    };
    const double jan2 = 45293;  // 2024-01-02
    // "12,34" stays text because a thousands group needs three digits. "2/30" and "25:00" stay
    // text because no such date or time exists. "3/4" is 45355, 62 days after jan2 in leap year
    // 2024. "Jan-24" is the 24th of January this year, while "Jan-2024" and "1/2024" are the first
    // of the month.
    const Case cases[] = {
        {u"12", Variant(12.0), u"", u""},
        {u"00123", Variant(123.0), u"", u""},
        {u" 12 ", Variant(12.0), u"", u""},
        {u"-1.5e3", Variant(-1500.0), u"0.00E+00", u""},
        {u"1E3", Variant(1000.0), u"0.00E+00", u""},
        {u".5", Variant(0.5), u"", u""},
        {u"50%", Variant(0.5), u"0%", u""},
        {u"12.5%", Variant(0.125), u"0.00%", u""},
        {u"1,234", Variant(1234.0), u"#,##0", u""},
        {u"1,234,567.5", Variant(1234567.5), u"#,##0.00", u""},
        {u"12,34", Variant(u"12,34"), u"", u""},
        {u"$1,234.50", Variant(1234.5), u"$#,##0.00", u""},
        {u"$5", Variant(5.0), u"$#,##0", u""},
        {u"-$5", Variant(-5.0), u"$#,##0", u""},
        {u"(5)", Variant(-5.0), u"", u""},
        {u"($5.25)", Variant(-5.25), u"$#,##0.00", u""},
        {u"0 1/2", Variant(0.5), u"# ?/?", u""},
        {u"1 3/16", Variant(1.1875), u"# ?\?/?\?", u""},
        {u"1-2", Variant(jan2), u"d-mmm", u""},
        {u"1/2", Variant(jan2), u"d-mmm", u""},
        {u"3/4", Variant(45355.0), u"d-mmm", u""},
        {u"1/2/2024", Variant(jan2), u"m/d/yyyy", u""},
        {u"1-2-24", Variant(jan2), u"m/d/yyyy", u""},
        {u"2-Jan", Variant(jan2), u"d-mmm", u""},
        {u"2-jan-2024", Variant(jan2), u"d-mmm-yy", u""},
        {u"Jan 2", Variant(jan2), u"d-mmm", u""},
        {u"Jan-24", Variant(45315.0), u"d-mmm", u""},
        {u"Jan-2024", Variant(45292.0), u"mmm-yy", u""},
        {u"1/2024", Variant(45292.0), u"mmm-yy", u""},
        {u"2/30", Variant(u"2/30"), u"", u""},
        {u"13:45", Variant(13.75 / 24), u"h:mm", u""},
        {u"1:45 PM", Variant(13.75 / 24), u"h:mm AM/PM", u""},
        {u"12:00:30", Variant((12 * 3600 + 30) / 86400.0), u"h:mm:ss", u""},
        {u"1/2/2024 6:00", Variant(jan2 + 0.25), u"m/d/yyyy h:mm", u""},
        {u"25:00", Variant(u"25:00"), u"", u""},
        {u"true", Variant(true), u"", u""},
        {u"#n/a", ErrorValue(CellError::NA), u"", u""},
        {u"#DIV/0!", ErrorValue(CellError::Div0), u"", u""},
        {u"=A1", Variant(), u"", u"=A1"},
        {u"-A1", Variant(), u"", u"=-A1"},
        {u"+x", Variant(), u"", u"=+x"},
        {u"-", Variant(u"-"), u"", u""},
        {u"'12", Variant(u"12"), u"", u""},
        {u"'1-2", Variant(u"1-2"), u"", u""},
        {u"'-A1", Variant(u"-A1"), u"", u""},
        {u"12 apples", Variant(u"12 apples"), u"", u""},
        {u"1.2.3", Variant(u"1.2.3"), u"", u""},
    };
    for (const Case& c : cases) {
        // A fixed current year of 2024 makes the dates typed without a year predictable.
        TypedValue t = ReadTypedText(c.typed, 2024);
        // Doubles are compared within 1e-9, since values such as 13.75 / 24 come from division;
        // any other kind of value must match exactly.
        if (c.value.IsDouble() && t.value.IsDouble()) {
            EXPECT_NEAR(t.value.AsDouble(), c.value.AsDouble(), 1e-9)
                << gridmate::U16ToAscii(c.typed);
        } else {
            EXPECT_EQ(t.value, c.value) << gridmate::U16ToAscii(c.typed);
        }
        EXPECT_EQ(t.impliedFormat, c.format) << gridmate::U16ToAscii(c.typed);
        EXPECT_EQ(t.formula, c.formula) << gridmate::U16ToAscii(c.typed);
    }
}

// What a typed value shows under the format it implied.
TEST(NumberFormatTest, ImpliedFormatsShowWhatWasTyped) {
    // Each text is read with year 2024 and shown again under its implied format. The result must
    // equal the typed text character for character, so the implied formats have to keep the case,
    // spacing and separators of the input.
    for (const char16_t* typed : {u"2-Jan", u"1/2/2024", u"13:45", u"1:45 PM", u"$1,234.50",
                                  u"1,234", u"50%", u"1 1/2", u"Jan-00", u"1/2/2024 6:00"}) {
        const TypedValue t = ReadTypedText(typed, 2024);
        EXPECT_EQ(FormatValue(t.value, t.impliedFormat), typed) << gridmate::U16ToAscii(typed);
    }
    // Exponent formats are checked apart from the round trip, since "1E3" comes back as "1.00E+03"
    // rather than as typed.
    EXPECT_EQ(FormatValue(Variant(1000.0), u"0.00E+00"), u"1.00E+03");
    EXPECT_EQ(FormatValue(Variant(0.00123), u"0.00E+00"), u"1.23E-03");
}

}  // namespace
}  // namespace xlsim
