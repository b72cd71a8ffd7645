// Custom task panes in the visible host: the container on its own with a stand-in control, then
// the real Gridmate.dll's Data Pane in it, driven as a user drives it.
#include "xlsim/win/task_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/win/fake_pane_control.h"
#include "testing/win/registry_restore.h"
#include "xlsim/sample_workbook.h"
#include "xlsim/win/com_object.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/visible_host.h"

namespace xlsim::host {
namespace {

using gridmate::testing_com::FakePaneControl;
using gridmate::win::ComPtr;
using gridmate::win::UniqueBstr;
using gridmate::win::UniqueVariant;

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

class TaskPaneTest : public ::testing::Test {
  protected:
    TaskPaneTest() : book_(excel_.AddWorkbook(u"Sample.xlsx")) { FillSampleWorkbook(book_); }

    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(100);
    }
    void TearDown() override {
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    void LoadAddin() {
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), L"Veltrum.Excel.Connect"),
                  S_OK);
        ASSERT_NE(host_->TaskPanes(), nullptr);
        // Every pane gets a stand-in control; what was asked for is recorded.
        host_->TaskPanes()->SetControlCreator([this](const std::wstring& progId,
                                                     ComPtr<IUnknown>& control,
                                                     gridmate::win::UniqueLibrary&) {
            progIds_.push_back(progId);
            ComPtr<FakePaneControl> made = FakePaneControl::Create();
            controls_.push_back(made);
            control = made.As<IUnknown>(IID_IUnknown);
            return S_OK;
        });
        driver_->Pump(200);
    }

    // A pane made directly through the factory, as an add-in would call it.
    ComPtr<office::CustomTaskPane> MakePane(ComPtr<TaskPaneFactory>& factory) {
        factory = TaskPaneFactory::Create(addin_->Application(),
                                          [this](HWND main) { return host_->FindWindows(main); });
        factory->SetControlCreator(
            [this](const std::wstring&, ComPtr<IUnknown>& control, gridmate::win::UniqueLibrary&) {
                ComPtr<FakePaneControl> made = FakePaneControl::Create();
                controls_.push_back(made);
                control = made.As<IUnknown>(IID_IUnknown);
                return S_OK;
            });
        ComPtr<IDispatch> window = com::ComObjectOf(excel_.WindowObject(book_));
        VARIANT parent;
        VariantInit(&parent);
        V_VT(&parent) = VT_DISPATCH;
        V_DISPATCH(&parent) = window.Get();
        UniqueBstr progId(SysAllocString(L"Test.Control"));
        UniqueBstr title(SysAllocString(L"Data"));
        ComPtr<office::CustomTaskPane> pane;
        EXPECT_EQ(factory->CreateCTP(progId.Get(), title.Get(), parent, pane.Receive()), S_OK);
        return pane;
    }

    bool Pressed(const wchar_t* id) {
        UniqueVariant result;
        if (addin_->InvokeControlCallback(id, L"getPressed", &result) != S_OK) {
            return false;
        }
        return V_VT(&result.Get()) == VT_BOOL && V_BOOL(&result.Get()) != VARIANT_FALSE;
    }

    FakePaneControl& Control(std::size_t index = 0) { return *controls_.at(index).Get(); }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
    std::vector<std::wstring> progIds_;
    std::vector<ComPtr<FakePaneControl>> controls_;
};

