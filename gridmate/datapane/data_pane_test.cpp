// The Data Pane on the simulated Excel, with a task-pane factory, a pane and a control of the
// test's own that record what they are asked and raise their events on demand.
#include "gridmate/datapane/data_pane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"

namespace gridmate {
namespace {

// Each UTF-16 code unit is cut to a char, so only ASCII text comes through unchanged; every string
// these tests compare is ASCII.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// An object whose events a test raises.
class EventSource : public RefCountedDispatchObject {
  public:
    // Holds one sink only: a second Advise replaces the first. The cookie is always 7, and
    // `advised` counts the calls so a test can check that a connection was made exactly once.
    HResult Advise(std::shared_ptr<IEventSink> sink, std::uint32_t& cookie) override {
        sink_ = std::move(sink);
        cookie = 7;
        ++advised;
        return hr::kOk;
    }
    // Fails for any other cookie or when nothing is connected, so `unadvised` counts only real
    // disconnections and a second Unadvise is not counted.
    HResult Unadvise(std::uint32_t cookie) override {
        if (cookie != 7 || !sink_) {
            return hr::kFail;
        }
        sink_.reset();
        ++unadvised;
        return hr::kOk;
    }
    // With no sink, whether never advised or already unadvised, the event is dropped; the test of
    // events after the state is gone relies on this.
    void Raise(DispId event, std::vector<Variant> args = {}) {
        if (sink_) {
            sink_->OnEvent(event, args);
        }
    }
    // Resolves no names, so the code under test must reach every member by its dispatch id.
    IdResult GetIdOfName(std::u16string_view) override { return {hr::kUnknownName, 0}; }

    int advised = 0;
    int unadvised = 0;

  private:
    std::shared_ptr<IEventSink> sink_;
};

// Cellpeek's control as the bridge sees it: one line per item, "key|title|value|formula".
class FakeControl final : public EventSource {
  public:
    // AddDataItem is recorded from its first four arguments only; the fifth, insert in front, is
    // ignored, so `items` is in call order. For example, key $A$3, title A3, value Name and an
    // empty formula string give "$A$3|A3|Name|". An empty Variant prints "<empty>" and any
    // non-string "?", so the expected values such as "12.5" show that the pane is sent text.
    InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant> args) override {
        switch (id) {
            case cellpeek::kIsShowEmptyData:
                return {hr::kOk, Variant(showEmpty)};
            case cellpeek::kAddDataItem: {
                std::string line;
                // Stops at four arguments or at fewer if fewer came; the separator is put before
                // every field but the first.
                for (std::size_t i = 0; i < 4 && i < args.size(); ++i) {
                    line += (i ? "|" : "") + (args[i].IsString()  ? Narrow(args[i].AsString())
                                              : args[i].IsEmpty() ? std::string("<empty>")
                                                                  : std::string("?"));
                }
                items.push_back(line);
                return {};
            }
            case cellpeek::kClearAllDataItems:
                items.clear();
                // `clears` counts every ClearAllDataItems, so the tests use it as the number of
                // times the pane was emptied, each refill included.
                ++clears;
                return {};
            case cellpeek::kSetCurrentDataItem:
                // A call without a key leaves `current` empty rather than failing.
                current = args.empty() ? "" : Narrow(args[0].AsString());
                return {};
            default:
                // Any other member is refused, so an unexpected call shows up as a failed Invoke.
                return {hr::kMemberNotFound, {}};
        }
    }

    bool showEmpty = false;
    std::vector<std::string> items;
    std::string current;
    int clears = 0;
};

class FakePane final : public EventSource {
  public:
    // The control is handed back as the pane's ContentControl, which is how the state finds the
    // control behind the pane.
    explicit FakePane(DispatchRef control) : control_(std::move(control)) {}
    InvokeResult Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override {
        // A put needs at least one argument, and the new value is read from the last one.
        const bool put = kind == InvokeKind::PropertyPut && !args.empty();
        switch (id) {
            case ctp::kVisible:
                if (put) {
                    visible = args.back().AsBool();
                    // `puts` keeps the order of writes, so a test can check that the dock position
                    // is set before the pane is shown.
                    puts.push_back(visible ? "Visible on" : "Visible off");
                    return {};
                }
                return {hr::kOk, Variant(visible)};
            case ctp::kDockPosition:
                if (put) {
                    dock = args.back().AsInt();
                    puts.push_back("DockPosition " + std::to_string(dock));
                    return {};
                }
                return {hr::kOk, Variant(dock)};
            case ctp::kContentControl:
                return {hr::kOk, Variant(control_)};
            default:
                return {hr::kMemberNotFound, {}};
        }
    }
    // The user closes the pane from its own close box.
    void Close() {
        // The pane is hidden before the event is raised, so the state reads Visible as false while
        // it handles the change; the event's argument is the pane itself.
        visible = false;
        Raise(ctp::kVisibleStateChange, {Variant(DispatchRef(this))});
    }

