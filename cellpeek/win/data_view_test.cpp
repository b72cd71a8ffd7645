// The data view inside a control made by the test program itself (which carries the module's
// resources): the delayed layout, the rows' order, titles and texts, the current row, clicks into
// rows, the four options and scrolling the current row into view.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellpeek/resources/cellpeek_ids.h"
#include "cellpeek/win/cellpeek_ctrl.h"
#include "cellpeek/win/cellpeek_module.h"
#include "cellpeek/win/data_view_options.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "testing/win/message_pump.h"
#include "testing/win/ole_test_site.h"
#include "testing/win/registry_restore.h"

namespace {

using gridmate::cellpeek::CCellpeekCtrl;
using gridmate::cellpeek::CCellpeekModule;
using gridmate::cellpeek::CDataItem;
using gridmate::cellpeek::CDataListWnd;
using gridmate::cellpeek::DataViewOptionsKey;
using gridmate::testing::PumpMessages;
using gridmate::testing::ScopedRegistryRestore;
using gridmate::testing_ole::EventRecorder;
using gridmate::testing_ole::TestSite;
using gridmate::win::CEAScintillaCtrl;
using gridmate::win::ComPtr;
using gridmate::win::MakeComObject;
using gridmate::win::UniqueWindow;

// Longer than one layout period and one tick of the timer.
constexpr DWORD kLayoutWait = 350;

// A plain default procedure: the host only has to exist as a parent for the control.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeHostWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CellpeekViewTestHost";
    // Registering again in a later test fails because the class already exists. The earlier
    // registration stays in effect, so the window is still created.
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"CellpeekViewTestHost", L"Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        0, 0, 600, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The host is shown because IsWindowVisible on the control's children also requires every
    // ancestor to be visible.
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

RECT RectIn(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Null for a row whose text area was never made.
HWND TextHandle(const CDataItem& row) {
    return row.Text() != nullptr ? row.Text()->Handle() : nullptr;
}

// Reads the value directly under the section key instead of going through LoadDataViewOptions, so
// tests see exactly what was written.
DWORD StoredOption(const wchar_t* entry) {
    DWORD value = 99;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, DataViewOptionsKey().c_str(), entry, RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
    return value;
}

class DataView : public ::testing::Test {
  protected:
    // The module's settings are saved for restoring and then deleted. Each test therefore starts
    // from the default options, and the previous settings come back in TearDown.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        settings_ = std::make_unique<ScopedRegistryRestore>(HKEY_CURRENT_USER,
                                                            CCellpeekModule::SettingsKey());
        RegDeleteTreeW(HKEY_CURRENT_USER, CCellpeekModule::SettingsKey().c_str());
        host_.Reset(MakeHostWindow());
        Activate();
    }

    // The control is closed and detached from its site before the COM pointers are released. The
    // host goes before the settings are restored, and OLE ends last.
    void TearDown() override {
        if (control_) {
            control_->Close(OLECLOSE_NOSAVE);
            control_->SetClientSite(nullptr);
        }
        control_.Reset();
        site_.Reset();
        host_.Reset();
        settings_.reset();
        OleUninitialize();
    }

