/*
 * Tests CWindowTracker against fakes. There is a FakeWindowSystem with one XLMAIN window and its
 * grid, scroll bar, ribbon and edit children, and a FakeUiTimer whose time moves only through
 * Advance. There is also an ExcelSim workbook with one sheet, plus recording features and a
 * recording tool dialog. Each test drives the tracker the way the hooks and the connection would,
 * through OnCallWndProc (Send), OnGetMessage, OnKeyboard, OnWinEvent, SelectionChanged and
 * SheetActivated. It then checks the timer's ticks, the features' log, the dialog's counters and
 * the registry.
 */
#include "gridmate/core/tracking/window_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/window_tracking_fakes.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

using testing::FakeHost;
using testing::FakeUiTimer;
using testing::FakeWindowSystem;
using testing::History;
using testing::RecordingDialog;
using testing::RecordingFeatures;

// Distinct handles, known only to the fake window system.
constexpr WindowHandle kMain = 0x100;
constexpr WindowHandle kGrid = 0x102;
constexpr WindowHandle kScrollBar = 0x103;
constexpr WindowHandle kRibbon = 0x104;
constexpr WindowHandle kEdit = 0x105;

// Counts how often the navigation controls were redrawn (Previous stands for the three).
struct CountingControls {
    // Only the Veltrum_Previous id is counted, so one selection step counts once, not three times.
    void Invalidate(std::u16string_view id) { invalidations += id == u"Veltrum_Previous" ? 1 : 0; }
    int invalidations = 0;
};

class WindowTrackerTest : public ::testing::Test {
  protected:
    // Every child has kMain as its parent, the main window is in front and the grid has the focus.
    // Setting the registry's owner makes the tracker count as connected.
    WindowTrackerTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")),
          sheet_(book_.AddSheet(u"Sheet1")),
          host_(excel_.Application()) {
        windows_.Add(kMain, u"XLMAIN");
        windows_.Add(kGrid, u"EXCEL7", kMain);
        windows_.Add(kScrollBar, u"NUIScrollbar", kMain);
        windows_.Add(kRibbon, u"NetUIHWND", kMain);
        windows_.Add(kEdit, u"EXCEL<", kMain);
        windows_.foreground = kMain;
        windows_.focus = kGrid;
        // Records the fake time of each tick in fired_, which lets the tests check when the timer
        // fired.
        timer_.onTimer = [this] {
            fired_.push_back(timer_.now);
            tracker_.OnUiTimer();
        };
        registry_.SetOwner(&host_);
        features_.Register(set_, featureHost_);
        tracker_.SetCellLocator(
            [this](const DispatchRef& cell) { return features_.CellScreenTopLeft(cell); });
        dialogs_.Add(&dialog_);
        // Ranges are read through WorksheetAccess, as the connection links it.
        WorksheetAccess::Instance().Link(excel_.Application());
    }
    // Unlinks so that WorksheetAccess does not keep this test's simulated application.
    ~WindowTrackerTest() override { WorksheetAccess::Instance().Unlink(); }

    std::shared_ptr<CWindowItem> Item() { return registry_.CurrentItem(true); }

    // Wraps the message as a sent message with zero parameters and optional scroll state.
    void Send(WindowHandle window, std::uint32_t message,
              std::optional<ScrollInfo> info = std::nullopt) {
        tracker_.OnCallWndProc(HookMessage{window, message, 0, 0, info});
    }

    // Reports a selection change on Sheet1, as Excel's event would.
    void SelectByUser(std::u16string_view address) {
        tracker_.SelectionChanged(excel_.SheetObject(sheet_), excel_.RangeObject(sheet_, address));
    }

    // Declared first, so the memory settings backend is in place before anything reads settings
    // and stays until everything else is gone.
    ScopedSettingsBackend settings_{std::make_shared<CMemorySettingsBackend>()};
    xlsim::ExcelSim excel_;
    xlsim::Workbook& book_;
    xlsim::Sheet& sheet_;
    FakeWindowSystem windows_;
    FakeUiTimer timer_;
    RecordingFeatures features_;
    FeatureSet set_;
    FakeHost host_;
    ToolDialogRegistry dialogs_;
    RecordingDialog dialog_;
    CountingControls controls_;
    // Members are built in declaration order, so registry_, featureHost_ and tracker_ come after
    // the objects they take by reference.
    WindowRegistry registry_{windows_, set_};
    testing::FakeFeatureHost featureHost_{
        registry_, [this](std::u16string_view id) { controls_.Invalidate(id); }};
    CUIUpdate uiUpdate_{timer_};
    // Declared after uiUpdate_ and timer_, so it is destroyed first, and its destructor clears the
    // handler on a CUIUpdate that still exists.
    CWindowTracker tracker_{registry_, uiUpdate_, dialogs_, windows_, set_};
    std::vector<std::int64_t> fired_;
};

