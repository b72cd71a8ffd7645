// CConnect as Excel and Office reach it: created by ProgID after per-user registration, connected,
// asked for its ribbon document, and called back by name through IDispatch.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/resources/gridmate_idl.h"
#include "testing/win/com_test_doubles.h"
#include "testing/win/registry_restore.h"

namespace {

using gridmate::testing_com::DispatchArg;
using gridmate::testing_com::FakeDispatch;
using gridmate::testing_com::FakeRibbonControl;
using gridmate::testing_com::InvokeByName;
using gridmate::win::ComPtr;
using gridmate::win::UniqueBstr;
using gridmate::win::UniqueVariant;

// The interface the fake application answers to, so that CConnect accepts it as Excel's.
constexpr IID kIidExcelApplication = {
    0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Constructs any fake and hands it out as an IDispatch pointer, so a test can pass it inline.
template <typename T, typename... Args>
ComPtr<IDispatch> Make(Args&&... args) {
    return ComPtr<IDispatch>(new T(std::forward<Args>(args)...));
}

std::wstring FromUtf8(const std::string& text) {
    // The first call only measures. With MB_ERR_INVALID_CHARS, malformed UTF-8 gives a length of
    // 0, so the result is empty, as it is for empty input.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                     static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), length);
    return out;
}

// The document's source, copied beside the test at build time.
std::wstring SourceDocument() {
    // When the file is missing, file is null, the loop never reads, and the result is empty. The
    // callers assert on that or on the names found.
    std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(L"customui.xml", L"rb"), &fclose);
    std::string bytes;
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0 at the end of the file or on an error.
    for (size_t got; file && (got = fread(buffer, 1, sizeof(buffer), file.get())) > 0;) {
        bytes.append(buffer, got);
    }
    return FromUtf8(bytes);
}

// Truncates each wide character to a char. That suffices for the ASCII member names in failure
// messages.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

bool RunningOnWine() {
    // Under Wine, ntdll exports wine_get_version; Windows' ntdll does not.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring RegistryString(HKEY root, const std::wstring& path) {
    // Reads the key's default value. A missing key, a value that is not REG_SZ, or one longer than
    // the 1024-character buffer all give an empty string.
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return text;
}

using InstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);
using RegisterFunction = HRESULT(WINAPI*)();
using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// Casts through void* to the function type. The result is null when the module lacks the export.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Creates the add-in object from its ProgID as Excel does. Windows merges the user's classes
// into HKEY_CLASSES_ROOT; Wine's COM reads only the machine's, so there the per-user keys are
// followed by hand, the way Windows' COM follows them: ProgID, CLSID, InprocServer32, class
// object.
HRESULT CreateByProgId(const wchar_t* progId, IDispatch** object) {
    CLSID clsid = {};
    // On Windows, per-user registration is visible here, so COM creates the object directly.
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr)) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(object));
    }
    // Off Wine, a ProgID that does not resolve is a real failure and is returned as is.
    if (!RunningOnWine()) {
        return hr;
    }
    const std::wstring classes = L"Software\\Classes\\";
    std::wstring clsidText = RegistryString(HKEY_CURRENT_USER, classes + progId + L"\\CLSID");
    // Each fallback failure returns the ProgID lookup's HRESULT, so the caller sees why COM
    // refused.
    if (clsidText.empty() || FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) {
        return hr;
    }
    std::wstring path =
        RegistryString(HKEY_CURRENT_USER, classes + L"CLSID\\" + clsidText + L"\\InprocServer32");
    HMODULE module = LoadLibraryW(path.c_str());  // stays loaded, as COM keeps it
    auto getClassObject = Export<GetClassObjectFunction>(module, "DllGetClassObject");
    if (getClassObject == nullptr) {
        return hr;
    }
    ComPtr<IClassFactory> factory;
    // Asks the DLL's class object for a factory, as COM does for an in-process server.
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
    if (FAILED(hr)) {
        return hr;
    }
    return factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(object));
}

