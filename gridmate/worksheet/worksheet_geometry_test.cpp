#include <gtest/gtest.h>

#include <map>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;

// Excel's window tree: XLMAIN (1) holding a ribbon (2) and XLDESK (3), which holds EXCEL7 (4).
class FakeDesktop : public IDesktopInfo {
  public:
    double DpiX() const override { return dpi; }
    double DpiY() const override { return dpi; }
    WindowId FocusWindow() const override { return focus; }
    WindowId ForegroundWindow() const override { return 1; }
    std::u16string ClassName(WindowId w) const override {
        auto it = classes.find(w);
        return it == classes.end() ? u"" : it->second;
    }
    WindowId Parent(WindowId w) const override { return w == 4 ? 3 : (w == 2 || w == 3) ? 1 : 0; }
    WindowId FirstChild(WindowId w) const override { return w == 1 ? 2 : w == 3 ? 4 : 0; }
    WindowId NextSibling(WindowId w) const override { return w == 2 ? 3 : 0; }
    bool ClientOrigin(WindowId w, int& x, int& y) const override {
        if (w != 3) {
            return false;
        }
        x = 40;
        y = 180;
        return true;
    }
    int FullScreenWidth() const override { return 1920; }
    int FullScreenHeight() const override { return 1040; }

    double dpi = 96;
    WindowId focus = 4;
    std::map<WindowId, std::u16string> classes{
        {1, u"XLMAIN"}, {2, u"NetUIHWND"}, {3, u"XLDESK"}, {4, u"EXCEL7"}};
};

class FakeDialog : public ISelectionFollower {
  public:
    explicit FakeDialog(PixelRect r) : rect(r) {}
    PixelRect WindowRect() const override { return rect; }
    void MoveTo(int x, int y) override {
        rect = {x, y, x + rect.Width(), y + rect.Height()};
        ++moves;
    }
    void SelectionNotification(const std::u16string& sheet,
                               const std::u16string& address) override {
        notified = sheet + u"!" + address;
    }
    PixelRect rect;
    int moves = 0;
    std::u16string notified;
};

class GeometryTest : public ::testing::Test {
  protected:
    GeometryTest() : book(excel.AddWorkbook(u"Book1.xlsx")), sheet(book.AddSheet(u"Sheet1")) {
        book.window.screenX = 60;
        book.window.screenY = 220;
        book.window.scrollRow = 1;
        book.window.scrollColumn = 1;
        book.window.hwnd = 1;  // the XLMAIN window
        access.Link(excel.Application());
        access.SetDesktop(desktop);
    }

    DispatchRef Window() {
        return excel.Application().Get(xl::application::kActiveWindow).Object();
    }

    xlsim::ExcelSim excel;
    xlsim::Workbook& book;
    xlsim::Sheet& sheet;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    WorksheetAccess access;
};

TEST_F(GeometryTest, PointsToPixelsUsesTheScreenResolution) {
    EXPECT_EQ(access.PointsToPixels(72, true), 96);
    desktop->dpi = 144;
    access.SetDesktop(desktop);
    EXPECT_EQ(access.PointsToPixels(72, false), 144);
}

TEST_F(GeometryTest, CellScreenRectFollowsScrolling) {
    // C3: left 96 pt, top 30 pt, 48 x 15 pt = 64 x 20 px at 96 dpi.
    ScreenRect r = access.CellScreenRect(excel.RangeObject(sheet, u"C3"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.x, 60 + 128);
    EXPECT_EQ(r.y, 220 + 40);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 20);
    book.window.scrollColumn = 2;
    r = access.CellScreenRect(excel.RangeObject(sheet, u"C3"));
    EXPECT_EQ(r.x, 60 + 64);
}

TEST_F(GeometryTest, GridScreenRectRefinedByTheFirstVisibleCell) {
    ScreenRect raw = access.GridScreenRect(Window(), true);
    ASSERT_TRUE(raw.ok);
    EXPECT_EQ(raw.x, 40);
    EXPECT_EQ(raw.y, 180);
    EXPECT_EQ(raw.width, 768 * 96 / 72);
    EXPECT_EQ(raw.height, 432 * 96 / 72);  // the horizontal resolution, as Excel's callers do

    ScreenRect refined = access.GridScreenRect(Window(), false);
    ASSERT_TRUE(refined.ok);
    EXPECT_EQ(refined.x, 60);
    EXPECT_EQ(refined.y, 220);
    EXPECT_EQ(refined.width, raw.width - 20);
    EXPECT_EQ(refined.height, raw.height - 40);
}

TEST_F(GeometryTest, GridScreenRectFindsXldeskFromTheMainWindow) {
    desktop->focus = 2;  // the ribbon has the focus
    book.window.hwnd = 1;
    EXPECT_TRUE(access.GridScreenRect(Window(), true).ok);
    book.window.hwnd = 4;  // a grid window: its parent is no XLMAIN
    EXPECT_FALSE(access.GridScreenRect(Window(), true).ok);
}

TEST_F(GeometryTest, GridScreenRectWithoutAFirstVisibleCellKeepsTheArea) {
    excel.FailMember(xlsim::ObjectKind::Window, xl::window::kVisibleRange);
    ScreenRect r = access.GridScreenRect(Window(), false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 180);
    EXPECT_EQ(r.width, 1024);
}

