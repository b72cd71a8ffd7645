// The visible host with the real Gridmate.dll, driven as a user drives it: clicks on painted cells,
// the wheel, the ribbon strip, a tab renamed. What the add-in makes of it is read back from the
// painted screen, from xlsim and from the add-in's own answers to the ribbon.
#include "xlsim/win/visible_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/win/registry_restore.h"
#include "xlsim/sample_workbook.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/ribbon_strip.h"

namespace xlsim::host {
namespace {

namespace xl = gridmate::excel;
using gridmate::win::UniqueVariant;

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr std::uint32_t kSelectionBorder = 0x107C41;  // RGB(16, 124, 65) as 0x00RRGGBB
constexpr std::uint32_t kGridline = 0xDADCDD;         // RGB(218, 220, 221)
constexpr std::uint32_t kWhite = 0xFFFFFF;
// The screen's dpi a child run of this test expects (see GeometryAt144Dpi).
constexpr char kDpiVariable[] = "GM_VISIBLE_HOST_DPI";

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

class VisibleHostTest : public ::testing::Test {
  protected:
    VisibleHostTest() : book_(excel_.AddWorkbook(u"Sample.xlsx")) { FillSampleWorkbook(book_); }

    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        addin_ = std::make_unique<SimulatedHost>(excel_);
        host_ = std::make_unique<VisibleHost>(excel_, *addin_);
        ASSERT_NE(host_->OpenWindow(book_), nullptr);
        ASSERT_EQ(host_->LoadAddin(ModuleBesideTest(L"Gridmate.dll"), kProgId), S_OK);
        driver_ = std::make_unique<HostDriver>(*host_);
        driver_->Pump(200);
        ASSERT_EQ(GetForegroundWindow(), host_->Active()->Main());
        addin_->Events().Clear();
    }
    void TearDown() override {
        driver_.reset();
        host_->UnloadAddin();
        host_.reset();
        addin_.reset();
        CoUninitialize();
    }

    RibbonStrip& Strip() { return *host_->Active()->Ribbon(); }
    GridView& View() { return *host_->Active()->View(); }

    std::vector<std::wstring> HistoryLabels() {
        std::vector<std::wstring> labels;
        for (const RibbonStrip::Control& item : Strip().DynamicItems(L"Veltrun_History")) {
            labels.push_back(item.label);
        }
        return labels;
    }

    // The pixel of the screen at a point.
    static std::uint32_t PixelAt(POINT point) {
        return HostDriver::Capture(RECT{point.x, point.y, point.x + 1, point.y + 1}).At(0, 0);
    }

    // The screen rectangle of a cell as the add-in computes it from the object model: the range's
    // Left, Top, Width and Height in points through the active pane's PointsToScreenPixelsX/Y.
    RECT AddinCellRect(std::u16string_view address) {
        const gridmate::DispatchRef range = excel_.RangeObject(View().ActiveSheet(), address);
        const gridmate::DispatchRef pane =
            excel_.WindowObject(book_).Get(xl::window::kActivePane).Object();
        double left = 0, top = 0, width = 0, height = 0;
        EXPECT_TRUE(range.GetDouble(xl::range::kLeft, left) &&
                    range.GetDouble(xl::range::kTop, top) &&
                    range.GetDouble(xl::range::kWidth, width) &&
                    range.GetDouble(xl::range::kHeight, height));
        auto screen = [&](DispId member, double points) {
            const gridmate::Variant v =
                pane.Call(member, {gridmate::Variant(static_cast<std::int32_t>(points))}).value;
            return v.IsInt() ? v.AsInt() : static_cast<std::int32_t>(v.AsDouble());
        };
        const std::int32_t x = screen(xl::pane::kPointsToScreenPixelsX, left);
        const std::int32_t y = screen(xl::pane::kPointsToScreenPixelsY, top);
        return {x, y, screen(xl::pane::kPointsToScreenPixelsX, left + width),
                screen(xl::pane::kPointsToScreenPixelsY, top + height)};
    }

    // The same through a given pane of the window.
    RECT PaneCellRect(const gridmate::DispatchRef& pane, std::u16string_view address) {
        const gridmate::DispatchRef range = excel_.RangeObject(View().ActiveSheet(), address);
        double left = 0, top = 0, width = 0, height = 0;
        EXPECT_TRUE(range.GetDouble(xl::range::kLeft, left) &&
                    range.GetDouble(xl::range::kTop, top) &&
                    range.GetDouble(xl::range::kWidth, width) &&
                    range.GetDouble(xl::range::kHeight, height));
        auto screen = [&](DispId member, double points) {
            const gridmate::Variant v =
                pane.Call(member, {gridmate::Variant(static_cast<std::int32_t>(points))}).value;
            return v.IsInt() ? v.AsInt() : static_cast<std::int32_t>(v.AsDouble());
        };
        return {screen(xl::pane::kPointsToScreenPixelsX, left),
                screen(xl::pane::kPointsToScreenPixelsY, top),
                screen(xl::pane::kPointsToScreenPixelsX, left + width),
                screen(xl::pane::kPointsToScreenPixelsY, top + height)};
    }