    // Can be called again after Close to get a fresh control, which reads the stored options anew.
    void Activate(RECT place = {0, 0, 500, 400}) {
        control_ = MakeComObject<CCellpeekCtrl>();
        site_ = MakeComObject<TestSite>(host_.Get(), place);
        ASSERT_EQ(control_->SetClientSite(static_cast<IOleClientSite*>(site_.Get())), S_OK);
        ASSERT_EQ(
            control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                             static_cast<IOleClientSite*>(site_.Get()), 0, host_.Get(), &place),
            S_OK);
        ASSERT_NE(control_->View(), nullptr);
    }

    CDataListWnd& List() { return control_->View()->List(); }

    void Add(const wchar_t* key, const wchar_t* title, const wchar_t* value,
             const wchar_t* formula = L"", bool front = false) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        List().AddDataItem(key, title, v, formula, front);
        VariantClear(&v);
    }

    // at() throws on an index past the end instead of reading out of range.
    const CDataItem& Row(std::size_t index) { return *List().Rows().at(index); }
    // The row's text area; the rows a test looks at are in view and have one.
    const CEAScintillaCtrl& Area(std::size_t index) {
        // On a missing area the test records a failure and returns noArea_ instead of
        // dereferencing null.
        const CEAScintillaCtrl* text = Row(index).Text();
        if (text == nullptr) {
            ADD_FAILURE() << "row " << index << " has no windows";
            return noArea_;
        }
        return *text;
    }
    std::wstring RowText(std::size_t index) { return Area(index).GetText(); }
    int RowHeight(std::size_t index) {
        const RECT rect = RectIn(List().Handle(), Area(index).Handle());
        return rect.bottom - rect.top;
    }
    HWND Editor(std::size_t index) { return Area(index).Editor().Handle(); }
    // The toolbar buttons are children of the inner page dialog, not of the control's outer
    // dialog.
    HWND Button(int id) { return GetDlgItem(control_->View()->Page().Handle(), id); }

    // The title colour the list gives a row's label.
    COLORREF TitleColour(std::size_t index) {
        // Asks the list for its WM_CTLCOLORSTATIC handling of the row's label on a borrowed DC.
        // The text colour set on that DC is read back before the DC is released.
        const HDC dc = GetDC(List().Handle());
        SendMessageW(List().Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Row(index).Label()));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(List().Handle(), dc);
        return colour;
    }
    LONG TitleWeight(std::size_t index) {
        // This is the font the label uses now, and the tests compare its weight with FW_BOLD to
        // tell the current row.
        const auto font =
            reinterpret_cast<HFONT>(SendMessageW(Row(index).Label(), WM_GETFONT, 0, 0));
        LOGFONTW log{};
        GetObjectW(font, sizeof(log), &log);
        return log.lfWeight;
    }

    // count rows keyed A1, A2, ...: every third a formula, every fourth value two lines long.
    void AddRows(int count) {
        // Example: i = 12 is a multiple of both 3 and 4, so A12 gets the formula =B12*2 and the
        // two-line value.
        for (int i = 1; i <= count; ++i) {
            const std::wstring key = L"A" + std::to_wstring(i);
            const std::wstring value =
                i % 4 == 0 ? L"first " + key + L"\r\nsecond" : L"value " + std::to_wstring(i);
            const std::wstring formula = i % 3 == 0 ? L"=B" + std::to_wstring(i) + L"*2" : L"";
            Add(key.c_str(), (L"Title " + key).c_str(), value.c_str(), formula.c_str());
        }
    }
    // What row i of AddRows shows with formulas shown first.
    static std::wstring ShownText(int i) {
        // The formula wins when there is one: i = 3 gives =B3*2, i = 4 gives the two-line value,
        // and i = 5 gives value 5.
        if (i % 3 == 0) {
            return L"=B" + std::to_wstring(i) + L"*2";
        }
        return i % 4 == 0 ? L"first A" + std::to_wstring(i) + L"\r\nsecond"
                          : L"value " + std::to_wstring(i);
    }

    // Every shown row in the visible part or within the margin has its windows, shown at its
    // place in the content with its text and title. With kNone, no row farther away has any (rows
    // keep the windows they were given).
    enum class Elsewhere { kNone, kAllowed };
    void ExpectWindowsNearTheView(Elsewhere elsewhere) {
        // The band of near rows runs from the position minus the DPI-scaled margin to the position
        // plus one page plus the margin. A near row's label and text area sit at its content top
        // minus the position. Example: a row with top 600 at position 600 shows its label at top
        // 0.
        const int position = List().Vertical().Position();
        const int margin = MulDiv(CDataListWnd::kViewMargin,
                                  static_cast<int>(GetDpiForWindow(List().Handle())), 96);
        const int from = position - margin;
        const int to = position + List().Vertical().Page() + margin;
        int windowed = 0;
        for (std::size_t i = 0; i < List().Rows().size(); ++i) {
            const CDataItem& row = Row(i);
            // A row overlaps the band when it starts no lower than the band's end and ends no
            // higher than its start.
            const bool close = row.top <= to && row.top + row.height >= from;
            if (!close) {
                if (elsewhere == Elsewhere::kNone) {
                    EXPECT_FALSE(row.HasWindows()) << "row " << i << " far from the view";
                }
                continue;
            }
            ASSERT_TRUE(row.HasWindows()) << "row " << i << " near the view";
            ++windowed;
            const RECT label = RectIn(List().Handle(), row.Label());
            EXPECT_EQ(label.top, row.top - position) << i;
            EXPECT_EQ(label.bottom - label.top, row.height) << i;
            EXPECT_EQ(RectIn(List().Handle(), Area(i).Handle()).top, row.top - position) << i;
            EXPECT_TRUE(IsWindowVisible(row.Label())) << i;
            EXPECT_TRUE(IsWindowVisible(Area(i).Handle())) << i;
            // Row indices start at 0 and AddRows keys start at 1, hence the + 1.
            EXPECT_EQ(RowText(i), ShownText(static_cast<int>(i) + 1)) << i;
            wchar_t title[64] = {};
            GetWindowTextW(row.Label(), title, 64);
            // Labels show the title followed by a colon and a space.
            EXPECT_EQ(std::wstring(title), row.title + L": ") << i;
        }
        EXPECT_GT(windowed, 0);
    }

    // Subscribes a recorder to the control's event interface. The advise cookie is not kept, so
    // the connection stays for the rest of the test.
    ComPtr<EventRecorder> Listen() {
        auto recorder = MakeComObject<EventRecorder>(DIID__DCellpeekEvents);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(control_->FindConnectionPoint(DIID__DCellpeekEvents, point.Receive()), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(static_cast<IDispatch*>(recorder.Get()), &cookie), S_OK);
        return recorder;
    }

    std::unique_ptr<ScopedRegistryRestore> settings_;
    UniqueWindow host_;
    ComPtr<CCellpeekCtrl> control_;
    ComPtr<TestSite> site_;
    const CEAScintillaCtrl noArea_;  // never made
};