    bool visible = false;
    // Stays -1 until a DockPosition is put, so a test can tell a stored position from one never
    // set.
    std::int32_t dock = -1;
    std::vector<std::string> puts;

  private:
    DispatchRef control_;
};

// ICTPFactory: makes panes once "registered"; records every CreateCTP.
class FakeFactory final : public RefCountedDispatchObject {
  public:
    // Needs exactly three arguments (ProgID, title, window). Every well-formed call is recorded
    // before the registration check, so failed attempts count too.
    InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant> args) override {
        if (id != ctp::kCreateCtp || args.size() != 3) {
            return {hr::kMemberNotFound, {}};
        }
        calls.push_back(Narrow(args[0].AsString()) + " " + Narrow(args[1].AsString()));
        windows.push_back(args[2].AsObject());
        if (!registered) {
            // While unregistered the call fails and no pane or control is made, just as CreateCTP
            // fails for a class that is not known.
            return {hr::kFail, {}};
        }
        // Each successful call makes a fresh control and pane and drops the factory's hold on the
        // previous ones.
        control = MakeDispatch<FakeControl>();
        pane = MakeDispatch<FakePane>(control);
        return {hr::kOk, Variant(pane)};
    }
    IdResult GetIdOfName(std::u16string_view) override { return {hr::kUnknownName, 0}; }

    bool registered = true;
    std::vector<std::string> calls;
    std::vector<DispatchRef> windows;
    DispatchRef pane;
    DispatchRef control;
};

// The add-in host seen by the window item: the simulated Excel application and the fake factory.
// An empty factory would report no task-pane factory.
class FakeOwner final : public IAddinHost {
  public:
    FakeOwner(DispatchRef application, DispatchRef factory)
        : application_(std::move(application)), factory_(std::move(factory)) {}
    DispatchRef Application() const override { return application_; }
    bool HasTaskPaneFactory() const override { return static_cast<bool>(factory_); }
    DispatchRef TaskPaneFactoryObject() const override { return factory_; }

  private:
    DispatchRef application_;
    DispatchRef factory_;
};

class FakeFeatureHost final : public IFeatureHost {
  public:
    // Returns no item, so nothing here can depend on a window in front.
    std::shared_ptr<CWindowItem> CurrentItem() override { return {}; }
    void InvalidateControl(std::u16string_view id) override {
        log.push_back("Invalidate " + Narrow(id));
    }
    void ApplySettings() override {}
    // Logs sync changes in order, so a test can check that a refill was held back and then allowed
    // again.
    void SetPaneSync(bool on) override { log.push_back(on ? "sync on" : "sync off"); }

    std::vector<std::string> log;
};

class DataPaneTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    // `factory` is bound to the object `factoryRef` holds; that works because `factoryRef` is
    // declared, and therefore built, before `factory`.
    DataPaneTest()
        : settings(std::make_shared<CMemorySettingsBackend>()),
          factoryRef(MakeDispatch<FakeFactory>()),
          factory(static_cast<FakeFactory&>(*factoryRef.get())),
          owner(excel.Application(), factoryRef),
          item(1) {
        // Registration happens at most once per process, so it is reset here or an earlier test
        // would hide this test's registrations.
        ForgetDataPaneRegistration();
        // By default registration succeeds and is counted; the empty pane-events member means the
        // pane is advised as it came from the factory.
        SetDataPanePlatform({[this] {
                                 ++registrations;
                                 return true;
                             },
                             {}});
        access.Link(excel.Application());
        item.SetOwner(&owner);
    }
    ~DataPaneTest() override {
        // Clears the platform so that no lambda holding this fixture outlives it.
        SetDataPanePlatform({});
        ForgetDataPaneRegistration();
        access.Unlink();
    }

    // Both refer to the latest objects the factory made, and are only valid after a successful
    // CreateCTP.
    FakeControl& Control() { return static_cast<FakeControl&>(*factory.control.get()); }
    FakePane& Pane() { return static_cast<FakePane&>(*factory.pane.get()); }
    DispatchRef Range(xlsim::Sheet& sheet, std::u16string_view address) {
        return excel.RangeObject(sheet, address);
    }
    // The pane follows a selection as the event sink tells it of one.
    void Select(DataPaneState& state, xlsim::Sheet& sheet, std::u16string_view address) {
        // Excel's selection is moved first, so a state that reads the selection back sees the new
        // cell; row and column are then read from the range, as the event sink would pass them.
        sheet.Select(address);
        const DispatchRef target = Range(sheet, address);
        std::int32_t row = 0;
        std::int32_t column = 0;
        ASSERT_TRUE(target.GetInt(gridmate::excel::range::kRow, row));
        ASSERT_TRUE(target.GetInt(gridmate::excel::range::kColumn, column));
        state.RefreshPane(excel.SheetObject(sheet), target, row, column);
    }

    ScopedSettingsBackend settings;
    WorksheetAccess& access = WorksheetAccess::Instance();
    DispatchRef factoryRef;
    FakeFactory& factory;
    FakeOwner owner;
    FakeFeatureHost host;
    CWindowItem item;
    int registrations = 0;
};

TEST_F(DataPaneTest, CreatingThePaneAsksTheFactoryByProgIdAndConnectsBothSinks) {
    // A stored dock position of 2 must be written to the pane before it is shown, as the expected
    // `puts` below checks.
    CSettingsStore::Instance().SetValue(kDataPaneDockKey, Variant(std::int32_t{2}));
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    // The factory is asked for the control's ProgID with the title "Data".
    EXPECT_EQ(factory.calls, (std::vector<std::string>{"Cellpeek.CellpeekCtrl Data"}));
    ASSERT_EQ(factory.windows.size(), 1u);
    // The pane is made for the workbook's own window, not just any window.
    EXPECT_TRUE(factory.windows[0].SameObject(excel.WindowObject(book)));
    EXPECT_EQ(Pane().puts, (std::vector<std::string>{"DockPosition 2", "Visible on"}));
    EXPECT_TRUE(state.Control().SameObject(factory.control));
    EXPECT_EQ(Control().advised, 1);
    EXPECT_EQ(Pane().advised, 1);
    // Asked again, the window keeps its one pane.
    EXPECT_TRUE(state.CreatePane());
    EXPECT_EQ(factory.calls.size(), 1u);
}

// With no stored position the pane is put at kDefaultDockPosition.
TEST_F(DataPaneTest, ThePaneDocksAtTheBottomUnlessAPlaceWasStored) {
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    EXPECT_EQ(Pane().dock, kDefaultDockPosition);
}

TEST_F(DataPaneTest, DestroyingTheStateBreaksBothConnections) {
    DispatchRef pane;
    {
        DataPaneState state(item, host);
        ASSERT_TRUE(state.CreatePane());
        pane = factory.pane;
    }
    // Leaving the scope destroyed the state: both sinks were unadvised exactly once.
    EXPECT_EQ(Pane().unadvised, 1);
    EXPECT_EQ(Control().unadvised, 1);
    // The pane itself stays: hidden or shown, it belongs to the host.
    EXPECT_TRUE(Pane().visible);
}

// Two attempts in each case: the first CreateCTP fails, the module is registered, and the second
// is tried at once. When registration does not help, the second attempt fails too and no pane
// exists, yet the window's option still records that the pane was asked for.
TEST_F(DataPaneTest, AnUnregisteredControlIsRegisteredOnceAndThePaneMadeAtOnce) {
    struct Case {
        const char* name;
        bool registers;  // the registration makes the class known
        std::size_t attempts;
        bool shown;
    };
    const Case cases[] = {
        {"registration helps", true, 2, true},
        {"registration does not help", false, 2, false},
    };
    for (const Case& c : cases) {
        ForgetDataPaneRegistration();
        registrations = 0;
        factory.calls.clear();
        factory.registered = false;
        // The registration decides whether the factory will then succeed, which stands for
        // registering the control's class.
        SetDataPanePlatform({[&] {
                                 ++registrations;
                                 factory.registered = c.registers;
                                 return c.registers;
                             },
                             {}});
        DataPaneState state(item, host);
        state.SetPaneVisible(true);
        EXPECT_EQ(registrations, 1) << c.name;
        EXPECT_EQ(factory.calls.size(), c.attempts) << c.name;
        EXPECT_EQ(state.PaneExists(), c.shown) << c.name;
        EXPECT_TRUE(item.Options().showDataPane) << c.name;
        // A later request tries again without registering again.
        state.SetPaneVisible(true);
        EXPECT_EQ(registrations, 1) << c.name;
    }
}