// Registers the add-in for the current user once for the whole suite through DllInstall, and
// removes that registration afterwards. Each test then creates its own object by ProgID, so COM
// keeps the DLL loaded while the test runs.
class Connect : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        HMODULE module = LoadLibraryW(L"Gridmate.dll");
        ASSERT_NE(module, nullptr);
        auto install = Export<InstallFunction>(module, "DllInstall");
        ASSERT_NE(install, nullptr);
        ASSERT_EQ(install(TRUE, L"user"), S_OK);
        FreeLibrary(module);
    }

    static void TearDownTestSuite() {
        HMODULE module = LoadLibraryW(L"Gridmate.dll");
        // The result is not checked. The uninstall runs even when earlier tests failed.
        Export<InstallFunction>(module, "DllInstall")(FALSE, L"user");
        FreeLibrary(module);
    }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // A fresh object per test, so connection state never carries over from one test to the
        // next.
        ASSERT_EQ(CreateByProgId(L"Veltrum.Excel.Connect", dispatch_.Receive()), S_OK);
        extensibility_ = dispatch_.As<_IDTExtensibility2>(IID__IDTExtensibility2);
        ribbonExtensibility_ = dispatch_.As<IRibbonExtensibility>(IID_IRibbonExtensibility);
        taskPaneConsumer_ = dispatch_.As<ICustomTaskPaneConsumer>(IID_ICustomTaskPaneConsumer);
        ASSERT_TRUE(extensibility_);
        ASSERT_TRUE(ribbonExtensibility_);
        ASSERT_TRUE(taskPaneConsumer_);
        // The callback interface must be reachable too, though only some tests use it directly.
        ASSERT_TRUE(dispatch_.As<IRibbonCallback>(IID_IRibbonCallback));
    }

    void TearDown() override {
        dispatch_.Reset();
        extensibility_.Reset();
        ribbonExtensibility_.Reset();
        taskPaneConsumer_.Reset();
        CoUninitialize();
    }

    // Hands the given application to OnConnection. CConnect decides by the interfaces it answers
    // whether it is Excel.
    HRESULT ConnectTo(const ComPtr<IDispatch>& application) {
        return extensibility_->OnConnection(application.Get(), 1, nullptr, nullptr);
    }

    HRESULT GetCustomUi(UniqueBstr& text) {
        // Excel asks for the workbook ribbon by this id. The document comes back in text.
        UniqueBstr ribbonId(SysAllocString(L"Microsoft.Excel.Workbook"));
        return ribbonExtensibility_->GetCustomUI(ribbonId.Get(), text.Receive());
    }

    // The add-in stores what the ribbon's check boxes are set to; the user's settings stay.
    gridmate::testing::ScopedRegistryRestore settings_{HKEY_CURRENT_USER,
                                                       gridmate::testing::kGridmateSettingsKey};
    ComPtr<IDispatch> dispatch_;
    ComPtr<_IDTExtensibility2> extensibility_;
    ComPtr<IRibbonExtensibility> ribbonExtensibility_;
    ComPtr<ICustomTaskPaneConsumer> taskPaneConsumer_;
};

TEST_F(Connect, CreatesThroughComByProgIdWhenRegisteredMachineWide) {
    // The module was loaded by COM in SetUp, so GetModuleHandleW finds it without a new load.
    HMODULE module = GetModuleHandleW(L"Gridmate.dll");
    ASSERT_NE(module, nullptr);
    // Machine-wide registration must map the same ProgID to CLSID_Connect through COM's own
    // lookup. It is undone before the test ends.
    ASSERT_EQ(Export<RegisterFunction>(module, "DllRegisterServer")(), S_OK);
    CLSID clsid = {};
    EXPECT_EQ(CLSIDFromProgID(L"Veltrum.Excel.Connect", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Connect));
    ComPtr<_IDTExtensibility2> created;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__IDTExtensibility2,
                               reinterpret_cast<void**>(created.Receive())),
              S_OK);
    created.Reset();
    EXPECT_EQ(Export<RegisterFunction>(module, "DllUnregisterServer")(), S_OK);
}