// Adding only marks a layout as pending, and one pump runs a single layout for all three rows.
// Each row added in front goes to index 0, so the later one ends up first.
TEST_F(DataView, ABurstOfAdditionsIsLaidOutOnceInCallOrder) {
    const int before = List().LayoutCount();
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    Add(L"C1", L"Third", L"3");
    EXPECT_TRUE(List().LayoutPending());
    EXPECT_EQ(List().LayoutCount(), before);
    PumpMessages(kLayoutWait);
    EXPECT_EQ(List().LayoutCount(), before + 1);
    EXPECT_FALSE(List().LayoutPending());
    ASSERT_EQ(List().Rows().size(), 3u);
    EXPECT_EQ(Row(0).key, L"A1");
    EXPECT_EQ(Row(2).key, L"C1");
    // Strictly rising tops show that the rows are stacked in call order.
    int lastTop = -1;
    for (std::size_t i = 0; i < 3; ++i) {
        const RECT rect = RectIn(List().Handle(), Row(i).Label());
        EXPECT_GT(rect.top, lastTop);
        lastTop = rect.top;
        EXPECT_TRUE(IsWindowVisible(Row(i).Label()));
        EXPECT_TRUE(IsWindowVisible(Area(i).Handle()));
    }
    wchar_t title[64] = {};
    GetWindowTextW(Row(1).Label(), title, 64);
    EXPECT_STREQ(title, L"Second: ");
    EXPECT_EQ(RowText(1), L"2");

    // In front: reversed.
    Add(L"D1", L"Fourth", L"4", L"", true);
    Add(L"E1", L"Fifth", L"5", L"", true);
    PumpMessages(kLayoutWait);
    EXPECT_EQ(Row(0).key, L"E1");
    EXPECT_EQ(Row(1).key, L"D1");
    EXPECT_EQ(Row(2).key, L"A1");
}

