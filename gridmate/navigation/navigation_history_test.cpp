/*
 * Tests NavigationHistory against a simulated workbook of two sheets, with WorksheetAccess linked
 * to the simulated application for each test. Most tests record places directly through Select;
 * one connects a RecordingSink so Excel's selection events reach Record as in the add-in. The
 * tests check the order and limit of entries, the current entry after each move, which sheet and
 * range Excel ends up selecting, how unreadable or lost places are handled, and that the menu
 * items form well-formed XML.
 */
#include "gridmate/navigation/navigation_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;
using xlsim::ObjectKind;

// Converts to UTF-8 for failure messages and the XML file; a high surrogate is combined with the
// unit after it, so D83D DE00 gives code point 1F600 and the bytes F0 9F 98 80.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Records every selection change Excel reports, as the add-in's event sink does.
class RecordingSink : public IEventSink {
  public:
    explicit RecordingSink(NavigationHistory& history) : history_(history) {}
    void OnEvent(DispId event, std::span<Variant> args) override {
        // The second of the two arguments is the range recorded. selectionChanges counts every
        // report, including those Record ignores during navigation.
        if (event == xl::event::kSheetSelectionChange && args.size() == 2) {
            ++selectionChanges;
            history_.Record(args[1].AsObject());
        }
    }
    int selectionChanges = 0;

  private:
    NavigationHistory& history_;
};

class NavigationHistoryTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    NavigationHistoryTest() {
        book.SetActiveSheet(sheet1);
        // The history reaches Excel through WorksheetAccess, as the connection links it.
        WorksheetAccess::Instance().Link(excel.Application());
    }
    // Unlinking leaves the shared WorksheetAccess instance with no link to this test's simulated
    // application once the test ends.
    ~NavigationHistoryTest() override { WorksheetAccess::Instance().Unlink(); }

    void Select(xlsim::Sheet& sheet, std::u16string_view address) {
        // Records straight into the history without Excel's events; nothing is navigating, so each
        // call must change the history.
        EXPECT_TRUE(history_.Record(excel.RangeObject(sheet, address)));
    }

    // Connects a sink that records the selection changes Excel reports.
    std::shared_ptr<RecordingSink> ListenToExcel() {
        auto sink = std::make_shared<RecordingSink>(history_);
        std::uint32_t cookie = 0;
        // The returned pointer keeps the sink alive; the cookie is not used again.
        EXPECT_EQ(excel.Application().get()->Advise(sink, cookie), hr::kOk);
        return sink;
    }

    std::vector<std::u16string> Addresses() const {
        std::vector<std::u16string> out;
        for (std::size_t i = 0; i < history_.Size(); ++i) {
            out.push_back(history_.Entry(i)->address);
        }
        return out;
    }

    // Also checks that the given sheet is the active one, so a place on the wrong sheet fails
    // here.
    std::u16string SelectedAddress(xlsim::Sheet& sheet) {
        DispatchRef selection = excel.Application().Get(xl::application::kSelection).Object();
        EXPECT_EQ(excel.ActiveSheet(), &sheet);
        return selection.Get(xl::range::kAddress).value.AsString();
    }

    NavigationHistory history_;
};

TEST_F(NavigationHistoryTest, ReselectingAPlaceMovesItToTheFront) {
    Select(sheet1, u"A1");
    Select(sheet1, u"B1");
    Select(sheet1, u"A1");
    // Two entries remain, the reselected A1 at the front and current.
    EXPECT_EQ(Addresses(), (std::vector<std::u16string>{u"$A$1", u"$B$1"}));
    EXPECT_TRUE(history_.IsCurrent(0));
    EXPECT_EQ(history_.Entry(0)->sheetName, u"Sheet1");

    // The same address on another sheet is another place.
    Select(sheet2, u"A1");
    EXPECT_EQ(history_.Size(), 3u);
}

TEST_F(NavigationHistoryTest, KeepsTheFiftyNewestPlaces) {
    for (int row = 1; row <= 51; ++row) {
        Select(sheet1, u"A" + AsciiToU16(std::to_string(row)));
    }
    // Of 51 places the first, $A$1, was dropped: index 0 is $A$51 and index 49 is $A$2.
    ASSERT_EQ(history_.Size(), NavigationHistory::kMaxEntries);
    EXPECT_EQ(history_.Entry(0)->address, u"$A$51");
    EXPECT_EQ(history_.Entry(49)->address, u"$A$2");
    EXPECT_TRUE(history_.IsCurrent(0));
}

