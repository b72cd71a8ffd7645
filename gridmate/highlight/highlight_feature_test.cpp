// The highlight's window state on the simulated Excel: where it puts the overlay and the
// selection, and what it does while hidden.
#include "gridmate/highlight/highlight_feature.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"

namespace gridmate {
namespace {

// Gives MoveOverlay the simulated Application, from which it reads the active window.
class FakeOwner : public IAddinHost {
  public:
    explicit FakeOwner(DispatchRef application) : application_(std::move(application)) {}
    DispatchRef Application() const override { return application_; }

  private:
    DispatchRef application_;
};

// XLMAIN (1) holding XLDESK (2) at (40, 180).
class FakeDesktop : public IDesktopInfo {
  public:
    // A fixed DPI keeps the pixel numbers expected below constant.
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
    // Only window 2 reports a client origin; every other window fails.
    bool ClientOrigin(WindowId w, int& x, int& y) const override {
        x = 40;
        y = 180;
        return w == 2;
    }
    int FullScreenWidth() const override { return 1920; }
    int FullScreenHeight() const override { return 1040; }
};

struct OverlayLog {
    std::vector<std::int32_t> rect;
    std::vector<std::int32_t> position;
    std::vector<bool> style;
    // These start at values no test sets, so a missing SetColour or SetOpacity call shows in the
    // log.
    std::uint32_t colour = 1;
    std::int32_t opacity = -1;
    bool visible = false;
};

class RecordingOverlay : public IHighlightOverlay {
  public:
    explicit RecordingOverlay(OverlayLog& log) : log_(log) {}
    // Each call replaces the whole record, so the log keeps only the latest call of each kind.
    void SetRect(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        log_.rect = {l, t, w, h};
    }
    void SetStyle(bool up, bool down, bool left, bool right, bool reversed) override {
        log_.style = {up, down, left, right, reversed};
    }
    void SetColour(std::uint32_t colour) override { log_.colour = colour; }
    void SetOpacity(std::int32_t percent) override { log_.opacity = percent; }
    void Move(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        log_.position = {l, t, w, h};
    }
    void Show() override { log_.visible = true; }
    void Hide() override { log_.visible = false; }
    bool Visible() const override { return log_.visible; }

  private:
    OverlayLog& log_;
};

class HighlightStateTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    // The item is made with 7, which the first test expects as the main window passed to the
    // factory.
    HighlightStateTest() : owner(excel.Application()), item(7) {
        book.window.screenX = 60;
        book.window.screenY = 220;
        book.window.hwnd = 1;
        access.Link(excel.Application());
        access.SetDesktop(std::make_shared<FakeDesktop>());
        // The factory records each main window it is asked for and returns an overlay that writes
        // into log. It captures this, so the destructor must clear it from the process-wide slot.
        SetHighlightWindows([this](WindowHandle mainWindow) {
            owners.push_back(mainWindow);
            return std::make_unique<RecordingOverlay>(log);
        });
        item.SetOwner(&owner);
    }
    ~HighlightStateTest() override {
        // Resets the process-wide factory and the shared WorksheetAccess so later tests do not see
        // this fixture.
        SetHighlightWindows({});
        access.SetDesktop(nullptr);
        access.Unlink();
    }

    WorksheetAccess& access = WorksheetAccess::Instance();
    FakeOwner owner;
    CWindowItem item;
    OverlayLog log;
    std::vector<WindowHandle> owners;
};

TEST_F(HighlightStateTest, TheOverlayIsMadeOnceForItsMainWindowWithTheOptions) {
    HighlightState state(item);
    EXPECT_FALSE(state.OverlayVisible().has_value());
    item.Options().up = false;
    item.Options().color = 0x0000FF;
    item.Options().opacity = 20;
    state.CreateOverlay();
    // The repeated call must not reach the factory again, so owners holds a single entry.
    state.CreateOverlay();
    EXPECT_EQ(owners, (std::vector<WindowHandle>{7}));
    // Options set before creation reach the overlay when it is made; up=false is the first of the
    // five style flags.
    EXPECT_EQ(log.style, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(log.colour, 0x0000FFu);
    EXPECT_EQ(log.opacity, 20);
    EXPECT_EQ(state.OverlayVisible(), false);
}

TEST_F(HighlightStateTest, AShownHighlightLiesOnTheCellAreaWithTheSelectionsRectangle) {
    HighlightState state(item);
    state.CreateOverlay();
    item.SetHighlightCell(excel.RangeObject(sheet1, u"B5"));
    state.MoveOverlay(item.HighlightCell());
    // MoveOverlay on a hidden overlay places nothing.
    EXPECT_TRUE(log.rect.empty()) << "hidden: not placed";

    state.ShowOverlay(true);  // placed as it is shown
    // B5 lies 64 across and 80 down from the window's screen origin (60, 220), and measures 64 by
    // 20.
    EXPECT_EQ(log.rect, (std::vector<std::int32_t>{60 + 64, 220 + 80, 64, 20}));
    EXPECT_EQ(log.position, (std::vector<std::int32_t>{60, 220, 1024 - 20, 576 - 40}));

    book.window.scrollRow = 3;
    state.MoveOverlay(item.HighlightCell());
    // Scrolling to row 3 takes two rows of 20 off the top, so B5's top moves from 80 to 40.
    EXPECT_EQ(log.rect, (std::vector<std::int32_t>{60 + 64, 220 + 40, 64, 20}));
    state.MoveOverlay(excel.RangeObject(sheet1, u"B5:C6"));
    // B5:C6 spans two columns and two rows: 128 by 40.
    EXPECT_EQ(log.rect, (std::vector<std::int32_t>{60 + 64, 220 + 40, 128, 40}));

    state.ShowOverlay(false);
    EXPECT_EQ(state.OverlayVisible(), false);
}

TEST_F(HighlightStateTest, WithoutAFactoryThereIsNoOverlayAndNothingHappens) {
    // With the factory cleared, CreateOverlay makes nothing, and showing and moving return early.
    SetHighlightWindows({});
    HighlightState state(item);
    state.CreateOverlay();
    state.ShowOverlay(true);
    state.MoveOverlay(excel.RangeObject(sheet1, u"A1"));
    EXPECT_FALSE(state.OverlayVisible().has_value());
}

}  // namespace
}  // namespace gridmate
