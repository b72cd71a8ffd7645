// The add-in put together: the order of connecting and disconnecting, and Excel's events as the
// sink turns them into window state, history and feature calls, on the simulated Excel.
#include "gridmate/core/addin/addin_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/window_tracking_fakes.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

using testing::FakeHost;
using testing::FakeUiTimer;
using testing::FakeWindowSystem;
using testing::History;
using testing::RecordingFeatures;

namespace xl = excel;

// The fixture makes each grid a child of its main window: kGrid under kMain, kOtherGrid under
// kOtherMain.
constexpr WindowHandle kMain = 0x100;
constexpr WindowHandle kGrid = 0x102;
constexpr WindowHandle kOtherMain = 0x200;
constexpr WindowHandle kOtherGrid = 0x202;

// The features the event sink reaches, recorded on top of the window-tracking ones.
class EventFeatures : public RecordingFeatures {
  public:
    void BookmarksSheetChanged(CWindowItem&, const std::u16string& sheet,
                               const std::u16string& address) override {
        log.push_back("BookmarksSheetChanged " + Narrow(sheet) + " " + Narrow(address));
    }
    void SheetRenamed(CWindowItem& item, const std::u16string& newName,
                      const std::u16string& oldName) override {
        log.push_back("SheetRenamed " + Narrow(newName) + " " + Narrow(oldName));
        // Kept apart from the log so a test can check which main window each rename was reported
        // in.
        renamedIn.push_back(item.MainWindow());
    }
    void RefreshDataPane(CWindowItem&, const DispatchRef&, const DispatchRef&, std::int32_t row,
                         std::int32_t column) override {
        log.push_back("RefreshDataPane " + std::to_string(row) + " " + std::to_string(column));
    }
    void CompleterFeedWorkbook(CWindowItem&, const DispatchRef& workbook) override {
        // Distinguishes a call made with an empty workbook reference.
        log.push_back(workbook ? "CompleterFeedWorkbook" : "CompleterFeedWorkbook none");
    }
    void CompleterSheetChanged(CWindowItem&, const DispatchRef&) override {
        log.push_back("CompleterSheetChanged");
    }
    void CompleterWorkbookSaved(CWindowItem& item, const std::u16string& fullName) override {
        // The main window's handle is appended so a test can check which window a save was
        // credited to.
        log.push_back("CompleterWorkbookSaved " + Narrow(fullName) + " " +
                      std::to_string(item.MainWindow()));
    }

    // The main window each rename was told to, in order.
    std::vector<WindowHandle> renamedIn;
};

// Records what the platform was asked to do, in order, into a shared log.
class RecordingHooks : public IThreadHooks {
  public:
    explicit RecordingHooks(std::vector<std::string>& log) : log_(log) {}
    bool Install(CWindowTracker& tracker) override {
        // Logs whether the worksheet layer was already linked at install time, which lets the
        // tests check the order of connecting.
        log_.push_back(WorksheetAccess::Instance().Application() ? "hooks, worksheet linked"
                                                                 : "hooks");
        installed = &tracker;
        // A test sets installSucceeds to false to make installation fail.
        return installSucceeds;
    }
    void Remove() override {
        log_.push_back("remove hooks");
        installed = nullptr;
    }
    CWindowTracker* installed = nullptr;
    bool installSucceeds = true;

  private:
    std::vector<std::string>& log_;
};

class AddinConnectionTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    // excel belongs to the TwoSheetWorkbook base, built before this class's members, so it can be
    // used here.
    AddinConnectionTest() : host_(excel.Application()) {
        windows_.Add(kMain, u"XLMAIN");
        windows_.Add(kGrid, u"EXCEL7", kMain);
        windows_.Add(kOtherMain, u"XLMAIN");
        windows_.Add(kOtherGrid, u"EXCEL7", kOtherMain);
        windows_.foreground = kMain;
        // The timer reaches the tracker through connection_, so it must only fire while the
        // connection exists.
        timer_.onTimer = [this] { connection_->Tracker().OnUiTimer(); };
    }
    ~AddinConnectionTest() override {
        // The connection goes first, so its destructor disconnects while everything it uses still
        // exists; the two singletons are then cleared so this test's Excel does not leak into the
        // next test.
        connection_.reset();
        WorksheetAccess::Instance().Unlink();
        SelectionEngine().SetExcelApplication({});
    }

    void Connect() {
        connection_->OnConnected(host_);
        // Tests only see feature calls made after the connection was set up.
        features_.log.clear();
    }
    void Disconnect() {
        connection_->OnDisconnecting();
        connection_->OnDisconnected();
    }
    // Passes true, as EnsureWindowState does, so the test gets an item for the main window in
    // front.
    std::shared_ptr<CWindowItem> Window() { return connection_->Windows().CurrentItem(true); }
    // The recording features, with the real navigation and bookmark commands.
    std::function<void(FeatureSet&, IFeatureHost&)> Register() {
        return [this](FeatureSet& set, IFeatureHost& host) { features_.Register(set, host); };
    }
    CellLocator Locator() {
        return [this](const DispatchRef& cell) { return features_.CellScreenTopLeft(cell); };
    }

    // Declared before connection_, so connections find this memory back end in the store instead
    // of calling a factory.
    ScopedSettingsBackend settings_{std::make_shared<CMemorySettingsBackend>()};
    FakeWindowSystem windows_;
    FakeUiTimer timer_;
    EventFeatures features_;
    std::vector<std::string> platformLog_;
    RecordingHooks hooks_{platformLog_};
    FakeHost host_;
    // Declared last, so every fake it refers to is built before it and outlives it. The settings
    // factory is null.
    std::unique_ptr<CAddinConnection> connection_ = std::make_unique<CAddinConnection>(
        AddinPlatform{windows_, timer_, hooks_, Register(), nullptr, Locator()});
};

TEST_F(AddinConnectionTest, ConnectingLinksEverythingAndDisconnectingUndoesIt) {
    // Before the first connection no controller exists, so the label is the placeholder.
    EXPECT_EQ(connection_->Ribbon().GetLabel(u"Veltrum_Previous"), u"?");  // no table yet
    Connect();

    // A single entry shows the hooks were installed once and only after the worksheet layer was
    // linked.
    EXPECT_EQ(platformLog_, std::vector<std::string>{"hooks, worksheet linked"});
    EXPECT_EQ(hooks_.installed, &connection_->Tracker());
    EXPECT_TRUE(WorksheetAccess::Instance().Application().SameObject(excel.Application()));
    EXPECT_TRUE(SelectionEngine().ExcelApplication().SameObject(excel.Application()));
    EXPECT_EQ(excel.SinkCount(), 1u);
    ASSERT_NE(connection_->Controller(), nullptr);
    EXPECT_TRUE(connection_->Controller()->IsConnected());
    EXPECT_EQ(connection_->Ribbon().GetLabel(u"Veltrum_Previous"), u"Previous");
    EXPECT_EQ(connection_->Ribbon().GetImageId(u"Veltrum_Next"), 201);
    ASSERT_TRUE(Window());

    Disconnect();
    EXPECT_EQ(platformLog_, (std::vector<std::string>{"hooks, worksheet linked", "remove hooks"}));
    EXPECT_EQ(excel.SinkCount(), 0u);
    EXPECT_EQ(connection_->IEventSink(), nullptr);
    EXPECT_FALSE(WorksheetAccess::Instance().Application());
    EXPECT_FALSE(SelectionEngine().ExcelApplication());
    EXPECT_FALSE(connection_->Controller()->IsConnected());
    // After disconnecting, no window state remains and no timer is armed.
    EXPECT_EQ(connection_->Windows().Size(), 0u);
    EXPECT_EQ(timer_.ArmedCount(), 0u);
    // The table stays: labels are still served.
    EXPECT_EQ(connection_->Ribbon().GetLabel(u"Veltrum_Previous"), u"Previous");
    // The controller still exists but is disconnected, so actions are declined.
    EXPECT_EQ(connection_->Ribbon().OnAction(u"Veltrum_Next", false), hr::kFalse);

    // A second connection of the same object works as the first.
    Connect();
    EXPECT_EQ(excel.SinkCount(), 1u);
    ASSERT_TRUE(Window());
}

