// End to end: the real Gridmate.dll, registered per user, created by ProgID and connected to the
// simulated Excel with main windows of Excel's classes on this thread. Everything is seen from
// outside: selections are made in xlsim, the ribbon is called back by name through IDispatch with
// controls of the document's ids, and the add-in's answers are read as Office reads them.
#include <windows.h>

#include <msxml2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/resources/gridmate_idl.h"
#include "gridmate/resources/resource_ids.h"
#include "testing/win/registry_restore.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/simulated_host.h"

namespace xlsim::host {
namespace {

namespace xl = gridmate::excel;
using gridmate::Variant;
using gridmate::win::ComPtr;
using gridmate::win::UniqueBitmap;
using gridmate::win::UniqueBstr;
using gridmate::win::UniqueIcon;
using gridmate::win::UniqueVariant;

constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";
constexpr wchar_t kHistoryMenu[] = L"Veltrun_History";
constexpr wchar_t kCustomUiNamespace[] = L"http://schemas.microsoft.com/office/2006/01/customui";

std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

VARIANT BoolArgument(bool value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// One item of a dynamic menu, its attributes as an XML parser reads them (entities resolved).
struct MenuItem {
    std::wstring tag;
    std::wstring id;
    std::wstring label;
    std::wstring onAction;
    std::wstring getPressed;
};

std::wstring Attribute(IXMLDOMElement* element, const wchar_t* name) {
    UniqueBstr bstrName(SysAllocString(name));
    UniqueVariant value;
    if (element->getAttribute(bstrName.Get(), value.Receive()) != S_OK ||
        V_VT(&value.Get()) != VT_BSTR) {
        return {};
    }
    return std::wstring(V_BSTR(&value.Get()), SysStringLen(V_BSTR(&value.Get())));
}

// The items of the content of a dynamic menu, read by the system's XML parser as Office reads
// it; none when the text is not well-formed or its root is not a customUI menu.
std::optional<std::vector<MenuItem>> ParseMenu(const std::wstring& content) {
    ComPtr<IXMLDOMDocument> document;
    CLSID parser{};
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &parser)) ||
        FAILED(CoCreateInstance(parser, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(document.Receive())))) {
        ADD_FAILURE() << "no XML parser";
        return std::nullopt;
    }
    document->put_async(VARIANT_FALSE);
    UniqueBstr text(SysAllocStringLen(content.data(), static_cast<UINT>(content.size())));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (document->loadXML(text.Get(), &loaded) != S_OK || loaded != VARIANT_TRUE) {
        return std::nullopt;
    }
    ComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(root.Receive()) != S_OK) {
        return std::nullopt;
    }
    UniqueBstr rootName;
    UniqueBstr rootNamespace;
    if (root->get_nodeName(rootName.Receive()) != S_OK ||
        std::wstring_view(rootName.Get()) != L"menu" ||
        root->get_namespaceURI(rootNamespace.Receive()) != S_OK ||
        std::wstring_view(rootNamespace.Get()) != kCustomUiNamespace) {
        return std::nullopt;
    }
    ComPtr<IXMLDOMNodeList> children;
    long count = 0;
    if (root->get_childNodes(children.Receive()) != S_OK || children->get_length(&count) != S_OK) {
        return std::nullopt;
    }
    std::vector<MenuItem> items;
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> node;
        if (children->get_item(i, node.Receive()) != S_OK) {
            return std::nullopt;
        }
        auto element = node.As<IXMLDOMElement>(IID_IXMLDOMElement);
        if (!element) {
            continue;  // white space between items
        }
        UniqueBstr tag;
        element->get_tagName(tag.Receive());
        items.push_back({tag.Get() != nullptr ? tag.Get() : L"", Attribute(element.Get(), L"id"),
                         Attribute(element.Get(), L"label"), Attribute(element.Get(), L"onAction"),
                         Attribute(element.Get(), L"getPressed")});
    }
    return items;
}

std::vector<std::wstring> Labels(const std::vector<MenuItem>& items) {
    std::vector<std::wstring> labels;
    for (const MenuItem& item : items) {
        labels.push_back(item.label);
    }
    return labels;
}

