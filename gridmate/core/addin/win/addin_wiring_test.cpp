// The add-in as wired for Gridmate.dll, driven the way Excel drives it: CConnect on the module's
// own connection hooks, connected to the simulated Excel served as COM objects, with main windows
// of Excel's classes on this thread. Selections raised in the simulated Excel arrive through the
// application's connection point; the ribbon is called back by name through IDispatch.
#include <windows.h>

#include <oleauto.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/addin/win/connect.h"
#include "gridmate/core/addin/win/gridmate_module.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/ribbon_controller.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/win/window_hooks.h"
#include "gridmate/navigation/navigation_feature.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/win/com_test_doubles.h"
#include "testing/win/message_pump.h"
#include "xlsim/excel_sim.h"
#include "xlsim/win/com_object.h"

// Test doubles are COM objects, destroyed through Release only.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace gridmate {
namespace {

using testing::PumpMessages;

using testing_com::FakeRibbonControl;
using win::ComPtr;
using win::UniqueBstr;
using win::UniqueVariant;

// A main window "XLMAIN" holding a grid "EXCEL7", as Excel shows a workbook.
class MainWindow {
  public:
    // Both classes are registered before any window is made, and the grid is created as a child of
    // the main window.
    MainWindow() {
        Register(L"XLMAIN");
        Register(L"EXCEL7");
        main_ = CreateWindowExW(0, L"XLMAIN", L"Book", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        grid_ = CreateWindowExW(0, L"EXCEL7", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, main_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Destroying the main window also destroys its child grid.
    ~MainWindow() { DestroyWindow(main_); }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Main() const { return main_; }
    HWND Grid() const { return grid_; }
    // What a click on the window does: it comes to the front and takes the focus.
    void Activate() const {
        SetForegroundWindow(main_);
        // Clearing the focus first makes SetFocus(main_) a real focus change even when main_
        // already had the focus, so the hooks see a focus message each time.
        SetFocus(nullptr);
        SetFocus(main_);
    }

  private:
    static void Register(const wchar_t* name) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        RegisterClassW(&windowClass);  // fails harmlessly when already registered
    }

    HWND main_ = nullptr;
    HWND grid_ = nullptr;
};

// The control table, to know which controls have images.
struct ControlTable {
    // The members are initialised in declaration order: the registry uses windows and features,
    // and the controller uses the registry and features.
    win::Win32WindowSystem windows;
    FeatureSet features;
    WindowRegistry registry{windows, features};
    CRibbonController controller{registry, features};
};

class CountingDialog final : public IToolDialog {
  public:
    // Counts the refreshes the add-in asks for, so the tests can tell how many a burst of events
    // caused.
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

class AddinWiring : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test runs in a single-threaded apartment, as an Office add-in does.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        book_ = &excel_.AddWorkbook(u"Book1.xlsx");
        sheet_ = &book_->AddSheet(u"Sheet1");
        sheet_->SetValue(u"B2", u"x");
        application_ = xlsim::com::ComApplicationOf(excel_.Application(), nullptr);
        ASSERT_TRUE(application_);
        // The object is made through the class object's creation function, so it gets the module's
        // real connection hooks.
        ASSERT_EQ(
            CConnect::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(dispatch_.Receive())),
            S_OK);
        // The same object is asked for the interface that Excel connects through.
        extensibility_ = dispatch_.As<_IDTExtensibility2>(IID__IDTExtensibility2);
        ASSERT_TRUE(extensibility_);
    }

    void TearDown() override {
        // A test that ends while connected is disconnected here, so its hooks and sink are gone
        // before COM is uninitialised.
        if (connected_) {
            extensibility_->OnDisconnection(0, nullptr);
        }
        extensibility_.Reset();
        dispatch_.Reset();
        application_.Reset();
        CoUninitialize();
    }

    void Connect() {
        // Connect mode 1 is passed and no COMAddIn object; anything other than S_OK fails the
        // test.
        ASSERT_EQ(extensibility_->OnConnection(application_.Get(), 1, nullptr, nullptr), S_OK);
        connected_ = true;
    }
    void Disconnect() {
        ASSERT_EQ(extensibility_->OnDisconnection(0, nullptr), S_OK);
        connected_ = false;
    }