TEST_F(AddinConnectionTest, HooksThatFailToInstallAreNotRemoved) {
    // When installation fails, disconnecting must not call Remove; the log holds no "remove
    // hooks".
    hooks_.installSucceeds = false;
    Connect();
    Disconnect();
    EXPECT_EQ(platformLog_, std::vector<std::string>{"hooks, worksheet linked"});
}

TEST_F(AddinConnectionTest, TheSettingsBackEndIsInstalledOnlyWhenTheStoreHasNone) {
    int made = 0;
    auto backend = std::make_shared<CMemorySettingsBackend>();
    CAddinConnection connection(AddinPlatform{windows_, timer_, hooks_, Register(),
                                              [&] {
                                                  ++made;
                                                  return backend;
                                              },
                                              Locator()});
    connection.OnConnected(host_);
    // The fixture's back end is already in the store, so the factory is not called.
    EXPECT_EQ(made, 0);  // the fixture's back end stays
    connection.OnDisconnecting();
    connection.OnDisconnected();

    // The store has no back end for this scope, so the next connection calls the factory exactly
    // once.
    ScopedSettingsBackend none(nullptr);
    connection.OnConnected(host_);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(CSettingsStore::Instance().Backend(), backend);
    connection.OnDisconnecting();
    connection.OnDisconnected();
}

TEST_F(AddinConnectionTest, ASelectionRecordsHistoryAndPreviousMovesExcelWithoutRecording) {
    Connect();
    ASSERT_TRUE(Window());
    excel.UserSelect(sheet1, u"A1");
    excel.UserSelect(sheet1, u"B2");
    excel.UserSelect(sheet1, u"C3");
    // After three selections the newest entry is current and older ones exist.
    EXPECT_TRUE(History(Window()).IsCurrent(0));
    EXPECT_FALSE(History(Window()).IsAtOldest());

    // Previous goes from C3 to B2, one step back.
    EXPECT_EQ(connection_->Ribbon().OnAction(u"Veltrum_Previous", false), hr::kOk);
    const DispatchRef selection = excel.Application().Get(xl::application::kSelection).Object();
    EXPECT_EQ(WorksheetAccess::Instance().AddressText(selection), u"$B$2");
    // The selection change Excel reported while navigating was not recorded.
    EXPECT_TRUE(History(Window()).IsCurrent(1));
    const auto content = connection_->Ribbon().GetContent(u"Veltrun_History");
    ASSERT_TRUE(content.value);
    EXPECT_NE(content.value->find(u"Veltrum_History_2"), std::u16string::npos);
    EXPECT_EQ(content.value->find(u"Veltrum_History_3"), std::u16string::npos);

    // Next returns to C3, the newest entry again.
    EXPECT_EQ(connection_->Ribbon().OnAction(u"Veltrum_Next", false), hr::kOk);
    EXPECT_EQ(WorksheetAccess::Instance().AddressText(
                  excel.Application().Get(xl::application::kSelection).Object()),
              u"$C$3");
    EXPECT_TRUE(History(Window()).IsCurrent(0));
}

