// End to end: the real Gridmate.dll from the tests' folder, registered per user, created by ProgID
// and driven by the simulated host the way Excel drives it.
#include "xlsim/win/simulated_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/win/registry_restore.h"

namespace xlsim::host {
namespace {

namespace xl = gridmate::excel;
using gridmate::Variant;
using gridmate::win::ComPtr;
using gridmate::win::UniqueVariant;

// The ProgID every test creates the add-in by; it resolves only after SetUp's Register.
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";

// The folder is cut after the last slash or backslash of the test executable's path. With no
// separator, find_last_of gives npos, npos + 1 wraps to 0, and the result is the bare name.
std::wstring ModuleBesideTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// The count after an AddRef and Release pair, which Release returns and which equals the count
// before the call.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class SimulatedHostTest : public ::testing::Test {
  protected:
    // book_ and sheet_ are taken from excel_ before SetUp runs, so the sheet has a text cell and a
    // number by then.
    SimulatedHostTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")), sheet_(book_.AddSheet(u"Sheet1")) {
        book_.AddSheet(u"Sheet2");
        sheet_.SetValue(u"A1", Variant(u"Region")).SetValue(u"B2", Variant(1250.0));
    }
    // COM is initialised apartment threaded as the host requires, then the module beside the test
    // binary is loaded and registered per user. Each step is asserted, so no test runs without the
    // class.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        host_ = std::make_unique<SimulatedHost>(excel_);
        ASSERT_EQ(host_->LoadModule(ModuleBesideTest(L"Gridmate.dll")), S_OK);
        ASSERT_EQ(host_->Register(), S_OK);
    }
    // The add-in is released before Unregister, and the host is destroyed before CoUninitialize
    // because its destructor still releases COM objects and its modules.
    void TearDown() override {
        host_->ReleaseAddin();
        EXPECT_EQ(host_->Unregister(), S_OK);
        host_.reset();
        CoUninitialize();
    }

    // The add-in created by ProgID and connected to the simulated Excel at start-up.
    void Connect() {
        // A fatal assertion in this helper leaves only the helper, so a caller keeps running after
        // a failure here.
        ASSERT_EQ(host_->CreateAddin(kProgId), S_OK);
        ASSERT_EQ(host_->Connect(), S_OK);
    }

    // The add-in stores what the ribbon's check boxes are set to; the user's settings stay.
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    // settings_ is declared before excel_, so it is destroyed after it and restores the settings
    // key last; excel_ precedes book_ and sheet_, which are initialised from it.
    ExcelSim excel_;
    Workbook& book_;
    Sheet& sheet_;
    std::unique_ptr<SimulatedHost> host_;
};

// The sink is attached by OnConnection, not by creation: the count is 0 after CreateAddin and 1
// after Connect.
TEST_F(SimulatedHostTest, LoadsByProgIdAndConnectsItsEventSink) {
    ASSERT_EQ(host_->CreateAddin(kProgId), S_OK);
    EXPECT_EQ(excel_.SinkCount(), 0u);
    ASSERT_EQ(host_->Connect(), S_OK);
    EXPECT_EQ(excel_.SinkCount(), 1u);
    // The module stays in use while the add-in object lives.
    EXPECT_EQ(host_->CanUnloadNow(), S_FALSE);
}

TEST_F(SimulatedHostTest, ServesItsRibbonDocumentAndAnswersEveryCallbackName) {
    Connect();
    std::wstring document;
    ASSERT_EQ(host_->GetCustomUi(document), S_OK);
    ASSERT_FALSE(document.empty());
    // The returned XML starts with the byte-order mark character U+FEFF.
    EXPECT_EQ(document.front(), L'\xFEFF');
    ASSERT_NE(host_->Document().Find(L"Veltrum_VeltrumTab"), nullptr);
    ASSERT_FALSE(host_->Document().OnLoad().empty());

    // Every callback name in the parsed document must resolve on the add-in's IDispatch to a real
    // DISPID, while an unknown name gives DISP_E_UNKNOWNNAME.
    const std::vector<std::wstring> names = host_->Document().CallbackNames();
    ASSERT_FALSE(names.empty());
    for (const std::wstring& name : names) {
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(host_->ResolveCallback(name, id), S_OK) << std::string(name.begin(), name.end());
        EXPECT_NE(id, DISPID_UNKNOWN);
    }
    DISPID id = 0;
    EXPECT_EQ(host_->ResolveCallback(L"OnNoSuchCallback", id), DISP_E_UNKNOWNNAME);
}

