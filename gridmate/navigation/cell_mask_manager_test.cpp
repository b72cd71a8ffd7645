// The cell mask on the simulated Excel: which marks reach which overlay, where, and what a redraw
// costs in calls to Excel.
#include "gridmate/navigation/cell_mask_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/address.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

std::u16string Absolute(std::int32_t row, std::int32_t column) {
    std::u16string out = u"$" + xlsim::ColumnLetters(column) + u"$";
    for (const char c : std::to_string(row)) {
        out += static_cast<char16_t>(c);
    }
    return out;
}

class FakeOwner : public IAddinHost {
  public:
    explicit FakeOwner(DispatchRef application) : application_(std::move(application)) {}
    DispatchRef Application() const override { return application_; }

  private:
    DispatchRef application_;
};

// XLMAIN (1) holding XLDESK (2); the desk's client area starts at (40, 180).
class FakeDesktop : public IDesktopInfo {
  public:
    double DpiX() const override { return 96; }
    double DpiY() const override { return 96; }
    WindowId FocusWindow() const override { return 0; }
    WindowId ForegroundWindow() const override { return 1; }
    std::u16string ClassName(WindowId w) const override {
        return w == 1 ? u"XLMAIN" : w == 2 ? u"XLDESK" : u"";
    }
    WindowId Parent(WindowId w) const override { return w == 2 ? 1 : 0; }
    WindowId FirstChild(WindowId w) const override { return w == 1 ? 2 : 0; }
    WindowId NextSibling(WindowId) const override { return 0; }
    bool ClientOrigin(WindowId w, int& x, int& y) const override {
        x = 40;
        y = 180;
        return w == 2;
    }
    int FullScreenWidth() const override { return 1920; }
    int FullScreenHeight() const override { return 1040; }
};

struct OverlayLog {
    std::int32_t opacity = -1;
    std::vector<MaskRect> rects;
    std::vector<std::int32_t> position;  // left, top, width, height
    bool shown = false;
    int repaints = 0;
};

class RecordingOverlay : public IMaskOverlay {
  public:
    explicit RecordingOverlay(OverlayLog& log) : log_(log) {}
    void SetOpacity(std::int32_t percent) override { log_.opacity = percent; }
    void ClearRects() override { log_.rects.clear(); }
    void AddRect(const MaskRect& rect) override { log_.rects.push_back(rect); }
    void Move(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        log_.position = {l, t, w, h};
    }
    void Show() override { log_.shown = true; }
    void Hide() override { log_.shown = false; }
    void Repaint() override { ++log_.repaints; }

  private:
    OverlayLog& log_;
};

class CellMaskManagerTest : public ::testing::Test {
  protected:
    CellMaskManagerTest()
        : book(excel.AddWorkbook(u"Book1.xlsx")),
          sheet1(book.AddSheet(u"Sheet1")),
          sheet2(book.AddSheet(u"Sheet2")),
          owner(excel.Application()),
          mask([this](WindowHandle, std::u16string_view) {
              // The first overlay made is the flags', the second the tints'.
              return std::make_unique<RecordingOverlay>(made++ == 0 ? flags : colours);
          }) {
        book.window.screenX = 60;
        book.window.screenY = 220;
        book.window.hwnd = 1;
        access.Link(excel.Application());
        access.SetDesktop(std::make_shared<FakeDesktop>());
        mask.Attach(&owner);
    }
    ~CellMaskManagerTest() override {
        access.SetDesktop(nullptr);
        access.Unlink();
    }

    void Mark(std::u16string_view sheet, std::u16string_view address,
              BookmarkKind kind = BookmarkKind::FlagBlue, std::uint32_t colour = 0) {
        const auto cell = xlsim::ParseReference(address)->areas.front();
        mask.AddMark(kind, colour, address, sheet, cell.top, cell.left);
    }