// After a clear, rows come back from the pool in their old order, so the same CDataItem objects
// take the first places. The third object gets no new data and stays pooled with its windows
// hidden.
TEST_F(DataView, ARefillGivesEachPlaceTheRowThatWasThere) {
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    Add(L"C1", L"Third", L"3");
    PumpMessages(kLayoutWait);
    // Addresses are kept so object identity can be compared after the refill.
    const std::vector<const CDataItem*> before = {&Row(0), &Row(1), &Row(2)};
    const int layouts = List().LayoutCount();

    // Cleared, the list is hidden until the layout of what follows.
    List().ClearAllDataItems();
    EXPECT_FALSE(IsWindowVisible(List().Handle()));
    Add(L"A2", L"First", L"4");
    Add(L"B2", L"Second", L"5");
    PumpMessages(kLayoutWait);
    EXPECT_EQ(List().LayoutCount(), layouts + 1);
    EXPECT_TRUE(IsWindowVisible(List().Handle()));
    ASSERT_EQ(List().Rows().size(), 2u);
    EXPECT_EQ(&Row(0), before[0]);
    EXPECT_EQ(&Row(1), before[1]);
    EXPECT_EQ(RowText(1), L"5");
    // The row left in the pool is hidden.
    EXPECT_FALSE(IsWindowVisible(before[2]->Label()));
    ASSERT_TRUE(before[2]->HasWindows());
    EXPECT_FALSE(IsWindowVisible(TextHandle(*before[2])));
}

// Every label takes the width of the widest title, and the text areas start one pixel to the right
// of the labels. A clear resets the width to what the remaining titles need.
TEST_F(DataView, ALongerTitleWidensEveryLabelAndClearingResetsTheWidth) {
    Add(L"A1", L"A", L"1");
    PumpMessages(kLayoutWait);
    const int narrow = List().LabelWidth();
    Add(L"B1", L"A much longer title than before", L"2");
    PumpMessages(kLayoutWait);
    const int wide = List().LabelWidth();
    EXPECT_GT(wide, narrow);
    for (std::size_t i = 0; i < 2; ++i) {
        const RECT label = RectIn(List().Handle(), Row(i).Label());
        EXPECT_EQ(label.right - label.left, wide);
        EXPECT_EQ(RectIn(List().Handle(), Area(i).Handle()).left, wide + 1);
    }
    List().ClearAllDataItems();
    EXPECT_TRUE(List().Rows().empty());
    // Clearing moves both rows into the pool. Reusing one for C1 leaves one behind.
    EXPECT_EQ(List().PoolSize(), 2u);
    Add(L"C1", L"A", L"3");
    PumpMessages(kLayoutWait);
    EXPECT_EQ(List().LabelWidth(), narrow);
    EXPECT_EQ(List().PoolSize(), 1u);  // a cleared row was used again
}

// A current row set before the layout is shown as current after it: red bold title and a marked
// text area.
TEST_F(DataView, TheCurrentRowIsRedBoldAndFramed) {
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    List().SetCurrentDataItem(L"B1");
    PumpMessages(kLayoutWait);
    EXPECT_FALSE(Row(0).current);
    EXPECT_TRUE(Row(1).current);
    EXPECT_TRUE(Area(1).IsMarkedCurrent());
    EXPECT_FALSE(Area(0).IsMarkedCurrent());
    EXPECT_EQ(TitleColour(1), RGB(255, 0, 0));
    EXPECT_NE(TitleColour(0), RGB(255, 0, 0));
    EXPECT_GE(TitleWeight(1), FW_BOLD);
    EXPECT_LT(TitleWeight(0), FW_BOLD);

    // A key no row has unmarks every row; keys match exactly.
    List().SetCurrentDataItem(L"b1");
    EXPECT_FALSE(Row(1).current);
    EXPECT_FALSE(Area(1).IsMarkedCurrent());
    EXPECT_LT(TitleWeight(1), FW_BOLD);
    EXPECT_NE(TitleColour(1), RGB(255, 0, 0));
}

// Focusing a row's editor acts as a click. With synchronization on, that row becomes current and
// one event carrying its key is recorded.
TEST_F(DataView, ClickingIntoARowMakesItCurrentOnlyWithSynchronization) {
    ComPtr<EventRecorder> sink = Listen();
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    PumpMessages(kLayoutWait);
    SetFocus(Editor(0));
    EXPECT_EQ(List().CurrentKey(), L"A1");
    EXPECT_TRUE(Row(0).current);
    ASSERT_EQ(sink->heard.size(), 1u);
    EXPECT_EQ(sink->heard[0].id, 4);
    EXPECT_EQ(sink->heard[0].arguments.at(0), L"A1");

    // "Cell selection synchronization" off: stored at once, and clicks mark and raise nothing.
    SendMessageW(Button(IDC_CONNECT), BM_CLICK, 0, 0);
    EXPECT_FALSE(List().Options().connect);
    EXPECT_EQ(StoredOption(L"Connect"), 0u);
    EXPECT_FALSE(List().LayoutPending());
    SetFocus(Editor(1));
    EXPECT_EQ(List().CurrentKey(), L"A1");
    EXPECT_FALSE(Row(1).current);
    EXPECT_EQ(sink->heard.size(), 1u);
}

