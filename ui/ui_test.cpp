// The window framework under Wine: the common controls of version 6 through our own activation
// context, a resizable dialog whose controls follow their anchors and whose placement is kept,
// CDialogBase in the registry of open tool windows, and the keyboard reaching a modeless dialog
// through the get-message hook of the thread, as inside Excel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/win/window_hooks.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_tracker.h"
#include "gridmate/worksheet/win/desktop_info.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/win/message_pump.h"
#include "ui/activation_context.h"
#include "ui/dialog_base.h"
#include "ui/layered_overlay.h"
#include "ui/ui_test_ids.h"
#include "xlsim/excel_sim.h"

namespace gridmate::ui {
namespace {

using testing::PumpMessages;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}
bool SameRect(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}
std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// The test dialog: a label and an edit box along the top, a list filling the middle, OK and
// Cancel in the bottom-right corner.
class LayoutDialog final : public CDialogBase {
  public:
    explicit LayoutDialog(bool* deleted = nullptr, std::wstring placement = {})
        : CDialogBase(IDD_LAYOUT_TEST), deleted_(deleted), placement_(std::move(placement)) {}
    ~LayoutDialog() override {
        if (deleted_ != nullptr) {
            *deleted_ = true;
        }
    }

  protected:
    bool OnInitDialog() override {
        CDialogBase::OnInitDialog();
        AddAnchor(IDC_NAME, kTopLeft, kTopRight);
        AddAnchor(IDC_LIST, kTopLeft, kBottomRight);
        AddAnchor(IDOK, kBottomRight);
        AddAnchor(IDCANCEL, kBottomRight);
        AddToolTip(IDC_NAME, L"The name to look for");
        if (!placement_.empty()) {
            EnableSaveRestore(placement_);
        }
        return true;
    }

  private:
    bool* deleted_;
    std::wstring placement_;
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ =
            CSettingsStore::Instance().SetBackend(std::make_shared<CMemorySettingsBackend>());
    }
    void TearDown() override { CSettingsStore::Instance().SetBackend(previous_); }

    std::shared_ptr<ISettingsBackend> previous_;
};

TEST_F(UiTest, OurManifestGivesTheCommonControlsOfVersionSix) {
    // Outside our context the program has the system's common controls (version 5); inside it the
    // name comctl32.dll leads to the side-by-side assembly of version 6.
    ASSERT_NE(ModuleActivationContext(), INVALID_HANDLE_VALUE);
    const ScopedActivation activation;
    ASSERT_TRUE(activation.Active());
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring lower(path);
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << std::string(lower.begin(), lower.end());
    FreeLibrary(controls);
}

TEST_F(UiTest, TheDialogOpensAtItsTemplateSizeWithItsControls) {
    LayoutDialog dialog;
    ASSERT_TRUE(dialog.OpenModeless());
    RECT units{0, 0, 200, 120};
    MapDialogRect(dialog.Handle(), &units);
    const RECT client = dialog.ClientRect();
    EXPECT_EQ(Width(client), Width(units));
    EXPECT_EQ(Height(client), Height(units));
    EXPECT_EQ(dialog.TemplateClientSize().cx, Width(units));
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.Control<CWindow>(IDC_NAME).ClassName(), L"Edit");
    // A size grip in the bottom-right corner, since the template has a sizing border.
    const RECT grip = CWindow(dialog.SizeGrip()).RectInParent();
    EXPECT_EQ(grip.right, client.right);
    EXPECT_EQ(grip.bottom, client.bottom);
}