// A window in frozen panes: each cell is placed through the pane that shows it, the frozen rows
// and columns whatever the rest is scrolled to, and the grid starts with the top-left pane.
TEST_F(GeometryTest, CellsArePlacedThroughThePaneThatShowsThem) {
    book.window.FreezePanes(3, 2);  // rows 1 to 3 and columns A and B stay
    book.window.scrollRow = 50;
    book.window.scrollColumn = 10;
    // The frozen rows are 60 pixels high, the frozen columns 128 wide; cells 64 x 20.
    struct Case {
        const char16_t* cell;
        double x;
        double y;
    };
    const Case cases[] = {
        {u"A1", 60, 220},
        {u"B3", 60 + 64, 220 + 40},
        {u"J2", 60 + 128, 220 + 20},       // top right: J is its first column
        {u"B51", 60 + 64, 220 + 60 + 20},  // bottom left: 50 is its first row
        {u"K51", 60 + 128 + 64, 220 + 60 + 20},
    };
    for (const Case& c : cases) {
        const ScreenRect r = access.CellScreenRect(excel.RangeObject(sheet, c.cell));
        ASSERT_TRUE(r.ok) << U16ToAscii(c.cell);
        EXPECT_EQ(r.x, c.x) << U16ToAscii(c.cell);
        EXPECT_EQ(r.y, c.y) << U16ToAscii(c.cell);
        EXPECT_EQ(r.width, 64) << U16ToAscii(c.cell);
        EXPECT_EQ(r.height, 20) << U16ToAscii(c.cell);
    }
    const ScreenRect grid = access.GridScreenRect(Window(), false);
    ASSERT_TRUE(grid.ok);
    EXPECT_EQ(grid.x, 60);
    EXPECT_EQ(grid.y, 220);

    // Split without freezing, the top pane scrolled apart: a row both panes show is placed in
    // the first of them.
    book.window.RemovePanes();
    book.window.FreezePanes(5, 0, false);
    book.window.topRow = 3;  // the top pane shows rows 3 to 7, the bottom one rows from 6
    const ScreenRect shared = access.CellScreenRect(excel.RangeObject(sheet, u"A6"));
    EXPECT_EQ(shared.y, 220 + 60);
    const ScreenRect below = access.CellScreenRect(excel.RangeObject(sheet, u"A9"));
    EXPECT_EQ(below.y, 220 + 100 + 60);
}

// Zoom scales the pixels of every cell; the add-in's rectangles follow it.
TEST_F(GeometryTest, ZoomScalesTheCellRectangles) {
    for (const double zoom : {50.0, 150.0, 200.0}) {
        book.window.zoom = zoom;
        const ScreenRect r = access.CellScreenRect(excel.RangeObject(sheet, u"C3"));
        ASSERT_TRUE(r.ok);
        const double scale = zoom / 100;
        EXPECT_EQ(r.x, 60 + 128 * scale) << zoom;
        EXPECT_EQ(r.y, 220 + 40 * scale) << zoom;
        EXPECT_EQ(r.width, 64 * scale) << zoom;
        EXPECT_EQ(r.height, 20 * scale) << zoom;
    }
}

TEST_F(GeometryTest, KeepOffCellNearTheRightEdgeMovesBelow) {
    // C3 lies 128 px right of and 40 px below the grid origin, 64 x 20 px large.
    book.window.screenX = 1700;  // cell x 1828..1892 on a 1920 px screen
    book.window.screenY = 100;   // cell y 140..160
    FakeDialog dialog({1700, 100, 2000, 300});
    access.KeepOffCell(dialog, excel.RangeObject(sheet, u"C3"));
    EXPECT_EQ(dialog.rect.left, 1700);
    EXPECT_EQ(dialog.rect.top, 160 + 5);
    EXPECT_EQ(dialog.notified, u"Sheet1!$C$3");
}

TEST_F(GeometryTest, KeepOffCellInTheBottomRightCornerMovesLeft) {
    book.window.screenX = 1700;
    book.window.screenY = 900;  // cell y 940..960 on a 1040 px screen
    FakeDialog dialog({1700, 850, 2000, 1000});
    access.KeepOffCell(dialog, excel.RangeObject(sheet, u"C3"));
    EXPECT_EQ(dialog.rect.left, 1828 - 300 - 5);
    EXPECT_EQ(dialog.rect.top, 850);
}

TEST_F(GeometryTest, KeepOffCellLeavesADialogApartAndStillNotifies) {
    FakeDialog dialog({0, 0, 50, 50});
    access.KeepOffCell(dialog, excel.RangeObject(sheet, u"C3"));
    EXPECT_EQ(dialog.moves, 0);
    EXPECT_EQ(dialog.notified, u"Sheet1!$C$3");
}

TEST_F(GeometryTest, KeepOffCellStaysWhenNothingFits) {
    book.window.screenX = 0;
    book.window.screenY = 0;
    sheet.SetColumnWidth(1, 1400).SetRowHeight(1, 760);  // A1 covers the screen
    FakeDialog dialog({100, 100, 400, 400});
    access.KeepOffCell(dialog, excel.RangeObject(sheet, u"A1"));
    EXPECT_EQ(dialog.moves, 0);
}

}  // namespace
}  // namespace gridmate
