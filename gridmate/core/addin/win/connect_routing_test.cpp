// CConnect's routing to its hooks: connection order, the ribbon callbacks by name, the answers
// written back, and what happens while it is not connected. The test program carries the
// module's resources, so CConnect answers IDispatch from the same type library as in the DLL.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/addin/connection_hooks.h"
#include "gridmate/core/addin/win/connect.h"
#include "gridmate/core/automation/win/office_ids.h"
#include "testing/win/com_test_doubles.h"

// Test doubles are COM objects, destroyed through Release only.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace gridmate {

// The class object of the test program makes CConnect on inert hooks; the tests make their own.
std::unique_ptr<IConnectionHooks> MakeConnectionHooks() {
    return std::make_unique<InertConnectionHooks>();
}

namespace {

using testing_com::Fake;
using testing_com::FakeRibbonControl;
using testing_com::InvokeByName;
using win::ComPtr;
using win::UniqueBstr;

// Records each invalidation into a vector the test owns and holds by reference, so that vector
// must outlive the fake. Invalidating the whole ribbon is recorded as "*" and a single control by
// its id. The other members succeed and do nothing.
class FakeRibbonUi final : public Fake<IRibbonUI> {
  public:
    explicit FakeRibbonUi(std::vector<std::wstring>& invalidated)
        : Fake(IID_IRibbonUI), invalidated_(invalidated) {}
    HRESULT STDMETHODCALLTYPE Invalidate() override {
        invalidated_.push_back(L"*");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR id) override {
        // Copies exactly SysStringLen characters of the BSTR, so the recorded id is the one the
        // hooks' ribbon wrapper passed on.
        invalidated_.emplace_back(id, SysStringLen(id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateControlMso(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTabMso(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTabQ(BSTR, BSTR) override { return S_OK; }

  private:
    std::vector<std::wstring>& invalidated_;
};

// A task pane factory that can create no panes. It exists only so CTPFactoryAvailable gets a
// non-null factory of the right interface. CreateCTP clears the out pointer and reports E_NOTIMPL.
class FakeFactory final : public Fake<ICTPFactory> {
  public:
    FakeFactory() : Fake(IID_ICTPFactory) {}
    HRESULT STDMETHODCALLTYPE CreateCTP(BSTR, BSTR, VARIANT, _CustomTaskPane** pane) override {
        *pane = nullptr;
        return E_NOTIMPL;
    }
};

// What the hooks saw, in order.
struct Journal {
    // Short names of hook calls and answer-carrying ribbon queries, compared whole by the tests.
    // Labels and images add nothing here.
    std::vector<std::string> events;
    // One entry per OnAction: the control id and the pressed flag CConnect derived for it.
    std::vector<std::pair<std::u16string, bool>> actions;
    // Set by OnConnected. Record and OnTaskPaneFactoryAvailable dereference it unchecked, so those
    // hooks must only run after a connection.
    IAddinHost* host = nullptr;
    // The last wrapper given to OnRibbonLoaded. It is null when the loaded object was not a
    // ribbon.
    IRibbonUi* ribbon = nullptr;
    // Answers preset by a test. Each Get returns a copy, so a test can change one between calls.
    RibbonAnswer<bool> enabled;
    RibbonAnswer<bool> pressed;
    RibbonAnswer<std::u16string> content;
};

// The IRibbonCallbacks that CConnect routes ribbon calls to. Labels are computed from the id
// ("label of " + id), so a test can check the exact text served even without a connection.
class RecordingRibbon final : public IRibbonCallbacks {
  public:
    explicit RecordingRibbon(Journal& journal) : journal_(journal) {}
    HResult OnAction(std::u16string_view id, bool pressed) override {
        journal_.actions.emplace_back(id, pressed);
        return hr::kOk;
    }
    std::u16string GetLabel(std::u16string_view id) override {
        return u"label of " + std::u16string(id);
    }
    std::int32_t GetImageId(std::u16string_view) override { return 0; }
    RibbonAnswer<bool> GetEnabled(std::u16string_view) override {
        journal_.events.push_back("enabled");
        return journal_.enabled;
    }
    RibbonAnswer<bool> GetPressed(std::u16string_view) override {
        journal_.events.push_back("pressed");
        return journal_.pressed;
    }
    RibbonAnswer<std::u16string> GetContent(std::u16string_view) override {
        journal_.events.push_back("content");
        return journal_.content;
    }

  private:
    Journal& journal_;
};

// The hooks handed to CConnect in SetUp. Every hook appends to the shared Journal, so a test reads
// the order of calls from one vector.
class RecordingHooks final : public IConnectionHooks {
  public:
    explicit RecordingHooks(Journal& journal) : journal_(journal), ribbon_(journal) {}
    void OnConnected(IAddinHost& host) override {
        journal_.host = &host;
        Record("connected");
    }
    void OnDisconnecting() override { Record("disconnecting"); }
    void OnDisconnected() override { Record("disconnected"); }
    void OnTaskPaneFactoryAvailable() override {
        // Reports what the host says about the factory at the moment the hook runs, rather than
        // just that the hook ran.
        journal_.events.push_back(journal_.host->HasTaskPaneFactory() ? "factory" : "no factory");
    }
    void OnRibbonLoaded(IRibbonUi* ribbon) override {
        journal_.ribbon = ribbon;
        journal_.events.push_back(ribbon != nullptr ? "ribbon" : "no ribbon");
    }
    IRibbonCallbacks& Ribbon() override { return ribbon_; }

  private:
    // Whether Excel's application is still held at each step.
    void Record(const std::string& event) {
        // For example, a connection while Excel's application is held records "connected with
        // application".
        journal_.events.push_back(event + (journal_.host->Application() ? " with" : " without") +
                                  " application");
    }

    Journal& journal_;
    RecordingRibbon ribbon_;
};

// A VARIANT with only its type set. The caller fills in the value, and nothing here frees it.
VARIANT Arg(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    return v;
}

class ConnectRouting : public testing::Test {
  protected:
    void SetUp() override {
        // COM must be initialised on this thread before CConnect is created. TearDown balances
        // this after releasing every interface pointer.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // journal_ is declared before the COM pointers, so it is destroyed after them and outlives
        // the hooks that refer to it.
        ASSERT_EQ(CConnect::Create(std::make_unique<RecordingHooks>(journal_), IID_IDispatch,
                                   reinterpret_cast<void**>(dispatch_.Receive())),
                  S_OK);
        // The same object answers QueryInterface for the ribbon callback and extensibility
        // interfaces; the assert below fails the test if either is missing.
        callback_ = dispatch_.As<IRibbonCallback>(IID_IRibbonCallback);
        extensibility_ = dispatch_.As<_IDTExtensibility2>(IID__IDTExtensibility2);
        ASSERT_TRUE(callback_ && extensibility_);
    }
    void TearDown() override {
        callback_.Reset();
        extensibility_.Reset();
        dispatch_.Reset();
        CoUninitialize();
    }

    HRESULT ConnectToExcel() {
        // A fake dispatch answering Excel's application interface, which is what CConnect accepts
        // as its host. The local reference is dropped on return; CConnect keeps whatever it holds
        // itself.
        ComPtr<IDispatch> excel(new Fake<IDispatch>(kIidExcelApplication));
        return extensibility_->OnConnection(excel.Get(), 1, nullptr, nullptr);
    }

    Journal journal_;
    ComPtr<IDispatch> dispatch_;
    ComPtr<IRibbonCallback> callback_;
    ComPtr<_IDTExtensibility2> extensibility_;
    // The control argument of every callback. CConnect reads the id passed to the hooks from it.
    ComPtr<IDispatch> control_{new FakeRibbonControl(L"Veltrum_DataShowPane")};
};

// The application is still held during OnDisconnecting and already released by OnDisconnected.
// Current() is non-null only between connection and disconnection.
TEST_F(ConnectRouting, HooksRunAroundTheApplicationsLifetime) {
    ASSERT_EQ(ConnectToExcel(), S_OK);
    EXPECT_NE(CConnect::Current(), nullptr);
    ASSERT_EQ(extensibility_->OnDisconnection(0, nullptr), S_OK);
    EXPECT_EQ(CConnect::Current(), nullptr);
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"connected with application",
                                                         "disconnecting with application",
                                                         "disconnected without application"}));
}

// A dispatch that is not Excel and a null host are both refused with S_FALSE. Disconnecting
// afterwards finds nothing connected, and no hook runs at any step.
TEST_F(ConnectRouting, AHostThatIsNotExcelReachesNoHook) {
    ComPtr<IDispatch> other(new Fake<IDispatch>(IID_IDispatch));
    EXPECT_EQ(extensibility_->OnConnection(other.Get(), 1, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(extensibility_->OnConnection(nullptr, 1, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(extensibility_->OnDisconnection(0, nullptr), S_FALSE);
    EXPECT_TRUE(journal_.events.empty());
}

// The pressed flag arrives as VT_BOOL by value or by reference. OnRibbonAction2 carries none and
// is recorded as not pressed, giving four actions in call order.
TEST_F(ConnectRouting, ActionsCarryThePressedStateHoweverItArrives) {
    ASSERT_EQ(ConnectToExcel(), S_OK);
    VARIANT control = Arg(VT_DISPATCH);
    V_DISPATCH(&control) = control_.Get();

    VARIANT pressedTrue = Arg(VT_BOOL);
    V_BOOL(&pressedTrue) = VARIANT_TRUE;
    VARIANT pressedFalse = Arg(VT_BOOL);
    V_BOOL(&pressedFalse) = VARIANT_FALSE;
    VARIANT_BOOL referred = VARIANT_TRUE;
    VARIANT pressedByReference = Arg(VT_BOOL | VT_BYREF);
    // The VARIANT only points at referred, which must stay alive until the call returns.
    V_BOOLREF(&pressedByReference) = &referred;

    EXPECT_EQ(InvokeByName(dispatch_.Get(), L"OnRibbonAction", {control, pressedTrue}), S_OK);
    EXPECT_EQ(InvokeByName(dispatch_.Get(), L"OnRibbonAction", {control, pressedFalse}), S_OK);
    EXPECT_EQ(InvokeByName(dispatch_.Get(), L"OnRibbonAction", {control, pressedByReference}),
              S_OK);
    EXPECT_EQ(InvokeByName(dispatch_.Get(), L"OnRibbonAction2", {control}), S_OK);

    const std::u16string id = u"Veltrum_DataShowPane";
    EXPECT_EQ(journal_.actions, (std::vector<std::pair<std::u16string, bool>>{
                                    {id, true}, {id, false}, {id, true}, {id, false}}));
}

// Before any connection, every callback except the label answers S_FALSE without calling the hooks
// or writing its out value. value keeps the VARIANT_TRUE it started with.
TEST_F(ConnectRouting, WhileNotConnectedOnlyLabelsAreServed) {
    VARIANT_BOOL pressed = VARIANT_TRUE;
    VARIANT_BOOL value = VARIANT_TRUE;
    UniqueBstr content;
    EXPECT_EQ(callback_->OnRibbonAction(control_.Get(), &pressed), S_FALSE);
    EXPECT_EQ(callback_->OnRibbonAction2(control_.Get()), S_FALSE);
    EXPECT_EQ(callback_->OnRibbonGetEnabled(control_.Get(), &value), S_FALSE);
    EXPECT_EQ(callback_->OnRibbonGetPressed(control_.Get(), &value), S_FALSE);
    EXPECT_EQ(callback_->GetContent(control_.Get(), content.Receive()), S_FALSE);
    EXPECT_TRUE(journal_.actions.empty());
    EXPECT_TRUE(journal_.events.empty());
    EXPECT_EQ(value, VARIANT_TRUE);

    UniqueBstr label;
    ASSERT_EQ(callback_->OnRibbonGetLabel(control_.Get(), label.Receive()), S_OK);
    EXPECT_EQ(std::wstring(label.Get()), L"label of Veltrum_DataShowPane");
}

// A RibbonAnswer pairs an HRESULT with an optional value. CConnect returns the HRESULT and writes
// the out value only when one is present. {kOk, nullopt} returns S_OK and leaves value at
// VARIANT_TRUE.
TEST_F(ConnectRouting, AnswersAreWrittenOnlyWhenTheRibbonGivesThem) {
    ASSERT_EQ(ConnectToExcel(), S_OK);
    VARIANT_BOOL value = VARIANT_TRUE;
    journal_.enabled = {hr::kOk, false};
    EXPECT_EQ(callback_->OnRibbonGetEnabled(control_.Get(), &value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);

    journal_.enabled = {hr::kOk, std::nullopt};
    value = VARIANT_TRUE;
    EXPECT_EQ(callback_->OnRibbonGetEnabled(control_.Get(), &value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);

    // S_FALSE from the ribbon passes through unchanged.
    journal_.pressed = {hr::kFalse, std::nullopt};
    EXPECT_EQ(callback_->OnRibbonGetPressed(control_.Get(), &value), S_FALSE);
    journal_.pressed = {hr::kOk, true};
    value = VARIANT_FALSE;
    EXPECT_EQ(callback_->OnRibbonGetPressed(control_.Get(), &value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);

    journal_.content = {hr::kOk, u"<menu/>"};
    UniqueBstr content;
    EXPECT_EQ(callback_->GetContent(control_.Get(), content.Receive()), S_OK);
    ASSERT_NE(content.Get(), nullptr);
    EXPECT_EQ(std::wstring(content.Get()), L"<menu/>");
}

// OnRibbonLoaded needs no connection. Through the wrapper, an empty control id reaches no
// InvalidateControl, so only "Veltrum_Next" is recorded.
TEST_F(ConnectRouting, TheLoadedRibbonReachesTheHooks) {
    std::vector<std::wstring> invalidated;
    ComPtr<IDispatch> ribbon(new FakeRibbonUi(invalidated));
    ASSERT_EQ(callback_->OnRibbonLoaded(ribbon.Get()), S_OK);
    ASSERT_NE(journal_.ribbon, nullptr);
    journal_.ribbon->InvalidateControl(u"Veltrum_Next");
    journal_.ribbon->InvalidateControl(u"");
    EXPECT_EQ(invalidated, (std::vector<std::wstring>{L"Veltrum_Next"}));

    // An object that is not IRibbonUI still returns S_OK, but the hooks get null in place of the
    // earlier ribbon.
    ComPtr<IDispatch> notARibbon(new Fake<IDispatch>(IID_IDispatch));
    EXPECT_EQ(callback_->OnRibbonLoaded(notARibbon.Get()), S_OK);
    EXPECT_EQ(journal_.ribbon, nullptr);
}

// A factory offered before connection is refused with S_FALSE. After connection it is accepted,
// and the hook already sees it through the host.
TEST_F(ConnectRouting, TheTaskPaneFactoryIsKeptOnlyWhileConnected) {
    auto consumer = dispatch_.As<ICustomTaskPaneConsumer>(IID_ICustomTaskPaneConsumer);
    ComPtr<ICTPFactory> factory(new FakeFactory());
    EXPECT_EQ(consumer->CTPFactoryAvailable(factory.Get()), S_FALSE);
    ASSERT_EQ(ConnectToExcel(), S_OK);
    EXPECT_EQ(consumer->CTPFactoryAvailable(factory.Get()), S_OK);
    EXPECT_EQ(journal_.events.back(), "factory");
}

}  // namespace
}  // namespace gridmate