TEST_F(UiTest, AnchoredControlsFollowTheWindowAsItIsResized) {
    LayoutDialog dialog;
    ASSERT_TRUE(dialog.OpenModeless());
    const auto rectOf = [&](int id) { return dialog.Control<CWindow>(id).RectInParent(); };
    const RECT label = rectOf(IDC_LABEL);
    const RECT name = rectOf(IDC_NAME);
    const RECT list = rectOf(IDC_LIST);
    const RECT ok = rectOf(IDOK);
    const RECT cancel = rectOf(IDCANCEL);
    const RECT grip = CWindow(dialog.SizeGrip()).RectInParent();

    // Larger, then back to the template size: every control is where the anchors put it.
    const RECT original = dialog.WindowRect();
    for (const auto& [dx, dy] : {std::pair{120, 70}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(dx) + " x " + std::to_string(dy));
        SetWindowPos(dialog.Handle(), nullptr, 0, 0, Width(original) + dx, Height(original) + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(SameRect(rectOf(IDC_LABEL), label)) << Show(rectOf(IDC_LABEL));
        EXPECT_TRUE(
            SameRect(rectOf(IDC_NAME), RECT{name.left, name.top, name.right + dx, name.bottom}))
            << Show(rectOf(IDC_NAME));
        EXPECT_TRUE(SameRect(rectOf(IDC_LIST),
                             RECT{list.left, list.top, list.right + dx, list.bottom + dy}))
            << Show(rectOf(IDC_LIST));
        EXPECT_TRUE(SameRect(rectOf(IDOK), Offset(ok, dx, dy))) << Show(rectOf(IDOK));
        EXPECT_TRUE(SameRect(rectOf(IDCANCEL), Offset(cancel, dx, dy)));
        EXPECT_TRUE(SameRect(CWindow(dialog.SizeGrip()).RectInParent(), Offset(grip, dx, dy)));
    }
}

TEST_F(UiTest, TheTemplateSizeIsTheSmallestSize) {
    LayoutDialog dialog;
    ASSERT_TRUE(dialog.OpenModeless());
    const RECT window = dialog.WindowRect();
    MINMAXINFO info = {};
    dialog.Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, Width(window));
    EXPECT_EQ(info.ptMinTrackSize.y, Height(window));
}