// While the list reports a current-row change it is busy, and calls made from the handler have no
// effect. The list keeps its two rows and A1 stays current.
TEST_F(DataView, CallsWhileTheViewReportsAClickAreDropped) {
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    PumpMessages(kLayoutWait);
    bool called = false;
    List().SetCurrentChangedHandler([&](const std::wstring&) {
        called = true;
        EXPECT_TRUE(List().Busy());
        List().SetCurrentDataItem(L"B1");
        Add(L"C1", L"Third", L"3");
        List().ClearAllDataItems();
    });
    SetFocus(Editor(0));
    EXPECT_TRUE(called);
    EXPECT_FALSE(List().Busy());
    EXPECT_EQ(List().Rows().size(), 2u);
    EXPECT_EQ(List().CurrentKey(), L"A1");
}

TEST_F(DataView, TabLeavesAReadOnlyTextArea) {
    Add(L"A1", L"First", L"1");
    Add(L"B1", L"Second", L"2");
    PumpMessages(kLayoutWait);
    SetFocus(Editor(0));
    // Tab is posted rather than sent so it goes through the message loop, where dialog navigation
    // handles it. Focus then moves to the next row's editor, and the text is unchanged.
    PostMessageW(Editor(0), WM_KEYDOWN, VK_TAB, 0);
    MSG message{};
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_NULL));  // the pane's dialogs took it
    EXPECT_EQ(GetFocus(), Editor(1));
    EXPECT_EQ(RowText(0), L"1");  // nothing was typed
}

// A row with a formula shows it first. Clicking the toggle stores the option at once and queues a
// layout, and rows switch to their values only after that layout.
TEST_F(DataView, FormulasShowFirstUntilTheOptionIsOff) {
    Add(L"A1", L"Sum", L"5", L"=2+3");
    Add(L"B1", L"Text", L"plain");
    PumpMessages(kLayoutWait);
    EXPECT_EQ(RowText(0), L"=2+3");
    EXPECT_TRUE(Row(0).showsFormula);
    EXPECT_EQ(RowText(1), L"plain");

    SendMessageW(Button(IDC_DEFAULT_SHOW_FORMULA), BM_CLICK, 0, 0);
    EXPECT_EQ(StoredOption(L"DefaultShowFormula"), 0u);
    EXPECT_TRUE(List().LayoutPending());
    PumpMessages(kLayoutWait);
    EXPECT_EQ(RowText(0), L"5");
    EXPECT_FALSE(Row(0).showsFormula);
    EXPECT_EQ(RowText(1), L"plain");
}

// Only a string VARIANT gives text. A double or a 32-bit integer leaves the area empty, both in a
// new row and in one reused from the pool after it showed text.
TEST_F(DataView, AValueThatIsNoStringLeavesANewOrClearedRowEmpty) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_R8;
    number.dblVal = 2.5;
    List().AddDataItem(L"A1", L"Number", number, L"", false);
    PumpMessages(kLayoutWait);
    EXPECT_EQ(RowText(0), L"");

    Add(L"B1", L"Text", L"something");
    PumpMessages(kLayoutWait);
    List().ClearAllDataItems();
    number.vt = VT_I4;
    number.lVal = 7;
    List().AddDataItem(L"C1", L"Whole", number, L"", false);
    List().AddDataItem(L"D1", L"Whole", number, L"", false);
    PumpMessages(kLayoutWait);
    EXPECT_EQ(RowText(0), L"");
    EXPECT_EQ(RowText(1), L"");
}