    // Checks that the painted cell fills the rectangle exactly: white inside, its own gridlines
    // on its last column and row of pixels, the gridlines of its neighbours just outside.
    void ExpectPaintedCell(const RECT& cell) {
        const Screenshot shot =
            HostDriver::Capture(RECT{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1});
        ASSERT_EQ(shot.width, cell.right - cell.left + 2);
        const int midX = shot.width / 2;
        const int midY = shot.height / 2;
        // Left to right through the middle row, then top to bottom through the middle column.
        EXPECT_EQ(shot.At(0, midY), kGridline) << "left neighbour's gridline";
        EXPECT_EQ(shot.At(1, midY), kWhite) << "first column of the cell";
        EXPECT_EQ(shot.At(shot.width - 3, midY), kWhite) << "last column inside the cell";
        EXPECT_EQ(shot.At(shot.width - 2, midY), kGridline) << "the cell's own gridline";
        EXPECT_EQ(shot.At(midX, 0), kGridline) << "upper neighbour's gridline";
        EXPECT_EQ(shot.At(midX, 1), kWhite) << "first row of the cell";
        EXPECT_EQ(shot.At(midX, shot.height - 3), kWhite) << "last row inside the cell";
        EXPECT_EQ(shot.At(midX, shot.height - 2), kGridline) << "the cell's own gridline";
    }

    void ExpectGeometryMatchesPaint(int dpi) {
        HDC screen = GetDC(nullptr);
        const int actual = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(actual, dpi);
        ASSERT_EQ(View().Dpi(), dpi);
        // The add-in's highlight would lie over the cells whose pixels are read: off with it.
        ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_ShowHighLightCell"));
        driver_->Select(u"A1");
        driver_->Wheel(-1);  // scrolled, so the first visible row is not the first row
        driver_->Pump(100);
        // Default cells, a wider column (G) and cells after the wide column A.
        for (const char16_t* address : {u"C9", u"B12", u"G12", u"H20", u"K7"}) {
            SCOPED_TRACE(gridmate::U16ToAscii(address));
            const RECT addin = AddinCellRect(address);
            const auto cell = ParseReference(address)->areas.front();
            const RECT painted = driver_->CellScreenRect(cell.top, cell.left);
            EXPECT_EQ(addin.left, painted.left);
            EXPECT_EQ(addin.top, painted.top);
            EXPECT_EQ(addin.right, painted.right);
            EXPECT_EQ(addin.bottom, painted.bottom);
            ExpectPaintedCell(addin);
        }
    }

    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    std::unique_ptr<SimulatedHost> addin_;
    std::unique_ptr<VisibleHost> host_;
    std::unique_ptr<HostDriver> driver_;
};

// Frozen panes and the zoom, set through the object model: each pane is painted from its own
// first row and column, and every cell lies exactly where the pane that shows it maps it.
TEST_F(VisibleHostTest, FrozenPanesAndZoomArePaintedWhereThePanesMapThem) {
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_ShowHighLightCell"));  // nothing over the cells
    const gridmate::DispatchRef window = excel_.WindowObject(book_);
    // Below the sample's data: rows 17 to 20 and columns A to C freeze.
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, gridmate::Variant(17)).ok());
    driver_->Pump(150);
    driver_->Select(u"D21");
    ASSERT_TRUE(window.Put(xl::window::kFreezePanes, gridmate::Variant(true)).ok());
    ASSERT_EQ(window.Get(xl::window::kSplitRow).value, gridmate::Variant(4));
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, gridmate::Variant(40)).ok());
    for (const double zoom : {100.0, 150.0}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(window.Put(xl::window::kZoom, gridmate::Variant(zoom)).ok());
        driver_->Pump(150);
        const gridmate::DispatchRef panes = window.Get(xl::window::kPanes).Object();
        ASSERT_EQ(panes.Get(xl::collection::kCount).value, gridmate::Variant(4));
        // A cell of each pane: frozen rows and columns, and the part scrolled to row 40.
        const struct {
            std::int32_t pane;
            const char16_t* address;
        } cases[] = {{1, u"B18"}, {2, u"E18"}, {3, u"B42"}, {4, u"E42"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(gridmate::U16ToAscii(c.address));
            const gridmate::DispatchRef pane =
                panes.Get(xl::collection::kItem, {gridmate::Variant(c.pane)}).Object();
            const RECT addin = PaneCellRect(pane, c.address);
            const auto cell = ParseReference(c.address)->areas.front();
            const RECT painted = driver_->CellScreenRect(cell.top, cell.left);
            EXPECT_EQ(addin.left, painted.left);
            EXPECT_EQ(addin.top, painted.top);
            EXPECT_EQ(addin.right, painted.right);
            EXPECT_EQ(addin.bottom, painted.bottom);
            ExpectPaintedCell(addin);
        }
    }
    ASSERT_TRUE(window.Put(xl::window::kFreezePanes, gridmate::Variant(false)).ok());
    ASSERT_TRUE(window.Put(xl::window::kZoom, gridmate::Variant(100)).ok());
    driver_->Pump(150);
    const RECT b18 = driver_->CellScreenRect(18, 2);
    EXPECT_EQ(AddinCellRect(u"B18").left, b18.left);
    EXPECT_EQ(AddinCellRect(u"B18").top, b18.top);
}

