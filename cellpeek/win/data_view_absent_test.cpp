// Without the Scintilla library the data view still lists the titles, without value areas.
#include <windows.h>

#include <gtest/gtest.h>

#include "cellpeek/win/cellpeek_ctrl.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "shared/win/scintilla_library.h"
#include "testing/win/message_pump.h"
#include "testing/win/ole_test_site.h"

namespace {

using gridmate::cellpeek::CCellpeekCtrl;
using gridmate::testing_ole::TestSite;
using gridmate::win::ComPtr;
using gridmate::win::MakeComObject;

// The process's one attempt to load the editor library has failed, so each row keeps a text-area
// object that has no editor and a hidden window. The row's label is still shown, and the labels
// are stacked top to bottom.
TEST(DataViewWithoutScintilla, ShowsTitlesWithoutValueAreas) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // The one try of the process finds nothing.
    EXPECT_FALSE(gridmate::win::ScintillaLibrary::LoadPath(L""));
    const HWND host = CreateWindowExW(0, L"Static", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      500, 400, nullptr, nullptr, nullptr, nullptr);
    const RECT place{0, 0, 400, 300};
    ComPtr<CCellpeekCtrl> control = MakeComObject<CCellpeekCtrl>();
    auto site = MakeComObject<TestSite>(host, place);
    ASSERT_EQ(control->SetClientSite(static_cast<IOleClientSite*>(site.Get())), S_OK);
    ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                              static_cast<IOleClientSite*>(site.Get()), 0, host, &place),
              S_OK);
    auto& list = control->View()->List();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"12");
    list.AddDataItem(L"A1", L"Price", value, L"=6*2", false);
    list.AddDataItem(L"B1", L"Total", value, L"", false);
    VariantClear(&value);
    // Layout is delayed, so messages are pumped for longer than one layout period before the rows
    // are checked.
    gridmate::testing::PumpMessages(350);

    ASSERT_EQ(list.Rows().size(), 2u);
    int lastBottom = -1;
    for (const auto& row : list.Rows()) {
        const gridmate::win::CEAScintillaCtrl* text = row->Text();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->HasEditor());
        EXPECT_TRUE(IsWindowVisible(row->Label()));
        EXPECT_FALSE(IsWindowVisible(text->Handle()));
        RECT rect{};
        GetWindowRect(row->Label(), &rect);
        EXPECT_GT(rect.bottom - rect.top, 0);
        // Comparing with lastBottom - 1 means top >= lastBottom, so a label may start exactly
        // where the previous one ends. The starting value of -1 accepts any top for the first row.
        EXPECT_GT(rect.top, lastBottom - 1);
        lastBottom = rect.bottom;
    }
    // Tears down in the reverse order of setup: close the control, drop its site, destroy the
    // host, then end OLE.
    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
    DestroyWindow(host);
    OleUninitialize();
}

}  // namespace