// Messages go out at 0, 3, ..., 21 ms, alternating grid scrolls and scroll bar positions. Each one
// pushes the timer back, so it fires once at 21 + 10 = 31.
TEST_F(WindowTrackerTest, BurstOfScrollsGivesOneRefreshTenMillisecondsAfterTheLast) {
    Item();
    for (int i = 0; i < 8; ++i) {
        Send(i % 2 ? kScrollBar : kGrid, i % 2 ? wm::kSbmSetPos : wm::kVScroll);
        timer_.Advance(3);
    }
    // The last message came at 21 ms.
    timer_.Advance(100);
    EXPECT_EQ(fired_, (std::vector<std::int64_t>{31}));
    EXPECT_EQ(dialog_.refreshes, 1);
    EXPECT_EQ(features_.Count("RedrawCellMask"), 1);
    EXPECT_EQ(timer_.ArmedCount(), 0u) << "one shot";

    // A later burst arms it again.
    Send(kGrid, wm::kWindowPosChanged);
    // The clock stood at 124 when the message was sent, so the timer fires at 134.
    timer_.Advance(100);
    EXPECT_EQ(fired_, (std::vector<std::int64_t>{31, 134}));
}

// The first message fires at 10, not 15, because the repeat at 5 is ignored. The changed position
// sent at 25 fires at 35.
TEST_F(WindowTrackerTest, RepeatedScrollInfoDoesNotRestartTheTimer) {
    const ScrollInfo info{0x17, 1, 1000, 40, 7};
    Send(kScrollBar, wm::kSbmSetScrollInfo, info);
    timer_.Advance(5);
    Send(kScrollBar, wm::kSbmSetScrollInfo, info);  // same state: ignored
    timer_.Advance(20);
    EXPECT_EQ(fired_, (std::vector<std::int64_t>{10}));

    ScrollInfo moved = info;
    moved.position = 8;
    Send(kScrollBar, wm::kSbmSetScrollInfo, moved);
    timer_.Advance(20);
    EXPECT_EQ(fired_, (std::vector<std::int64_t>{10, 35}));
}

TEST_F(WindowTrackerTest, OnlyExcelWindowsArmTheTimer) {
    struct Case {
        WindowHandle window;
        std::uint32_t message;
        bool arms;
    };
    const Case cases[] = {
        {kGrid, wm::kHScroll, true},
        {kScrollBar, wm::kSbmSetRange, true},
        {kScrollBar, wm::kSbmSetRangeRedraw, true},
        {kMain, wm::kVScroll, false},  // scrolls count on the grid and its scroll bars
        {kMain, wm::kWindowPosChanging, true},
        {kGrid, wm::kWindowPosChanged, true},
        {kScrollBar, wm::kWindowPosChanged, false},
        {kEdit, wm::kHScroll, false},
        {kGrid, 0x000F /* WM_PAINT */, false},
        // The focus going to the ribbon or back to the grid: the highlight follows it.
        {kRibbon, wm::kSetFocus, true},
        {kGrid, wm::kSetFocus, true},
        {kEdit, wm::kSetFocus, false},
    };
    // Advancing 20 ms lets any armed timer fire, so each case starts with no timer armed.
    for (const auto& c : cases) {
        Send(c.window, c.message);
        EXPECT_EQ(timer_.ArmedCount(), c.arms ? 1u : 0u) << std::hex << c.message;
        timer_.Advance(20);
    }
}

// On a tick, the highlight shows only when the option is on and the focus is not on the ribbon.
// The stored option itself is never changed.
TEST_F(WindowTrackerTest, RibbonFocusHidesTheHighlightWithoutChangingTheOption) {
    const auto item = Item();
    windows_.focus = kRibbon;
    features_.log.clear();
    tracker_.OnUiTimer();
    EXPECT_EQ(features_.log[0], "ShowHighlight off");
    EXPECT_TRUE(item->Options().showHighlight);

    windows_.focus = kGrid;
    features_.log.clear();
    tracker_.OnUiTimer();
    EXPECT_EQ(features_.log[0], "ShowHighlight on");

    item->Options().showHighlight = false;
    features_.log.clear();
    tracker_.OnUiTimer();
    EXPECT_EQ(features_.log[0], "ShowHighlight off");
}

