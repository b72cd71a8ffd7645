// The displayed texts of scattered cells (the bookmark list's) read in blocks: the texts each
// cell's own read gives, at a fraction of the calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/read_path.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

// Checks on a simulated Excel that ReadDisplayedTexts gives, for a list of addresses on one sheet,
// the same texts as finding each address through WorksheetAccess and reading its DisplayedText,
// and that it needs only a few calls to do so. Linked links the WorksheetAccess singleton to the
// simulator for the scope of a test and unlinks it on leaving. The first test compares the texts
// for three sheet names and three limits set by ScopedReadPath. The second counts the simulator's
// calls per address.
struct Linked {
    explicit Linked(const xlsim::ExcelSim& excel) {
        WorksheetAccess::Instance().Link(excel.Application());
    }
    ~Linked() { WorksheetAccess::Instance().Unlink(); }
};

// The reference texts: each address is found on the sheet and read alone, and an address that
// finds no range gives an empty text, so the result has one entry per address, in order.
std::vector<std::u16string> OneByOne(std::u16string_view sheet,
                                     const std::vector<std::u16string>& addresses) {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    std::vector<std::u16string> texts;
    for (const std::u16string& a : addresses) {
        const DispatchRef cell = access.FindRange(a, sheet, u"");
        texts.push_back(cell ? access.DisplayedText(cell) : std::u16string());
    }
    return texts;
}

TEST(DisplayedTextsTest, ScatteredCellsGiveTheTextsOfTheirOwnReads) {
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& other = book.AddSheet(u"Other");
    xlsim::Sheet& data = book.AddSheet(u"Data");
    book.SetActiveSheet(other);
    other.SetValue(u"B3", Variant(u"on the active sheet"));
    data.SetValue(u"B3", Variant(u"text")).SetValue(u"C9", Variant(u"as text"));
    data.SetNumberFormat(u"C9", u"@");
    data.SetValue(u"D2", Variant(0.25)).SetNumberFormat(u"D2", u"0%");
    data.SetValue(u"E7", Variant(45000.0)).SetNumberFormat(u"E7", u"m/d/yyyy");
    data.SetValue(u"F1", Variant(true))
        .SetValue(u"A20", Variant(u"x"))
        .SetNumberFormat(u"A20", u"0.00");
    data.SetFormula(u"G4", u"=B3", Variant(u"text"));
    data.SetValue(u"H5000", Variant(u"far away"));
    data.SetValue(u"A1", Variant(u"merged")).Merge(u"A1:B2");
    // The list mixes cells that hold text, percent, date, logical, formula and far-off values with
    // an empty cell, a merged cell and its area, a duplicate, a relative address, a two-area
    // address and two addresses that cannot be read ("$B$0", "3B").
    const std::vector<std::u16string> addresses = {
        u"$B$3", u"$C$9", u"D2",        u"$E$7",      u"$F$1", u"$A$20", u"$G$4", u"$H$5000",
        u"$Z$9", u"$A$1", u"$A$1:$B$2", u"$B$3,$C$9", u"$B$0", u"3B",    u"$B$3"};
    const Linked linked(excel);
    // "Missing" names no sheet and "" names none, so FindRange reads both on the active sheet,
    // "Other"; its B3 then reads "on the active sheet" instead of Data's "text".
    for (const std::u16string_view sheet : {u"Data", u"Missing", u""}) {
        std::vector<std::u16string> own;
        {
            const ScopedReadPath path(false);
            own = OneByOne(sheet, addresses);
        }
        EXPECT_EQ(own[0], sheet == u"Data" ? u"text" : u"on the active sheet");
        // The limits cover a band that holds every cell, bands of a few cells and one cell per
        // band.
        for (const std::int32_t limit : {16384, 6, 1}) {
            const ScopedReadPath path(true, limit);
            const std::vector<std::u16string> blocks = ReadDisplayedTexts(sheet, addresses);
            ASSERT_EQ(blocks.size(), own.size());
            for (std::size_t i = 0; i < own.size(); ++i) {
                EXPECT_EQ(U16ToAscii(blocks[i]), U16ToAscii(own[i]))
                    << U16ToAscii(sheet) << " " << U16ToAscii(addresses[i]) << " limit " << limit;
            }
        }
    }
}

TEST(DisplayedTextsTest, TextBookmarksCostAFractionOfACallEach) {
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    book.AddSheet(u"Other");
    xlsim::Sheet& data = book.AddSheet(u"Data");
    std::vector<std::u16string> addresses;
    // 300 cells, in rows 7 to 420 in steps of 7 and in columns C, F, I, L and O ('A' + 3c - 1 for
    // c = 1 to 5).
    for (std::int32_t r = 1; r <= 60; ++r) {
        for (std::int32_t c = 1; c <= 5; ++c) {
            data.SetCellValue(r * 7, c * 3, Variant(u"t" + AsciiToU16(std::to_string(r * c))));
            addresses.push_back(u"$" + std::u16string(1, static_cast<char16_t>(u'A' + c * 3 - 1)) +
                                u"$" + AsciiToU16(std::to_string(r * 7)));
        }
    }
    const Linked linked(excel);
    // Linking and filling the sheets are left out of both counts.
    excel.ResetCalls();
    std::vector<std::u16string> own;
    {
        const ScopedReadPath path(false);
        own = OneByOne(u"Data", addresses);
    }
    const std::int64_t oneByOne = excel.TotalCalls();
    excel.ResetCalls();
    EXPECT_EQ(ReadDisplayedTexts(u"Data", addresses), own);
    // With 300 addresses, 0.05 allows at most 15 calls in all; the one-by-one count appears only
    // in the failure message.
    const double perCell =
        static_cast<double>(excel.TotalCalls()) / static_cast<double>(addresses.size());
    // The sheet found once, one area, its Formula, Value2 and NumberFormat.
    EXPECT_LE(perCell, 0.05) << excel.CallReport() << "one by one: " << oneByOne << " calls";
}

}  // namespace
}  // namespace gridmate