class ScreenDc {
  public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_ != nullptr) {
            ReleaseDC(nullptr, dc_);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

// An icon's looks: the size and 32-bit pixels of its colour and mask bitmaps. Two pictures of the
// same icon resource look the same although their handles differ.
std::vector<std::uint32_t> IconPixels(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) {
        return {};
    }
    const UniqueBitmap color(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    ScreenDc screen;
    std::vector<std::uint32_t> pixels;
    for (HBITMAP bitmap : {color.Get(), mask.Get()}) {
        BITMAP header{};
        if (bitmap == nullptr || GetObjectW(bitmap, sizeof(header), &header) == 0) {
            continue;
        }
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = header.bmWidth;
        format.bmiHeader.biHeight = -header.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(header.bmWidth) *
                                        static_cast<std::size_t>(header.bmHeight));
        GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(header.bmHeight), bits.data(), &format,
                  DIB_RGB_COLORS);
        pixels.push_back(static_cast<std::uint32_t>(header.bmWidth));
        pixels.push_back(static_cast<std::uint32_t>(header.bmHeight));
        pixels.insert(pixels.end(), bits.begin(), bits.end());
    }
    return pixels;
}

BOOL CALLBACK CollectIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::set<int>*>(found)->insert(
            static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return TRUE;
}

class AddinEndToEndTest : public ::testing::Test {
  protected:
    AddinEndToEndTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")),
          sheet_(book_.AddSheet(u"Sheet1")),
          sheet2_(book_.AddSheet(u"Sheet2")) {}

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        window_ = OpenWindow(book_);
        ASSERT_TRUE(window_);
        host_ = std::make_unique<SimulatedHost>(excel_);
        ASSERT_EQ(host_->LoadModule(ModuleBesideTest(L"Gridmate.dll")), S_OK);
        ASSERT_EQ(host_->Register(), S_OK);
        ASSERT_EQ(host_->CreateAddin(kProgId), S_OK);
        ASSERT_EQ(host_->Connect(), S_OK);
        std::wstring document;
        ASSERT_EQ(host_->GetCustomUi(document), S_OK);
        ASSERT_EQ(host_->LoadRibbon(), S_OK);
    }
    void TearDown() override {
        host_->ReleaseAddin();
        EXPECT_EQ(host_->Unregister(), S_OK);
        host_.reset();
        windows_.clear();
        CoUninitialize();
    }

    // A main window of Excel's classes showing the workbook; Window.Hwnd is the main window.
    ExcelWindows* OpenWindow(Workbook& book) {
        auto windows = ExcelWindows::Create(Wide(book.name) + L" - xlsim", true);
        if (!windows) {
            return nullptr;
        }
        book.window.hwnd =
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(windows->Main()));
        windows_.push_back(std::move(windows));
        return windows_.back().get();
    }
    // The user clicks into the window's grid: Excel brings it to the front and makes its
    // workbook the active one.
    void Activate(const ExcelWindows& window, Workbook& book) {
        window.Activate();
        ASSERT_EQ(GetForegroundWindow(), window.Main());
        excel_.SetActiveWorkbook(book);
    }

    HRESULT Click(const wchar_t* id) {
        return host_->InvokeControlCallback(id, L"onAction", nullptr);
    }
    bool Enabled(const wchar_t* id) {
        UniqueVariant value;
        return host_->InvokeControlCallback(id, L"getEnabled", &value) == S_OK &&
               V_VT(&value.Get()) == VT_BOOL && V_BOOL(&value.Get()) == VARIANT_TRUE;
    }
    std::wstring HistoryContent() {
        UniqueVariant value;
        if (FAILED(host_->InvokeControlCallback(kHistoryMenu, L"getContent", &value)) ||
            V_VT(&value.Get()) != VT_BSTR || V_BSTR(&value.Get()) == nullptr) {
            return {};
        }
        return std::wstring(V_BSTR(&value.Get()), SysStringLen(V_BSTR(&value.Get())));
    }
    std::vector<MenuItem> HistoryItems() {
        const std::wstring content = HistoryContent();
        if (content.empty()) {
            return {};
        }
        std::optional<std::vector<MenuItem>> items = ParseMenu(content);
        EXPECT_TRUE(items) << "not a well-formed menu: " << Narrow(content);
        return items.value_or(std::vector<MenuItem>{});
    }
    // Sheet!$A$1 of Excel's selection.
    std::wstring Selection() {
        const gridmate::DispatchRef application = excel_.Application();
        const gridmate::DispatchRef selection =
            application.Get(xl::application::kSelection).Object();
        const gridmate::DispatchRef sheet = application.Get(xl::application::kActiveSheet).Object();
        const Variant address = selection.Get(xl::range::kAddress).value;
        const Variant name = sheet.Get(xl::worksheet::kName).value;
        if (!address.IsString() || !name.IsString()) {
            return {};
        }
        return Wide(name.AsString()) + L"!" + Wide(address.AsString());
    }
    // The picture a getImage callback gave, as the handle of its icon; null when there is none.
    static HICON PictureIcon(const UniqueVariant& value) {
        if (V_VT(&value.Get()) != VT_DISPATCH || V_DISPATCH(&value.Get()) == nullptr) {
            return nullptr;
        }
        auto pictureDisp =
            ComPtr<IDispatch>(V_DISPATCH(&value.Get())).As<IPictureDisp>(IID_IPictureDisp);
        auto picture = pictureDisp.As<IPicture>(IID_IPicture);
        SHORT type = PICTYPE_UNINITIALIZED;
        OLE_HANDLE handle = 0;
        if (!pictureDisp || !picture || picture->get_Type(&type) != S_OK || type != PICTYPE_ICON ||
            picture->get_Handle(&handle) != S_OK) {
            return nullptr;
        }
        return reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle));
    }

    // The add-in stores what the ribbon's check boxes are set to; the user's settings stay.
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ExcelSim excel_;
    Workbook& book_;
    Sheet& sheet_;
    Sheet& sheet2_;
    std::vector<std::unique_ptr<ExcelWindows>> windows_;
    ExcelWindows* window_ = nullptr;
    std::unique_ptr<SimulatedHost> host_;
};