TEST_F(SimulatedHostTest, CallbacksAnswerLateBoundForEveryControl) {
    Connect();
    std::wstring document;
    ASSERT_EQ(host_->GetCustomUi(document), S_OK);
    ASSERT_EQ(host_->LoadRibbon(), S_OK);
    // The add-in keeps the ribbon object from onLoad.
    EXPECT_GT(References(host_->Ribbon()), 1u);

    // Every get... callback of every control answers, with a value of its kind when it gives one.
    struct Expected {
        const wchar_t* attribute;
        VARTYPE type;
    };
    const Expected kinds[] = {
        {L"getLabel", VT_BSTR},   {L"getTitle", VT_BSTR},   {L"getImage", VT_DISPATCH},
        {L"getEnabled", VT_BOOL}, {L"getPressed", VT_BOOL}, {L"getContent", VT_BSTR},
    };
    // Each get... attribute of each element is called; S_FALSE counts as an answer, and the
    // VARIANT type is checked only on S_OK for the attributes listed in kinds.
    for (const RibbonElement& element : host_->Document().Elements()) {
        for (const auto& [attribute, callback] : element.callbacks) {
            if (!attribute.starts_with(L"get")) {
                continue;
            }
            SCOPED_TRACE(std::string(element.id.begin(), element.id.end()) + " " +
                         std::string(attribute.begin(), attribute.end()));
            UniqueVariant value;
            const HRESULT hr = host_->InvokeControlCallback(element.id, attribute, &value);
            EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << std::hex << hr;
            for (const Expected& kind : kinds) {
                if (hr == S_OK && attribute == kind.attribute) {
                    EXPECT_EQ(value.Get().vt, kind.type);
                }
            }
        }
    }

    // A check box's action with the state it already has, by value and by reference: Office
    // passes it either way.
    UniqueVariant pressed;
    // The check box's current state is read first and sent back unchanged, so neither onAction
    // call changes the stored setting.
    ASSERT_EQ(host_->InvokeControlCallback(L"Veltrum_ShowHighLightCell", L"getPressed", &pressed),
              S_OK);
    ASSERT_EQ(pressed.Get().vt, VT_BOOL);
    VARIANT_BOOL state = pressed.Get().boolVal;
    VARIANT byValue;
    VariantInit(&byValue);
    V_VT(&byValue) = VT_BOOL;
    V_BOOL(&byValue) = state;
    EXPECT_TRUE(SUCCEEDED(host_->InvokeControlCallback(L"Veltrum_ShowHighLightCell", L"onAction",
                                                       nullptr, &byValue)));
    VARIANT byReference;
    VariantInit(&byReference);
    V_VT(&byReference) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&byReference) = &state;
    EXPECT_TRUE(SUCCEEDED(host_->InvokeControlCallback(L"Veltrum_ShowHighLightCell", L"onAction",
                                                       nullptr, &byReference)));
}

TEST_F(SimulatedHostTest, ExcelEventsReachTheAddinsSink) {
    Connect();
    std::wstring document;
    ASSERT_EQ(host_->GetCustomUi(document), S_OK);
    ASSERT_EQ(host_->LoadRibbon(), S_OK);
    // Cleared after the ribbon loads, so each count below comes only from the user action before
    // it, and no event delivery may fail.
    host_->Events().Clear();

    excel_.UserSelect(sheet_, u"B2");
    EXPECT_EQ(host_->Events().Count(xl::event::kSheetSelectionChange), 1u);

    // Cancel travels by reference; the add-in leaves it alone.
    Workbook& other = excel_.UserOpenWorkbook(u"Other.xlsx");
    EXPECT_EQ(host_->Events().Count(xl::event::kWorkbookOpen), 1u);
    EXPECT_TRUE(excel_.UserCloseWorkbook(other));
    EXPECT_EQ(host_->Events().Count(xl::event::kWorkbookBeforeClose), 1u);

    EXPECT_EQ(host_->Events().Failures(), 0u);
}

TEST_F(SimulatedHostTest, AnObjectThatIsNotExcelIsRefused) {
    ASSERT_EQ(host_->CreateAddin(kProgId), S_OK);
    ComPtr<IDispatch> workbook = com::ComObjectOf(excel_.WorkbookObject(book_));
    ASSERT_TRUE(workbook);
    // With a workbook in the application's place the add-in answers S_FALSE: no sink is attached,
    // GetCustomUi gives S_FALSE with no XML, and Disconnect answers S_FALSE too.
    EXPECT_EQ(host_->ConnectWith(workbook.Get(), office::kConnectStartup), S_FALSE);
    EXPECT_EQ(excel_.SinkCount(), 0u);
    std::wstring document;
    EXPECT_EQ(host_->GetCustomUi(document), S_FALSE);
    EXPECT_TRUE(document.empty());
    EXPECT_EQ(host_->Disconnect(), S_FALSE);
}

TEST_F(SimulatedHostTest, DisconnectionLetsGoOfEverything) {
    // Counting the wrappers alive before the add-in exists lets the last check show that every
    // wrapper made during the test was released.
    const std::size_t before = com::LiveComObjects();  // the host's own Application
    Connect();
    std::wstring document;
    ASSERT_EQ(host_->GetCustomUi(document), S_OK);
    ASSERT_EQ(host_->LoadRibbon(), S_OK);
    excel_.UserSelect(sheet_, u"B2");

    EXPECT_EQ(host_->Disconnect(), S_OK);
    EXPECT_EQ(excel_.SinkCount(), 0u);
    // A second Disconnect after a real one is answered S_FALSE.
    EXPECT_EQ(host_->Disconnect(), S_FALSE);
    host_->ReleaseAddin();

    // After disconnect and release only the host's own reference to the ribbon is left, and the
    // module reports it can unload.
    EXPECT_EQ(References(host_->Ribbon()), 1u);
    EXPECT_EQ(com::LiveComObjects(), before);
    EXPECT_EQ(host_->CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace xlsim::host