TEST_F(VisibleHostTest, AClickOnACellIsExcelsSelectionChangeAndTheHistoryRecordsIt) {
    driver_->ClickCell(5, 3);  // C5
    EXPECT_EQ(addin_->Events().Count(xl::event::kSheetSelectionChange), 1u);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$C$5");
    driver_->Select(u"B3:C4,E6");  // a drag, then Ctrl+click
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3:$C$4,$E$6");
    // A drag is told when it starts and when the button is released.
    EXPECT_EQ(addin_->Events().Count(xl::event::kSheetSelectionChange), 4u);
    EXPECT_EQ(addin_->Events().Failures(), 0u);
    const std::vector<std::wstring> labels = HistoryLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), L"$B$3:$C$4,$E$6");
    EXPECT_EQ(labels.back(), L"$C$5 ( 1,610.00 )");
}

TEST_F(VisibleHostTest, PreviousOnTheStripMovesThePaintedSelectionBack) {
    driver_->Select(u"B3");
    driver_->Select(u"D6");
    const RECT b3 = driver_->CellScreenRect(3, 2);
    const RECT d6 = driver_->CellScreenRect(6, 4);
    // The active cell's border is on its first columns of pixels.
    EXPECT_EQ(PixelAt(POINT{d6.left, (d6.top + d6.bottom) / 2}), kSelectionBorder);
    EXPECT_NE(PixelAt(POINT{b3.left, (b3.top + b3.bottom) / 2}), kSelectionBorder);

    ASSERT_TRUE(Strip().Find(L"Veltrum_Previous")->enabled);
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_Previous"));
    driver_->Pump(100);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    EXPECT_EQ(PixelAt(POINT{b3.left, (b3.top + b3.bottom) / 2}), kSelectionBorder);
    EXPECT_NE(PixelAt(POINT{d6.left, (d6.top + d6.bottom) / 2}), kSelectionBorder);
    // The strip asked again after the add-in's InvalidateControl: Next is enabled now.
    EXPECT_TRUE(Strip().Find(L"Veltrum_Next")->enabled);
}

TEST_F(VisibleHostTest, TheWheelScrollsThePaintedGridAndTheUiTimerFiresOncePerBurst) {
    driver_->Select(u"C3");
    driver_->Pump(100);
    driver_->ResetTimerTicks();
    const RECT firstRow = driver_->CellScreenRect(1, 1);

    driver_->Wheel(-2);  // two notches: six scroll messages
    driver_->Pump(150);
    EXPECT_EQ(View().ScrollRow(), 7);
    EXPECT_EQ(book_.window.scrollRow, 7);  // what the add-in reads
    EXPECT_EQ(driver_->CellScreenRect(7, 1).top, firstRow.top);
    EXPECT_EQ(driver_->TimerTicks(), 1);

    driver_->Wheel(1);
    driver_->Pump(150);
    EXPECT_EQ(View().ScrollRow(), 4);
    EXPECT_EQ(driver_->TimerTicks(), 2);
}