// Focus on the grid creates nothing; only focus on an XLMAIN window records the window and adds
// its state.
TEST_F(WindowTrackerTest, FocusOnAMainWindowCreatesItsState) {
    Send(kGrid, wm::kSetFocus);
    EXPECT_EQ(registry_.Size(), 0u) << "no main window focused yet";
    Send(kMain, wm::kSetFocus);
    EXPECT_EQ(tracker_.LastFocusedMainWindow(), kMain);
    EXPECT_EQ(registry_.Size(), 1u);
}

// Locator and window-at-point both give the grid, so step 5 moves the focus there. The road also
// highlights, notifies bookmarks and dialogs, records history and redraws the controls once.
TEST_F(WindowTrackerTest, SelectionRoadReachesEveryListenerInOrder) {
    const auto item = Item();
    features_.cellCorner = ScreenPoint{300, 400};
    windows_.windowsAtPoints[{300, 400}] = kGrid;
    features_.log.clear();

    SelectByUser(u"B2");
    EXPECT_EQ(features_.log, (std::vector<std::string>{"UpdateHighlight cell",
                                                       "BookmarksSelectionChanged Sheet1 $B$2"}));
    EXPECT_TRUE(item->HighlightCell());
    EXPECT_EQ(timer_.ArmedCount(), 1u);
    EXPECT_TRUE(dialog_.keptOff);
    EXPECT_EQ(dialog_.notifications, (std::vector<std::u16string>{u"Sheet1|$B$2"}));
    EXPECT_EQ(History(item).Size(), 1u);
    EXPECT_EQ(controls_.invalidations, 1);
    EXPECT_EQ(windows_.focusedByAddin, (std::vector<WindowHandle>{kGrid}));

    timer_.Advance(10);
    EXPECT_EQ(dialog_.refreshes, 1);
}

// A grid of another main window over the cell gets no focus; the grid of this window does.
TEST_F(WindowTrackerTest, TheFocusGoesOnlyToAWindowOfTheSelectionsMainWindow) {
    Item();
    constexpr WindowHandle kOtherMain = 0x200;
    constexpr WindowHandle kOtherGrid = 0x202;
    windows_.Add(kOtherMain, u"XLMAIN");
    windows_.Add(kOtherGrid, u"EXCEL7", kOtherMain);
    features_.cellCorner = ScreenPoint{300, 400};
    // Another Excel window, or another program, lies over the cell.
    windows_.windowsAtPoints[{300, 400}] = kOtherGrid;
    SelectByUser(u"B2");
    EXPECT_TRUE(windows_.focusedByAddin.empty());
    windows_.windowsAtPoints[{300, 400}] = kGrid;
    SelectByUser(u"B3");
    EXPECT_EQ(windows_.focusedByAddin, (std::vector<WindowHandle>{kGrid}));
}

// Sink routes the simulated application's SheetSelectionChange back into the tracker, as the
// connection would. The move made by History().Previous() then comes back as a selection change
// that is neither recorded nor redrawn.
TEST_F(WindowTrackerTest, HistoryOwnMovesDoNotInvalidateTheRibbon) {
    const auto item = Item();
    SelectByUser(u"A1");
    SelectByUser(u"B1");
    ASSERT_EQ(controls_.invalidations, 2);

    // Excel reports the selection change the history causes; it is not recorded.
    struct Sink : IEventSink {
        CWindowTracker* tracker;
        void OnEvent(DispId event, std::span<Variant> args) override {
            if (event == excel::event::kSheetSelectionChange) {
                tracker->SelectionChanged(args[0].AsObject(), args[1].AsObject());
            }
        }
    };
    auto sink = std::make_shared<Sink>();
    sink->tracker = &tracker_;
    std::uint32_t cookie = 0;
    excel_.Application().get()->Advise(sink, cookie);
    History(item).Previous();
    EXPECT_EQ(controls_.invalidations, 2);
    EXPECT_EQ(History(item).Size(), 2u);
    // Two user selections plus the history move make at least three notifications.
    EXPECT_GE(dialog_.notifications.size(), 3u) << "tool windows still hear of it";
}