TEST_F(NavigationHistoryTest, CellInsideMergedAreaIsRecordedAsTheArea) {
    sheet1.Merge(u"A1:B2");
    Select(sheet1, u"B2");
    Select(sheet1, u"A1");
    // B2 inside the merged A1:B2 and A1 itself are one place, so one entry remains.
    EXPECT_EQ(Addresses(), (std::vector<std::u16string>{u"$A$1:$B$2"}));
}

// Excel's Address text of a selection of many areas stops after 255 characters; the place
// remembered is the whole selection all the same.
TEST_F(NavigationHistoryTest, APlaceOfManyAreasComesBackWhole) {
    std::u16string areas;
    // Odd rows 1 to 399 give 200 single-cell areas.
    for (int row = 1; row <= 399; row += 2) {
        areas += (areas.empty() ? u"A" : u",A") + AsciiToU16(std::to_string(row));
    }
    Select(sheet1, areas);
    Select(sheet1, u"C1");
    history_.Previous();
    // Going back restores all 200 areas, the last the cell at row 399, column 1.
    EXPECT_EQ(sheet1.selection.size(), 200u);
    EXPECT_EQ(sheet1.selection.back(), xlsim::CellRect::Cell(399, 1));
}

TEST_F(NavigationHistoryTest, NewSelectionAfterPreviousGoesToTheFront) {
    Select(sheet1, u"A1");
    Select(sheet1, u"B1");
    Select(sheet1, u"C1");
    history_.Previous();
    EXPECT_TRUE(history_.IsCurrent(1));
    EXPECT_EQ(SelectedAddress(sheet1), u"$B$1");

    Select(sheet1, u"D1");
    // D1 goes in front without dropping C1, which was newer than the current B1.
    EXPECT_EQ(Addresses(), (std::vector<std::u16string>{u"$D$1", u"$C$1", u"$B$1", u"$A$1"}));
    EXPECT_TRUE(history_.IsCurrent(0));
}

TEST_F(NavigationHistoryTest, OwnNavigationIsNotRecordedAlthoughExcelReportsIt) {
    auto sink = ListenToExcel();
    excel.UserSelect(sheet1, u"A1");
    excel.UserSelect(sheet1, u"B1");
    ASSERT_EQ(history_.Size(), 2u);

    history_.Previous();
    // Excel reports the selection of A1 to the sink, yet the history keeps its two entries and the
    // flag is released.
    EXPECT_GT(sink->selectionChanges, 2);
    EXPECT_EQ(history_.Size(), 2u);
    EXPECT_EQ(SelectedAddress(sheet1), u"$A$1");
    EXPECT_FALSE(history_.IsNavigating());

    const int before = sink->selectionChanges;
    history_.Next();
    history_.GoTo(1);
    // Next and GoTo(1) each make Excel report at least one selection change.
    EXPECT_GT(sink->selectionChanges, before + 1);
    EXPECT_EQ(Addresses(), (std::vector<std::u16string>{u"$B$1", u"$A$1"}));

    // A selection by the user afterwards is recorded again.
    excel.UserSelect(sheet1, u"C1");
    EXPECT_EQ(history_.Size(), 3u);
}

TEST_F(NavigationHistoryTest, GoingBackToAnotherSheetActivatesThatSheet) {
    Select(sheet2, u"C3");
    Select(sheet1, u"A1");
    history_.Previous();
    EXPECT_EQ(SelectedAddress(sheet2), u"$C$3");
    history_.Next();
    EXPECT_EQ(SelectedAddress(sheet1), u"$A$1");
}

