// The About box of the real Gridmate.dll, opened through the simulated host the way a user opens
// it: the ribbon's About button, clicked while a main window of Excel's classes is in front. The
// keyboard reaches the box through the add-in's get-message hook, as inside Excel, whose message
// loop knows nothing of our windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testing/win/message_pump.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/simulated_host.h"

namespace xlsim::host {
namespace {

using gridmate::testing::PumpMessages;

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr wchar_t kCaption[] = L"About Veltrum";
constexpr int kPicture = 1010;
constexpr int kLink = 1001;

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    const int length = GetWindowTextW(window, text, 256);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

BOOL CALLBACK CollectAboutBox(HWND window, LPARAM found) {
    if (TextOf(window) == kCaption) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

// The About boxes of this thread, visible or not.
std::vector<HWND> AboutBoxes() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &CollectAboutBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM texts) {
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(TextOf(window));
    return TRUE;
}

class AboutBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        Workbook& book = excel_.AddWorkbook(u"Book1.xlsx");
        book.AddSheet(u"Sheet1");
        window_ = ExcelWindows::Create(L"Book1.xlsx - xlsim", true);
        ASSERT_TRUE(window_);
        book.window.hwnd =
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window_->Main()));
        host_ = std::make_unique<SimulatedHost>(excel_);
        ASSERT_EQ(host_->LoadModule(ModuleBesideTest(L"Gridmate.dll")), S_OK);
        ASSERT_EQ(host_->Register(), S_OK);
        ASSERT_EQ(host_->CreateAddin(kProgId), S_OK);
        ASSERT_EQ(host_->Connect(), S_OK);
        std::wstring document;
        ASSERT_EQ(host_->GetCustomUi(document), S_OK);
        ASSERT_EQ(host_->LoadRibbon(), S_OK);
        window_->Activate();
    }
    void TearDown() override {
        for (HWND box : AboutBoxes()) {
            DestroyWindow(box);
        }
        host_->ReleaseAddin();
        EXPECT_EQ(host_->Unregister(), S_OK);
        host_.reset();
        window_.reset();
        CoUninitialize();
    }

    HRESULT ClickAbout() {
        const HRESULT hr = host_->InvokeControlCallback(L"Veltrum_About", L"onAction", nullptr);
        PumpMessages(50);
        return hr;
    }
    // A key pressed while the focus is in one of our windows, as Excel's loop would get it.
    static void Press(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PumpMessages(50);
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    std::unique_ptr<ExcelWindows> window_;
    std::unique_ptr<SimulatedHost> host_;
};

TEST_F(AboutBoxTest, TheAboutButtonOpensTheBoxAtItsTemplateSizeWithThePicture) {
    ASSERT_EQ(ClickAbout(), S_OK);
    const std::vector<HWND> boxes = AboutBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const HWND box = boxes.front();
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(GetWindow(box, GW_OWNER), window_->Main());

    RECT units{0, 0, 311, 102};
    MapDialogRect(box, &units);
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);

    // The picture, drawn for the window's DPI.
    const auto picture = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(box, kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(picture, nullptr);
    BITMAP bitmap = {};
    ASSERT_NE(GetObjectW(picture, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, MulDiv(128, static_cast<int>(GetDpiForWindow(box)), 96));
    EXPECT_NE(SendMessageW(box, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(box, WM_GETICON, ICON_SMALL, 0), 0);

    // The texts, with the version of the build.
    std::vector<std::wstring> texts;
    EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Veltrum Excel Add-in"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), GM_TEST_PROJECT_VERSION), texts.end());
    wchar_t linkClass[32] = {};
    GetClassNameW(GetDlgItem(box, kLink), linkClass, 32);
    EXPECT_STREQ(linkClass, L"SysLink");

    // OK closes the box; the module keeps no window, and once the add-in is let go nothing of it
    // is in use.
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(AboutBoxes().empty());
    ASSERT_EQ(host_->Disconnect(), S_OK);
    host_->ReleaseAddin();
    EXPECT_EQ(host_->CanUnloadNow(), S_OK);
}

TEST_F(AboutBoxTest, MovedToAMonitorOfAnotherDpiTheBoxRedrawsItsPicture) {
    ASSERT_EQ(ClickAbout(), S_OK);
    const HWND box = AboutBoxes().front();
    RECT window{};
    GetWindowRect(box, &window);
    const int dpi = static_cast<int>(GetDpiForWindow(box));
    // What the system sends a per-monitor aware window that moves to a monitor of 1.5 times the
    // DPI: the new DPI and the rectangle it suggests.
    RECT suggested{window.left, window.top, window.left + MulDiv(window.right - window.left, 3, 2),
                   window.top + MulDiv(window.bottom - window.top, 3, 2)};
    SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(dpi * 3 / 2, dpi * 3 / 2),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT moved{};
    GetWindowRect(box, &moved);
    EXPECT_TRUE(EqualRect(&moved, &suggested));
    const auto picture = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(box, kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bitmap = {};
    ASSERT_NE(GetObjectW(picture, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, MulDiv(128, dpi * 3 / 2, 96));
    // OK keeps its corner.
    RECT client{};
    GetClientRect(box, &client);
    RECT ok{};
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_LT(client.right - ok.right, MulDiv(12, dpi * 3 / 2, 96));
    EXPECT_LT(client.bottom - ok.bottom, MulDiv(12, dpi * 3 / 2, 96));
}

TEST_F(AboutBoxTest, AnOpenBoxKeepsTheModuleLoadedUntilItCloses) {
    ASSERT_EQ(ClickAbout(), S_OK);
    ASSERT_EQ(AboutBoxes().size(), 1u);
    ASSERT_EQ(host_->Disconnect(), S_OK);
    host_->ReleaseAddin();
    // The box is still open and runs the module's code.
    EXPECT_EQ(host_->CanUnloadNow(), S_FALSE);
    SendMessageW(GetDlgItem(AboutBoxes().front(), IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(host_->CanUnloadNow(), S_OK);
}

TEST_F(AboutBoxTest, TwoClicksOpenTwoBoxesAndTheKeyboardWorksInEach) {
    ASSERT_EQ(ClickAbout(), S_OK);
    ASSERT_EQ(ClickAbout(), S_OK);
    const std::vector<HWND> boxes = AboutBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0], boxes[1]);

    for (HWND box : boxes) {
        SetForegroundWindow(box);
        SetFocus(GetDlgItem(box, IDOK));
        // Tab goes from OK to the link, Esc closes the box: through the hook, since the
        // test's loop (like Excel's) never asks a dialog about its keys.
        Press(VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(box, kLink));
        Press(VK_ESCAPE);
        EXPECT_FALSE(IsWindow(box));
    }
    EXPECT_TRUE(AboutBoxes().empty());
}

}  // namespace
}  // namespace xlsim::host