TEST_F(TaskPaneTest, TheControlIsEmbeddedInPlaceAndSizedWithThePane) {
    ComPtr<TaskPaneFactory> factory;
    ComPtr<office::CustomTaskPane> pane = MakePane(factory);
    ASSERT_TRUE(pane);
    TaskPane& made = *factory->Panes().at(0);
    EXPECT_TRUE(made.InPlaceActive());
    ASSERT_NE(made.ControlWindow(), nullptr);
    EXPECT_EQ(GetParent(made.ControlWindow()), made.Site());
    EXPECT_EQ(GetParent(made.Frame()), host_->Active()->Main());
    ASSERT_GE(Control().calls.size(), 2u);
    EXPECT_EQ(Control().calls[0], "SetClientSite");  // first: the control asks for it
    EXPECT_EQ(Control().calls[1], "DoVerb -5");      // OLEIVERB_INPLACEACTIVATE
    // Hidden until shown; the desk has the whole width.
    EXPECT_FALSE(IsWindowVisible(made.Frame()));
    const RECT deskBefore = ScreenRect(host_->Active()->Desk());

    ASSERT_EQ(pane->put_Visible(VARIANT_TRUE), S_OK);
    driver_->Pump(50);
    EXPECT_TRUE(IsWindowVisible(made.Frame()));
    const RECT frame = ScreenRect(made.Frame());
    const RECT desk = ScreenRect(host_->Active()->Desk());
    // Docked at the right beside the desk, as tall as it.
    EXPECT_EQ(desk.right, frame.left);
    EXPECT_EQ(Width(desk) + Width(frame), Width(deskBefore));
    EXPECT_EQ(Height(frame), Height(desk));
    RECT site{};
    GetClientRect(made.Site(), &site);
    EXPECT_EQ(ScreenRect(made.ControlWindow()).right - ScreenRect(made.ControlWindow()).left,
              site.right);
    EXPECT_EQ(Height(ScreenRect(made.ControlWindow())), site.bottom);

    // Wider, then at the bottom: the control follows every time.
    ASSERT_EQ(pane->put_Width(300), S_OK);
    driver_->Pump(50);
    GetClientRect(made.Site(), &site);
    EXPECT_EQ(Width(ScreenRect(made.ControlWindow())), site.right);
    EXPECT_EQ(Width(ScreenRect(made.Frame())),
              MulDiv(300, GetDeviceCaps(GetDC(nullptr), LOGPIXELSX), 72));
    ASSERT_EQ(pane->put_DockPosition(office::kDockBottom), S_OK);
    driver_->Pump(50);
    const RECT bottom = ScreenRect(made.Frame());
    EXPECT_EQ(ScreenRect(host_->Active()->Desk()).bottom, bottom.top);
    GetClientRect(made.Site(), &site);
    EXPECT_EQ(Width(ScreenRect(made.ControlWindow())), site.right);
    EXPECT_EQ(Height(ScreenRect(made.ControlWindow())), site.bottom);
    EXPECT_EQ(made.Raised(),
              (std::vector<std::string>{"VisibleStateChange", "DockPositionStateChange"}));

    // The close box hides the pane and says so.
    driver_->ClickWindow(made.CloseBox());
    VARIANT_BOOL visible = VARIANT_TRUE;
    pane->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    EXPECT_FALSE(IsWindowVisible(made.Frame()));
    EXPECT_EQ(made.Raised().back(), "VisibleStateChange");
    EXPECT_EQ(Width(ScreenRect(host_->Active()->Desk())), Width(deskBefore));

    // Deleted: deactivated, closed and let go, as a container does it.
    ASSERT_EQ(pane->Delete(), S_OK);
    const std::vector<std::string> tail(Control().calls.end() - 3, Control().calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"InPlaceDeactivate", "Close", "SetClientSite null"}));
    EXPECT_FALSE(made.InPlaceActive());
    EXPECT_EQ(pane->put_Visible(VARIANT_TRUE), E_UNEXPECTED);
}