TEST_F(AddinConnectionTest, EachMainWindowKeepsItsOwnHistory) {
    Connect();
    ASSERT_TRUE(Window());
    excel.UserSelect(sheet1, u"A1");
    // Another main window in front gives another item, with its own empty history.
    windows_.foreground = kOtherMain;
    ASSERT_TRUE(Window());
    EXPECT_TRUE(History(Window()).IsEmpty());
    excel.UserSelect(sheet1, u"D4");
    excel.UserSelect(sheet1, u"E5");
    EXPECT_TRUE(History(Window()).IsCurrent(0));
    EXPECT_FALSE(History(Window()).IsAtOldest());

    windows_.foreground = kMain;
    // Only A1 was recorded in this window, so the single entry is both current and oldest.
    EXPECT_TRUE(History(Window()).IsAtOldest());  // one entry: A1
    EXPECT_FALSE(History(Window()).IsEmpty());
}

TEST_F(AddinConnectionTest, SelectionChangesAreIgnoredWhileNotConnectedOrWhenTargetUnreadable) {
    Connect();
    ASSERT_TRUE(Window());
    // Reading the selected range's column fails, so that selection leaves no entry.
    excel.FailMember(xlsim::ObjectKind::Range, xl::range::kColumn);
    excel.UserSelect(sheet1, u"A1");
    EXPECT_TRUE(History(Window()).IsEmpty());
    excel.ClearFaults();

    // C7 is row 7, column 3. The pane refreshes only while pane sync is on and the window shows
    // the data pane; with sync off no refresh happens but history is still recorded.
    connection_->SetPaneSync(true);
    Window()->Options().showDataPane = true;
    excel.UserSelect(sheet1, u"C7");
    EXPECT_EQ(features_.Count("RefreshDataPane 7 3"), 1);
    connection_->SetPaneSync(false);
    excel.UserSelect(sheet1, u"C8");
    EXPECT_EQ(features_.Count("RefreshDataPane 8 3"), 0);
    EXPECT_FALSE(History(Window()).IsEmpty());
}

TEST_F(AddinConnectionTest, ARenamedSheetIsReportedOnceWithBothNames) {
    Connect();
    ASSERT_TRUE(Window());
    // Activating Sheet2 and then Sheet1 leaves Sheet1 as the last name the sink saw.
    excel.UserActivateSheet(sheet2);
    excel.UserActivateSheet(sheet1);
    EXPECT_EQ(connection_->IEventSink()->LastSeenSheetName(), u"Sheet1");

    excel.UserRenameSheet(sheet1, u"Totals");
    // The grid gets the focus back: the WinEvent hook runs the check on the active sheet.
    connection_->Tracker().OnWinEvent(win_event::kObjectFocus, kGrid);
    // The second focus event must not report the same rename again; the count below stays at 1.
    connection_->Tracker().OnWinEvent(win_event::kObjectFocus, kGrid);
    excel.UserSelect(sheet1, u"A1");
    EXPECT_EQ(features_.Count("SheetRenamed Totals Sheet1"), 1);
    EXPECT_EQ(connection_->IEventSink()->LastSeenSheetName(), u"Totals");

    // A name that cannot be read is no rename.
    excel.FailMember(xlsim::ObjectKind::Sheet, xl::worksheet::kName);
    connection_->Tracker().OnWinEvent(win_event::kObjectFocus, kGrid);
    excel.ClearFaults();
    EXPECT_EQ(connection_->IEventSink()->LastSeenSheetName(), u"Totals");
}

// How the user moves between Book1 and Book2: in which main window Book2 is shown, and when Excel's
// workbook and window activation reach the add-in, if at all.
enum class Activation { BeforeTheWindowIsInFront, AfterTheWindowIsInFront, None };
struct WorkbookSwitch {
    const char* name;
    bool ownWindow;  // Book2 in a main window of its own, else beside Book1 in the same one
    Activation activation;
};

// gtest prints the case by its name.
void PrintTo(const WorkbookSwitch& s, std::ostream* os) {
    *os << s.name;
}