// With no owner, every entry point does nothing: no log, timer, rename check or notification.
TEST_F(WindowTrackerTest, NothingHappensWithoutConnection) {
    Item();
    registry_.SetOwner(nullptr);
    features_.log.clear();
    SelectByUser(u"A1");
    Send(kGrid, wm::kVScroll);
    tracker_.OnWinEvent(win_event::kObjectFocus, kGrid);
    HookMessage key{kGrid, wm::kKeyDown, 0x41, 0, std::nullopt};
    EXPECT_FALSE(tracker_.OnGetMessage(key));
    EXPECT_TRUE(features_.log.empty());
    EXPECT_EQ(timer_.ArmedCount(), 0u);
    EXPECT_EQ(host_.renameChecks, 0);
    EXPECT_TRUE(dialog_.notifications.empty());
}

// The features' PreTranslate comes first, then the dialogs, then the shortcuts. Any of them taking
// the key blanks it to WM_NULL with zeroed window and parameters. Only a shortcut also makes
// OnGetMessage return true.
TEST_F(WindowTrackerTest, KeyboardMessagesArePreTranslatedThenOfferedToDialogsThenShortcuts) {
    struct Case {
        bool framework;
        bool dialog;
        bool shortcut;
        std::uint32_t messageAfter;
        bool swallowed;
        int dialogCalls;
    };
    const Case cases[] = {
        {true, false, false, wm::kNull, false, 0},
        {false, true, false, wm::kNull, false, 1},
        {false, false, false, wm::kKeyDown, false, 1},
        // A taken shortcut is blanked too: Excel gets WM_NULL in its place.
        {false, false, true, wm::kNull, true, 1},
    };
    for (const auto& c : cases) {
        features_.preTranslateTakes = c.framework;
        dialog_.takesMessages = c.dialog;
        features_.shortcutTakes = c.shortcut;
        dialog_.dialogMessages = 0;
        HookMessage key{kGrid, wm::kKeyDown, 0x41, 1, std::nullopt};
        EXPECT_EQ(tracker_.OnGetMessage(key), c.swallowed);
        EXPECT_EQ(key.message, c.messageAfter);
        EXPECT_EQ(dialog_.dialogMessages, c.dialogCalls);
        if (c.messageAfter == wm::kNull) {
            EXPECT_EQ(key.window, 0u);
            EXPECT_EQ(key.wParam, 0u);
            EXPECT_EQ(key.lParam, 0);
        }
    }
    // Mouse moves go to the framework only; characters never reach the shortcuts.
    features_.log.clear();
    HookMessage move{kGrid, wm::kMouseMove, 0, 0, std::nullopt};
    HookMessage chr{kGrid, 0x0102 /* WM_CHAR */, 0x41, 0, std::nullopt};
    features_.preTranslateTakes = false;
    tracker_.OnGetMessage(move);
    tracker_.OnGetMessage(chr);
    // The log shows WM_MOUSEMOVE (512) and WM_CHAR (258) reaching PreTranslate, and nothing
    // reaching the shortcuts.
    EXPECT_EQ(features_.log,
              (std::vector<std::string>{"PreTranslateMessage 512", "PreTranslateMessage 258"}));
}

// With the fixture's callback removed, the refresh can only come from the handler the tracker set
// on uiUpdate_.
TEST_F(WindowTrackerTest, TheUiTimerReachesTheTrackerWithoutHooks) {
    // Nobody routes the timer's ticks: the tracker bound itself to the timer when it was made.
    timer_.onTimer = nullptr;
    Item();
    Send(kGrid, wm::kVScroll);
    timer_.Advance(50);
    EXPECT_EQ(dialog_.refreshes, 1);
    EXPECT_EQ(features_.Count("RedrawCellMask"), 1);
    EXPECT_EQ(timer_.ArmedCount(), 0u) << "one shot";

    // A tracker that is gone no longer hears the ticks of the timer it was bound to.
    FakeUiTimer timer;
    CUIUpdate update(timer);
    // The tracker is made and destroyed at once, so its destructor cleared the handler before the
    // restart. The refresh count stays at 1.
    std::make_unique<CWindowTracker>(registry_, update, dialogs_, windows_, set_).reset();
    update.Restart();
    timer.Advance(50);
    EXPECT_EQ(dialog_.refreshes, 1);
}