TEST_F(TaskPaneTest, ThePaneAnswersLateBoundAndTheFactoryRefusesAWindowItDoesNotKnow) {
    ComPtr<TaskPaneFactory> factory;
    ComPtr<office::CustomTaskPane> pane = MakePane(factory);
    ASSERT_TRUE(pane);
    // Late-bound: through the bridge as the add-in reaches it.
    DISPPARAMS none{};
    UniqueVariant title;
    ASSERT_EQ(pane->Invoke(office::kCtpTitle, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                           title.Receive(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(std::wstring(V_BSTR(&title.Get())), L"Data");
    UniqueVariant control;
    ASSERT_EQ(pane->Invoke(office::kCtpContentControl, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                           control.Receive(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(V_VT(&control.Get()), VT_DISPATCH);
    // A window that is no Excel window of the host.
    ComPtr<IDispatch> application(addin_->Application());
    VARIANT parent;
    VariantInit(&parent);
    V_VT(&parent) = VT_DISPATCH;
    V_DISPATCH(&parent) = application.Get();
    UniqueBstr progId(SysAllocString(L"Test.Control"));
    ComPtr<office::CustomTaskPane> refused;
    EXPECT_EQ(factory->CreateCTP(progId.Get(), progId.Get(), parent, refused.Receive()),
              E_INVALIDARG);
    factory->Shutdown();
}

TEST_F(TaskPaneTest, ClosingTheMainWindowTakesThePaneAndItsControlDown) {
    ComPtr<TaskPaneFactory> factory;
    ComPtr<office::CustomTaskPane> pane = MakePane(factory);
    ASSERT_TRUE(pane);
    TaskPane* made = factory->Panes().at(0);
    DestroyWindow(host_->Active()->Main());
    driver_->Pump(50);
    EXPECT_TRUE(made->Deleted());
    EXPECT_EQ(Control().calls.back(), "SetClientSite null");
}

// ---- the Data Pane of the real add-in, with the stand-in control ----

TEST_F(TaskPaneTest, TheRibbonToggleShowsThePaneFilledWithTheSelectedRow) {
    LoadAddin();
    driver_->Select(u"B3");
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    driver_->Pump(100);
    ASSERT_EQ(progIds_, (std::vector<std::wstring>{L"Cellpeek.CellpeekCtrl"}));
    ASSERT_EQ(host_->TaskPanes()->Panes().size(), 1u);
    TaskPane& pane = *host_->TaskPanes()->Panes()[0];
    EXPECT_EQ(pane.Title(), L"Data");
    EXPECT_TRUE(IsWindowVisible(pane.Frame()));
    EXPECT_TRUE(pane.InPlaceActive());
    EXPECT_TRUE(Pressed(L"Veltrum_DataShowPane"));
    EXPECT_TRUE(Control().HasSink());
    EXPECT_EQ(Control().current, "$B$3");
    EXPECT_FALSE(Control().items.empty());

    // Another cell: its row is listed and it is marked.
    driver_->Select(u"C5");
    driver_->Pump(50);
    EXPECT_EQ(Control().current, "$C$5");
    ASSERT_FALSE(Control().items.empty());
    EXPECT_EQ(Control().items.front().substr(0, 5), "$A$5|");

    // The row buttons move Excel's selection a row up and down.
    Control().Raise(1);  // PrevLineClicked
    driver_->Pump(50);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$C$4");
    EXPECT_EQ(Control().current, "$C$4");
    Control().Raise(2);  // NextLineClicked
    Control().Raise(2);
    driver_->Pump(50);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$C$6");

    // A clicked item selects its cell; the pane is not filled again for it.
    const int clears = Control().clears;
    Control().Raise(4, {L"$A$6"});  // CurrentChanged
    driver_->Pump(50);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$A$6");
    EXPECT_EQ(Control().clears, clears);

    // The pane's close box: the toggle unchecks, the stored setting stays on.
    driver_->ClickWindow(pane.CloseBox());
    driver_->Pump(50);
    EXPECT_FALSE(IsWindowVisible(pane.Frame()));
    EXPECT_FALSE(Pressed(L"Veltrum_DataShowPane"));
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    EXPECT_EQ(
        RegGetValueW(HKEY_CURRENT_USER,
                     (std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\Toolbar").c_str(),
                     L"ShowDataShowPane", RRF_RT_REG_DWORD, nullptr, &stored, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(stored, 1u);

    // The toggle shows the same pane again.
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    driver_->Pump(50);
    EXPECT_TRUE(IsWindowVisible(pane.Frame()));
    EXPECT_EQ(progIds_.size(), 1u);

    // Docked elsewhere by the user: the place is kept for the next pane.
    ComPtr<office::CustomTaskPane> face(static_cast<office::CustomTaskPane*>(&pane));
    ASSERT_EQ(face->put_DockPosition(office::kDockLeft), S_OK);
    driver_->Pump(50);
    DWORD dock = 99;
    size = sizeof(dock);
    EXPECT_EQ(RegGetValueW(
                  HKEY_CURRENT_USER,
                  (std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\TaskPane").c_str(),
                  L"ID_DataShowPane", RRF_RT_REG_DWORD, nullptr, &dock, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(dock, static_cast<DWORD>(office::kDockLeft));
    EXPECT_EQ(ScreenRect(pane.Frame()).right, ScreenRect(host_->Active()->Desk()).left);
}

TEST_F(TaskPaneTest, ASecondMainWindowHasItsOwnPane) {
    LoadAddin();
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    driver_->Pump(50);
    ExcelWindows* first = host_->Active();
    ExcelWindows* second = host_->NewWindow();
    ASSERT_NE(second, nullptr);
    driver_->Pump(100);
    ASSERT_EQ(host_->Active(), second);
    // The new window starts as the settings say: with its own pane.
    ASSERT_EQ(host_->TaskPanes()->Panes().size(), 2u);
    TaskPane& a = *host_->TaskPanes()->Panes()[0];
    TaskPane& b = *host_->TaskPanes()->Panes()[1];
    EXPECT_EQ(GetParent(a.Frame()), first->Main());
    EXPECT_EQ(GetParent(b.Frame()), second->Main());
    driver_->Select(u"D7");
    driver_->Pump(50);
    EXPECT_EQ(Control(1).current, "$D$7");
    EXPECT_NE(Control(0).current, "$D$7");
    // Closing the second window's pane leaves the first one's.
    driver_->ClickWindow(b.CloseBox());
    driver_->Pump(50);
    EXPECT_FALSE(IsWindowVisible(b.Frame()));
    EXPECT_TRUE(IsWindowVisible(a.Frame()));
    EXPECT_FALSE(Pressed(L"Veltrum_DataShowPane"));
}

// ---- the real control ----

using DllInstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);

// Cellpeek.dll beside the test, registered or unregistered for the user as its DllInstall does.
HRESULT InstallCellpeek(bool install) {
    gridmate::win::UniqueLibrary module(LoadLibraryW(ModuleBesideTest(L"Cellpeek.dll").c_str()));
    auto entry = module ? reinterpret_cast<DllInstallFunction>(reinterpret_cast<void (*)()>(
                              GetProcAddress(module.Get(), "DllInstall")))
                        : nullptr;
    return entry != nullptr ? entry(install ? TRUE : FALSE, L"user") : E_NOTIMPL;
}

// The row buttons of Cellpeek's data view.
constexpr int kPreviousLineButton = 210;
constexpr int kNextLineButton = 211;

HWND ChildWithId(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(window) == s->id) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Visible children of a class, top first.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* name;
        std::vector<HWND> found;
    } search{className, {}};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (_wcsicmp(name, s->name) == 0 && IsWindowVisible(window)) {
                s->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::sort(search.found.begin(), search.found.end(),
              [](HWND a, HWND b) { return ScreenRect(a).top < ScreenRect(b).top; });
    return search.found;
}

TEST_F(TaskPaneTest, AnUnregisteredCellpeekIsRegisteredByTheFirstToggleAndShownInPlace) {
    if (InstallCellpeek(false) == E_NOTIMPL) {
        GTEST_SKIP() << "Cellpeek.dll cannot register itself for the user yet";
    }
    EXPECT_TRUE(gridmate::testing::RegistryLines(HKEY_CURRENT_USER,
                                                 L"Software\\Classes\\Cellpeek.CellpeekCtrl")
                    .empty());
    const std::set<std::wstring> before =
        gridmate::testing::RegistryLines(HKEY_CURRENT_USER, L"Software\\Classes");
    ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), L"Veltrum.Excel.Connect"), S_OK);
    driver_->Pump(200);
    driver_->Select(u"B3");
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    driver_->Pump(300);
    // Registered once, and the pane made at once with the control created by its ProgID.
    EXPECT_FALSE(gridmate::testing::RegistryLines(HKEY_CURRENT_USER,
                                                  L"Software\\Classes\\Cellpeek.CellpeekCtrl")
                     .empty());
    ASSERT_EQ(host_->TaskPanes()->Panes().size(), 1u);
    TaskPane& pane = *host_->TaskPanes()->Panes()[0];
    EXPECT_TRUE(IsWindowVisible(pane.Frame()));
    EXPECT_TRUE(pane.InPlaceActive());
    ASSERT_NE(pane.ControlWindow(), nullptr);
    RECT site{};
    GetClientRect(pane.Site(), &site);
    EXPECT_EQ(Width(ScreenRect(pane.ControlWindow())), site.right);
    EXPECT_EQ(Height(ScreenRect(pane.ControlWindow())), site.bottom);
    EXPECT_TRUE(Pressed(L"Veltrum_DataShowPane"));
    // Showing the pane leaves the keyboard with the grid.
    EXPECT_FALSE(IsChild(pane.Frame(), GetFocus()));
    // The control's row buttons step Excel's selection; clicking into an item selects its cell.
    driver_->Select(u"C5");
    driver_->Pump(300);
    driver_->ClickWindow(ChildWithId(pane.ControlWindow(), kPreviousLineButton));
    driver_->Pump(200);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$C$4");
    driver_->ClickWindow(ChildWithId(pane.ControlWindow(), kNextLineButton));
    driver_->ClickWindow(ChildWithId(pane.ControlWindow(), kNextLineButton));
    driver_->Pump(300);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$C$6");
    const std::vector<HWND> values = ChildrenOfClass(pane.ControlWindow(), L"Scintilla");
    ASSERT_FALSE(values.empty());
    driver_->ClickWindow(values.front());  // the first item of row 6: A6
    driver_->Pump(300);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$A$6");
    // The pane follows the size the user gives it.
    ComPtr<office::CustomTaskPane> face(static_cast<office::CustomTaskPane*>(&pane));
    ASSERT_EQ(face->put_Height(240), S_OK);
    driver_->Pump(100);
    GetClientRect(pane.Site(), &site);
    EXPECT_EQ(Height(ScreenRect(pane.ControlWindow())), site.bottom);

    host_->UnloadAddin();
    driver_->Pump(100);
    EXPECT_EQ(InstallCellpeek(false), S_OK);
    EXPECT_EQ(gridmate::testing::RegistryLines(HKEY_CURRENT_USER, L"Software\\Classes"), before);
}

// Not a check: pictures of the Data Pane beside the grid for docs/images, taken when
// GM_PANE_SHOTS names a folder (Windows path) to write BMP files into: a row of formulas and a row
// of values. Run it inside a Wine virtual desktop (`wine explorer /desktop=shot,1280x1024
// xlsim_task_pane_test.exe --gtest_filter=*Screenshots*`) so that Wine draws the title bar.
TEST_F(TaskPaneTest, Screenshots) {
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"GM_PANE_SHOTS", folder, MAX_PATH) == 0) {
        GTEST_SKIP() << "GM_PANE_SHOTS is not set";
    }
    const std::wstring out = std::wstring(folder) + L"\\";
    // Docked at the right, as a user who moved it there.
    HKEY key = nullptr;
    const std::wstring path = std::wstring(gridmate::testing::kGridmateSettingsKey) + L"\\TaskPane";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD right = office::kDockRight;
    RegSetValueExW(key, L"ID_DataShowPane", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&right),
                   sizeof(right));
    RegCloseKey(key);
    InstallCellpeek(false);
    ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), L"Veltrum.Excel.Connect"), S_OK);
    driver_->Pump(200);
    HWND main = host_->Active()->Main();
    driver_->Select(u"F4");
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    driver_->Pump(600);
    EXPECT_TRUE(HostDriver::CaptureWindow(main).SaveBmp(out + L"data-pane-formula.bmp"));
    ASSERT_TRUE(driver_->ClickTab(u"Dates"));
    driver_->Select(u"C3");
    driver_->Pump(600);
    EXPECT_TRUE(HostDriver::CaptureWindow(main).SaveBmp(out + L"data-pane-value.bmp"));
    host_->UnloadAddin();
    driver_->Pump(100);
    InstallCellpeek(false);
}

}  // namespace
}  // namespace xlsim::host
