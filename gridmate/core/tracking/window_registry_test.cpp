/*
 * Tests the registry against a fake window system holding two main windows of this process with
 * their child windows, plus a main window and a plain window of another process, together with a
 * simulated Excel that has one workbook. The fixture adds the option commands and registers the
 * features before setting the owner. ItemInFront puts a window in front and asks for the current
 * item. The cases cover separate items per window, lookups that reach outside this Excel, the
 * creation rule, the one-call fast path, the options a new item loads, reloading settings, the
 * highlight toggle, and disconnection.
 */
#include "gridmate/core/tracking/window_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "testing/window_tracking_fakes.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

using testing::FakeHost;
using testing::FakeWindowSystem;
using testing::History;
using testing::RecordingFeatures;

constexpr WindowHandle kMainA = 0x100;
constexpr WindowHandle kDeskA = 0x101;
constexpr WindowHandle kGridA = 0x102;
constexpr WindowHandle kDialogA = 0x103;  // a tool window owned by main window A
constexpr WindowHandle kMainB = 0x200;
constexpr WindowHandle kGridB = 0x202;
constexpr WindowHandle kOtherMain = 0x300;  // an XLMAIN of another Excel process
constexpr WindowHandle kOtherApp = 0x400;

class WindowRegistryTest : public ::testing::Test {
  protected:
    // Builds the trees the lookups walk: grid A sits under desk A, which sits under main A; dialog
    // A is tied to main A; grid B sits under main B; the last two windows carry a different
    // process number.
    WindowRegistryTest() : host_(excel_.Application()) {
        windows_.Add(kMainA, u"XLMAIN");
        windows_.Add(kDeskA, u"XLDESK", kMainA);
        windows_.Add(kGridA, u"EXCEL7", kDeskA);
        windows_.Add(kDialogA, u"#32770", 0, kMainA);
        windows_.Add(kMainB, u"XLMAIN");
        windows_.Add(kGridB, u"EXCEL7", kMainB);
        windows_.Add(kOtherMain, u"XLMAIN", 0, 0, 999);
        windows_.Add(kOtherApp, u"Notepad", 0, 0, 999);
        excel_.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        registry_.AddOptionCommands(set_);
        features_.Register(set_, featureHost_);
        registry_.SetOwner(&host_);
    }

    std::shared_ptr<CWindowItem> ItemInFront(WindowHandle foreground, bool create = true) {
        windows_.foreground = foreground;
        return registry_.CurrentItem(create);
    }

    // The members are built in declaration order, so the settings backend exists before anything
    // else, and windows_ and set_ exist before registry_, which holds references to both.
    ScopedSettingsBackend settings_{std::make_shared<CMemorySettingsBackend>()};
    xlsim::ExcelSim excel_;
    FakeWindowSystem windows_;
    RecordingFeatures features_;
    FeatureSet set_;
    FakeHost host_;
    WindowRegistry registry_{windows_, set_};
    testing::FakeFeatureHost featureHost_{registry_, nullptr};
};

// Grid A reaches main A through its parents, and main B resolves to itself. The current handle
// follows the latest lookup.
TEST_F(WindowRegistryTest, EachMainWindowHasItsOwnItem) {
    const auto a = ItemInFront(kGridA);
    const auto b = ItemInFront(kMainB);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->MainWindow(), kMainA);
    EXPECT_EQ(b->MainWindow(), kMainB);
    EXPECT_EQ(registry_.CurrentHandle(), kMainB);

    // Switching back finds the same item, with its own history.
    History(a).Record(excel_.RangeObject(*excel_.ActiveSheet(), u"C3"));
    EXPECT_EQ(ItemInFront(kDialogA, false), a);
    EXPECT_EQ(ItemInFront(kGridB, false), b);
    EXPECT_TRUE(History(b).IsEmpty());
    EXPECT_EQ(History(a).Size(), 1u);
    EXPECT_EQ(registry_.Size(), 2u);
}

// With no cursor set, a main window of another process, a non-Excel window and no window at all
// each yield null and leave the map empty.
TEST_F(WindowRegistryTest, NoItemForWindowsOutsideThisExcel) {
    EXPECT_EQ(ItemInFront(kOtherMain), nullptr);
    EXPECT_EQ(ItemInFront(kOtherApp), nullptr);
    EXPECT_EQ(ItemInFront(0), nullptr);
    EXPECT_EQ(registry_.Size(), 0u);

    // With another program in front, the window under the cursor decides.
    windows_.cursor = ScreenPoint{50, 60};
    windows_.windowsAtPoints[{50, 60}] = kGridB;
    const auto item = ItemInFront(kOtherApp);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->MainWindow(), kMainB);
}

// Without create and without the factory nothing is made, yet the current handle still moves to A.
// Once the factory exists, the same call creates an item.
TEST_F(WindowRegistryTest, ItemsAreCreatedOnlyWhenAskedOrWithTheTaskPaneFactory) {
    EXPECT_EQ(ItemInFront(kMainA, false), nullptr);
    EXPECT_EQ(registry_.CurrentHandle(), kMainA);
    host_.taskPaneFactory = true;
    EXPECT_NE(ItemInFront(kMainA, false), nullptr);
}