TEST_F(AddinEndToEndTest, PreviousAndNextMoveExcelsSelectionWithoutRecordingIt) {
    Activate(*window_, book_);
    for (const char16_t* address : {u"A1", u"B2", u"C3"}) {
        excel_.UserSelect(sheet_, address);
    }
    const std::wstring before = HistoryContent();
    ASSERT_EQ(Labels(HistoryItems()), (std::vector<std::wstring>{L"$C$3", L"$B$2", L"$A$1"}));
    EXPECT_TRUE(Enabled(L"Veltrum_Previous"));
    EXPECT_FALSE(Enabled(L"Veltrum_Next"));

    struct Step {
        const wchar_t* button;
        const wchar_t* selection;
        bool previousEnabled;
        bool nextEnabled;
    };
    const Step steps[] = {
        {L"Veltrum_Previous", L"Sheet1!$B$2", true, true},
        {L"Veltrum_Next", L"Sheet1!$C$3", true, false},
        {L"Veltrum_Previous", L"Sheet1!$B$2", true, true},
        {L"Veltrum_Previous", L"Sheet1!$A$1", false, true},
        {L"Veltrum_Next", L"Sheet1!$B$2", true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(Narrow(step.button) + " to " + Narrow(step.selection));
        host_->Events().Clear();
        host_->Ribbon()->ClearCalls();
        EXPECT_EQ(Click(step.button), S_OK);
        EXPECT_EQ(Selection(), step.selection);
        // Excel reported the move to the add-in (once for Activate and once for Select), which
        // did not record it.
        EXPECT_GE(host_->Events().Count(xl::event::kSheetSelectionChange), 1u);
        EXPECT_EQ(HistoryContent(), before);
        EXPECT_EQ(host_->Ribbon()->Calls(),
                  (std::vector<std::wstring>{L"InvalidateControl Veltrum_Previous",
                                             L"InvalidateControl Veltrum_Next",
                                             L"InvalidateControl Veltrun_History"}));
        EXPECT_EQ(Enabled(L"Veltrum_Previous"), step.previousEnabled);
        EXPECT_EQ(Enabled(L"Veltrum_Next"), step.nextEnabled);
    }
    EXPECT_EQ(host_->Events().Failures(), 0u);
}

TEST_F(AddinEndToEndTest, TheHistoryMenuIsWellFormedNewestFirstAndItsItemsNavigate) {
    sheet_.SetValue(u"B2", Variant(u"R&D \"Q1\" <draft>"));
    sheet_.SetValue(u"D4", Variant(1250.0));
    sheet_.SetValue(u"E5", Variant(u"line one\nline two"));
    sheet_.SetValue(u"F6", Variant(u"bell\x07"
                                   u"and escape\x1B"));
    sheet_.SetValue(u"G7", Variant(std::u16string(3000, u'&')));
    Activate(*window_, book_);
    EXPECT_TRUE(HistoryItems().empty());
    excel_.UserSelect(sheet_, u"B2");
    excel_.UserSelect(sheet2_, u"C3");
    for (const char16_t* address : {u"D4", u"E5", u"F6", u"G7"}) {
        excel_.UserSelect(sheet_, address);
    }

    const std::vector<MenuItem> items = HistoryItems();
    ASSERT_EQ(items.size(), 6u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].tag, L"toggleButton");
        EXPECT_EQ(items[i].id, L"Veltrum_History_" + std::to_wstring(i));
        EXPECT_EQ(items[i].onAction, L"OnRibbonAction");
        EXPECT_EQ(items[i].getPressed, L"OnRibbonGetPressed");
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(host_->ResolveCallback(items[i].onAction, id), S_OK);
        EXPECT_EQ(host_->ResolveCallback(items[i].getPressed, id), S_OK);
    }
    // The newest (a long text) is cut, still in one piece; the texts XML cannot carry as they are
    // leave the rest of their label readable.
    EXPECT_TRUE(items[0].label.starts_with(L"$G$7 ( &&&&")) << Narrow(items[0].label);
    EXPECT_LT(items[0].label.size(), 1024u);
    EXPECT_TRUE(items[1].label.starts_with(L"$F$6 ( bell")) << Narrow(items[1].label);
    EXPECT_TRUE(items[1].label.find(L"and escape") != std::wstring::npos);
    // An XML parser normalises a line break in an attribute to a space.
    EXPECT_EQ(items[2].label, L"$E$5 ( line one line two )");
    EXPECT_EQ(items[3].label, L"$D$4 ( 1250 )");
    EXPECT_EQ(items[4].label, L"Sheet2!$C$3");
    EXPECT_EQ(items[5].label, L"$B$2 ( R&D \"Q1\" <draft> )");

    // Clicking an item, as Office calls the onAction its content names, with the item's id.
    struct Jump {
        std::size_t item;
        const wchar_t* selection;
    };
    const Jump jumps[] = {{5, L"Sheet1!$B$2"}, {4, L"Sheet2!$C$3"}, {0, L"Sheet1!$G$7"}};
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.item);
        VARIANT pressed = BoolArgument(true);
        EXPECT_EQ(host_->InvokeCallbackFor(items[jump.item].id, items[jump.item].onAction, nullptr,
                                           &pressed),
                  S_OK);
        EXPECT_EQ(Selection(), jump.selection);
        const std::vector<MenuItem> after = HistoryItems();
        ASSERT_EQ(after.size(), items.size());  // nothing recorded
        for (std::size_t i = 0; i < after.size(); ++i) {
            UniqueVariant state;
            EXPECT_EQ(host_->InvokeCallbackFor(after[i].id, after[i].getPressed, &state), S_OK);
            EXPECT_EQ(V_VT(&state.Get()), VT_BOOL);
            EXPECT_EQ(V_BOOL(&state.Get()) == VARIANT_TRUE, i == jump.item) << i;
        }
        if (jump.item == 4) {
            // With Sheet2 active the places of Sheet1 carry their sheet's name.
            EXPECT_EQ(after[4].label, L"$C$3");
            EXPECT_EQ(after[5].label, L"Sheet1!$B$2 ( R&D \"Q1\" <draft> )");
        }
    }
    // An index past the last entry goes nowhere.
    VARIANT pressed = BoolArgument(true);
    EXPECT_EQ(host_->InvokeCallbackFor(L"Veltrum_History_6", L"OnRibbonAction", nullptr, &pressed),
              S_OK);
    EXPECT_EQ(Selection(), L"Sheet1!$G$7");
    EXPECT_EQ(HistoryItems().size(), items.size());
}

