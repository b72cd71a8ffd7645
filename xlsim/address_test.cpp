/*
 * Checks the reference parser and formatter against fixed cases. Parsing must split out book,
 * sheet and areas and order each area's corners. Malformed texts must be refused. Formatting must
 * give A1, whole-row, whole-column and R1C1 forms, including relative offsets and quoted external
 * prefixes.
 */
#include "xlsim/address.h"

#include <gtest/gtest.h>

#include "gridmate/core/automation/variant.h"

namespace xlsim {
namespace {

TEST(AddressTest, ParsesReferences) {
    struct Case {
        const char16_t* text;
        const char16_t* book;
        const char16_t* sheet;
        std::vector<CellRect> areas;
    };
    // Corners come back top-left first whatever order the text gives, and letters may be
    // lowercase: "$b$2:a1" gives rows 1 to 2 and columns 1 to 2. Whole columns span rows 1 to
    // kMaxRows and whole rows span columns 1 to kMaxColumns. Doubled quotes inside a quoted sheet
    // name collapse to one.
    const Case cases[] = {
        {u"A1", u"", u"", {{1, 1, 1, 1}}},
        {u"$b$2:a1", u"", u"", {{1, 1, 2, 2}}},
        {u"A1,C3", u"", u"", {{1, 1, 1, 1}, {3, 3, 3, 3}}},
        {u"B:D", u"", u"", {{1, 2, kMaxRows, 4}}},
        {u"$3:$5", u"", u"", {{3, 1, 5, kMaxColumns}}},
        {u"XFD1048576", u"", u"", {{kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}}},
        {u"Sheet2!A1", u"", u"Sheet2", {{1, 1, 1, 1}}},
        {u"'My ''x'' sheet'!A1:A2", u"", u"My 'x' sheet", {{1, 1, 2, 1}}},
        {u"[Book1.xlsx]Sheet1!$A$1", u"Book1.xlsx", u"Sheet1", {{1, 1, 1, 1}}},
        {u"'[My Book.xlsx]S 1'!C3", u"My Book.xlsx", u"S 1", {{3, 3, 3, 3}}},
    };
    for (const Case& c : cases) {
        auto ref = ParseReference(c.text);
        ASSERT_TRUE(ref) << gridmate::U16ToAscii(c.text);
        EXPECT_EQ(ref->book, c.book);
        EXPECT_EQ(ref->sheet, c.sheet);
        EXPECT_EQ(ref->areas, c.areas) << gridmate::U16ToAscii(c.text);
    }
}

TEST(AddressTest, RejectsMalformedReferences) {
    // "XFE1" names the column just past kMaxColumns and "A1048577" the row just past kMaxRows. A
    // separator or sheet name with nothing after it is refused, and so is a bare "$".
    for (const char16_t* text : {u"", u"A0", u"1A", u"XFE1", u"A1048577", u"A1:", u"A1,,B2", u"!A1",
                                 u"foo bar", u"A:1", u"$", u"Sheet1!"}) {
        EXPECT_FALSE(ParseReference(text)) << gridmate::U16ToAscii(text);
    }
}

TEST(AddressTest, FormatsA1AndR1C1) {
    struct Case {
        CellRect area;
        AddressStyle style;
        const char16_t* text;
    };
    // Column 28 is spelled AB: the 26 single letters come first, then AA for 27.
    AddressStyle relative{false, false, false, 1, 1};
    AddressStyle r1c1{true, true, true, 1, 1};
    // Offsets count from row 2, column 2. Area {1,1,3,2} therefore gives R[-1]C[-1] for its top
    // corner and R[1]C for its bottom corner, since a zero offset drops its brackets.
    AddressStyle r1c1Relative{false, false, true, 2, 2};
    const Case cases[] = {
        {{1, 1, 1, 1}, {}, u"$A$1"},
        {{1, 1, 2, 2}, {}, u"$A$1:$B$2"},
        {{5, 28, 5, 28}, relative, u"AB5"},
        {{1, 3, kMaxRows, 3}, {}, u"$C:$C"},
        {{2, 1, 4, kMaxColumns}, {}, u"$2:$4"},
        {{5, 3, 5, 3}, r1c1, u"R5C3"},
        {{1, 1, 2, 3}, r1c1, u"R1C1:R2C3"},
        {{2, 1, 2, kMaxColumns}, r1c1, u"R2"},
        {{1, 1, 3, 2}, r1c1Relative, u"R[-1]C[-1]:R[1]C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatArea(c.area, c.style), c.text) << gridmate::U16ToAscii(c.text);
    }
    EXPECT_EQ(ExternalPrefix(u"Book1.xlsx", u"Sheet1"), u"[Book1.xlsx]Sheet1!");
    // An apostrophe in the sheet name forces the quotes and is doubled inside them.
    EXPECT_EQ(ExternalPrefix(u"Book1.xlsx", u"Bob's data"), u"'[Book1.xlsx]Bob''s data'!");
}

}  // namespace
}  // namespace xlsim
