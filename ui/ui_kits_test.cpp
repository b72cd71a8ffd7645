// The label and colour button kits under Wine, on controls made in a plain window: what they
// paint (read through WM_PRINTCLIENT), what the colour button's menu offers and what choosing
// from it does, and the notification its parent hears.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/colour_button.h"
#include "ui/label.h"

namespace gridmate::ui {
namespace {

constexpr int kButtonId = 101;
constexpr int kLabelId = 102;

// WM_COMMAND notifications the parent heard: (id, code).
std::vector<std::pair<int, int>>& Heard() {
    static std::vector<std::pair<int, int>> heard;
    return heard;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        Heard().emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The pixels a control paints, 0x00BBGGRR as COLORREF.
class Picture {
  public:
    explicit Picture(HWND control) {
        RECT rect{};
        GetClientRect(control, &rect);
        width_ = rect.right;
        height_ = rect.bottom;
        const HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width_, height_);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_ = 0;
    int height_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

class KitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW type{};
        type.lpfnWndProc = &ParentProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"GmKitsTestParent";
        RegisterClassW(&type);
        parent_ = CreateWindowExW(0, L"GmKitsTestParent", L"kits", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        button_ = CreateWindowExW(0, L"BUTTON", L"Colour", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  10, 10, 120, 24, parent_, reinterpret_cast<HMENU>(kButtonId),
                                  GetModuleHandleW(nullptr), nullptr);
        label_ = CreateWindowExW(0, L"STATIC", L"  Title", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 50,
                                 300, 28, parent_, reinterpret_cast<HMENU>(kLabelId),
                                 GetModuleHandleW(nullptr), nullptr);
        Heard().clear();
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND parent_ = nullptr;
    HWND button_ = nullptr;
    HWND label_ = nullptr;
};

bool Near(COLORREF a, COLORREF b) {
    const auto close = [](int x, int y) { return x - y <= 8 && y - x <= 8; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
           close(GetBValue(a), GetBValue(b));
}

TEST_F(KitsTest, TheColourButtonShowsItsColourAsASwatch) {
    CColourButton button;
    ASSERT_TRUE(button.Attach(button_));
    EXPECT_EQ(GetWindowLongPtrW(button_, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    button.SetColour(RGB(0, 0, 255));
    EXPECT_EQ(button.Colour(), RGB(0, 0, 255));
    const Picture picture(button_);
    // The middle of the swatch (left of the arrow).
    EXPECT_EQ(picture.At(picture.Width() / 3, picture.Height() / 2), RGB(0, 0, 255));
    button.SetColour(RGB(255, 128, 0));
    const Picture again(button_);
    EXPECT_EQ(again.At(again.Width() / 3, again.Height() / 2), RGB(255, 128, 0));
}

TEST_F(KitsTest, TheColourButtonsMenuOffersTheAutomaticEntryAndTheColourDialog) {
    CColourButton button;
    ASSERT_TRUE(button.Attach(button_));
    {
        const HMENU menu = button.BuildMenu();
        EXPECT_EQ(GetMenuItemCount(menu), 1);  // only "More Colors..." without an automatic entry
        EXPECT_EQ(GetMenuItemID(menu, 0), CColourButton::kMoreColoursCommand);
        DestroyMenu(menu);
    }
    button.EnableAutomatic(L"Default", RGB(0, 255, 0));
    button.SetMoreColoursLabel(L"&More Colors...");
    button.SetColour(RGB(0, 255, 0));
    const HMENU menu = button.BuildMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 3);  // Default, a separator, More Colors...
    wchar_t text[64] = {};
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Default");
    EXPECT_EQ(GetMenuItemID(menu, 0), CColourButton::kAutomaticCommand);
    // The automatic entry is checked while the colour is the automatic one.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    GetMenuStringW(menu, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&More Colors...");
    DestroyMenu(menu);
}

TEST_F(KitsTest, ChoosingFromTheMenuSetsTheColourAndTellsTheParent) {
    CColourButton button;
    ASSERT_TRUE(button.Attach(button_));
    button.EnableAutomatic(L"Default", RGB(0, 255, 0));
    std::optional<COLORREF> answer = RGB(10, 20, 30);
    COLORREF offered = 0;
    button.SetChooser([&](HWND, COLORREF current) {
        offered = current;
        return answer;
    });
    button.SetColour(RGB(1, 2, 3));

    ASSERT_TRUE(button.RunCommand(CColourButton::kMoreColoursCommand));
    EXPECT_EQ(offered, RGB(1, 2, 3));  // the dialog starts from the colour shown
    EXPECT_EQ(button.Colour(), RGB(10, 20, 30));
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0],
              std::make_pair(kButtonId, static_cast<int>(CColourButton::kColourChanged)));

    // The user gives up in the dialog: nothing changes, nobody is told.
    answer = std::nullopt;
    ASSERT_TRUE(button.RunCommand(CColourButton::kMoreColoursCommand));
    EXPECT_EQ(button.Colour(), RGB(10, 20, 30));
    EXPECT_EQ(Heard().size(), 1u);

    ASSERT_TRUE(button.RunCommand(CColourButton::kAutomaticCommand));
    EXPECT_EQ(button.Colour(), RGB(0, 255, 0));
    EXPECT_EQ(Heard().size(), 2u);

    // Nothing chosen (the menu closed) does nothing.
    EXPECT_FALSE(button.RunCommand(0));
    EXPECT_EQ(Heard().size(), 2u);
}

TEST_F(KitsTest, TheLabelPaintsItsGradientAndItsText) {
    CLabel label;
    ASSERT_TRUE(label.Attach(label_));
    label.SetTextColour(RGB(255, 255, 255));
    label.SetGradient(RGB(100, 100, 100), RGB(200, 200, 200));
    label.SetBold(true);
    label.SetFontSize(14);
    EXPECT_TRUE(label.Bold());
    EXPECT_EQ(label.FontSize(), 14);

    const Picture picture(label_);
    // The gradient runs from the left edge to the right one, under no text at the corners.
    EXPECT_TRUE(Near(picture.At(0, 0), RGB(100, 100, 100)));
    EXPECT_TRUE(Near(picture.At(picture.Width() - 1, 0), RGB(200, 200, 200)));
    EXPECT_TRUE(Near(picture.At(picture.Width() / 2, 0), RGB(150, 150, 150)));
    // Some white text is drawn on the left, after the two leading spaces.
    int white = 0;
    for (int x = 0; x < picture.Width() / 3; ++x) {
        for (int y = 0; y < picture.Height(); ++y) {
            white += picture.At(x, y) == RGB(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 10);

    // A new text is painted without further ado.
    SetWindowTextW(label_, L"");
    const Picture empty(label_);
    int whiteAfter = 0;
    for (int x = 0; x < empty.Width() / 3; ++x) {
        for (int y = 0; y < empty.Height(); ++y) {
            whiteAfter += empty.At(x, y) == RGB(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_EQ(whiteAfter, 0);
}

TEST_F(KitsTest, ALinkLabelCallsBackOnClick) {
    CLabel label;
    ASSERT_TRUE(label.Attach(label_));
    int clicks = 0;
    label.SetLink([&] { ++clicks; });
    EXPECT_TRUE(label.IsLink());
    // A link takes the mouse that a plain static lets through.
    EXPECT_EQ(SendMessageW(label_, WM_NCHITTEST, 0, MAKELPARAM(20, 60)), HTCLIENT);
    SendMessageW(label_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
    label.SetLink(nullptr);
    SendMessageW(label_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace gridmate::ui