TEST_F(NavigationHistoryTest, PositionRulesFollowTheCurrentEntry) {
    EXPECT_TRUE(history_.IsEmpty());
    // An empty history counts as at the oldest but not at the newest.
    EXPECT_TRUE(history_.IsAtOldest());
    EXPECT_FALSE(history_.IsAtNewest());
    EXPECT_FALSE(history_.IsCurrent(0));

    Select(sheet1, u"A1");
    Select(sheet1, u"B1");
    Select(sheet1, u"C1");
    EXPECT_TRUE(history_.IsAtNewest());
    EXPECT_FALSE(history_.IsAtOldest());

    // Index 2 is the oldest of three, A1.
    history_.GoTo(2);
    EXPECT_TRUE(history_.IsAtOldest());
    EXPECT_TRUE(history_.IsCurrent(2));
    EXPECT_FALSE(history_.IsCurrent(3));

    // Past the oldest there is no current entry and nothing is selected.
    history_.Previous();
    // Previous from the oldest only drops the current entry; Excel keeps $A$1 selected.
    EXPECT_EQ(SelectedAddress(sheet1), u"$A$1");
    EXPECT_TRUE(history_.IsAtOldest());
    EXPECT_FALSE(history_.IsAtNewest());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(history_.IsCurrent(i));
    }

    // From there Next starts again at the oldest.
    history_.Next();
    EXPECT_TRUE(history_.IsCurrent(2));
}

TEST_F(NavigationHistoryTest, GoToPastTheOldestChangesNothing) {
    Select(sheet1, u"A1");
    Select(sheet1, u"B1");
    Select(sheet1, u"C1");
    excel.ResetCalls();
    history_.GoTo(3);
    EXPECT_TRUE(history_.IsCurrent(0));
    // No range is selected and the flag GoTo took is released.
    EXPECT_EQ(excel.Calls(ObjectKind::Range, xl::range::kSelect), 0);
    EXPECT_FALSE(history_.IsNavigating());
}

TEST_F(NavigationHistoryTest, ClearDropsEverything) {
    Select(sheet1, u"A1");
    history_.Clear();
    EXPECT_TRUE(history_.IsEmpty());
    EXPECT_FALSE(history_.IsCurrent(0));
    EXPECT_EQ(history_.MenuItems(), u"");
}

TEST_F(NavigationHistoryTest, MenuItemsNameThePlacesNewestFirst) {
    sheet1.SetValue(u"B2", Variant(u"x"));
    Select(sheet2, u"C3");
    Select(sheet1, u"B2");
    // B2 on the active sheet shows its text without a sheet name; C3 on Sheet2 has no text yet, so
    // only sheet and address.
    EXPECT_EQ(history_.MenuItems(),
              u"<toggleButton id=\"Veltrum_History_0\" label=\"$B$2 ( x )\" "
              u"getPressed =\"OnRibbonGetPressed\" onAction=\"OnRibbonAction\" />"
              u"<toggleButton id=\"Veltrum_History_1\" label=\"Sheet2!$C$3\" "
              u"getPressed =\"OnRibbonGetPressed\" onAction=\"OnRibbonAction\" />");

    // Labels follow the sheet that is active when the menu opens and the cell's current text.
    book.SetActiveSheet(sheet2);
    sheet2.SetValue(u"C3", Variant(u"y"));
    const std::u16string items = history_.MenuItems();
    EXPECT_NE(items.find(u"label=\"Sheet1!$B$2 ( x )\""), std::u16string::npos) << Utf8(items);
    EXPECT_NE(items.find(u"label=\"$C$3 ( y )\""), std::u16string::npos) << Utf8(items);
}

TEST_F(NavigationHistoryTest, EntryWithoutAddressIsKeptButGoesNowhere) {
    Select(sheet1, u"B1");
    // Address reads now fail, so the next two entries get a sheet name but no address.
    excel.FailMember(ObjectKind::Range, xl::range::kAddress);
    Select(sheet2, u"A1");
    Select(sheet2, u"A1");  // unreadable places never match each other
    excel.ClearFaults();
    ASSERT_EQ(history_.Size(), 3u);
    EXPECT_EQ(history_.Entry(0)->address, u"");
    EXPECT_EQ(history_.Entry(0)->sheetName, u"Sheet2");

    excel.ResetCalls();
    history_.GoTo(1);
    EXPECT_TRUE(history_.IsCurrent(1));
    // The current entry moves but nothing is selected, since the entry has no address.
    EXPECT_EQ(excel.Calls(ObjectKind::Range, xl::range::kSelect), 0);

    const std::u16string items = history_.MenuItems();
    // An unreadable entry's label is its sheet name alone; B1 on the active sheet is its address
    // alone.
    EXPECT_NE(items.find(u"id=\"Veltrum_History_0\" label=\"Sheet2\""), std::u16string::npos)
        << Utf8(items);
    EXPECT_NE(items.find(u"id=\"Veltrum_History_2\" label=\"$B$1\""), std::u16string::npos)
        << Utf8(items);
}