TEST_F(VisibleHostTest, RenamingASheetTabReachesTheAddinsRenameCheck) {
    driver_->Select(u"B3");
    driver_->Pump(100);
    const std::int64_t before = excel_.Calls(ObjectKind::Sheet, xl::worksheet::kName);
    ASSERT_TRUE(driver_->RenameSheet(u"Dates", L"Calendar"));
    driver_->Pump(200);
    EXPECT_NE(book_.FindSheet(u"Calendar"), nullptr);
    EXPECT_EQ(View().ActiveSheet().name, u"Calendar");
    // Back in the grid, the add-in's focus hook ran the rename check: it read the sheet's name.
    EXPECT_GT(excel_.Calls(ObjectKind::Sheet, xl::worksheet::kName), before);
    EXPECT_EQ(addin_->Events().Count(xl::event::kSheetActivate), 1u);
}

TEST_F(VisibleHostTest, ABadTabNameIsRefusedAndTheSheetKeepsItsName) {
    std::u16string error;
    EXPECT_FALSE(View().UserRenameSheet(*book_.FindSheet(u"Dates"), u"Texts", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(View().UserRenameSheet(*book_.FindSheet(u"Dates"), u"a/b", error));
    EXPECT_FALSE(View().UserRenameSheet(*book_.FindSheet(u"Dates"), u"", error));
    EXPECT_NE(book_.FindSheet(u"Dates"), nullptr);
}

TEST_F(VisibleHostTest, TheHistoryMenuShowsThePlacesNewestFirst) {
    driver_->Select(u"B3");
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A2");
    const std::vector<std::wstring> labels = HistoryLabels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], L"$A$2 ( apple )");
    EXPECT_EQ(labels[1], L"Summary!$B$3 ( 1,250.00 )");
    // Choosing the older place goes back to its sheet and cell.
    const std::vector<RibbonStrip::Control> items = Strip().DynamicItems(L"Veltrun_History");
    EXPECT_TRUE(items[0].pressed);
    ASSERT_TRUE(driver_->ClickRibbon(items[1].id));
    driver_->Pump(100);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
}

TEST_F(VisibleHostTest, EveryControlOfTheDocumentIsInTheStripWithItsLabelPictureAndState) {
    std::size_t checked = 0;
    std::size_t pictures = 0;
    for (const RibbonElement& element : addin_->Document().Elements()) {
        if (element.id.empty() || element.tag == L"tab" || element.tag == L"customUI") {
            continue;
        }
        SCOPED_TRACE(Narrow(element.id));
        const RibbonStrip::Control* control = Strip().Find(element.id);
        ASSERT_NE(control, nullptr);
        for (const wchar_t* attribute : {L"getLabel", L"getTitle"}) {
            if (element.Callback(attribute)) {
                UniqueVariant label;
                ASSERT_EQ(addin_->InvokeControlCallback(element.id, attribute, &label), S_OK);
                ASSERT_EQ(V_VT(&label.Get()), VT_BSTR);
                EXPECT_EQ(control->label, std::wstring(V_BSTR(&label.Get())));
                EXPECT_FALSE(control->label.empty());
            }
        }
        if (element.Callback(L"getImage")) {
            UniqueVariant image;
            const HRESULT hr = addin_->InvokeControlCallback(element.id, L"getImage", &image);
            EXPECT_EQ(control->hasPicture, hr == S_OK && V_VT(&image.Get()) == VT_DISPATCH &&
                                               V_DISPATCH(&image.Get()) != nullptr);
            pictures += control->hasPicture ? 1 : 0;
        }
        if (element.Callback(L"getPressed")) {
            UniqueVariant pressed;
            const HRESULT hr = addin_->InvokeControlCallback(element.id, L"getPressed", &pressed);
            EXPECT_EQ(control->pressed, hr == S_OK && V_BOOL(&pressed.Get()) != VARIANT_FALSE);
        }
        ++checked;
    }
    EXPECT_GT(checked, 30u);
    EXPECT_GT(pictures, 25u);
    // A click on a check box changes what the add-in answers, and the strip shows it.
    const bool pane = Strip().Find(L"Veltrum_DataShowPane")->pressed;
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    EXPECT_EQ(Strip().Find(L"Veltrum_DataShowPane")->pressed, !pane);
    ASSERT_TRUE(driver_->ClickRibbon(L"Veltrum_DataShowPane"));
    EXPECT_EQ(Strip().Find(L"Veltrum_DataShowPane")->pressed, pane);
}