TEST_F(UiTest, ThePlacementIsSavedUnderTheNameAndRestored) {
    RECT placed{};
    {
        LayoutDialog dialog(nullptr, L"LayoutTest");
        ASSERT_TRUE(dialog.OpenModeless());
        const RECT window = dialog.WindowRect();
        SetWindowPos(dialog.Handle(), nullptr, 60, 50, Width(window) + 40, Height(window) + 30,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        placed = dialog.WindowRect();
        dialog.Control<CButton>(IDCANCEL).Click();
        EXPECT_FALSE(dialog);
    }
    const std::wstring saved = FormatPlacement(placed);
    EXPECT_EQ(CSettingsStore::Instance().GetString(u"LayoutTest\\Placement", u""),
              std::u16string(saved.begin(), saved.end()));

    LayoutDialog again(nullptr, L"LayoutTest");
    ASSERT_TRUE(again.OpenModeless());
    EXPECT_TRUE(SameRect(again.WindowRect(), placed)) << Show(again.WindowRect());
}

TEST_F(UiTest, APlacementOnNoMonitorIsPulledBackOnScreen) {
    LayoutDialog unplaced;
    ASSERT_TRUE(unplaced.OpenModeless());
    const RECT fresh = unplaced.WindowRect();
    unplaced.Destroy();

    CSettingsStore::Instance().SetString(u"Lost\\Placement", u"-9000,-8000,-8500,-7600");
    LayoutDialog dialog(nullptr, L"Lost");
    ASSERT_TRUE(dialog.OpenModeless());
    const RECT window = dialog.WindowRect();
    EXPECT_NE(MonitorFromRect(&window, MONITOR_DEFAULTTONULL), nullptr) << Show(window);
    EXPECT_EQ(Width(window), 500);
    EXPECT_EQ(Height(window), 400);

    // What is not a placement is left alone: the window opens where it would without one.
    for (const char16_t* stored : {u"", u"10,20,30", u"10,20,5,5", u"a,b,c,d", u"1,2,300,400,"}) {
        CSettingsStore::Instance().SetString(u"Odd\\Placement", stored);
        LayoutDialog odd(nullptr, L"Odd");
        ASSERT_TRUE(odd.OpenModeless());
        EXPECT_TRUE(SameRect(odd.WindowRect(), fresh)) << Show(odd.WindowRect());
    }
}

TEST_F(UiTest, ParsedPlacements) {
    const std::optional<RECT> good = ParsePlacement(L"-10,20,300,400");
    ASSERT_TRUE(good);
    EXPECT_TRUE(SameRect(*good, RECT{-10, 20, 300, 400}));
    EXPECT_EQ(FormatPlacement(*good), L"-10,20,300,400");
    for (const wchar_t* bad : {L"", L"1,2,3", L"1,2,3,4,5", L" 1,2,3,4", L"1,2,1,4", L"x"}) {
        EXPECT_FALSE(ParsePlacement(bad)) << bad;
    }
}

TEST_F(UiTest, ASelfDeletingDialogLeavesTheRegistryWhenClosed) {
    ASSERT_EQ(OpenToolDialogs().Size(), 0u);
    bool firstDeleted = false;
    bool secondDeleted = false;
    LayoutDialog* first =
        CDialogBase::OpenSelfDeleting(std::make_unique<LayoutDialog>(&firstDeleted));
    LayoutDialog* second =
        CDialogBase::OpenSelfDeleting(std::make_unique<LayoutDialog>(&secondDeleted));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(OpenToolDialogs().Size(), 2u);
    EXPECT_TRUE(OpenToolDialogs().Contains(first));
    EXPECT_TRUE(first->AutoDelete());

    first->Control<CButton>(IDOK).Click();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(OpenToolDialogs().Size(), 1u);
    second->Control<CButton>(IDCANCEL).Click();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(OpenToolDialogs().Size(), 0u);
}

TEST_F(UiTest, TheToolTipShowsAtOnce) {
    LayoutDialog dialog;
    ASSERT_TRUE(dialog.OpenModeless());
    ASSERT_TRUE(dialog.ToolTip());
    EXPECT_EQ(dialog.ToolTip().InitialDelay(), 0);
    EXPECT_EQ(dialog.ToolTip().ToolCount(), 1);
}

TEST_F(UiTest, ASelectedCellUnderTheWindowMovesItAside) {
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& sheet = book.AddSheet(u"Sheet1");
    book.window.screenX = 100;
    book.window.screenY = 100;
    WorksheetAccess& access = WorksheetAccess::Instance();
    access.Link(excel.Application());
    access.SetDesktop(std::make_shared<win::Win32DesktopInfo>());

    LayoutDialog dialog;
    ASSERT_TRUE(dialog.OpenModeless());
    const DispatchRef cell = excel.RangeObject(sheet, u"C3");
    const ScreenRect rect = access.CellScreenRect(cell);
    ASSERT_TRUE(rect.ok);
    // The window covers the cell; the selection moves there.
    const int left = static_cast<int>(rect.x);
    const int top = static_cast<int>(rect.y);
    const int right = static_cast<int>(rect.x + rect.width);
    SetWindowPos(dialog.Handle(), nullptr, left - 10, top - 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    OpenToolDialogs().BroadcastSelection(cell, u"Sheet1", u"$C$3");
    const RECT moved = dialog.WindowRect();
    EXPECT_EQ(moved.left, right + 5);  // right of the cell
    EXPECT_EQ(moved.top, top - 10);

    access.SetDesktop(nullptr);
    access.Unlink();
}

class NoExcel final : public IAddinHost {
  public:
    DispatchRef Application() const override { return {}; }
};

// The thread's hooks on a connected tracker, as the add-in installs them inside Excel, with the
// module's registry of open tool windows.
class KeyboardTest : public UiTest {
  protected:
    KeyboardTest() { registry_.SetOwner(&host_); }
    ~KeyboardTest() override { registry_.SetOwner(nullptr); }

    FeatureSet features_;
    win::Win32WindowSystem windows_;
    win::Win32UiTimer timer_;
    NoExcel host_;
    WindowRegistry registry_{windows_, features_};
    CUIUpdate uiUpdate_{timer_};
    CWindowTracker tracker_{registry_, uiUpdate_, OpenToolDialogs(), windows_, features_};
};

TEST_F(KeyboardTest, KeysReachTheModelessDialogThroughTheHook) {
    bool deleted = false;
    LayoutDialog* dialog = CDialogBase::OpenSelfDeleting(std::make_unique<LayoutDialog>(&deleted));
    ASSERT_NE(dialog, nullptr);
    const HWND name = dialog->Item(IDC_NAME);
    const HWND list = dialog->Item(IDC_LIST);
    const auto press = [&](UINT message, WPARAM key) {
        PostMessageW(GetFocus(), message, key, 1);
        PumpMessages(50);
    };

    // Without the hook, Tab is only a key for the edit box: the focus stays.
    SetFocus(name);
    press(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), name);

    win::Win32ThreadHooks hooks;
    ASSERT_TRUE(hooks.Install(tracker_));
    press(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), list);
    // The mnemonic of the label "&Name:" goes to the edit box after it.
    press(WM_SYSCHAR, 'n');
    EXPECT_EQ(GetFocus(), name);
    EXPECT_FALSE(deleted);
    press(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(OpenToolDialogs().Size(), 0u);
}

TEST_F(KeyboardTest, EnterPressesTheDefaultButton) {
    bool deleted = false;
    LayoutDialog* dialog = CDialogBase::OpenSelfDeleting(std::make_unique<LayoutDialog>(&deleted));
    ASSERT_NE(dialog, nullptr);
    win::Win32ThreadHooks hooks;
    ASSERT_TRUE(hooks.Install(tracker_));
    SetFocus(dialog->Item(IDC_NAME));
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    PumpMessages(50);
    EXPECT_TRUE(deleted);
}

// Fill clips to the bitmap: an area partly or wholly outside it (a selection left of the grid's
// window, scrolled past its right edge, above or below it) paints only what lies on the bitmap,
// and never a pixel beyond it.
class FillProbe final : public CLayeredOverlay {
  public:
    using CLayeredOverlay::Fill;

  protected:
    void Render(std::uint32_t*, int, int, POINT) override {}
};

TEST(LayeredOverlayTest, FillPaintsOnlyWhatLiesOnTheBitmap) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    constexpr std::size_t kGuard = 64;  // words before and after the bitmap
    constexpr std::uint32_t kBlank = 0x0A0B0C;
    const RECT cases[] = {
        {2, 1, 5, 3},        // inside
        {-3, 1, 2, 3},       // over the left edge
        {6, -2, 20, 2},      // over the top and right edges
        {-10, 1, -2, 3},     // wholly left of it
        {12, 1, 30, 3},      // wholly right of it
        {1, -9, 4, -1},      // above
        {1, 6, 4, 9},        // below
        {5, 1, 2, 3},        // left past right
        {-40, -40, 40, 40},  // over all of it
    };
    for (const RECT& area : cases) {
        std::vector<std::uint32_t> buffer(kGuard + kWidth * kHeight + kGuard, kBlank);
        FillProbe::Fill(buffer.data() + kGuard, kWidth, kHeight, area, RGB(0x12, 0x34, 0x56));
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const int at = static_cast<int>(i) - static_cast<int>(kGuard);
            const bool onBitmap = at >= 0 && at < kWidth * kHeight;
            const int x = at % kWidth;
            const int y = at / kWidth;
            const bool inside =
                onBitmap && x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            ASSERT_EQ(buffer[i], inside ? 0x123456u : kBlank)
                << "area " << Show(area) << ", word " << at;
        }
    }
}

}  // namespace
}  // namespace gridmate::ui
