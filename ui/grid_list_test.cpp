// The grid-list kit on a list view of a plain window: the stored column layouts, the header check
// box and in-place editing.
#include "ui/grid_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"

namespace gridmate::ui {
namespace {

TEST(GridListLayoutTest, IntegerListsReadBackAndBadOnesAreNone) {
    EXPECT_EQ(FormatIntegerList({24, 60, 5}), L"24,60,5");
    EXPECT_EQ(ParseIntegerList(L"24,60,5"), (std::vector<int>{24, 60, 5}));
    EXPECT_EQ(ParseIntegerList(L""), std::vector<int>{});
    for (const wchar_t* bad : {L"1,,2", L"1,", L",1", L"-1", L"1 ,2", L"x", L"12345678"}) {
        EXPECT_FALSE(ParseIntegerList(bad).has_value()) << bad;
    }
}

TEST(GridListLayoutTest, AStoredLayoutMustNameEveryColumnOnce) {
    ScopedSettingsBackend backend(std::make_shared<CMemorySettingsBackend>());
    CSettingsStore& store = CSettingsStore::Instance();
    const CViewConfigSection config(L"Grid");
    config.Save(CViewConfigSection::kSpecialProfile, {{24, 80, 60}, {0, 2, 1}});
    EXPECT_EQ(store.GetString(u"Grid\\Special_Widths", u""), u"24,80,60");
    const auto loaded = config.Load(CViewConfigSection::kSpecialProfile, 3);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->order, (std::vector<int>{0, 2, 1}));
    EXPECT_FALSE(config.Load(CViewConfigSection::kSpecialProfile, 4).has_value());
    EXPECT_FALSE(config.Load(CViewConfigSection::kDefaultProfile, 3).has_value());
    store.SetString(u"Grid\\Special_Order", u"0,1,1");
    EXPECT_FALSE(config.Load(CViewConfigSection::kSpecialProfile, 3).has_value());
}

class GridListTest : public ::testing::Test {
  protected:
    GridListTest() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 400,
                                300, parent_, nullptr, nullptr, nullptr);
        grid_.Attach(list_, {.checkBoxes = true, .headerCheckBox = true});
        grid_.AddColumn({.title = L"", .width = 24, .fixedWidth = true});
        grid_.AddColumn({.title = L"Name", .width = 60, .editable = true});
        grid_.AddColumn({.title = L"Rule", .width = 60});
    }
    ~GridListTest() override { DestroyWindow(parent_); }

    ScopedSettingsBackend backend_{std::make_shared<CMemorySettingsBackend>()};
    HWND parent_ = nullptr;
    HWND list_ = nullptr;
    CGridListCtrlEx grid_;
};

TEST_F(GridListTest, TheHeaderBoxIsSetWhenNoRowIsUncheckedAndAClickChecksOrClearsAll) {
    grid_.UpdateHeaderCheck();
    EXPECT_TRUE(grid_.HeaderChecked());  // an empty list
    grid_.InsertRow(0, {L"", L"a", L"1"});
    grid_.InsertRow(1, {L"", L"b", L"2"});
    grid_.UpdateHeaderCheck();
    EXPECT_FALSE(grid_.HeaderChecked());
    grid_.SetChecked(0, true);
    grid_.UpdateHeaderCheck();
    EXPECT_FALSE(grid_.HeaderChecked());
    bool heard = false;
    grid_.onHeaderCheck = [&](bool checked) { heard = checked; };
    NMLISTVIEW click{};
    click.hdr = {list_, 0, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 0;
    grid_.OnNotify(click.hdr);
    EXPECT_TRUE(heard);
    EXPECT_EQ(grid_.CheckedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(grid_.HeaderChecked());
    grid_.OnNotify(click.hdr);
    EXPECT_TRUE(grid_.CheckedRows().empty());
}

TEST_F(GridListTest, AnEditInPlaceKeepsOrDropsItsText) {
    grid_.InsertRow(0, {L"", L"old", L"r"});
    std::wstring edited;
    grid_.onEdited = [&](int row, int column, const std::wstring& text) {
        edited = std::to_wstring(row) + L":" + std::to_wstring(column) + L"=" + text;
    };
    EXPECT_FALSE(grid_.BeginEdit(0, 2));  // not editable
    ASSERT_TRUE(grid_.BeginEdit(0, 1));
    SetWindowTextW(grid_.Editor(), L"new");
    SendMessageW(grid_.Editor(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(grid_.IsEditing());
    EXPECT_EQ(grid_.Text(0, 1), L"old");
    EXPECT_TRUE(edited.empty());
    ASSERT_TRUE(grid_.BeginEdit(0, 1));
    SetWindowTextW(grid_.Editor(), L"new");
    SendMessageW(grid_.Editor(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(grid_.Text(0, 1), L"new");
    EXPECT_EQ(edited, L"0:1=new");
}

TEST_F(GridListTest, TheLayoutTheUserLeftComesBackTheCheckColumnStaysInFront) {
    EXPECT_FALSE(grid_.LoadLayout(L"Rules"));
    ListView_SetColumnWidth(list_, 2, 120);
    int order[] = {0, 2, 1};
    ListView_SetColumnOrderArray(list_, 3, order);
    grid_.SaveLayout();
    CGridListCtrlEx other;
    const HWND second = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 400, 300,
                                        parent_, nullptr, nullptr, nullptr);
    other.Attach(second, {.checkBoxes = true});
    other.AddColumn({.title = L"", .width = 24, .fixedWidth = true});
    other.AddColumn({.title = L"Name", .width = 60});
    other.AddColumn({.title = L"Rule", .width = 60});
    EXPECT_TRUE(other.LoadLayout(L"Rules"));
    EXPECT_EQ(other.CurrentLayout(), (ColumnLayout{{24, 60, 120}, {0, 2, 1}}));
    // A layout that moved the check column is put right.
    other.ApplyLayout({{24, 60, 60}, {1, 0, 2}});
    EXPECT_EQ(other.CurrentLayout().order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace gridmate::ui