class WorkbookSwitchTest : public AddinConnectionTest,
                           public ::testing::WithParamInterface<WorkbookSwitch> {
  protected:
    bool OwnWindow(const xlsim::Workbook& workbook) const {
        // Only Book2 can have a main window of its own, and only in the cases that ask for it.
        return GetParam().ownWindow && &workbook == &book2;
    }
    // Brings a workbook in front as a click into its grid does: Excel activates the workbook and
    // its window (no sheet is activated or deactivated), and the grid gets the focus.
    void SwitchTo(xlsim::Workbook& workbook) {
        const Activation activation = GetParam().activation;
        // In every case the active workbook changes before any activation event and before the
        // foreground window moves.
        excel.SetActiveWorkbook(workbook);
        if (activation == Activation::BeforeTheWindowIsInFront) {
            RaiseActivation(workbook);
        }
        // The foreground is set before Window(), so the item fetched is the one for the window now
        // in front.
        windows_.foreground = OwnWindow(workbook) ? kOtherMain : kMain;
        ASSERT_TRUE(Window());
        if (activation == Activation::AfterTheWindowIsInFront) {
            RaiseActivation(workbook);
        }
        FocusGrid(workbook);
    }
    void RaiseActivation(xlsim::Workbook& workbook) {
        const DispatchRef object = excel.WorkbookObject(workbook);
        // Excel's collections are 1-based, so item 1 is the workbook's first window.
        const DispatchRef window =
            object.Get(xl::workbook::kWindows).Object().Get(xl::collection::kItem, {1}).Object();
        excel.Raise(xl::event::kWorkbookActivate, {object});
        excel.Raise(xl::event::kWindowActivate, {object, window});
    }
    // The grid of the workbook's window gets the keyboard focus, as after naming a sheet on its
    // tab.
    void FocusGrid(const xlsim::Workbook& workbook) {
        connection_->Tracker().OnWinEvent(win_event::kObjectFocus,
                                          OwnWindow(workbook) ? kOtherGrid : kGrid);
    }

    // Added after the base has built the simulated Excel, since members follow base classes.
    xlsim::Workbook& book2 = excel.AddWorkbook(u"Book2.xlsx");
    xlsim::Sheet& data = book2.AddSheet(u"Data");
};

TEST_P(WorkbookSwitchTest, AnotherWorkbooksSheetIsNoRenameAndARealRenameIsReportedOnce) {
    Connect();
    ASSERT_TRUE(Window());
    excel.UserActivateSheet(sheet2);
    excel.UserSelect(sheet1, u"A1");
    SwitchTo(book2);
    excel.UserSelect(data, u"B2");
    SwitchTo(book);
    excel.UserSelect(sheet1, u"C3");
    SwitchTo(book2);
    excel.UserSelect(data, u"D4");
    SwitchTo(book);
    // Four switches between the books with no rename must report no rename at all.
    EXPECT_TRUE(features_.renamedIn.empty());

    excel.UserRenameSheet(sheet1, u"Totals");
    FocusGrid(book);
    excel.UserSelect(sheet1, u"E5");
    SwitchTo(book2);
    excel.UserRenameSheet(data, u"Figures");
    FocusGrid(book2);
    SwitchTo(book);
    // Switching back and forth after a reported rename must not report it again.
    SwitchTo(book2);
    excel.UserSelect(data, u"F6");
    EXPECT_EQ(features_.Count("SheetRenamed Totals Sheet1"), 1);
    EXPECT_EQ(features_.Count("SheetRenamed Figures Data"), 1);
    const WindowHandle book2Window = GetParam().ownWindow ? kOtherMain : kMain;
    // Totals is reported in kMain, and Figures in the window that shows Book2 in this case.
    EXPECT_EQ(features_.renamedIn, (std::vector<WindowHandle>{kMain, book2Window}));
}