    // Wraps the id in a fake ribbon control and invokes the named callback late-bound through
    // IDispatch, the way Office calls it.
    HRESULT Callback(const wchar_t* name, std::u16string id, VARIANT* result = nullptr) {
        ComPtr<IDispatch> control(new FakeRibbonControl(std::move(id)));
        return testing_com::InvokeByName(dispatch_.Get(), name,
                                         {testing_com::DispatchArg(control.Get())}, result);
    }
    // Counts as enabled only on S_OK with a VT_BOOL true; S_FALSE while disconnected, or any other
    // answer, reads as false.
    bool Enabled(std::u16string id) {
        UniqueVariant value;
        return Callback(L"OnRibbonGetEnabled", std::move(id), value.Receive()) == S_OK &&
               V_VT(&value.Get()) == VT_BOOL && V_BOOL(&value.Get()) == VARIANT_TRUE;
    }
    // Returns an empty string when the call fails or gives no BSTR; the length comes from
    // SysStringLen, so the whole BSTR is copied.
    std::wstring HistoryMenu() {
        UniqueVariant value;
        if (Callback(L"GetContent", u"Veltrun_History", value.Receive()) != S_OK ||
            V_VT(&value.Get()) != VT_BSTR) {
            return {};
        }
        return std::wstring(V_BSTR(&value.Get()), SysStringLen(V_BSTR(&value.Get())));
    }
    // Reads the simulated Excel's current selection back as address text, such as "$B$2".
    std::u16string SelectedAddress() {
        return WorksheetAccess::Instance().AddressText(
            excel_.Application().Get(excel::application::kSelection).Object());
    }