TEST_F(VisibleHostTest, TypingEditsACellAndExcelReportsTheChange) {
    driver_->Select(u"B20");
    driver_->Type(L"42.5");
    ASSERT_NE(View().Editor(), nullptr);
    driver_->Key(VK_RETURN);
    EXPECT_EQ(View().Editor(), nullptr);
    EXPECT_EQ(book_.FindSheet(u"Summary")->ValueAt(u"B20"), gridmate::Variant(42.5));
    EXPECT_EQ(addin_->Events().Count(xl::event::kSheetChange), 1u);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$21");  // Enter moves down
    // F2 edits what is there; Esc keeps it.
    driver_->Key(VK_UP);
    driver_->Key(VK_F2);
    ASSERT_NE(View().Editor(), nullptr);
    driver_->Type(L"0");
    driver_->Key(VK_ESCAPE);
    EXPECT_EQ(book_.FindSheet(u"Summary")->ValueAt(u"B20"), gridmate::Variant(42.5));
    // A text beginning with "=" is a formula, calculated when xlsim can.
    driver_->Key(VK_DOWN);
    driver_->Type(L"=B20*2");
    driver_->Key(VK_RETURN);
    EXPECT_EQ(book_.FindSheet(u"Summary")->FormulaAt(u"B21"), u"=B20*2");
    EXPECT_EQ(driver_->CellText(u"B21"), u"85");
    // The sheet's own formulas follow a changed figure.
    driver_->Select(u"B3");
    driver_->Type(L"2250");
    driver_->Key(VK_RETURN);
    EXPECT_EQ(driver_->CellText(u"F3"), u"6,668.50");
}

TEST_F(VisibleHostTest, KeysMoveTheSelectionAndScrollTheLongSheet) {
    driver_->ClickTab(u"Long");
    driver_->Select(u"A2");
    driver_->Key(VK_END, true);
    EXPECT_EQ(driver_->SelectionAddress(), u"Long!$C$100000");
    EXPECT_GT(View().ScrollRow(), 99900);
    EXPECT_EQ(book_.window.scrollRow, View().ScrollRow());
    driver_->Key(VK_UP, false, true);
    EXPECT_EQ(driver_->SelectionAddress(), u"Long!$C$99999:$C$100000");
    driver_->Key(VK_HOME, true);
    EXPECT_EQ(driver_->SelectionAddress(), u"Long!$A$1");
    EXPECT_EQ(View().ScrollRow(), 1);
    driver_->Key(VK_NEXT);
    EXPECT_GT(View().ScrollRow(), 10);
}

TEST_F(VisibleHostTest, EachMainWindowKeepsItsOwnState) {
    driver_->Select(u"B3");
    ExcelWindows* first = host_->Active();
    ASSERT_TRUE(driver_->ClickRibbon(L"Host_NewWindow"));
    ExcelWindows* second = host_->Active();
    ASSERT_NE(second, first);
    driver_->Pump(100);
    driver_->Select(u"D5");
    driver_->ClickTab(u"Texts");
    driver_->Select(u"A3");
    // The second window's history has its own places; the first window's is untouched.
    EXPECT_EQ(HistoryLabels().size(), 2u);
    first->Activate();
    driver_->Pump(100);
    EXPECT_EQ(host_->Active(), first);
    EXPECT_EQ(driver_->SelectionAddress(), u"Summary!$B$3");
    EXPECT_EQ(HistoryLabels(), (std::vector<std::wstring>{L"$B$3 ( 1,250.00 )"}));
    EXPECT_GE(addin_->Events().Count(xl::event::kWindowActivate), 2u);
}

TEST_F(VisibleHostTest, GeometryTheAddinReadsIsThePaintedCellAt96Dpi) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv(kDpiVariable)) {
        ExpectGeometryMatchesPaint(std::atoi(expected));  // a child run at another dpi
        return;
    }
    ASSERT_EQ(dpi, 96);
    ExpectGeometryMatchesPaint(96);
}

// Wine reads the screen's dpi when a process starts: the check runs again in a child process
// started with the user's dpi setting at 144 (put back afterwards).
TEST(VisibleHostDpiTest, GeometryTheAddinReadsIsThePaintedCellAt144Dpi) {
    if (std::getenv(kDpiVariable) != nullptr) {
        GTEST_SKIP() << "the child run does the 96-dpi test's work";
    }
    gridmate::testing::ScopedRegistryRestore dpiSetting{HKEY_CURRENT_USER,
                                                        L"Control Panel\\Desktop"};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD dpi = 144;
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof(dpi));
    RegCloseKey(key);

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(self) +
        L"\" --gtest_filter=VisibleHostTest.GeometryTheAddinReadsIsThePaintedCellAt96Dpi";
    SetEnvironmentVariableA(kDpiVariable, "144");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kDpiVariable, nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u) << "the child run at 144 dpi failed";
}

}  // namespace
}  // namespace xlsim::host