TEST_F(AddinEndToEndTest, EachMainWindowKeepsItsOwnHistory) {
    Workbook& book2 = excel_.AddWorkbook(u"Book2.xlsx");
    Sheet& other = book2.AddSheet(u"Data");
    ExcelWindows* second = OpenWindow(book2);
    ASSERT_TRUE(second);
    ASSERT_NE(book_.window.hwnd, book2.window.hwnd);

    Activate(*window_, book_);
    excel_.UserSelect(sheet_, u"A1");
    excel_.UserSelect(sheet_, u"A2");

    Activate(*second, book2);
    EXPECT_FALSE(Enabled(kHistoryMenu));
    excel_.UserSelect(other, u"C5");
    excel_.UserSelect(other, u"C6");
    EXPECT_EQ(Labels(HistoryItems()), (std::vector<std::wstring>{L"$C$6", L"$C$5"}));

    Activate(*window_, book_);
    EXPECT_EQ(Labels(HistoryItems()), (std::vector<std::wstring>{L"$A$2", L"$A$1"}));
    EXPECT_EQ(Click(L"Veltrum_Previous"), S_OK);
    EXPECT_EQ(Selection(), L"Sheet1!$A$1");

    // The other window's history did not move with it.
    Activate(*second, book2);
    EXPECT_FALSE(Enabled(L"Veltrum_Next"));
    EXPECT_TRUE(Enabled(L"Veltrum_Previous"));
    EXPECT_EQ(Click(L"Veltrum_Previous"), S_OK);
    EXPECT_EQ(Selection(), L"Data!$C$5");
    EXPECT_EQ(Labels(HistoryItems()), (std::vector<std::wstring>{L"$C$6", L"$C$5"}));
}