// Three lines make the row more than twice as tall as a one-line row. 200 lines are capped at the
// list's client height.
TEST_F(DataView, LineBreaksMakeATallerRowButNeverTallerThanTheList) {
    Add(L"A1", L"One", L"one line");
    Add(L"B1", L"Three", L"1\r\n2\r\n3");
    std::wstring many;
    for (int i = 0; i < 200; ++i) {
        many += L"line " + std::to_wstring(i) + L"\r\n";
    }
    Add(L"C1", L"Many", many.c_str());
    PumpMessages(kLayoutWait);
    EXPECT_GT(RowHeight(1), 2 * RowHeight(0));
    RECT client{};
    GetClientRect(List().Handle(), &client);
    EXPECT_EQ(RowHeight(2), client.bottom);
}

// A row with an empty key keeps a height and a place in the layout, but its label and text area
// stay hidden.
TEST_F(DataView, EmptyKeysTakePartButStayHidden) {
    Add(L"A1", L"First", L"1");
    Add(L"", L"Hidden", L"2");
    Add(L"C1", L"Third", L"3");
    PumpMessages(kLayoutWait);
    EXPECT_FALSE(IsWindowVisible(Row(1).Label()));
    EXPECT_FALSE(IsWindowVisible(TextHandle(Row(1))));
    // Its place, as high as a shown row's, stays between the others.
    EXPECT_EQ(Row(1).height, Row(0).height);
    EXPECT_GT(Row(1).top, RectIn(List().Handle(), Row(0).Label()).bottom - 1);
    EXPECT_GE(RectIn(List().Handle(), Row(2).Label()).top, Row(1).top + Row(1).height);
}