// Five cases: Book2 in its own window with activation before, after or never, and in the same
// window with activation after or never.
INSTANTIATE_TEST_SUITE_P(
    TwoWorkbooks, WorkbookSwitchTest,
    ::testing::Values(WorkbookSwitch{"OwnWindowActivatedBeforeItIsInFront", true,
                                     Activation::BeforeTheWindowIsInFront},
                      WorkbookSwitch{"OwnWindowActivatedAfterItIsInFront", true,
                                     Activation::AfterTheWindowIsInFront},
                      WorkbookSwitch{"OwnWindowOnlyTheGridFocusTells", true, Activation::None},
                      WorkbookSwitch{"SameWindowActivated", false,
                                     Activation::AfterTheWindowIsInFront},
                      WorkbookSwitch{"SameWindowOnlyTheGridFocusTells", false, Activation::None}),
    [](const ::testing::TestParamInfo<WorkbookSwitch>& c) { return c.param.name; });

TEST_F(AddinConnectionTest, WorkbookEventsResetTheWindowAndReachTheCompleter) {
    Connect();
    ASSERT_TRUE(Window());
    excel.UserSelect(sheet1, u"A1");
    ASSERT_FALSE(History(Window()).IsEmpty());

    // Book2 opens in the window in front.
    xlsim::Workbook& book2 = excel.UserOpenWorkbook(u"Book2.xlsx");
    // Book2 is given the main window already in front, so its events concern that window's item.
    book2.window.hwnd = static_cast<std::int32_t>(kMain);
    // Opening the workbook clears the window's history and reaches the cell mask and the completer
    // once each; the last seen name is Sheet1, the name of Book2's first sheet.
    EXPECT_TRUE(History(Window()).IsEmpty());
    EXPECT_EQ(features_.Count("ClearCellMask"), 1);
    EXPECT_EQ(features_.Count("CompleterFeedWorkbook"), 1);
    EXPECT_EQ(connection_->IEventSink()->LastSeenSheetName(), u"Sheet1");

    excel.UserSelect(*book2.FindSheet(u"Sheet1"), u"B1");
    ASSERT_FALSE(History(Window()).IsEmpty());
    ASSERT_TRUE(excel.UserCloseWorkbook(book2));
    // Closing Book2 clears the history once more.
    EXPECT_TRUE(History(Window()).IsEmpty());

    // The save started in the first window finishes while the other one is in front.
    const auto saving = Window();
    features_.log.clear();
    // The save starts with kMain in front; the later switch to kOtherMain must not change which
    // window the save is credited to.
    connection_->IEventSink()->WorkbookBeforeSave();
    windows_.foreground = kOtherMain;
    connection_->IEventSink()->WorkbookAfterSave(excel.WorkbookObject(book), true);
    ASSERT_EQ(features_.log.size(), 1u);
    EXPECT_EQ(features_.log[0].rfind("CompleterWorkbookSaved ", 0), 0u);
    EXPECT_NE(features_.log[0].find("Book1.xlsx " + std::to_string(kMain)), std::string::npos);
    // A second after-save call with false as its second argument adds no entry.
    connection_->IEventSink()->WorkbookAfterSave(excel.WorkbookObject(book), false);
    EXPECT_EQ(features_.log.size(), 1u);
}