    xlsim::ExcelSim excel_;
    xlsim::Workbook* book_ = nullptr;
    xlsim::Sheet* sheet_ = nullptr;
    ComPtr<IDispatch> application_;
    ComPtr<IDispatch> dispatch_;
    ComPtr<_IDTExtensibility2> extensibility_;
    bool connected_ = false;
};

TEST_F(AddinWiring, HooksAndTheEventSinkLiveOnlyWhileConnected) {
    MainWindow window;
    // Four thread hooks are installed only while connected, and exactly one event sink is
    // registered with the simulated Excel.
    EXPECT_EQ(win::Win32ThreadHooks::InstalledCount(), 0);
    Connect();
    EXPECT_EQ(win::Win32ThreadHooks::InstalledCount(), 4);
    EXPECT_EQ(excel_.SinkCount(), 1u);

    // The focus message reaches the tracker through the hooks: the window gets its state, and
    // the selection the sink hears of is recorded in it.
    window.Activate();
    // The selection happens after the window was activated, so it is recorded in that window's
    // history and the history control becomes enabled.
    excel_.UserSelect(*sheet_, u"A1");
    EXPECT_TRUE(Enabled(u"Veltrun_History"));

    Disconnect();
    EXPECT_EQ(win::Win32ThreadHooks::InstalledCount(), 0);
    EXPECT_EQ(excel_.SinkCount(), 0u);
    // Late-bound calls turn S_FALSE into success; the interface itself tells.
    auto callback = dispatch_.As<IRibbonCallback>(IID_IRibbonCallback);
    ComPtr<IDispatch> control(new FakeRibbonControl(u"Veltrun_History"));
    VARIANT_BOOL enabled = VARIANT_TRUE;
    // Called through the vtable, the disconnected object returns S_FALSE from ConnectedControlId
    // before touching enabled.
    EXPECT_EQ(callback->OnRibbonGetEnabled(control.Get(), &enabled), S_FALSE);
}

TEST_F(AddinWiring, ABurstOfScrollsRefreshesTheToolWindowsOnceAfterwards) {
    MainWindow window;
    CountingDialog dialog;
    OpenToolDialogs().Add(&dialog);
    Connect();
    window.Activate();
    // Lets the refresh caused by the activation run, so the count below starts from zero.
    PumpMessages(100);
    dialog.refreshes = 0;

    for (int i = 0; i < 5; ++i) {
        // Five line scrolls and one scroll-position change arrive synchronously, yet no refresh
        // happens until messages are pumped; afterwards there is exactly one.
        SendMessageW(window.Grid(), WM_VSCROLL, SB_LINEDOWN, 0);
    }
    SCROLLINFO info = {sizeof(info), SIF_POS, 0, 100, 10, 5, 0};
    SendMessageW(window.Grid(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(dialog.refreshes, 0);  // deferred
    PumpMessages(200);
    EXPECT_EQ(dialog.refreshes, 1);

    // The same scroll state again is no news.
    SendMessageW(window.Grid(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    PumpMessages(100);
    EXPECT_EQ(dialog.refreshes, 1);

    Disconnect();
    // With the hooks removed, a scroll after disconnection reaches no one and the count stays at
    // one.
    SendMessageW(window.Grid(), WM_VSCROLL, SB_LINEDOWN, 0);
    PumpMessages(100);
    EXPECT_EQ(dialog.refreshes, 1);
    // The dialog lives on the stack, so it is taken out of the shared list before it goes away.
    OpenToolDialogs().Remove(&dialog);
}

TEST_F(AddinWiring, WithoutHooksNoWindowGetsState) {
    MainWindow window;
    window.Activate();  // before the connection: nobody listens
    Connect();
    excel_.UserSelect(*sheet_, u"A1");
    EXPECT_FALSE(Enabled(u"Veltrun_History"));
}

TEST_F(AddinWiring, PreviousAndNextMoveExcelsSelectionWithoutRecording) {
    MainWindow window;
    Connect();
    window.Activate();
    // Three places are recorded; at the newest one Next is disabled and Previous is enabled.
    for (const char16_t* address : {u"A1", u"B2", u"C3"}) {
        excel_.UserSelect(*sheet_, address);
    }
    EXPECT_FALSE(Enabled(u"Veltrum_Next"));
    EXPECT_TRUE(Enabled(u"Veltrum_Previous"));

    // Previous steps back from C3 to B2 and makes Next available again.
    EXPECT_EQ(Callback(L"OnRibbonAction2", std::u16string(ribbon_id::kPrevious)), S_OK);
    EXPECT_EQ(SelectedAddress(), u"$B$2");
    EXPECT_TRUE(Enabled(u"Veltrum_Next"));
    // Still three places: the move was not recorded.
    const std::wstring menu = HistoryMenu();
    // Entries are numbered from 0, so three places give indices 0 to 2 and none at 3.
    EXPECT_NE(menu.find(L"Veltrum_History_2"), std::wstring::npos) << menu;
    EXPECT_EQ(menu.find(L"Veltrum_History_3"), std::wstring::npos) << menu;

    EXPECT_EQ(Callback(L"OnRibbonAction2", std::u16string(ribbon_id::kNext)), S_OK);
    // Next returns to C3, the newest place, so Next is disabled again.
    EXPECT_EQ(SelectedAddress(), u"$C$3");
    EXPECT_FALSE(Enabled(u"Veltrum_Next"));
}

TEST_F(AddinWiring, TheHistoryMenuListsThePlacesNewestFirst) {
    MainWindow window;
    Connect();
    window.Activate();
    // Before any selection the history menu is empty.
    EXPECT_EQ(HistoryMenu(), L"");
    excel_.UserSelect(*sheet_, u"B2");
    excel_.UserSelect(*sheet_, u"D4");
    const std::wstring menu = HistoryMenu();
    // The menu XML starts with the customUI menu element; the newest place, D4, is entry 0, and B2
    // is entry 1, its label followed by the cell value "x" set in SetUp.
    EXPECT_EQ(
        menu.rfind(L"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">", 0), 0u)
        << menu;
    const auto newest = menu.find(L"id=\"Veltrum_History_0\" label=\"$D$4\"");
    const auto older = menu.find(L"id=\"Veltrum_History_1\" label=\"$B$2 ( x )\"");
    EXPECT_NE(newest, std::wstring::npos) << menu;
    EXPECT_NE(older, std::wstring::npos) << menu;
    EXPECT_LT(newest, older);
    EXPECT_TRUE(menu.ends_with(L"</menu>"));
}

// Each main window keeps its own history: the second window starts with none and records only C5,
// and the first still shows A2 but not C5.
TEST_F(AddinWiring, EachMainWindowHasItsOwnHistory) {
    MainWindow first;
    MainWindow second;
    Connect();
    first.Activate();
    excel_.UserSelect(*sheet_, u"A1");
    excel_.UserSelect(*sheet_, u"A2");

    second.Activate();
    ASSERT_EQ(GetForegroundWindow(), second.Main());
    EXPECT_FALSE(Enabled(u"Veltrun_History"));
    excel_.UserSelect(*sheet_, u"C5");
    // The second window holds a single entry, so there is no entry 1.
    EXPECT_EQ(HistoryMenu().find(L"Veltrum_History_1"), std::wstring::npos);

    first.Activate();
    ASSERT_EQ(GetForegroundWindow(), first.Main());
    const std::wstring menu = HistoryMenu();
    EXPECT_NE(menu.find(L"$A$2"), std::wstring::npos) << menu;
    EXPECT_EQ(menu.find(L"$C$5"), std::wstring::npos) << menu;
}

TEST_F(AddinWiring, EveryControlWithAnImageGetsAPictureOfItsIcon) {
    ControlTable table;
    Connect();
    auto callback = dispatch_.As<IRibbonCallback>(IID_IRibbonCallback);
    int pictures = 0;
    // Walks every control the controller knows about. Controls with imageId 0 get S_FALSE and a
    // null picture through the vtable, but a successful late-bound call with an empty or null
    // result.
    for (const auto& [id, item] : table.controller.Items()) {
        UniqueVariant image;
        const HRESULT hr = Callback(L"OnRibbonGetImage", id, image.Receive());
        if (item->imageId == 0) {
            ComPtr<IDispatch> control(new FakeRibbonControl(id));
            IPictureDisp* none = nullptr;
            EXPECT_EQ(callback->OnRibbonGetImage(control.Get(), &none), S_FALSE);
            EXPECT_EQ(none, nullptr);
            EXPECT_TRUE(SUCCEEDED(hr));
            EXPECT_TRUE(V_VT(&image.Get()) == VT_EMPTY ||
                        (V_VT(&image.Get()) == VT_DISPATCH && V_DISPATCH(&image.Get()) == nullptr));
            continue;
        }
        ASSERT_EQ(hr, S_OK) << std::string(id.begin(), id.end()) << " " << item->imageId;
        ASSERT_EQ(V_VT(&image.Get()), VT_DISPATCH);
        auto picture = ComPtr<IDispatch>(V_DISPATCH(&image.Get())).As<IPicture>(IID_IPicture);
        ASSERT_TRUE(picture);
        SHORT type = 0;
        ASSERT_EQ(picture->get_Type(&type), S_OK);
        EXPECT_EQ(type, PICTYPE_ICON);
        OLE_HANDLE handle = 0;
        ASSERT_EQ(picture->get_Handle(&handle), S_OK);
        ICONINFO info = {};
        // GetIconInfo returns bitmap copies that the caller must delete; the colour bitmap is
        // measured, or the mask when the icon has no colour bitmap.
        ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle)), &info));
        BITMAP bitmap = {};
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap),
                   &bitmap);
        // Icons are loaded at 32 by 32 pixels.
        EXPECT_EQ(bitmap.bmWidth, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        ++pictures;
    }
    EXPECT_GT(pictures, 30);
}

TEST_F(AddinWiring, TheModuleCanUnloadAfterDisconnection) {
    MainWindow window;
    Connect();
    window.Activate();
    excel_.UserSelect(*sheet_, u"A1");
    Disconnect();
    // Once disconnected and with both references released, nothing holds a module lock, so
    // CanUnloadNow answers S_OK.
    extensibility_.Reset();
    dispatch_.Reset();
    EXPECT_EQ(CGridmateModule::CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace gridmate