// The exception ends the message: the key is neither taken nor blanked, even with a shortcut ready
// to take it.
TEST_F(WindowTrackerTest, FeatureThatThrowsEndsTheMessageQuietly) {
    struct ThrowingFeatures : RecordingFeatures {
        bool PreTranslate(const HookMessage&) override { throw std::runtime_error("x"); }
    };
    ThrowingFeatures features;
    FeatureSet set;
    features.Register(set, featureHost_);
    CWindowTracker tracker(registry_, uiUpdate_, dialogs_, windows_, set);
    features.shortcutTakes = true;
    HookMessage key{kGrid, wm::kKeyDown, 0x41, 0, std::nullopt};
    EXPECT_FALSE(tracker.OnGetMessage(key));
    EXPECT_EQ(key.message, wm::kKeyDown);
}

// The completer is asked only for hook code 0 with the option on and a completer present. The
// no-remove code and negative codes are passed on.
TEST_F(WindowTrackerTest, CompleterIsAskedOnlyWhenSwitchedOnAndPresent) {
    const auto item = Item();
    EXPECT_FALSE(tracker_.OnKeyboard(0, 0x41, 0));
    item->Options().showCompleter = true;
    features_.completerExists = true;
    features_.completerConsumes = true;
    EXPECT_FALSE(tracker_.OnKeyboard(kHookCodeNoRemove, 0x41, 0));
    EXPECT_FALSE(tracker_.OnKeyboard(-1, 0x41, 0));
    EXPECT_TRUE(tracker_.OnKeyboard(0, 0x41, 0));
}

// Only a focus event on the grid runs the rename check. The ribbon focus and the other event id do
// not.
TEST_F(WindowTrackerTest, GridFocusEventRunsTheRenameCheck) {
    tracker_.OnWinEvent(win_event::kObjectFocus, kGrid);
    tracker_.OnWinEvent(win_event::kObjectFocus, kRibbon);
    tracker_.OnWinEvent(0x800B, kGrid);
    EXPECT_EQ(host_.renameChecks, 1);
}

// The current handle is cleared first; SheetActivated finds the window again, clears the pane,
// highlights the cell and arms the timer.
TEST_F(WindowTrackerTest, SheetActivatedFollowsTheSelectionAndArmsTheTimer) {
    Item();
    registry_.SetCurrentHandle(0);
    features_.log.clear();
    tracker_.SheetActivated();
    EXPECT_EQ(registry_.CurrentHandle(), kMain);
    EXPECT_EQ(features_.log,
              (std::vector<std::string>{"ClearDataPaneItems", "UpdateHighlight cell"}));
    EXPECT_EQ(timer_.ArmedCount(), 1u);

    // A sheet activated with a picture selected: the highlight is given no range to follow.
    sheet_.AddShape(u"Picture 1", u"B2:C4").SelectShape(u"Picture 1");
    features_.log.clear();
    tracker_.SheetActivated();
    EXPECT_EQ(features_.log, (std::vector<std::string>{"ClearDataPaneItems"}));
}

// The window's history and highlight are dropped and the cell mask is cleared once.
TEST_F(WindowTrackerTest, ResetDropsTheWindowsPlaces) {
    const auto item = Item();
    SelectByUser(u"A1");
    tracker_.ResetWindowState();
    EXPECT_TRUE(History(item).IsEmpty());
    EXPECT_FALSE(item->HighlightCell());
    EXPECT_EQ(features_.Count("ClearCellMask"), 1);
}

// A dialog that removes itself from the registry in KeepOffCell is not notified afterwards, and
// the broadcast still reaches the other dialog.
TEST_F(WindowTrackerTest, ToolWindowClosingDuringBroadcastIsNotCalledAgain) {
    struct ClosingDialog : RecordingDialog {
        ToolDialogRegistry* registry;
        void KeepOffCell(const DispatchRef&) override { registry->Remove(this); }
    };
    ClosingDialog closing;
    closing.registry = &dialogs_;
    dialogs_.Add(&closing);
    SelectByUser(u"A1");
    EXPECT_TRUE(closing.notifications.empty());
    EXPECT_FALSE(dialogs_.Contains(&closing));
    EXPECT_EQ(dialog_.notifications.size(), 1u);
}

}  // namespace
}  // namespace gridmate