// The first two lookups fill the cache with main A. After that, each call costs one foreground
// query, whether or not create is asked, which makes 2 calls in all.
TEST_F(WindowRegistryTest, RepeatedLookupWithTheSameWindowInFrontCostsOneCall) {
    const auto item = ItemInFront(kGridA);
    windows_.foreground = kMainA;
    ASSERT_EQ(registry_.CurrentItem(false), item);  // the main window itself is remembered
    windows_.calls = 0;
    EXPECT_EQ(registry_.CurrentItem(false), item);
    EXPECT_EQ(registry_.CurrentItem(true), item);
    EXPECT_EQ(windows_.calls, 2);
}

// Stored values replace the defaults and unset keys take them. The log follows InitialApply's
// order: window states created, highlight created, appearance applied at the default opacity 20,
// then the toolbar pass hides the Data Pane and switches the completer on.
TEST_F(WindowRegistryTest, NewItemGetsItsObjectsAndTheStoredOptions) {
    CSettingsStore& store = CSettingsStore::Instance();
    store.SetBool(settings_key::kShowCompleter, true);
    store.SetBool(settings_key::kHighlightLeft, false);
    store.SetValue(settings_key::kHighlightColor, Variant(std::int32_t{0xFF}));

    const auto item = ItemInFront(kMainA);
    ASSERT_TRUE(item);
    const WindowOptions& options = item->Options();
    EXPECT_EQ(options.opacity, 20) << "the setting's default replaces the initial 30";
    EXPECT_EQ(options.bookmarkOpacity, 30);
    EXPECT_FALSE(options.left);
    EXPECT_TRUE(options.right);
    EXPECT_EQ(options.color, 0xFFu);
    EXPECT_TRUE(options.showCompleter);
    EXPECT_TRUE(options.showHighlight);
    EXPECT_EQ(features_.log,
              (std::vector<std::string>{"InitWindow 30", "CreateHighlight", "ApplyAppearance 20",
                                        "SetDataPaneVisible off", "SwitchCompleter on"}));
    EXPECT_EQ(item->Owner(), &host_);
}

// B was looked up last, so it is the current item. Both items get opacity 55, but only B reloads
// the Data Pane option and shows the pane.
TEST_F(WindowRegistryTest, ApplySettingsReloadsTheLookOfEveryWindow) {
    const auto a = ItemInFront(kMainA);
    const auto b = ItemInFront(kMainB);
    CSettingsStore::Instance().SetValue(settings_key::kHighlightOpacity, Variant(std::int32_t{55}));
    CSettingsStore::Instance().SetBool(settings_key::kShowDataPane, true);
    features_.log.clear();

    registry_.ApplySettings();
    EXPECT_EQ(a->Options().opacity, 55);
    EXPECT_EQ(b->Options().opacity, 55);
    // The toolbar options only for the window in front.
    EXPECT_FALSE(a->Options().showDataPane);
    EXPECT_TRUE(b->Options().showDataPane);
    EXPECT_EQ(features_.Count("ApplyAppearance 55"), 2);
    EXPECT_EQ(features_.Count("SetDataPaneVisible on"), 1);
}

// Each case first sets the option to the opposite of pressed, so the option changes exactly when
// the toggle acts. Acting leaves one log entry; not acting leaves none.
TEST_F(WindowRegistryTest, HighlightToggleActsOnlyOnAnExistingWindowThatDiffers) {
    const auto item = ItemInFront(kMainA);
    struct Case {
        std::optional<bool> visible;
        bool pressed;
        bool acts;
    };
    // No overlay never acts; a visibility that already matches pressed does nothing; only a
    // differing visibility acts.
    const Case cases[] = {
        {std::nullopt, false, false},
        {true, true, false},
        {true, false, true},
        {false, true, true},
    };
    for (const auto& c : cases) {
        item->Options().showHighlight = !c.pressed;
        features_.highlightVisible = c.visible;
        features_.log.clear();
        registry_.ToggleHighlight(c.pressed);
        EXPECT_EQ(item->Options().showHighlight, c.acts ? c.pressed : !c.pressed);
        EXPECT_EQ(features_.log.size(), c.acts ? 1u : 0u);
    }
}

// The weak pointer expires once the registry drops the item, since the test holds no strong
// reference. After disconnection, even a creating lookup yields null.
TEST_F(WindowRegistryTest, DisconnectingDestroysEveryItem) {
    std::weak_ptr<CWindowItem> a = ItemInFront(kMainA);
    ItemInFront(kMainB);
    registry_.SetOwner(nullptr);
    EXPECT_EQ(registry_.Size(), 0u);
    EXPECT_TRUE(a.expired());
    EXPECT_EQ(ItemInFront(kMainA), nullptr);
}

}  // namespace
}  // namespace gridmate