// Excel asks whether to save the changes after WorkbookBeforeClose: a close cancelled there keeps
// the workbook and its window's places, also when the user then goes to another workbook; a
// close that goes on clears the places of the closed workbook's windows and no others.
TEST_F(AddinConnectionTest, OnlyAWorkbookThatReallyClosesLosesItsWindowsPlaces) {
    // Each workbook gets its own main window, so each window item follows exactly one workbook.
    book.window.hwnd = static_cast<std::int32_t>(kMain);
    xlsim::Workbook& book2 = excel.AddWorkbook(u"Book2.xlsx");
    xlsim::Sheet& data = book2.AddSheet(u"Data");
    book2.window.hwnd = static_cast<std::int32_t>(kOtherMain);
    Connect();
    ASSERT_TRUE(Window());
    excel.UserSelect(sheet1, u"A1");
    const auto book1Window = Window();
    windows_.foreground = kOtherMain;
    excel.UserActivateWorkbook(book2);
    ASSERT_TRUE(Window());
    excel.UserSelect(data, u"B2");
    const auto book2Window = Window();
    ASSERT_NE(book1Window, book2Window);
    ASSERT_FALSE(History(book2Window).IsEmpty());

    // A cancelled close returns false and keeps Book2's places, even after the user goes to Book1
    // and back.
    EXPECT_FALSE(excel.UserCloseWorkbook(book2, xlsim::SavePrompt::Cancel));
    EXPECT_FALSE(History(book2Window).IsEmpty());
    windows_.foreground = kMain;
    excel.UserActivateWorkbook(book);
    EXPECT_FALSE(History(book2Window).IsEmpty());
    windows_.foreground = kOtherMain;
    excel.UserActivateWorkbook(book2);
    excel.UserSelect(data, u"C3");

    // Closed for good, while Book1's window is in front.
    windows_.foreground = kMain;
    // Closed while Book1's window is in front: only Book2's window loses its history.
    EXPECT_TRUE(excel.UserCloseWorkbook(book2, xlsim::SavePrompt::DontSave));
    EXPECT_TRUE(History(book2Window).IsEmpty());
    EXPECT_FALSE(History(book1Window).IsEmpty());

    // The last workbook closes: nothing follows its deactivation.
    excel.UserSelect(sheet1, u"B1");
    // Closing the last workbook also clears the window it belonged to.
    EXPECT_TRUE(excel.UserCloseWorkbook(book));
    EXPECT_TRUE(History(book1Window).IsEmpty());
}

TEST_F(AddinConnectionTest, AMainWindowThatGoesAwayTakesItsStateAlong) {
    Connect();
    ASSERT_TRUE(Window());
    windows_.foreground = kOtherMain;
    ASSERT_TRUE(Window());
    excel.UserSelect(sheet1, u"A1");
    ASSERT_EQ(connection_->Windows().Size(), 2u);
    HookMessage destroy;
    destroy.window = kOtherMain;
    destroy.message = wm::kDestroy;
    // The destroy message for a main window reaches the tracker through the call-window-procedure
    // hook and removes that window's item.
    connection_->Tracker().OnCallWndProc(destroy);
    EXPECT_EQ(connection_->Windows().Size(), 1u);
    EXPECT_FALSE(connection_->Windows().Find(kOtherMain));
    // A new window with the same handle starts afresh.
    ASSERT_TRUE(Window());
    EXPECT_TRUE(History(Window()).IsEmpty());
    // A grid going away is no main window going away.
    destroy.window = kGrid;
    // kGrid is not a main window, so its destruction removes nothing and the count stays 2.
    connection_->Tracker().OnCallWndProc(destroy);
    EXPECT_EQ(connection_->Windows().Size(), 2u);
}

TEST_F(AddinConnectionTest, AnEditReachesBookmarksAndTheCompleterWhenItIsOn) {
    Connect();
    ASSERT_TRUE(Window());
    excel.UserEdit(sheet1, u"B3", u"12");
    // An edit reaches bookmarks with the sheet and the absolute address; the completer hears of
    // edits only once the window shows it.
    EXPECT_EQ(features_.Count("BookmarksSheetChanged Sheet1 $B$3"), 1);
    EXPECT_EQ(features_.Count("CompleterSheetChanged"), 0);
    Window()->Options().showCompleter = true;
    excel.UserEdit(sheet1, u"B4", u"13");
    EXPECT_EQ(features_.Count("CompleterSheetChanged"), 1);
}

TEST_F(AddinConnectionTest, EventsAfterDisconnectionDoNothing) {
    Connect();
    ASSERT_TRUE(Window());
    ASSERT_NE(connection_->IEventSink(), nullptr);
    Disconnect();
    features_.log.clear();
    // Nobody is connected to Excel any more; raising is harmless.
    excel.UserSelect(sheet1, u"A1");
    excel.UserOpenWorkbook(u"Book3.xlsx");
    EXPECT_TRUE(features_.log.empty());
}

}  // namespace
}  // namespace gridmate
