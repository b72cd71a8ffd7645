/*
 * Tests CRibbonController end to end over a simulated Excel, a fake window system and recording
 * features. The checks cover the control table, and the enabled, pressed and content answers that
 * follow a window's history, options and bookmark count. They also cover actions that reach
 * features and invalidate controls, and what is still served after disconnection. The fixture
 * wires the registry, feature set and controller as the connection does. It links WorksheetAccess
 * to the simulated Excel and unlinks it on teardown.
 */
#include "gridmate/core/tracking/ribbon_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/window_tracking_fakes.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

using testing::FakeHost;
using testing::FakeWindowSystem;
using testing::History;
using testing::RecordingFeatures;

// Two window handles: an Excel main window (class XLMAIN) and a window of another program, which
// tests put in front so that the registry finds no current item.
constexpr WindowHandle kMain = 0x100;
constexpr WindowHandle kOtherProgram = 0x900;

// Truncates each UTF-16 unit to a char, which is enough for the ASCII ids used in messages and
// recordings.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Records every invalidation by id, with "*" for a whole-ribbon Invalidate, so tests can compare
// the exact list and its order.
class RecordingRibbon : public IRibbonUi {
  public:
    void Invalidate() override { invalidated.push_back("*"); }
    void InvalidateControl(std::u16string_view id) override { invalidated.push_back(Narrow(id)); }
    std::vector<std::string> invalidated;
};

// The controls that navigation actions invalidate, in the order the expectations compare them.
const std::vector<std::string> kNavigationControls = {"Veltrum_Previous", "Veltrum_Next",
                                                      "Veltrun_History"};
// Controls whose enabled state follows the bookmark count; actions that change bookmarks
// invalidate exactly these, in this order.
const std::vector<std::string> kBookmarkControls = {
    "Veltrum_DeleteBookmark", "Veltrum_DeleteAllBookmarks", "Veltrum_ListBookmark",
    "Veltrum_PrevBookmark", "Veltrum_NextBookmark"};