TEST_F(AddinEndToEndTest, EveryRibbonIconOfTheModuleReachesTheRibbonAsAPicture) {
    const HMODULE module = GetModuleHandleW(ModuleBesideTest(L"Gridmate.dll").c_str());
    ASSERT_NE(module, nullptr);
    std::set<int> resources;
    ASSERT_TRUE(EnumResourceNamesW(module, RT_GROUP_ICON, CollectIconGroup,
                                   reinterpret_cast<LONG_PTR>(&resources)));
    // The icon of the tool windows is no ribbon image.
    ASSERT_EQ(resources.erase(IDI_TOOL_WINDOW), 1u);
    // Nor are the icons of the search windows' buttons (the arrows and the undo and redo icons
    // they share with the ribbon stay).
    for (int button : {320, 321, 322, 324, 325, 327, 328, 329, 330, 331, 332, 333,
                       354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364}) {
        EXPECT_EQ(resources.erase(button), 1u) << button;
    }
    // Nor the Shortcuts window's: the command icon of its list and two of its filter buttons
    // (the third shares the ribbon's keyboard).
    for (int shortcuts : {IDI_COMMAND, IDI_SHORTCUT_ADDITION_ONLY, IDI_SHORTCUT_EXPAND}) {
        EXPECT_EQ(resources.erase(shortcuts), 1u) << shortcuts;
    }
    // Nor the Text window's refresh and add-rule buttons (its delete and help buttons share the
    // ribbon's icons).
    for (int text : {IDI_REFRESH_PREVIEW, IDI_ADD_RULE}) {
        EXPECT_EQ(resources.erase(text), 1u) << text;
    }
    ASSERT_FALSE(resources.empty());
    // Each icon resource as it looks at the ribbon's size, to recognise the pictures by.
    std::map<std::vector<std::uint32_t>, int> looks;
    for (int resource : resources) {
        UniqueIcon icon(static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon) << resource;
        EXPECT_TRUE(looks.emplace(IconPixels(icon.Get()), resource).second)
            << resource << " looks like another icon";
    }
    std::set<int> shown;
    std::vector<std::wstring> withoutPicture;
    auto recognise = [&](const std::wstring& id, const UniqueVariant& value) {
        HICON icon = PictureIcon(value);
        if (icon == nullptr) {
            withoutPicture.push_back(id);
            return;
        }
        const auto found = looks.find(IconPixels(icon));
        ASSERT_NE(found, looks.end()) << Narrow(id) << ": not an icon of the module";
        shown.insert(found->second);
    };

    for (const RibbonElement& element : host_->Document().Elements()) {
        if (!element.Callback(L"getImage")) {
            continue;
        }
        SCOPED_TRACE(Narrow(element.id));
        UniqueVariant value;
        EXPECT_TRUE(SUCCEEDED(host_->InvokeControlCallback(element.id, L"getImage", &value)));
        recognise(element.id, value);
    }
    // The two entries of the Help menu are drawn without an icon.
    EXPECT_EQ(withoutPicture, (std::vector<std::wstring>{L"Veltrum_Web", L"Veltrum_About"}));

    // The controls that have an image but no place in the served document show the rest.
    for (const wchar_t* id :
         {L"Veltrum_Undo", L"Veltrum_Redo", L"Veltrum_Modify", L"Veltrum_MenuSelection"}) {
        ASSERT_EQ(host_->Document().Find(id), nullptr) << Narrow(id);
        UniqueVariant value;
        EXPECT_EQ(host_->InvokeCallbackFor(id, L"OnRibbonGetImage", &value), S_OK);
        recognise(id, value);
    }
    EXPECT_EQ(withoutPicture.size(), 2u);
    EXPECT_EQ(shown.size(), resources.size());
    EXPECT_EQ(shown, resources);
}