    WorksheetAccess& access = WorksheetAccess::Instance();
    xlsim::ExcelSim excel;
    xlsim::Workbook& book;
    xlsim::Sheet& sheet1;
    xlsim::Sheet& sheet2;
    FakeOwner owner;
    OverlayLog flags;
    OverlayLog colours;
    int made = 0;
    CCellMaskManager mask;
};

TEST_F(CellMaskManagerTest, AttachingMakesAnOpaqueFlagOverlayAndATintOverlayAtTheOpacity) {
    EXPECT_EQ(made, 2);
    EXPECT_EQ(flags.opacity, 100);
    EXPECT_EQ(colours.opacity, 30);
    mask.SetColourOpacity(100);
    EXPECT_EQ(colours.opacity, 100);
    EXPECT_EQ(flags.opacity, 100);
    mask.Attach(nullptr);
    EXPECT_EQ(mask.FlagOverlay(), nullptr);
}

TEST_F(CellMaskManagerTest, FlagsAndTintsGoToTheirOverlaysAtTheCellsScreenRectangles) {
    Mark(u"Sheet1", u"$C$3");
    Mark(u"Sheet1", u"$B$2", BookmarkKind::Color, 0x000000);
    Mark(u"Sheet1", u"$A$1", BookmarkKind::FlagRed);
    mask.Redraw();
    // C3: 96 pt, 30 pt from the grid's first cell at (60, 220): 64 x 20 px at 96 dpi.
    ASSERT_EQ(flags.rects.size(), 2u);
    EXPECT_EQ(flags.rects[0], (MaskRect{60, 220, 64, 20, 2, 0}));  // Sheet1:$A$1 first by key
    EXPECT_EQ(flags.rects[1], (MaskRect{60 + 128, 220 + 40, 64, 20, 1, 0}));
    ASSERT_EQ(colours.rects.size(), 1u);
    EXPECT_EQ(colours.rects[0], (MaskRect{60 + 64, 220 + 20, 64, 20, 3, 0x000000}));
    // Both overlays lie on the cell area and are shown and painted.
    EXPECT_EQ(flags.position, (std::vector<std::int32_t>{60, 220, 1024 - 20, 576 - 40}));
    EXPECT_EQ(colours.position, flags.position);
    EXPECT_TRUE(flags.shown && colours.shown);
    EXPECT_EQ(flags.repaints, 1);
}

TEST_F(CellMaskManagerTest, MarksOfOtherSheetsOrOutOfViewAreNotPaintedAndComeBack) {
    Mark(u"Sheet1", u"$B$2");
    Mark(u"Sheet2", u"$B$2");
    Mark(u"Sheet1", u"$B$200");
    mask.Redraw();
    ASSERT_EQ(flags.rects.size(), 1u);
    EXPECT_EQ(flags.rects[0].top, 220 + 20);

    book.window.scrollRow = 190;  // B2 scrolled away, B200 in view
    mask.Redraw();
    ASSERT_EQ(flags.rects.size(), 1u);
    EXPECT_EQ(flags.rects[0].top, 220 + 10 * 20);

    book.window.scrollRow = 1;
    book.SetActiveSheet(sheet2);
    mask.Redraw();
    ASSERT_EQ(flags.rects.size(), 1u);
    EXPECT_EQ(flags.rects[0].top, 220 + 20);
}