TEST_F(DataPaneTest, ShowingThePaneListsTheSelectedRowAndHidingKeepsThePane) {
    // B3 is empty and empty cells are not shown, so only A3 and the selected C3 are listed.
    sheet1.SetValue(u"A3", Variant(u"Name")).SetValue(u"C3", Variant(u"x"));
    sheet1.Select(u"C3");
    DataPaneState state(item, host);
    state.SetPaneVisible(true);
    EXPECT_EQ(Control().items, (std::vector<std::string>{"$A$3|A3|Name|", "$C$3|C3|x|"}));
    EXPECT_EQ(Control().current, "$C$3");
    // Hiding turns the option off and keeps the pane: no second CreateCTP.
    state.SetPaneVisible(false);
    EXPECT_FALSE(Pane().visible);
    EXPECT_FALSE(item.Options().showDataPane);
    EXPECT_EQ(factory.calls.size(), 1u);
}

TEST_F(DataPaneTest, TheRowIsListedWithTitlesValuesAndFormulas) {
    // A merged area counts as one item keyed by its whole range. J9 stretches the used range to
    // column J, so with empty cells shown the row runs to column K, one beyond it.
    sheet1.SetValue(u"A5", Variant(u"Total"))
        .SetValue(u"B5", Variant(12.5))
        .SetFormula(u"D5", u"=B5*2", Variant(25.0))
        .SetValue(u"E5", Variant(u"wide"))
        .Merge(u"E5:G5")
        .SetValue(u"H5", Variant(u"after"))
        .SetValue(u"J9", Variant(u"far"));  // the used range reaches column J
    struct Case {
        const char* name;
        bool showEmpty;
        const char16_t* selected;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"without empty cells",
         false,
         u"D5",
         {"$A$5|A5|Total|", "$B$5|B5|12.5|", "$D$5|D5|25|=B5*2", "$E$5:$G$5|E5:G5|wide|",
          "$H$5|H5|after|"}},
        {"the selected empty cell is listed",
         false,
         u"C5",
         {"$A$5|A5|Total|", "$B$5|B5|12.5|", "$C$5|C5|<empty>|", "$D$5|D5|25|=B5*2",
          "$E$5:$G$5|E5:G5|wide|", "$H$5|H5|after|"}},
        {"with empty cells, up to one column beyond the used range",
         true,
         u"A5",
         {"$A$5|A5|Total|", "$B$5|B5|12.5|", "$C$5|C5|<empty>|", "$D$5|D5|25|=B5*2",
          "$E$5:$G$5|E5:G5|wide|", "$H$5|H5|after|", "$I$5|I5|<empty>|", "$J$5|J5|<empty>|",
          "$K$5|K5|<empty>|"}},
    };
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    for (const Case& c : cases) {
        Control().showEmpty = c.showEmpty;
        state.ClearPaneItems();
        Select(state, sheet1, c.selected);
        EXPECT_EQ(Control().items, c.items) << c.name;
        // The expected key is "$" plus the selected column letter and "$5", e.g. D5 gives "$D$5";
        // each selected address here has a one-letter column.
        EXPECT_EQ(Control().current, "$" + Narrow(c.selected).substr(0, 1) + "$5") << c.name;
    }
    // The merged area is noted under its last column.
    EXPECT_TRUE(state.ListedColumns().contains(7));
    EXPECT_FALSE(state.ListedColumns().contains(5));
}