TEST_F(AddinEndToEndTest, AfterDisconnectionOnlyLabelsAndImagesAreServed) {
    Activate(*window_, book_);
    excel_.UserSelect(sheet_, u"A1");
    excel_.UserSelect(sheet_, u"B2");
    std::map<std::wstring, std::wstring> labels;
    for (const RibbonElement& element : host_->Document().Elements()) {
        for (const wchar_t* attribute : {L"getLabel", L"getTitle"}) {
            UniqueVariant label;
            if (element.Callback(attribute) &&
                host_->InvokeControlCallback(element.id, attribute, &label) == S_OK) {
                ASSERT_EQ(V_VT(&label.Get()), VT_BSTR);
                labels[element.id] = V_BSTR(&label.Get());
            }
        }
    }
    ASSERT_GT(labels.size(), 30u);

    auto callback = ComPtr<IUnknown>(host_->Addin()).As<IRibbonCallback>(IID_IRibbonCallback);
    ASSERT_TRUE(callback);
    auto control = [](const wchar_t* id) { return RibbonControl::Create(id, ComPtr<IDispatch>()); };
    // The check box is pressed with the state it has, which changes nothing.
    VARIANT_BOOL highlight = VARIANT_FALSE;
    ASSERT_EQ(callback->OnRibbonGetPressed(control(L"Veltrum_ShowHighLightCell").Get(), &highlight),
              S_OK);
    // Office's late binding turns S_FALSE into success; the interface tells the two apart.
    struct Call {
        const char* what;
        const wchar_t* control;
        std::function<HRESULT(IDispatch*)> call;
    };
    IRibbonCallback* ribbon = callback.Get();
    const Call calls[] = {
        {"OnRibbonAction2", L"Veltrum_Previous",
         [&](IDispatch* x) { return ribbon->OnRibbonAction2(x); }},
        {"OnRibbonAction", L"Veltrum_ShowHighLightCell",
         [&](IDispatch* x) {
             VARIANT_BOOL pressed = highlight;
             return ribbon->OnRibbonAction(x, &pressed);
         }},
        {"OnRibbonGetEnabled", L"Veltrum_Previous",
         [&](IDispatch* x) {
             VARIANT_BOOL enabled = VARIANT_FALSE;
             return ribbon->OnRibbonGetEnabled(x, &enabled);
         }},
        {"OnRibbonGetPressed", L"Veltrum_ShowHighLightCell",
         [&](IDispatch* x) {
             VARIANT_BOOL pressed = VARIANT_FALSE;
             return ribbon->OnRibbonGetPressed(x, &pressed);
         }},
        {"GetContent", kHistoryMenu,
         [&](IDispatch* x) {
             UniqueBstr content;
             const HRESULT hr = ribbon->GetContent(x, content.Receive());
             return hr == S_FALSE && content.Get() != nullptr ? E_UNEXPECTED : hr;
         }},
    };
    // While connected every one answers S_OK, and Previous goes back.
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        EXPECT_EQ(call.call(control(call.control).Get()), S_OK);
    }
    ASSERT_EQ(Selection(), L"Sheet1!$A$1");

    ASSERT_EQ(host_->Disconnect(), S_OK);
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        EXPECT_EQ(call.call(control(call.control).Get()), S_FALSE);
    }
    // Nothing moves any more; the history went with the window state.
    EXPECT_TRUE(SUCCEEDED(Click(L"Veltrum_Next")));
    EXPECT_EQ(Selection(), L"Sheet1!$A$1");
    EXPECT_EQ(HistoryContent(), L"");

    for (const auto& [id, label] : labels) {
        SCOPED_TRACE(Narrow(id));
        const RibbonElement* element = host_->Document().Find(id);
        ASSERT_NE(element, nullptr);
        UniqueVariant after;
        EXPECT_EQ(host_->InvokeControlCallback(
                      id, element->Callback(L"getLabel") ? L"getLabel" : L"getTitle", &after),
                  S_OK);
        ASSERT_EQ(V_VT(&after.Get()), VT_BSTR);
        EXPECT_EQ(std::wstring(V_BSTR(&after.Get())), label);
    }
    UniqueVariant image;
    EXPECT_EQ(host_->InvokeControlCallback(L"Veltrum_Previous", L"getImage", &image), S_OK);
    EXPECT_NE(PictureIcon(image), nullptr);
    image.Reset();

    callback.Reset();
    host_->ReleaseAddin();
    EXPECT_EQ(host_->CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace xlsim::host