TEST_F(CellMaskManagerTest, RemovingRenamingAndClearingChangeTheNextRedraw) {
    Mark(u"Sheet1", u"$A$1");
    Mark(u"Sheet1", u"$B$2", BookmarkKind::Color, 0xFF0000);
    Mark(u"Sheet2", u"$C$3", BookmarkKind::FlagRed);
    mask.SheetNameChange(u"Renamed", u"Sheet1");
    EXPECT_EQ(mask.Marks().count(u"Renamed:$A$1"), 1u);
    EXPECT_EQ(mask.Marks().count(u"Sheet1:$A$1"), 0u);
    mask.RemoveMark(u"$A$1", u"Renamed");
    EXPECT_EQ(mask.Marks().size(), 2u);
    mask.RemoveMarksOfKind(3);
    EXPECT_EQ(mask.Marks().size(), 1u);
    // An existing mark of a cell is not replaced by AddMark.
    Mark(u"Sheet2", u"$C$3", BookmarkKind::FlagBlue);
    EXPECT_EQ(mask.Marks().at(u"Sheet2:$C$3")->kind, BookmarkKind::FlagRed);
    mask.RemoveMarksOfKind(0);
    EXPECT_TRUE(mask.Marks().empty());
    // Once the cleared state is painted, an empty mask skips the redraw.
    mask.Redraw();
    EXPECT_EQ(flags.repaints, 1);
    mask.Redraw();
    EXPECT_EQ(flags.repaints, 1);
}

// A window with frozen rows: the marks of the frozen rows are drawn at the top whatever the rest
// is scrolled to, each mark through the pane that shows it; rows scrolled away are not drawn.
TEST_F(CellMaskManagerTest, MarksOfFrozenRowsStayInTheirPane) {
    book.window.FreezePanes(2, 0);
    book.window.scrollRow = 100;
    Mark(u"Sheet1", u"$B$1");
    Mark(u"Sheet1", u"$B$50");
    Mark(u"Sheet1", u"$B$101");
    mask.Redraw();
    ASSERT_EQ(flags.rects.size(), 2u);
    EXPECT_EQ(flags.rects[0], (MaskRect{60 + 64, 220, 64, 20, 1, 0}));            // B1
    EXPECT_EQ(flags.rects[1], (MaskRect{60 + 64, 220 + 40 + 20, 64, 20, 1, 0}));  // B101
}

// A redraw asks Excel about the marks in view only: 10,000 marks cost what the 50 in view cost.
TEST_F(CellMaskManagerTest, ARedrawCostsCallsForTheMarksInViewOnly) {
    // The view shows rows 1 to 29 and columns A to P; 50 marks in A1:E10.
    for (std::int32_t row = 1; row <= 10; ++row) {
        for (std::int32_t column = 1; column <= 5; ++column) {
            mask.AddMark(BookmarkKind::Color, 0xFF, Absolute(row, column), u"Sheet1", row, column);
        }
    }
    excel.ResetCalls();
    mask.Redraw();
    const std::int64_t inView = excel.TotalCalls();
    ASSERT_EQ(colours.rects.size(), 50u);

    for (std::int32_t i = 0; i < 9950; ++i) {
        const std::int32_t row = 100 + i / 10;
        const std::int32_t column = 1 + i % 10;
        mask.AddMark(BookmarkKind::Color, 0xFF, Absolute(row, column), u"Sheet1", row, column);
    }
    ASSERT_EQ(mask.Marks().size(), 10000u);
    excel.ResetCalls();
    mask.Redraw();
    EXPECT_EQ(colours.rects.size(), 50u);
    EXPECT_EQ(excel.TotalCalls(), inView) << excel.CallReport();
    // And in proportion to the 50: a bounded number of calls for each.
    EXPECT_LE(excel.TotalCalls(), 30 + 50 * 16) << excel.CallReport();
}

TEST_F(CellMaskManagerTest, AFailingExcelLeavesTheOverlaysAlone) {
    Mark(u"Sheet1", u"$A$1");
    excel.FailMember(xlsim::ObjectKind::Application, excel::application::kActiveWindow);
    mask.Redraw();
    EXPECT_EQ(flags.repaints, 0);
    excel.ClearFaults();
    excel.FailMember(xlsim::ObjectKind::Window, excel::window::kVisibleRange);
    mask.Redraw();  // the dirty mark was spent on the failed redraw; marks remain
    EXPECT_TRUE(flags.rects.empty());
    EXPECT_EQ(flags.repaints, 1);
}

}  // namespace
}  // namespace gridmate