TEST_F(NavigationHistoryTest, PlaceThatCannotBeFoundAgainIsSkippedQuietly) {
    sheet1.SetValue(u"A1", Variant(u"a"));
    Select(sheet1, u"A1");
    Select(sheet1, u"B1");
    // Both ways of finding the range again fail, so A1 cannot be reached.
    excel.FailMember(ObjectKind::Sheet, xl::worksheet::kRange);
    excel.FailMember(ObjectKind::Application, xl::application::kRange);
    excel.ResetCalls();
    history_.Previous();
    EXPECT_TRUE(history_.IsCurrent(1));
    EXPECT_EQ(excel.Calls(ObjectKind::Range, xl::range::kSelect), 0);
    // Without its range the label has no cell text, though A1 holds "a".
    EXPECT_NE(history_.MenuItems().find(u"label=\"$A$1\""), std::u16string::npos);
    excel.ClearFaults();
}

TEST_F(NavigationHistoryTest, MenuIsWellFormedXmlWhateverTheCellsShow) {
    // One value per row from A1, each testing an escaping rule or the label length limit.
    const std::u16string awkward[] = {
        u"say \"hi\"",
        u"Tom & Jerry",
        u"<b>not markup</b>",
        u"a > b && c < d",
        u"tab\tand line\nbreak",
        u"bell\x07 and \x01",
        std::u16string(1, char16_t{0xD800}) + u" lone surrogate",
        u"pair \xD83D\xDE00 kept",
        std::u16string(1500, u'&'),  // longer than a label may be
        u"x" + std::u16string(1021, u'y') + u"\xD83D\xDE00",
    };
    int row = 1;
    for (const auto& text : awkward) {
        const std::u16string address = u"A" + AsciiToU16(std::to_string(row++));
        sheet1.SetValue(address, Variant(text));
        Select(sheet1, address);
    }
    Select(sheet2, u"A1");  // an item with a sheet name as well

    const std::u16string items = history_.MenuItems();
    const std::string xml =
        "<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">" + Utf8(items) +
        "</menu>";
    EXPECT_EQ(xml.find("\"Tom & Jerry"), std::string::npos);
    EXPECT_NE(items.find(u"Tom &amp; Jerry"), std::u16string::npos);
    EXPECT_NE(items.find(u"say &quot;hi&quot;"), std::u16string::npos);
    EXPECT_NE(items.find(u"&lt;b&gt;not markup&lt;/b&gt;"), std::u16string::npos);
    EXPECT_NE(items.find(u"pair \xD83D\xDE00 kept"), std::u16string::npos);

    // The parse needs Python with minidom; without it the rest is skipped.
    if (std::system("python3 -c 'import xml.dom.minidom' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not available to parse the menu";
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("history_menu_" + std::to_string(std::rand()) + ".xml");
    {
        std::ofstream file(path, std::ios::binary);
        file << xml;
    }
    const std::string command =
        "python3 -c \"import xml.dom.minidom,sys; xml.dom.minidom.parse(sys.argv[1])\" '" +
        path.string() + "'";
    // Python exits non-zero when minidom cannot parse the file; the expectation then prints the
    // whole XML.
    const int status = std::system(command.c_str());
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << xml;
}

TEST(XmlEscapeTest, EscapesMarkupAndReplacesWhatXmlCannotCarry) {
    struct Case {
        std::u16string_view in;
        std::u16string_view out;
    };
    // Markup characters become entities while the apostrophe stays; a control character, a low
    // surrogate before a high one and U+FFFE become U+FFFD; tab, line feed, carriage return and a
    // valid pair pass unchanged.
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"&<>\"'", u"&amp;&lt;&gt;&quot;'"},
        {u"a\x01z", u"a\xFFFDz"},
        {u"\t\n\r", u"\t\n\r"},
        {u"\xDC00\xD800", u"\xFFFD\xFFFD"},
        {u"\xD83D\xDE00", u"\xD83D\xDE00"},
        {u"\xFFFE", u"\xFFFD"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        AppendXmlEscaped(out, c.in);
        EXPECT_EQ(out, c.out) << Utf8(c.in);
    }
}

}  // namespace
}  // namespace gridmate