TEST_F(DataPaneTest, AFullRowWiderThanFiftyColumnsListsFortyNineAndTheSelectedOne) {
    // A2:CB2 is 80 columns, since CB is 3*26+2 = 80.
    sheet1.SetValue(u"A2:CB2", Variant(u"v"));  // 80 columns
    struct Case {
        const char16_t* selected;
        std::size_t count;
        std::string last;
    };
    const Case cases[] = {
        {u"BH2", 50, "$BH$2|BH2|v|"},  // column 60 follows column 49
        {u"C2", 50, "$AX$2|AX2|v|"},   // a selected column up to 50: columns 1 to 50
    };
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    Control().showEmpty = true;
    for (const Case& c : cases) {
        state.ClearPaneItems();
        Select(state, sheet1, c.selected);
        ASSERT_EQ(Control().items.size(), c.count) << Narrow(c.selected);
        // Item index 48 is column 49, AW, in both cases.
        EXPECT_EQ(Control().items[48], "$AW$2|AW2|v|") << Narrow(c.selected);
        EXPECT_EQ(Control().items.back(), c.last) << Narrow(c.selected);
    }
}

TEST_F(DataPaneTest, ASelectionInTheListedRowOnlyMovesTheMark) {
    sheet1.SetValue(u"A2:C2", Variant(u"a")).SetValue(u"A3", Variant(u"b"));
    sheet2.SetValue(u"A2", Variant(u"other"));
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    struct Step {
        xlsim::Sheet* sheet;
        const char16_t* address;
        int clears;  // fills so far
        const char* current;
    };
    const Step steps[] = {
        {&sheet1, u"A2", 1, "$A$2"}, {&sheet1, u"C2", 1, "$C$2"},  // listed: the mark moves
        {&sheet1, u"E2", 2, "$E$2"},  // not listed: the row is read again, E2 with it
        {&sheet1, u"A3", 3, "$A$3"},  // another row
        {&sheet2, u"A3", 4, "$A$3"},  // the same row of another sheet
    };
    for (const Step& s : steps) {
        Select(state, *s.sheet, s.address);
        EXPECT_EQ(Control().clears, s.clears) << Narrow(s.address);
        EXPECT_EQ(Control().current, s.current) << Narrow(s.address);
    }
    // Activating a sheet empties the pane; the next selection lists its row even when it is the
    // row listed before.
    state.ClearPaneItems();
    // ClearPaneItems is the fifth clear and the refill the sixth; A3 on Sheet2 is empty but listed
    // because it is selected.
    Select(state, *steps[4].sheet, u"A3");
    EXPECT_EQ(Control().clears, 6);
    EXPECT_EQ(Control().items, (std::vector<std::string>{"$A$3|A3|<empty>|"}));
}

TEST_F(DataPaneTest, TheControlsEventsMoveExcelsSelection) {
    sheet1.SetValue(u"A1:A9", Variant(u"v"));
    sheet1.Select(u"B5");
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    // B5 is selected; the previous-line button moves to B4 and two next-line clicks move to B6,
    // keeping the column.
    Control().Raise(cellpeek::kPrevLineClicked);
    EXPECT_EQ(access.ActiveCellAddress(), u"$B$4");
    Control().Raise(cellpeek::kNextLineClicked);
    Control().Raise(cellpeek::kNextLineClicked);
    EXPECT_EQ(access.ActiveCellAddress(), u"$B$6");
    // UpdateData neither moves the selection nor reaches the host.
    Control().Raise(cellpeek::kUpdateData, {Variant(u"$A$1"), Variant(u"x"), Variant(u"")});
    EXPECT_EQ(access.ActiveCellAddress(), u"$B$6");
    EXPECT_TRUE(host.log.empty());
    // A clicked item selects its cell with the pane's own refill held back.
    Control().Raise(cellpeek::kCurrentChanged, {Variant(u"Sheet2!$C$7")});
    EXPECT_EQ(excel.ActiveSheet(), &sheet2);
    EXPECT_EQ(access.ActiveCellAddress(), u"$C$7");
    EXPECT_EQ(host.log, (std::vector<std::string>{"sync off", "sync on"}));
}

