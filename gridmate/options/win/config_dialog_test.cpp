// The Options window on its own under Wine, with the module's templates and a settings store in
// memory: its page in the page area, the page's first state and what Apply stores, the layout
// when the window grows and the placement it keeps, and Esc.
#include "gridmate/options/win/config_dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_options.h"
#include "gridmate/resources/resource_ids.h"
#include "testing/win/message_pump.h"

namespace gridmate::options {
namespace {

using testing::PumpMessages;

RECT RectIn(HWND parent, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class ConfigDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dialog_->OpenModeless(nullptr));
        PumpMessages(50);
    }
    void TearDown() override { Close(); }

    // As the user closes it, so that it keeps its placement.
    void Close() {
        if (dialog_ && Window() != nullptr) {
            DestroyWindow(Window());
        }
        dialog_.reset();
    }

    HWND Window() const { return dialog_->Handle(); }
    HWND Page() const {
        const ui::CDialog* page = dialog_->ShownPage();
        return page != nullptr ? page->Handle() : nullptr;
    }
    void Click(HWND parent, int id) {
        SendMessageW(GetDlgItem(parent, id), BM_CLICK, 0, 0);
        PumpMessages(20);
    }
    CSettingsStore& Store() { return CSettingsStore::Instance(); }

    ScopedSettingsBackend backend_{std::make_shared<CMemorySettingsBackend>()};
    std::unique_ptr<CConfigDialog> dialog_ = std::make_unique<CConfigDialog>();
};

TEST_F(ConfigDialogTest, TheHighlightPageFillsThePageAreaRightAfterTheTree) {
    ASSERT_EQ(dialog_->Pages().size(), 1u);
    const HWND page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(GetParent(page), Window());
    EXPECT_EQ(GetWindowLongPtrW(page, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_POPUP), WS_CHILD);
    EXPECT_EQ(GetWindow(GetDlgItem(Window(), IDC_OPTIONS_TREE), GW_HWNDNEXT), page);
    RECT area = RectIn(Window(), GetDlgItem(Window(), IDC_OPTIONS_PAGE_AREA));
    InflateRect(&area, -2, -2);
    const RECT placed = RectIn(Window(), page);
    EXPECT_TRUE(EqualRect(&area, &placed));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Window(), IDC_OPTIONS_PAGE_AREA)));
    wchar_t title[64] = {};
    GetDlgItemTextW(Window(), IDC_OPTIONS_TITLE, title, 64);
    EXPECT_STREQ(title, L"  Highlight Cell");
}

TEST_F(ConfigDialogTest, AFreshProfileShowsAllBandsGreenAtTwentyAndApplyStoresIt) {
    const HWND page = Page();
    for (int id : {IDC_HIGHLIGHT_UP, IDC_HIGHLIGHT_DOWN, IDC_HIGHLIGHT_LEFT, IDC_HIGHLIGHT_RIGHT}) {
        EXPECT_EQ(SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0), BST_CHECKED) << id;
    }
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_HIGHLIGHT_REVERSED), BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_HIGHLIGHT_OPACITY, TBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_HIGHLIGHT_OPACITY, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_HIGHLIGHT_OPACITY, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(Store().GetInt(settings_key::kHighlightOpacity, -1), -1);  // nothing stored yet

    Click(page, IDC_HIGHLIGHT_DOWN);
    Click(Window(), IDC_OPTIONS_APPLY);
    EXPECT_FALSE(Store().GetBool(settings_key::kHighlightDown, true));
    EXPECT_TRUE(Store().GetBool(settings_key::kHighlightUp, false));
    EXPECT_EQ(Store().GetInt(settings_key::kHighlightColor, 0), 65280);
    EXPECT_EQ(Store().GetInt(settings_key::kHighlightOpacity, 0), 20);
    EXPECT_TRUE(IsWindow(Window()));  // Apply leaves the window open
}

TEST_F(ConfigDialogTest, AnOpacityOutOfRangeIsShownAndStoredAtItsNearestEnd) {
    Close();
    dialog_ = std::make_unique<CConfigDialog>();
    Store().SetValue(settings_key::kHighlightOpacity, Variant(std::int32_t{250}));
    ASSERT_TRUE(dialog_->OpenModeless(nullptr));
    EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_HIGHLIGHT_OPACITY, TBM_GETPOS, 0, 0), 100);
    Click(Window(), IDC_OPTIONS_APPLY);
    EXPECT_EQ(Store().GetInt(settings_key::kHighlightOpacity, 0), 100);
}

TEST_F(ConfigDialogTest, GrowingStretchesTreeTitleAndPageAndKeepsTheButtonsInTheCorner) {
    const HWND window = Window();
    const auto rectOf = [&](int id) { return RectIn(window, GetDlgItem(window, id)); };
    const RECT tree = rectOf(IDC_OPTIONS_TREE);
    const RECT title = rectOf(IDC_OPTIONS_TITLE);
    const RECT ok = rectOf(IDOK);
    const RECT page = RectIn(window, Page());
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 100,
                 frame.bottom - frame.top + 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages(20);
    const RECT tree2 = rectOf(IDC_OPTIONS_TREE);
    const RECT title2 = rectOf(IDC_OPTIONS_TITLE);
    const RECT ok2 = rectOf(IDOK);
    const RECT page2 = RectIn(window, Page());
    EXPECT_EQ(tree2.right - tree2.left, tree.right - tree.left);
    EXPECT_EQ(tree2.bottom - tree2.top, tree.bottom - tree.top + 60);
    EXPECT_EQ(title2.right - title2.left, title.right - title.left + 100);
    EXPECT_EQ(title2.bottom - title2.top, title.bottom - title.top);
    EXPECT_EQ(ok2.left, ok.left + 100);
    EXPECT_EQ(ok2.top, ok.top + 60);
    EXPECT_EQ(page2.right - page2.left, page.right - page.left + 100);
    EXPECT_EQ(page2.bottom - page2.top, page.bottom - page.top + 60);

    // The next opening comes back at this size.
    GetWindowRect(window, &frame);
    Close();
    dialog_ = std::make_unique<CConfigDialog>();
    ASSERT_TRUE(dialog_->OpenModeless(nullptr));
    RECT again{};
    GetWindowRect(Window(), &again);
    EXPECT_TRUE(EqualRect(&frame, &again));
}

TEST_F(ConfigDialogTest, EscIsTakenOnlyForTheWindowAndItsControls) {
    const HWND tree = GetDlgItem(Window(), IDC_OPTIONS_TREE);
    const HWND up = GetDlgItem(Page(), IDC_HIGHLIGHT_UP);
    EXPECT_TRUE(dialog_->IsEscapeFor(tree, WM_KEYDOWN, VK_ESCAPE));
    EXPECT_TRUE(dialog_->IsEscapeFor(up, WM_KEYDOWN, VK_ESCAPE));
    EXPECT_TRUE(dialog_->IsEscapeFor(Window(), WM_KEYDOWN, VK_ESCAPE));
    EXPECT_FALSE(dialog_->IsEscapeFor(tree, WM_KEYUP, VK_ESCAPE));
    EXPECT_FALSE(dialog_->IsEscapeFor(tree, WM_KEYDOWN, VK_RETURN));
    EXPECT_FALSE(dialog_->IsEscapeFor(GetDesktopWindow(), WM_KEYDOWN, VK_ESCAPE));
}

}  // namespace
}  // namespace gridmate::options
