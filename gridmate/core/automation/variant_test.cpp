/*
 * Unit tests of Variant and the OLE date helpers. They cover the missing-argument marker, neutral
 * accessor results, Date against Double, ToInt's rounding and range, array equality after copying,
 * and the clock and calendar parts of OLE dates with their edge cases.
 */
#include "gridmate/core/automation/variant.h"

#include <gtest/gtest.h>

#include "gridmate/core/automation/dispatch_object.h"

namespace gridmate {
namespace {

TEST(VariantTest, MissingIsTheParamNotFoundError) {
    Variant missing = Variant::Missing();
    EXPECT_TRUE(missing.IsError());
    EXPECT_TRUE(missing.IsMissing());
    EXPECT_EQ(missing.AsError(), static_cast<HResult>(0x80020004u));
    EXPECT_FALSE(Variant::Error(hr::kExcelError).IsMissing());
}

TEST(VariantTest, AccessorsOfAnotherKindGiveNeutralValues) {
    Variant text(u"12");
    EXPECT_EQ(text.AsDouble(), 0);
    EXPECT_FALSE(text.AsBool());
    EXPECT_FALSE(text.AsObject());
    EXPECT_EQ(Variant(3.5).AsString(), u"");
    double d = 0;
    EXPECT_FALSE(text.ToDouble(d));
}

TEST(VariantTest, DateAndDoubleAreDistinctKinds) {
    // Same number but different kinds, so operator== reports them unequal; AsDouble still reads
    // the Date's number.
    EXPECT_NE(Variant::Date(45000.5), Variant(45000.5));
    EXPECT_EQ(Variant::Date(45000.5).AsDouble(), 45000.5);
    EXPECT_TRUE(Variant::Date(1).IsDate());
    EXPECT_FALSE(Variant::Date(1).IsNumber());
}

TEST(VariantTest, ToIntRoundsHalfToEvenAndRejectsOverflow) {
    struct Case {
        Variant in;
        bool ok;
        std::int32_t out;
    };
    // 2.5 and 3.5 show half-to-even rounding, and true gives -1 as in automation. 3e10 exceeds the
    // 32-bit range, Date(1.75) converts like a number and rounds to 2, and a String or Empty never
    // converts.
    const Case cases[] = {
        {Variant(2.5), true, 2},   {Variant(3.5), true, 4}, {Variant(-1.4), true, -1},
        {Variant(true), true, -1}, {Variant(7), true, 7},   {Variant(3e10), false, 0},
        {Variant(u"5"), false, 0}, {Variant(), false, 0},   {Variant::Date(1.75), true, 2},
    };
    for (const Case& c : cases) {
        std::int32_t out = 0;
        EXPECT_EQ(c.in.ToInt(out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(VariantTest, ArrayCopiesCompareByContent) {
    VariantArray a{2, 2, {Variant(1), Variant(u"x"), Variant(), Variant(true)}};
    Variant v = Variant::Array(a);
    // The copy shares the same VariantArray, and operator== compares its shape and items.
    Variant copy = v;
    EXPECT_EQ(copy, v);
    // In row-major order, At(0, 1) is items[1] and At(1, 1) is items[3].
    EXPECT_EQ(copy.AsArray().At(0, 1), Variant(u"x"));
    EXPECT_EQ(copy.AsArray().At(1, 1), Variant(true));
}

TEST(OleDateTest, ClockTimeIgnoresTheDatePart) {
    struct Case {
        double date;
        int h, m, s;
    };
    // 0.999999 rounds to 86400 seconds and wraps to midnight; 3661 seconds is 01:01:01.
    const Case cases[] = {
        {0.5, 12, 0, 0},  {45000.75, 18, 0, 0}, {0.999999, 0, 0, 0}, {1.0 / 86400 * 3661, 1, 1, 1},
        {-1.25, 6, 0, 0},  // before 1899-12-30 the fraction still counts from midnight
    };
    for (const Case& c : cases) {
        ClockTime t = ClockTimeOfOleDate(c.date);
        EXPECT_EQ(t.hour, c.h) << c.date;
        EXPECT_EQ(t.minute, c.m) << c.date;
        EXPECT_EQ(t.second, c.s) << c.date;
    }
}

TEST(OleDateTest, CalendarDates) {
    struct Case {
        double date;
        int y, m, d;
    };
    // 61 is 1900-03-01 because the proleptic Gregorian calendar has no 1900-02-29; -1.5 truncates
    // toward zero to day -1.
    const Case cases[] = {
        {0, 1899, 12, 30},   {1, 1899, 12, 31},       {61, 1900, 3, 1},
        {45292, 2024, 1, 1}, {2958465, 9999, 12, 31}, {-1.5, 1899, 12, 29},
    };
    for (const Case& c : cases) {
        CalendarDate out;
        ASSERT_TRUE(CalendarDateOfOleDate(c.date, out)) << c.date;
        EXPECT_EQ(out.year, c.y);
        EXPECT_EQ(out.month, c.m);
        EXPECT_EQ(out.day, c.d);
    }
    CalendarDate out;
    // 2958466 is the first day past 9999-12-31, so it lies outside the accepted range.
    EXPECT_FALSE(CalendarDateOfOleDate(2958466, out));
}

}  // namespace
}  // namespace gridmate