class RibbonControllerTest : public ::testing::Test {
  protected:
    // Option commands and features register into set_ before any answer is asked of the
    // controller. The registry and the controller both get host_, and the controller is connected
    // so its answers are not S_FALSE.
    RibbonControllerTest()
        : sheet_(excel_.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1")),
          host_(excel_.Application()) {
        windows_.Add(kMain, u"XLMAIN");
        windows_.Add(kOtherProgram, u"Notepad", 0, 0, 7);
        windows_.foreground = kMain;
        registry_.AddOptionCommands(set_);
        features_.Register(set_, featureHost_);
        registry_.SetOwner(&host_);
        ribbon_.SetRibbonUi(&ui_);
        ribbon_.Connect(&host_);
        // The history reaches Excel through WorksheetAccess, as the connection links it.
        WorksheetAccess::Instance().Link(excel_.Application());
    }
    ~RibbonControllerTest() override { WorksheetAccess::Instance().Unlink(); }

    // Tests call this for its side effect: before it, the window in front has no item, and the
    // ribbon answers as if there were no window.
    std::shared_ptr<CWindowItem> Item() { return registry_.CurrentItem(true); }

    // Records the cell at the given address on Sheet1 as a new entry in the item's history.
    void Record(std::shared_ptr<CWindowItem> item, std::u16string_view address) {
        History(item).Record(excel_.RangeObject(sheet_, address));
    }

    // Members are built in this order: the settings backend first (destroyed last), then the
    // simulated Excel before sheet_ refers into it, and registry_ and ribbon_ after the fakes and
    // set_ they hold references to.
    ScopedSettingsBackend settings_{std::make_shared<CMemorySettingsBackend>()};
    xlsim::ExcelSim excel_;
    xlsim::Sheet& sheet_;
    FakeWindowSystem windows_;
    RecordingFeatures features_;
    FeatureSet set_;
    FakeHost host_;
    RecordingRibbon ui_;
    WindowRegistry registry_{windows_, set_};
    CRibbonController ribbon_{registry_, set_};
    // Routes a feature's request to invalidate a control back through ribbon_.Invalidate, so these
    // invalidations land in ui_.
    testing::FakeFeatureHost featureHost_{
        registry_, [this](std::u16string_view id) { ribbon_.Invalidate(id); }};
};

TEST_F(RibbonControllerTest, TableGivesEveryControlItsLabelAndImage) {
    struct Case {
        std::u16string_view id;
        std::u16string_view label;
        std::int32_t image;
    };
    const Case cases[] = {
        {u"Veltrum_GroupNavigate", u"Navigate", 202},
        {u"Veltrum_Previous", u"Previous", 202},
        {u"Veltrun_History", u"History", 203},
        {u"Veltrum_Next", u"Next", 201},
        {u"Veltrum_GroupBookmark", u"Bookmark", 175},
        {u"Veltrum_AddBookmark", u"Add", 175},
        {u"Veltrum_AddBookmark_Flag", u"Flag", 175},
        {u"Veltrum_AddBookmark_Flag_Blue", u"Flag Blue", 175},
        {u"Veltrum_AddBookmark_Flag_Red", u"Flag Red", 199},
        {u"Veltrum_AddBookmark_Color", u"Overlay", 0},
        {u"Veltrum_AddBookmark_Color_Yellow", u"Color Yellow", 198},
        {u"Veltrum_AddBookmark_Color_Blue", u"Color Blue", 192},
        {u"Veltrum_AddBookmark_Color_Green", u"Color Green", 194},
        {u"Veltrum_AddBookmark_Color_White", u"Color White", 197},
        {u"Veltrum_AddBookmark_Color_Black", u"Color Black", 190},
        {u"Veltrum_AddBookmark_Color_Red", u"Color Red", 196},
        {u"Veltrum_DeleteBookmark", u"Delete", 200},
        {u"Veltrum_DeleteAllBookmarks", u"Delete All", 177},
        {u"Veltrum_ListBookmark", u"Show All", 184},
        {u"Veltrum_NextBookmark", u"Next", 179},
        {u"Veltrum_PrevBookmark", u"Previous", 182},
        {u"Veltrum_GroupTools", u"Tools", 371},
        {u"Veltrum_FormulaEditor", u"Formula Editor", 188},
        {u"Veltrum_Find", u"Find", 371},
        {u"Veltrum_Selection", u"Selection Helper", 372},
        {u"Veltrum_MenuSelection", u"Selection", 375},
        {u"Veltrum_Modify", u"Modify", 373},
        {u"Veltrum_GroupContent", u"Content", 374},
        {u"Veltrum_Text", u"Text", 374},
        {u"Veltrum_GroupShow", u"Options", 173},
        {u"Veltrum_DataShowPane", u"Data Pane", 0},
        {u"Veltrum_ProjectPane", u"Show Project Pane", 0},
        {u"Veltrum_ShowHighLightCell", u"Highlight Cell", 0},
        {u"Veltrum_ShowCompleter", u"Show Completer", 0},
        {u"Veltrum_Shortcuts", u"Shortcuts", 383},
        {u"Veltrum_Setting", u"Options", 173},
        {u"Veltrum_HelpButton", u"Help", 186},
        {u"Veltrum_Web", u"Veltrum Web", 0},
        {u"Veltrum_About", u"About", 0},
        {u"Veltrum_GroupUndo", u"Undo", 326},
        {u"Veltrum_Undo", u"Undo", 326},
        {u"Veltrum_Redo", u"Redo", 323},
    };
    // Each case pairs an id with its English label and image; the size check then proves the table
    // holds no other ids.
    for (const auto& c : cases) {
        EXPECT_EQ(ribbon_.GetLabel(c.id), c.label) << Narrow(c.id);
        EXPECT_EQ(ribbon_.GetImageId(c.id), c.image) << Narrow(c.id);
    }
    EXPECT_EQ(ribbon_.Items().size(), std::size(cases));

    // Near misses are all unknown: empty, lower case, 'Veltrum_History' instead of the table's
    // 'Veltrun_History', a history item id, a plural, and a trailing space.
    for (std::u16string_view unknown :
         {u"", u"veltrum_previous", u"Veltrum_History", u"Veltrum_History_0",
          u"Veltrum_DeleteBookmarks", u"Veltrum_Previous "}) {
        EXPECT_EQ(ribbon_.GetLabel(unknown), u"?") << Narrow(unknown);
        EXPECT_EQ(ribbon_.GetImageId(unknown), 0) << Narrow(unknown);
    }
}

TEST_F(RibbonControllerTest, EnabledFollowsTheHistoryOfTheWindowInFront) {
    struct Expect {
        bool history;
        bool previous;
        bool next;
    };
    auto check = [&](Expect e, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(ribbon_.GetEnabled(u"Veltrun_History").value, e.history);
        EXPECT_EQ(ribbon_.GetEnabled(u"Veltrum_Previous").value, e.previous);
        EXPECT_EQ(ribbon_.GetEnabled(u"Veltrum_Next").value, e.next);
    };
    // With another program in front there is no current item, so the history controls are
    // disabled. Controls with no enabled callback, even an unknown id, keep the default true.
    windows_.foreground = kOtherProgram;
    check({false, false, false}, "no current window");
    EXPECT_EQ(ribbon_.GetEnabled(u"Veltrum_Find").value, true);
    EXPECT_EQ(ribbon_.GetEnabled(u"Veltrum_DeleteBookmarks").value, true);

    windows_.foreground = kMain;
    const auto item = Item();
    check({false, false, false}, "empty history");
    // After one entry only the menu is enabled. After A1, B1 and C1 the newest entry is current,
    // so Previous works and Next does not. Each Previous moves toward A1 until Previous turns off
    // at the oldest.
    Record(item, u"A1");
    check({true, false, false}, "one entry");
    Record(item, u"B1");
    Record(item, u"C1");
    check({true, true, false}, "at the newest");
    History(item).Previous();
    check({true, true, true}, "in the middle");
    History(item).Previous();
    check({true, false, true}, "at the oldest");
    EXPECT_EQ(ribbon_.GetEnabled(u"Veltrum_Next").status, hr::kOk);
}

TEST_F(RibbonControllerTest, BookmarkControlsAreEnabledByTheBookmarkCount) {
    Item();
    for (const auto& id : kBookmarkControls) {
        const std::u16string wide(id.begin(), id.end());
        // Three states per control: no bookmarks object gives S_OK with no value, a count of 0
        // disables the control, and a count of 2 enables it.
        features_.bookmarkCount.reset();
        const auto none = ribbon_.GetEnabled(wide);
        EXPECT_EQ(none.status, hr::kOk);
        EXPECT_FALSE(none.value.has_value()) << "no bookmarks object: no value";
        features_.bookmarkCount = 0;
        EXPECT_EQ(ribbon_.GetEnabled(wide).value, false) << id;
        features_.bookmarkCount = 2;
        EXPECT_EQ(ribbon_.GetEnabled(wide).value, true) << id;
    }
}

TEST_F(RibbonControllerTest, PressedReportsTheWindowOptionsAndTheCurrentHistoryItem) {
    // Without a current window, GetPressed answers S_FALSE with no value before any feature is
    // asked.
    windows_.foreground = kOtherProgram;
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_ShowHighLightCell").status, hr::kFalse);
    EXPECT_FALSE(ribbon_.GetPressed(u"Veltrum_ShowHighLightCell").value.has_value());

    windows_.foreground = kMain;
    const auto item = Item();
    // Each check box's pressed state is read straight from the window's options, which are set
    // here without going through the settings.
    WindowOptions& options = item->Options();
    options.showHighlight = true;
    options.showDataPane = false;
    options.showProjectPane = true;
    options.showCompleter = false;
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_ShowHighLightCell").value, true);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_DataShowPane").value, false);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_ProjectPane").value, true);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_ShowCompleter").value, false);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_ShowCompleter").status, hr::kOk);

    Record(item, u"A1");
    Record(item, u"B1");
    // History items are pressed by their index suffix, so GoTo(1) presses Veltrum_History_1. An
    // index past the end or a non-number is answered false rather than refused.
    History(item).GoTo(1);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_History_0").value, false);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_History_1").value, true);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_History_1").status, hr::kOk);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_History_7").value, false);
    EXPECT_EQ(ribbon_.GetPressed(u"Veltrum_History_x").value, false);

    // An id with no pressed callback gets S_FALSE and false.
    const auto other = ribbon_.GetPressed(u"Veltrum_Find");
    EXPECT_EQ(other.status, hr::kFalse);
    EXPECT_EQ(other.value, false);
}