TEST_F(DataPaneTest, ThePanesCloseBoxUnchecksTheRibbonAndKeepsTheSetting) {
    CSettingsStore::Instance().SetBool(u"Toolbar\\ShowDataShowPane", true);
    DataPaneState state(item, host);
    state.SetPaneVisible(true);
    // Closing from the pane's own close box turns off the window's option and invalidates the
    // ribbon check box, yet the stored setting stays true.
    Pane().Close();
    EXPECT_FALSE(item.Options().showDataPane);
    EXPECT_EQ(host.log, (std::vector<std::string>{"Invalidate Veltrum_DataShowPane"}));
    EXPECT_TRUE(CSettingsStore::Instance().GetBool(u"Toolbar\\ShowDataShowPane", false));
}

TEST_F(DataPaneTest, ANewDockPositionIsStored) {
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    // The pane's position is changed before the event, so the state stores the value it reads back
    // from the pane.
    Pane().dock = 0;
    Pane().Raise(ctp::kDockPositionStateChange, {Variant(factory.pane)});
    EXPECT_EQ(CSettingsStore::Instance().GetInt(kDataPaneDockKey, -1), 0);
}

TEST_F(DataPaneTest, EventsAfterTheStateIsGoneAreIgnored) {
    auto state = std::make_unique<DataPaneState>(item, host);
    ASSERT_TRUE(state->CreatePane());
    // `keep` keeps the pane alive after the state lets go of it, so Close can still raise its
    // event.
    DispatchRef keep = factory.pane;
    state.reset();
    Pane().Close();
    Control().Raise(cellpeek::kNextLineClicked);
    // Neither the pane's nor the control's event reaches the host: the state's sinks were
    // unadvised when it was destroyed.
    EXPECT_TRUE(host.log.empty());
}

TEST_F(DataPaneTest, FailingExcelCallsLeaveThePaneEmptyOrAsItWas) {
    sheet1.SetValue(u"A1:C1", Variant(u"v"));
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    const DispatchRef target = Range(sheet1, u"B1");
    const DispatchRef sheet = excel.SheetObject(sheet1);
    for (std::int64_t n = 1; n <= 16; ++n) {
        state.ClearPaneItems();
        // The nth Excel call of the refresh fails. For each n from 1 to 16 the pane must end up
        // with no more than the three cells of A1:C1.
        excel.FailNthCall(n);
        state.RefreshPane(sheet, target, 1, 2);
        excel.ClearFaults();
        EXPECT_LE(Control().items.size(), 3u) << n;
    }
    // Once Excel answers again, the row is listed in full.
    state.ClearPaneItems();
    state.RefreshPane(sheet, target, 1, 2);
    EXPECT_EQ(Control().items.size(), 3u);
}

// Filling the pane for a row of 200 used cells costs a bounded number of Excel calls: the row is
// read in blocks, and only a cell whose displayed text the block cannot know is asked for it (its
// range and its Text). The test's own selection costs two of the fixed calls.
TEST_F(DataPaneTest, FillingARowOfTwoHundredCellsStaysWithinItsCallBudget) {
    constexpr std::int64_t kFixed = 16;
    struct Case {
        const char* name;
        Variant value;
        bool showEmpty;
        std::int64_t budget;
    };
    const Case cases[] = {
        {"texts", Variant(u"text"), false, kFixed},
        {"texts, empty cells shown", Variant(u"text"), true, kFixed},
        {"numbers", Variant(3.25), false, kFixed + 2 * 50},
    };
    DataPaneState state(item, host);
    ASSERT_TRUE(state.CreatePane());
    for (const Case& c : cases) {
        // A4:GR4 is 200 cells, since GR is 7*26+18 = 200. B4 lies within the first 50 columns, so
        // columns 1 to 50 are listed.
        sheet1.SetValue(u"A4:GR4", c.value);  // 200 cells
        Control().showEmpty = c.showEmpty;
        state.ClearPaneItems();
        excel.ResetCalls();
        Select(state, sheet1, u"B4");
        EXPECT_LE(excel.TotalCalls(), c.budget) << c.name << "\n" << excel.CallReport();
        EXPECT_EQ(Control().items.size(), 50u) << c.name;
        // Cell by cell the same items cost far more.
        const std::vector<std::string> items = Control().items;
        // With block reads off, the same selection is read cell by cell and must give the very
        // same items.
        access.SetBlockReads(false);
        state.ClearPaneItems();
        excel.ResetCalls();
        Select(state, sheet1, u"B4");
        access.SetBlockReads(true);
        EXPECT_EQ(Control().items, items) << c.name;
    }
}

}  // namespace
}  // namespace gridmate