// With synchronization on, setting a current row scrolls so that its label sits at the top of the
// list.
TEST_F(DataView, TheCurrentRowScrollsToTheTopWithSynchronization) {
    for (int i = 0; i < 40; ++i) {
        const std::wstring key = L"A" + std::to_wstring(i + 1);
        Add(key.c_str(), key.c_str(), L"value");
    }
    List().SetCurrentDataItem(L"A20");
    PumpMessages(kLayoutWait);
    EXPECT_TRUE(List().Vertical().CanScroll());
    EXPECT_GT(List().Vertical().Position(), 0);
    EXPECT_EQ(RectIn(List().Handle(), Row(19).Label()).top, 0);

    // Scrolling moves the rows with the content.
    const int top = RectIn(List().Handle(), Row(19).Label()).top;
    SendMessageW(List().Handle(), WM_VSCROLL, SB_LINEUP, 0);
    const int moved = RectIn(List().Handle(), Row(19).Label()).top - top;
    // One line up moves rows by 60 pixels at 96 DPI, scaled by the list's DPI: 90 pixels at 144
    // DPI.
    EXPECT_EQ(moved, MulDiv(60, static_cast<int>(GetDpiForWindow(List().Handle())), 96));
    SendMessageW(List().Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(List().Vertical().Position(), 0);
    EXPECT_EQ(RectIn(List().Handle(), Row(0).Label()).top, 0);

    // Without synchronization the list stays where it is.
    SendMessageW(Button(IDC_CONNECT), BM_CLICK, 0, 0);
    List().SetCurrentDataItem(L"A35");
    PumpMessages(kLayoutWait);
    EXPECT_EQ(List().Vertical().Position(), 0);
}

// Toggles are stored when clicked and applied at the next layout. A fresh control reads them back,
// Connect keeps its default, and all six buttons have an icon.
TEST_F(DataView, WrapAndShowEmptyAreStoredAndTheIconsLoaded) {
    Add(L"A1", L"Long", L"a long value that may be wrapped");
    PumpMessages(kLayoutWait);
    EXPECT_FALSE(Area(0).GetWrap());
    SendMessageW(Button(IDC_WRAP), BM_CLICK, 0, 0);
    SendMessageW(Button(IDC_SHOW_EMPTY), BM_CLICK, 0, 0);
    EXPECT_EQ(StoredOption(L"Wrap"), 1u);
    EXPECT_EQ(StoredOption(L"ShowEmpty"), 1u);
    PumpMessages(kLayoutWait);
    EXPECT_TRUE(Area(0).GetWrap());

    // The options are read when a list is made.
    control_->Close(OLECLOSE_NOSAVE);
    Activate();
    EXPECT_TRUE(List().Options().wrap);
    EXPECT_TRUE(List().Options().showEmpty);
    EXPECT_TRUE(List().Options().connect);
    for (const int id : {IDC_PREVIOUS_LINE, IDC_NEXT_LINE, IDC_WRAP, IDC_CONNECT,
                         IDC_DEFAULT_SHOW_FORMULA, IDC_SHOW_EMPTY}) {
        EXPECT_NE(control_->View()->Page().Button(id).IconId(), 0) << id;
    }
    EXPECT_TRUE(control_->View()->Page().Button(IDC_WRAP).Checked());
    EXPECT_FALSE(control_->View()->Page().Button(IDC_PREVIOUS_LINE).Checked());
}

// Rows outside the band get no windows but still get heights from their line count. The scroll
// extent is the last row's bottom plus a gap of 4 pixels at 96 DPI, scaled by DPI.
TEST_F(DataView, OnlyTheRowsNearTheViewGetWindowsAndTheOthersTheirHeights) {
    AddRows(200);
    PumpMessages(kLayoutWait);
    ASSERT_EQ(List().Rows().size(), 200u);
    EXPECT_EQ(List().Vertical().Position(), 0);
    ExpectWindowsNearTheView(Elsewhere::kNone);
    EXPECT_FALSE(Row(199).HasWindows());

    // A row without windows is as high as one with the same number of lines; the content is the
    // rows and their gaps.
    const int oneLine = Row(0).height;
    const int twoLines = Row(3).height;
    EXPECT_GT(twoLines, oneLine);
    EXPECT_EQ(RowHeight(0), oneLine);
    EXPECT_EQ(RowHeight(3), twoLines);
    // Rows 150, 198 and 199 hold keys A151, A199 and A200, so only row 199 (A200, a multiple of 4)
    // has two lines.
    for (const std::size_t i : {std::size_t{150}, std::size_t{198}, std::size_t{199}}) {
        EXPECT_EQ(Row(i).height, (i + 1) % 4 == 0 ? twoLines : oneLine) << i;
    }
    const CDataItem& last = Row(199);
    EXPECT_EQ(
        List().Vertical().Extent(),
        last.top + last.height + MulDiv(4, static_cast<int>(GetDpiForWindow(List().Handle())), 96));
}

// Each request must give windows to the rows now near the view without changing any row's height,
// which the unchanged extent shows.
TEST_F(DataView, ScrollingBringsRowsIntoViewWithTheirTexts) {
    AddRows(200);
    PumpMessages(kLayoutWait);
    const int extent = List().Vertical().Extent();
    for (const int request : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_PAGEUP, SB_TOP}) {
        SCOPED_TRACE(request);
        SendMessageW(List().Handle(), WM_VSCROLL, static_cast<WPARAM>(request), 0);
        ExpectWindowsNearTheView(Elsewhere::kAllowed);
        // Measured by their own text areas, the rows kept the heights they had without.
        EXPECT_EQ(List().Vertical().Extent(), extent);
    }
    // The wheel as well, and the last rows show at the bottom.
    SendMessageW(List().Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    // A positive wheel delta scrolls up from the bottom.
    SendMessageW(List().Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    ExpectWindowsNearTheView(Elsewhere::kAllowed);
    SendMessageW(List().Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_TRUE(Row(199).HasWindows());
    RECT client{};
    GetClientRect(List().Handle(), &client);
    EXPECT_LE(RectIn(List().Handle(), Row(199).Label()).bottom, client.bottom);
    EXPECT_EQ(RowText(199), ShownText(200));
}

// With wrap on before any row is added, rows without windows are already measured as wrapped. Row
// 59 (A60, the long text) matches row 1's height both before and after it gets windows.
TEST_F(DataView, AWrappedRowWithoutWindowsIsAsHighAsItsTextAreaMakesIt) {
    SendMessageW(Button(IDC_WRAP), BM_CLICK, 0, 0);
    std::wstring words;
    for (int i = 0; i < 40; ++i) {
        words += L"word" + std::to_wstring(i) + L" ";
    }
    for (int i = 1; i <= 60; ++i) {
        const std::wstring key = L"A" + std::to_wstring(i);
        Add(key.c_str(), key.c_str(), i % 2 == 0 ? words.c_str() : L"short");
    }
    PumpMessages(kLayoutWait);
    // Wrapped at the first layout already, in view and out of it.
    EXPECT_GT(RowHeight(1), 2 * RowHeight(0));
    ASSERT_FALSE(Row(59).HasWindows());
    const int wrapped = Row(59).height;
    const int extent = List().Vertical().Extent();
    EXPECT_EQ(wrapped, Row(1).height);
    SendMessageW(List().Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    ASSERT_TRUE(Row(59).HasWindows());
    EXPECT_TRUE(Area(59).GetWrap());
    EXPECT_EQ(RowHeight(59), wrapped);
    EXPECT_EQ(List().Vertical().Extent(), extent);
}

// A current row set together with the fill is scrolled to the top at the first layout. Setting
// another one later scrolls that row to the top, and the earlier row loses its marking but keeps
// its windows.
TEST_F(DataView, TheCurrentRowScrolledIntoViewShowsMarked) {
    // Made current with the fill, and made current later.
    AddRows(200);
    List().SetCurrentDataItem(L"A150");
    PumpMessages(kLayoutWait);
    for (const std::size_t index : {std::size_t{149}, std::size_t{80}}) {
        SCOPED_TRACE(index);
        // At first only the rows near the current one have windows.
        const Elsewhere elsewhere = index == 149 ? Elsewhere::kNone : Elsewhere::kAllowed;
        if (index == 80) {
            List().SetCurrentDataItem(Row(80).key);
        }
        ASSERT_TRUE(Row(index).HasWindows());
        EXPECT_EQ(List().Vertical().Position(), Row(index).top);
        EXPECT_EQ(RectIn(List().Handle(), Row(index).Label()).top, 0);
        EXPECT_TRUE(IsWindowVisible(Area(index).Handle()));
        EXPECT_TRUE(Area(index).IsMarkedCurrent());
        EXPECT_EQ(TitleColour(index), RGB(255, 0, 0));
        EXPECT_GE(TitleWeight(index), FW_BOLD);
        EXPECT_EQ(RowText(index), ShownText(static_cast<int>(index) + 1));
        ExpectWindowsNearTheView(elsewhere);
    }
    // The row made current before keeps its windows, unmarked.
    EXPECT_FALSE(Area(149).IsMarkedCurrent());
    EXPECT_NE(TitleColour(149), RGB(255, 0, 0));
}

// A smaller refill after a clear resets the position to 0 and leaves nothing to scroll. The unused
// text areas stay hidden in the pool.
TEST_F(DataView, ARefillWithFewerRowsShowsOnlyThem) {
    AddRows(200);
    PumpMessages(kLayoutWait);
    SendMessageW(List().Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    List().ClearAllDataItems();
    AddRows(3);
    PumpMessages(kLayoutWait);
    ASSERT_EQ(List().Rows().size(), 3u);
    EXPECT_EQ(List().Vertical().Position(), 0);
    EXPECT_FALSE(List().Vertical().CanScroll());
    ExpectWindowsNearTheView(Elsewhere::kAllowed);
    // Every other text area waits hidden in the pool.
    int shownAreas = 0;
    for (HWND child = GetWindow(List().Handle(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        shownAreas += IsWindowVisible(child) && GetDlgCtrlID(child) == 1002 ? 1 : 0;
    }
    EXPECT_EQ(shownAreas, 3);
    for (const auto& pooled : List().Pool()) {
        EXPECT_TRUE(pooled->Label() == nullptr || !IsWindowVisible(pooled->Label()));
    }
}

TEST_F(DataView, TabGoesOnToTheRowBelowTheView) {
    AddRows(200);
    PumpMessages(kLayoutWait);
    std::size_t last = 0;
    // Walks down from row 0 while the next row has windows, stopping at the last row before the
    // first row without them.
    while (Row(last + 1).HasWindows()) {
        ++last;
    }
    ASSERT_FALSE(Row(last + 1).HasWindows());
    // Focusing this editor gives the next row its windows, so Tab has somewhere to go.
    SetFocus(Editor(last));
    ASSERT_TRUE(Row(last + 1).HasWindows());
    PostMessageW(Editor(last), WM_KEYDOWN, VK_TAB, 0);
    PumpMessages(50);
    EXPECT_EQ(GetFocus(), Editor(last + 1));
    EXPECT_EQ(RowText(last), ShownText(static_cast<int>(last) + 1));  // nothing was typed
}

}  // namespace