TEST_F(RibbonControllerTest, ContentWrapsTheHistoryItemsInAMenu) {
    // There is no menu without an item or with an empty history: S_FALSE.
    EXPECT_EQ(ribbon_.GetContent(u"Veltrun_History").status, hr::kFalse) << "no window yet";
    const auto item = Item();
    EXPECT_EQ(ribbon_.GetContent(u"Veltrun_History").status, hr::kFalse) << "empty history";

    Record(item, u"A1");
    const auto content = ribbon_.GetContent(u"Veltrun_History");
    EXPECT_EQ(content.status, hr::kOk);
    ASSERT_TRUE(content.value);
    // The menu holds one toggle button per entry, with id suffix 0 for the newest and the absolute
    // address as label, wired back to the same pressed and action callbacks.
    EXPECT_EQ(*content.value,
              u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">"
              u"<toggleButton id=\"Veltrum_History_0\" label=\"$A$1\" "
              u"getPressed =\"OnRibbonGetPressed\" onAction=\"OnRibbonAction\" />"
              u"</menu>");
    EXPECT_EQ(ribbon_.GetContent(u"Veltrum_Previous").status, hr::kFalse);
    EXPECT_FALSE(ribbon_.GetContent(u"Veltrum_Previous").value);
}

TEST_F(RibbonControllerTest, EveryActionReachesItsFeature) {
    struct Case {
        std::u16string_view id;
        std::vector<std::string> calls;
        std::vector<std::string> invalidated;
    };
    // Each case lists the feature calls logged and the controls invalidated. Navigation actions
    // log nothing but invalidate the three navigation controls. The History menu itself, Undo and
    // an unknown id do nothing.
    const std::vector<Case> cases = {
        {u"Veltrum_Text", {"OpenTextDialog"}, {}},
        {u"Veltrum_Shortcuts", {"OpenShortcutsDialog"}, {}},
        {u"Veltrum_Find", {"OpenFindDialog"}, {}},
        {u"Veltrum_Selection", {"OpenSelectionHelper"}, {}},
        {u"Veltrum_Modify", {"OpenModifySelection"}, {}},
        {u"Veltrum_About", {"OpenAboutBox"}, {}},
        {u"Veltrum_Web", {"OpenWebPage"}, {}},
        {u"Veltrum_FormulaEditor", {"OpenFormulaEditor"}, {}},
        {u"Veltrum_Setting", {"RunOptionsDialog"}, {}},
        {u"Veltrum_AddBookmark_Flag_Blue", {"AddBookmark 1 000000"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Flag_Red", {"AddBookmark 2 000000"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_Yellow", {"AddBookmark 3 00FFFF"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_Blue", {"AddBookmark 3 FF0000"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_Green", {"AddBookmark 3 00FF00"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_White", {"AddBookmark 3 FFFFFF"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_Black", {"AddBookmark 3 000000"}, kBookmarkControls},
        {u"Veltrum_AddBookmark_Color_Red", {"AddBookmark 3 0000FF"}, kBookmarkControls},
        {u"Veltrum_DeleteAllBookmarks", {"DeleteAllBookmarks"}, kBookmarkControls},
        {u"Veltrum_DeleteBookmark", {"DeleteBookmarkAtSelection"}, kBookmarkControls},
        {u"Veltrum_ListBookmark", {"ShowBookmarkList"}, {}},
        {u"Veltrum_NextBookmark", {"GoToBookmark next"}, {}},
        {u"Veltrum_PrevBookmark", {"GoToBookmark previous"}, {}},
        {u"Veltrum_Next", {}, kNavigationControls},
        {u"Veltrum_Previous", {}, kNavigationControls},
        {u"Veltrum_History_0", {}, kNavigationControls},
        {u"Veltrun_History", {}, {}},
        {u"Veltrum_Undo", {}, {}},
        {u"Veltrum_NoSuchControl", {}, {}},
    };
    Item();
    for (const auto& c : cases) {
        features_.log.clear();
        ui_.invalidated.clear();
        // Every id, known or not, returns S_OK while connected.
        EXPECT_EQ(ribbon_.OnAction(c.id, false), hr::kOk) << Narrow(c.id);
        EXPECT_EQ(features_.log, c.calls) << Narrow(c.id);
        EXPECT_EQ(ui_.invalidated, c.invalidated) << Narrow(c.id);
    }
}

TEST_F(RibbonControllerTest, WindowActionsWithoutAWindowStillInvalidate) {
    // Actions that need a window still invalidate their controls when none is in front: 5 bookmark
    // ids plus 3 navigation ids.
    windows_.foreground = kOtherProgram;
    EXPECT_EQ(ribbon_.OnAction(u"Veltrum_AddBookmark_Flag_Blue", false), hr::kOk);
    EXPECT_EQ(ribbon_.OnAction(u"Veltrum_Previous", false), hr::kOk);
    EXPECT_TRUE(features_.log.empty());
    EXPECT_EQ(ui_.invalidated.size(), kBookmarkControls.size() + kNavigationControls.size());
}

TEST_F(RibbonControllerTest, EachFindClickOpensAnotherDialog) {
    // Find opens a new dialog on each click instead of reusing the open one.
    ribbon_.OnAction(u"Veltrum_Find", false);
    ribbon_.OnAction(u"Veltrum_Find", false);
    EXPECT_EQ(features_.Count("OpenFindDialog"), 2);
}

TEST_F(RibbonControllerTest, HistoryItemPastTheEndOnlyInvalidates) {
    const auto item = Item();
    Record(item, u"A1");
    Record(item, u"B1");
    Record(item, u"C1");
    // ResetCalls lets the test prove that the out-of-range item does not touch Excel at all.
    excel_.ResetCalls();
    // With three entries the valid indexes are 0 to 2, so History_3 leaves the newest entry
    // current and only invalidates the navigation controls.
    EXPECT_EQ(ribbon_.OnAction(u"Veltrum_History_3", false), hr::kOk);
    EXPECT_TRUE(History(item).IsCurrent(0));
    EXPECT_EQ(excel_.TotalCalls(), 0);
    EXPECT_EQ(ui_.invalidated, kNavigationControls);

    // Index 2 counts back from the newest (C1) to the oldest entry, A1, so the active sheet's
    // selection becomes A1.
    ribbon_.OnAction(u"Veltrum_History_2", false);
    EXPECT_TRUE(History(item).IsCurrent(2));
    EXPECT_EQ(excel_.ActiveSheet()->selection.front(), xlsim::CellRect::Cell(1, 1));
}

TEST_F(RibbonControllerTest, NavigationButtonsMoveThroughTheHistory) {
    const auto item = Item();
    Record(item, u"A1");
    Record(item, u"B1");
    // Previous and Next move the current index without recording entries, so the size stays 2.
    ribbon_.OnAction(u"Veltrum_Previous", false);
    EXPECT_TRUE(History(item).IsCurrent(1));
    ribbon_.OnAction(u"Veltrum_Next", false);
    EXPECT_TRUE(History(item).IsCurrent(0));
    EXPECT_EQ(History(item).Size(), 2u);
}

// Checks, when a toggle reaches its feature, that the setting is already stored.
class StoreCheckingFeatures : public RecordingFeatures {
  public:
    // Each override logs whether the store already holds the new value. It reads with the opposite
    // value as the default, so a missing key counts as not stored.
    void SetDataPaneVisible(CWindowItem&, bool shown) override {
        seen.push_back(CSettingsStore::Instance().GetBool(settings_key::kShowDataPane, !shown) ==
                       shown);
    }
    void ShowHighlight(CWindowItem&, bool shown) override {
        seen.push_back(CSettingsStore::Instance().GetBool(settings_key::kShowHighlight, !shown) ==
                       shown);
    }
    void SwitchCompleter(CWindowItem&, bool on) override {
        seen.push_back(CSettingsStore::Instance().GetBool(settings_key::kShowCompleter, !on) == on);
    }
    std::vector<bool> seen;
};

TEST_F(RibbonControllerTest, CheckBoxesStoreTheirSettingBeforeActing) {
    // A separate registry, set and controller are built so that these features, not the fixture's,
    // receive the toggles.
    StoreCheckingFeatures features;
    FeatureSet set;
    WindowRegistry registry(windows_, set);
    testing::FakeFeatureHost host(registry, nullptr);
    registry.AddOptionCommands(set);
    features.Register(set, host);
    registry.SetOwner(&host_);
    CRibbonController ribbon(registry, set);
    ribbon.Connect(&host_);
    const auto item = registry.CurrentItem(true);
    features.seen.clear();
    features.highlightVisible = true;

    // The pressed flag sets each option. The Project Pane toggle has no override here, so seen
    // gets three entries, and the Data Pane module is registered once.
    ribbon.OnAction(u"Veltrum_DataShowPane", true);
    ribbon.OnAction(u"Veltrum_ShowHighLightCell", false);
    ribbon.OnAction(u"Veltrum_ShowCompleter", true);
    ribbon.OnAction(u"Veltrum_ProjectPane", true);
    EXPECT_EQ(features.seen, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(item->Options().showDataPane);
    EXPECT_FALSE(item->Options().showHighlight);
    EXPECT_TRUE(item->Options().showCompleter);
    EXPECT_TRUE(item->Options().showProjectPane);
    EXPECT_EQ(features.Count("RegisterDataPaneModule"), 1);

    // Without a window the setting is still stored.
    windows_.foreground = kOtherProgram;
    ribbon.OnAction(u"Veltrum_DataShowPane", false);
    EXPECT_FALSE(CSettingsStore::Instance().GetBool(settings_key::kShowDataPane, true));
}

TEST_F(RibbonControllerTest, OptionsAppliedToEveryWindowOnlyAfterOk) {
    const auto item = Item();
    // 70 is stored, but the window keeps its opacity of 20 until the options dialog answers OK;
    // only then does the stored value reach the window.
    CSettingsStore::Instance().SetValue(settings_key::kHighlightOpacity, Variant(std::int32_t{70}));
    ribbon_.OnAction(u"Veltrum_Setting", false);
    EXPECT_EQ(item->Options().opacity, 20);
    features_.optionsAnswer = true;
    ribbon_.OnAction(u"Veltrum_Setting", false);
    EXPECT_EQ(item->Options().opacity, 70);
}

TEST_F(RibbonControllerTest, AfterDisconnectionOnlyLabelsAndImagesAreServed) {
    const auto item = Item();
    Record(item, u"A1");
    features_.log.clear();
    // Disconnecting keeps the table but cuts every feature path: actions return S_FALSE without
    // logging, moving the history or invalidating.
    ribbon_.Connect(nullptr);

    EXPECT_EQ(ribbon_.OnAction(u"Veltrum_Find", false), hr::kFalse);
    EXPECT_EQ(ribbon_.OnAction(u"Veltrum_Previous", false), hr::kFalse);
    EXPECT_TRUE(features_.log.empty());
    EXPECT_TRUE(History(item).IsCurrent(0));
    EXPECT_TRUE(ui_.invalidated.empty());
    // Enabled, pressed and content all answer S_FALSE with no value, even for ids that have
    // callbacks.
    for (std::u16string_view id : {u"Veltrun_History", u"Veltrum_Find", u"Veltrum_ListBookmark"}) {
        const auto enabled = ribbon_.GetEnabled(id);
        EXPECT_EQ(enabled.status, hr::kFalse);
        EXPECT_FALSE(enabled.value);
    }
    const auto pressed = ribbon_.GetPressed(u"Veltrum_ShowHighLightCell");
    EXPECT_EQ(pressed.status, hr::kFalse);
    EXPECT_FALSE(pressed.value);
    const auto content = ribbon_.GetContent(u"Veltrun_History");
    EXPECT_EQ(content.status, hr::kFalse);
    EXPECT_FALSE(content.value);

    // Labels and images still come from the table.
    EXPECT_EQ(ribbon_.GetLabel(u"Veltrum_Find"), u"Find");
    EXPECT_EQ(ribbon_.GetImageId(u"Veltrum_Find"), 371);
}

TEST_F(RibbonControllerTest, InvalidateNeedsARibbonAndAnId) {
    // An empty id is dropped, and after SetRibbonUi(nullptr) nothing is recorded, so the count
    // stays at 1.
    ribbon_.Invalidate(u"");
    EXPECT_TRUE(ui_.invalidated.empty());
    ribbon_.Invalidate(u"Veltrum_Next");
    EXPECT_EQ(ui_.invalidated, (std::vector<std::string>{"Veltrum_Next"}));
    ribbon_.SetRibbonUi(nullptr);
    ribbon_.Invalidate(u"Veltrum_Previous");
    EXPECT_EQ(ui_.invalidated.size(), 1u);
}

}  // namespace
}  // namespace gridmate