// Before any connection there is no document: S_FALSE with a null string.
TEST_F(Connect, ServesNoDocumentBeforeConnection) {
    UniqueBstr text;
    EXPECT_EQ(GetCustomUi(text), S_FALSE);
    EXPECT_EQ(text.Get(), nullptr);
}

// A refused host leaves CConnect unconnected. The document, even a null factory, and disconnection
// are all then refused with S_FALSE.
TEST_F(Connect, RefusesAHostThatIsNotExcel) {
    EXPECT_EQ(ConnectTo(Make<FakeDispatch>()), S_FALSE);
    UniqueBstr text;
    EXPECT_EQ(GetCustomUi(text), S_FALSE);
    EXPECT_EQ(taskPaneConsumer_->CTPFactoryAvailable(nullptr), S_FALSE);
    EXPECT_EQ(extensibility_->OnDisconnection(0, nullptr), S_FALSE);
}

TEST_F(Connect, ServesTheRibbonDocumentWhileConnected) {
    ASSERT_EQ(ConnectTo(Make<FakeDispatch>(&kIidExcelApplication)), S_OK);
    UniqueBstr text;
    ASSERT_EQ(GetCustomUi(text), S_OK);
    ASSERT_NE(text.Get(), nullptr);
    const std::wstring served(text.Get(), SysStringLen(text.Get()));

    // The whole resource: its size in bytes over two, starting with the byte-order mark.
    HMODULE module = GetModuleHandleW(L"Gridmate.dll");
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(369), L"TEXTFILE");
    ASSERT_NE(resource, nullptr);
    // The resource's byte size halved counts UTF-16 units including the mark. A 2000-byte
    // resource, for instance, must serve exactly 1000 characters, so nothing is cut or padded.
    EXPECT_EQ(served.size(), SizeofResource(module, resource) / 2);
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(served[0], L'\xFEFF');
    const std::wstring source = SourceDocument();
    ASSERT_FALSE(source.empty());
    // Without the mark, the served text must equal customui.xml decoded from UTF-8. This catches a
    // resource that no longer matches its source.
    EXPECT_TRUE(served.substr(1) == source) << "the resource differs from customui.xml";

    // Disconnecting stops the document, and a second disconnection finds nothing connected.
    EXPECT_EQ(extensibility_->OnDisconnection(1, nullptr), S_OK);
    EXPECT_EQ(GetCustomUi(text), S_FALSE);
    EXPECT_EQ(extensibility_->OnDisconnection(1, nullptr), S_FALSE);
}

TEST_F(Connect, CallbackMembersHaveTheirFixedDispids) {
    // Each callback name must resolve to its fixed DISPID, 1 to 15.
    const std::pair<const wchar_t*, DISPID> members[] = {
        {L"OnRibbonLoaded", 1},       {L"OnRibbonAction", 2},      {L"OnRibbonAction2", 3},
        {L"OnRibbonGetLabel", 4},     {L"OnRibbonGetImage", 5},    {L"OnRibbonGetKeytip", 6},
        {L"OnRibbonGetScreentip", 7}, {L"OnRibbonGetSupertip", 8}, {L"OnRibbonGetVisible", 9},
        {L"OnRibbonGetPressed", 10},  {L"OnRibbonGetEnabled", 11}, {L"OnRibbonOnChange", 12},
        {L"OnRibbonGetText", 13},     {L"GetContent", 14},         {L"OnUndo", 15},
    };
    for (const auto& [name, expected] : members) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK)
            << Narrow(name);
        EXPECT_EQ(id, expected) << Narrow(name);
    }
}

TEST_F(Connect, EveryCallbackTheDocumentNamesResolves) {
    const std::wstring document = SourceDocument();
    // Captures the value of every onLoad, onAction, onChange and get... attribute; group 2 is the
    // callback name. The set drops names used by several controls.
    const std::wregex callback(LR"re((onLoad|onAction|onChange|get[A-Za-z]+)="([^"]*)")re");
    std::set<std::wstring> names;
    for (std::wsregex_iterator it(document.begin(), document.end(), callback), end; it != end;
         ++it) {
        names.insert((*it)[2].str());
    }
    // At least 8 distinct names guards against the pattern silently matching nothing.
    ASSERT_GE(names.size(), 8u);
    for (const std::wstring& name : names) {
        LPOLESTR list[] = {const_cast<LPOLESTR>(name.c_str())};
        DISPID id = 0;
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, list, 1, LOCALE_USER_DEFAULT, &id), S_OK)
            << Narrow(name);
    }
}

TEST_F(Connect, TakesThePressedStateByValueAndByReference) {
    // The flag must be accepted by value and by reference, and the label must come back as a
    // non-empty BSTR VARIANT.
    ASSERT_EQ(ConnectTo(Make<FakeDispatch>(&kIidExcelApplication)), S_OK);
    ComPtr<IDispatch> control = Make<FakeRibbonControl>(L"Veltrum_DataShowPane");

    VARIANT byValue;
    VariantInit(&byValue);
    V_VT(&byValue) = VT_BOOL;
    V_BOOL(&byValue) = VARIANT_TRUE;
    EXPECT_EQ(
        InvokeByName(dispatch_.Get(), L"OnRibbonAction", {DispatchArg(control.Get()), byValue}),
        S_OK);

    VARIANT_BOOL pressed = VARIANT_TRUE;
    VARIANT byReference;
    VariantInit(&byReference);
    V_VT(&byReference) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&byReference) = &pressed;
    EXPECT_EQ(
        InvokeByName(dispatch_.Get(), L"OnRibbonAction", {DispatchArg(control.Get()), byReference}),
        S_OK);

    UniqueVariant label;
    EXPECT_EQ(InvokeByName(dispatch_.Get(), L"OnRibbonGetLabel", {DispatchArg(control.Get())},
                           label.Receive()),
              S_OK);
    ASSERT_EQ(V_VT(&label.Get()), VT_BSTR);
    EXPECT_NE(SysStringLen(V_BSTR(&label.Get())), 0u);

    // The result is not checked, since only the calls above are under test.
    extensibility_->OnDisconnection(1, nullptr);
}

TEST_F(Connect, ACallbackWithoutARibbonControlFailsWithEPointer) {
    // Not connected here; per the routing tests, labels are still served, so the failure comes
    // from the control argument alone.
    ComPtr<IDispatch> notAControl = Make<FakeDispatch>();
    EXCEPINFO exception = {};
    UniqueVariant label;
    HRESULT hr = InvokeByName(dispatch_.Get(), L"OnRibbonGetLabel",
                              {DispatchArg(notAControl.Get())}, label.Receive(), &exception);
    // Through Invoke, the error may surface directly or as DISP_E_EXCEPTION with E_POINTER in
    // scode. Both are accepted.
    EXPECT_TRUE(hr == E_POINTER || (hr == DISP_E_EXCEPTION && exception.scode == E_POINTER))
        << std::hex << hr << " " << exception.scode;
    // Frees whatever strings Invoke placed in EXCEPINFO. They stay null when nothing was filled
    // in.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);

    UniqueBstr direct;
    auto callback = dispatch_.As<IRibbonCallback>(IID_IRibbonCallback);
    // Called directly, the interface must return E_POINTER exactly.
    EXPECT_EQ(callback->OnRibbonGetLabel(notAControl.Get(), direct.Receive()), E_POINTER);
}

TEST_F(Connect, ModuleCanUnloadOnceEveryObjectIsReleased) {
    HMODULE module = GetModuleHandleW(L"Gridmate.dll");
    ASSERT_NE(module, nullptr);
    auto canUnload = Export<RegisterFunction>(module, "DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);

    ASSERT_EQ(ConnectTo(Make<FakeDispatch>(&kIidExcelApplication)), S_OK);
    // Disconnection alone is not enough: the module stays in use while any reference to the object
    // remains.
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(extensibility_->OnDisconnection(0, nullptr), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);

    dispatch_.Reset();
    extensibility_.Reset();
    ribbonExtensibility_.Reset();
    taskPaneConsumer_.Reset();
    // Only after every interface pointer of the fixture is released may the DLL be unloaded.
    EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
