// Cellpeek.dll as its container sees it: per-user registration and its removal, creation by ProgID,
// the OLE interfaces of in-place activation, _DCellpeek called late-bound by name, and the events
// of _DCellpeekEvents heard by a sink.
#include <windows.h>

#include <gtest/gtest.h>
#include <ocidl.h>
#include <olectl.h>

#include <commctrl.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cellpeek/resources/cellpeek_idl.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "testing/win/message_pump.h"
#include "testing/win/ole_test_site.h"
#include "testing/win/registry_restore.h"

namespace {

using gridmate::testing::PumpMessages;
using gridmate::testing::RegistryLines;
using gridmate::testing::ScopedRegistryRestore;
using gridmate::testing_ole::EventRecorder;
using gridmate::testing_ole::TestSite;
using gridmate::win::ComPtr;
using gridmate::win::UniqueBstr;
using gridmate::win::UniqueLibrary;
using gridmate::win::UniqueVariant;
using gridmate::win::UniqueWindow;

// Identifiers the registration test expects the module to write for the control class, its
// property page, the type library and its two interfaces.
constexpr wchar_t kControlClsid[] = L"{58771415-0415-41E2-B99D-094B339FC95F}";
constexpr wchar_t kPageClsid[] = L"{6CFF915C-B025-478C-A783-18C37C72FD42}";
constexpr wchar_t kLibId[] = L"{717ADA5C-93C4-45CD-ABC1-AC7501F6A301}";
constexpr wchar_t kDispatchIid[] = L"{527F62DE-37AA-47E7-AAD7-4ADDB74A4A0A}";
constexpr wchar_t kEventsIid[] = L"{2565412B-9CEE-44A9-9ED7-8DAEA4F0386E}";
// The control's settings key under the current user, which the control fixture holds in a
// ScopedRegistryRestore and which the empty-data test writes to.
constexpr wchar_t kSettingsKey[] = L"Software\\Veltrum\\Excel\\Cellpeek";

using InstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);
using RegisterFunction = HRESULT(WINAPI*)();

// GetProcAddress returns a generic procedure pointer, and it is null when the export is missing.
// The detour through void* turns it into the typed pointer the caller names, and callers check for
// null.
template <typename F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the number of characters written, so the resize drops the unused
    // zero fill and leaves a string that compares equal to registry text.
    path.resize(GetModuleFileNameW(module, path.data(), MAX_PATH));
    return path;
}

// Reads a key's default value as REG_SZ. The size is in bytes, hence sizeof. Any failure gives an
// empty string, which CreateByProgId treats as "not registered".
std::wstring RegistryText(HKEY root, const std::wstring& path) {
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return text;
}

// Creates a class from its ProgID as a container does. Windows merges the user's classes into
// HKEY_CLASSES_ROOT; Wine's COM reads only the machine's, so there the per-user keys are followed
// by hand, the way Windows' COM follows them: ProgID, CLSID, InprocServer32, class object.
HRESULT CreateByProgId(const wchar_t* progId, REFIID iid, void** object) {
    CLSID clsid = {};
    // The standard lookup comes first. Only when COM cannot resolve the ProgID does the code walk
    // the per-user keys itself.
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr)) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    }
    const std::wstring classes = L"Software\\Classes\\";
    const std::wstring clsidText = RegistryText(HKEY_CURRENT_USER, classes + progId + L"\\CLSID");
    // Every failure along the manual path returns the HRESULT from CLSIDFromProgID, so the caller
    // sees why the standard lookup failed.
    if (clsidText.empty() || FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) {
        return hr;
    }
    const std::wstring path =
        RegistryText(HKEY_CURRENT_USER, classes + L"CLSID\\" + clsidText + L"\\InprocServer32");
    const HMODULE module = LoadLibraryW(path.c_str());  // stays loaded, as COM keeps it
    using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClassObject = Export<GetClassObjectFunction>(module, "DllGetClassObject");
    if (getClassObject == nullptr) {
        return hr;
    }
    ComPtr<IClassFactory> factory;
    // Class object first, then an instance with no outer unknown, as CoCreateInstance does for an
    // in-process server.
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
    if (FAILED(hr)) {
        return hr;
    }
    return factory->CreateInstance(nullptr, iid, object);
}

// Like RegistryText, but reads a named value (null means the default value). The "<absent>" marker
// differs from every expected value in the table, so a missing value shows up plainly in the
// failure message.
std::wstring StringValue(HKEY root, const std::wstring& path, const wchar_t* name) {
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return L"<absent>";
    }
    return text;
}

bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    // The key is opened only to test for it and is closed at once.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// The parts of the registry that registration may touch.
std::set<std::wstring> Snapshot() {
    std::set<std::wstring> lines;
    for (const auto& [root, path] : {std::pair{HKEY_CURRENT_USER, L"Software\\Classes"},
                                     std::pair{HKEY_LOCAL_MACHINE, L"Software\\Classes"}}) {
        for (const std::wstring& line : RegistryLines(root, path)) {
            // The root prefix keeps the same path under both roots apart in the set, so a key
            // written to the wrong root shows as a difference.
            lines.insert((root == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\") + line);
        }
    }
    return lines;
}

// Keeps only the low byte of each character, which is enough for the ASCII paths and names printed
// in failure messages.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Returns the lines of a missing from b, one per line. It is called with the sets swapped to
// report both what registration left behind and what it removed.
std::string Difference(const std::set<std::wstring>& a, const std::set<std::wstring>& b) {
    std::string out;
    for (const std::wstring& line : a) {
        if (b.count(line) == 0) {
            out += Narrow(line) + "\n";
        }
    }
    return out;
}

// Loads the module by file name and resolves its three registration exports. The ASSERTs stop a
// test in SetUp when any of them is missing. path_ holds the loaded module's full path, which is
// the expected InprocServer32 value.
class CellpeekModule : public ::testing::Test {
  protected:
    void SetUp() override {
        module_.Reset(LoadLibraryW(L"Cellpeek.dll"));
        ASSERT_TRUE(module_);
        install_ = Export<InstallFunction>(module_.Get(), "DllInstall");
        register_ = Export<RegisterFunction>(module_.Get(), "DllRegisterServer");
        unregister_ = Export<RegisterFunction>(module_.Get(), "DllUnregisterServer");
        ASSERT_NE(install_, nullptr);
        ASSERT_NE(register_, nullptr);
        ASSERT_NE(unregister_, nullptr);
        path_ = ModulePath(module_.Get());
    }

    UniqueLibrary module_;
    InstallFunction install_ = nullptr;
    RegisterFunction register_ = nullptr;
    RegisterFunction unregister_ = nullptr;
    std::wstring path_;
};

TEST_F(CellpeekModule, RegistersPerUserAndUnregistersLeavingNoKey) {
    // The snapshot is taken before installing, so the uninstall at the end can be checked against
    // the exact prior state of both class roots.
    const std::set<std::wstring> before = Snapshot();
    // DllInstall with TRUE and "user" asks for per-user registration, under
    // HKEY_CURRENT_USER\Software\Classes.
    ASSERT_EQ(install_(TRUE, L"user"), S_OK);

    const std::wstring classes = L"Software\\Classes\\";
    const std::wstring control = classes + L"CLSID\\" + kControlClsid;
    const std::wstring page = classes + L"CLSID\\" + kPageClsid;
    // Each row is a key, a value name (null for the default value) and the text the module must
    // have written there.
    const struct {
        std::wstring key;
        const wchar_t* name;
        std::wstring expected;
    } values[] = {
        {control, nullptr, L"Cellpeek Control"},
        {control + L"\\InprocServer32", nullptr, path_},
        {control + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {control + L"\\ProgID", nullptr, L"Cellpeek.CellpeekCtrl"},
        {control + L"\\ToolboxBitmap32", nullptr, path_ + L", 4"},
        {control + L"\\MiscStatus", nullptr, L"0"},
        {control + L"\\MiscStatus\\1", nullptr, L"131473"},
        {control + L"\\TypeLib", nullptr, kLibId},
        {control + L"\\Version", nullptr, L"1.0"},
        {classes + L"Cellpeek.CellpeekCtrl", nullptr, L"Cellpeek Control"},
        {classes + L"Cellpeek.CellpeekCtrl\\CLSID", nullptr, kControlClsid},
        {page, nullptr, L"Cellpeek Property Page"},
        {page + L"\\InprocServer32", nullptr, path_},
        {page + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {page + L"\\ProgID", nullptr, L"CELLPEEK.CellpeekPropPage.1"},
        {classes + L"CELLPEEK.CellpeekPropPage.1\\CLSID", nullptr, kPageClsid},
        {classes + L"Interface\\" + kDispatchIid + L"\\TypeLib", nullptr, kLibId},
        {classes + L"Interface\\" + kEventsIid + L"\\TypeLib", nullptr, kLibId},
    };
    for (const auto& value : values) {
        EXPECT_EQ(StringValue(HKEY_CURRENT_USER, value.key, value.name), value.expected)
            << Narrow(value.key);
        // Per-user registration must not also appear under the machine's classes.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, value.key)) << Narrow(value.key);
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, control + L"\\Control"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes + L"TypeLib\\" + kLibId + L"\\1.0"));

    // After uninstalling, both snapshots must match line for line. The message lists extras and
    // losses separately.
    ASSERT_EQ(install_(FALSE, L"user"), S_OK);
    const std::set<std::wstring> after = Snapshot();
    EXPECT_TRUE(before == after) << "left behind:\n"
                                 << Difference(after, before) << "removed:\n"
                                 << Difference(before, after);
}

// DllRegisterServer writes under HKEY_LOCAL_MACHINE, so it needs write access there. The check
// that HKEY_CURRENT_USER has no control key shows that the two forms do not mix.
TEST_F(CellpeekModule, RegisterServerIsMachineWideAndUnregisterRemovesIt) {
    const std::set<std::wstring> before = Snapshot();
    ASSERT_EQ(register_(), S_OK);
    EXPECT_TRUE(
        KeyExists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\CLSID\\") + kControlClsid));
    EXPECT_FALSE(
        KeyExists(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\CLSID\\") + kControlClsid));
    ASSERT_EQ(unregister_(), S_OK);
    const std::set<std::wstring> after = Snapshot();
    EXPECT_TRUE(before == after) << "left behind:\n" << Difference(after, before);
}

// Uninstalling with nothing registered must still return S_OK and leave both roots unchanged.
TEST_F(CellpeekModule, UnregisteringWhatIsNotThereChangesNothing) {
    const std::set<std::wstring> before = Snapshot();
    EXPECT_EQ(install_(FALSE, L"user"), S_OK);
    EXPECT_TRUE(before == Snapshot());
}

// A volatile key where a lasting one must go makes that step fail; the code names the part and
// DllInstall takes back what it wrote.
TEST_F(CellpeekModule, AFailedStepReportsItsCodeAndLeavesNothing) {
    const struct {
        const char* step;
        std::wstring blocked;  // below HKCU\Software\Classes
        HRESULT expected;
    } cases[] = {
        {"type library", std::wstring(L"TypeLib\\") + kLibId, static_cast<HRESULT>(0x80040200)},
        {"control class", std::wstring(L"CLSID\\") + kControlClsid,
         static_cast<HRESULT>(0x80040201)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::set<std::wstring> before = Snapshot();
        const std::wstring blocked = L"Software\\Classes\\" + c.blocked;
        // The parent is everything before the last backslash, for example Software\Classes\TypeLib
        // for the type library case.
        const std::wstring parent = blocked.substr(0, blocked.find_last_of(L'\\'));
        HKEY key = nullptr;
        // The parent is created lasting first. Windows refuses lasting subkeys under a volatile
        // key, and only the blocked key itself should be volatile.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, parent.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, blocked.c_str(), 0, nullptr,
                                  REG_OPTION_VOLATILE, KEY_READ, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);

        // The module's own subkeys under the volatile key cannot be created, so installation stops
        // at that step with the case's code.
        EXPECT_EQ(install_(TRUE, L"user"), c.expected);

        // The blocked key goes first. RegDeleteKeyW fails on a key that has subkeys, so the parent
        // is removed only if nothing else lives under it.
        RegDeleteKeyW(HKEY_CURRENT_USER, blocked.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, parent.c_str());  // only when left empty
        const std::set<std::wstring> after = Snapshot();
        // Compared after removing the blocker, so any difference is what DllInstall wrote and did
        // not take back.
        EXPECT_TRUE(before == after) << "left behind:\n" << Difference(after, before);
        // Uninstalls in case anything remains, so the next case and test start from a clean state.
        install_(FALSE, L"user");
    }
}

// ---------------------------------------------------------------------------------------------
// The control, registered per user and created by ProgID.

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registering the class a second time fails, but creation still finds the class from the first
// time. WS_CLIPCHILDREN keeps host painting off the control's window. Showing the host lets the
// children's IsWindowVisible checks pass, since they depend on every ancestor being visible.
HWND MakeHostWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CellpeekTestHost";
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"CellpeekTestHost", L"Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
                        0, 700, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

HWND FindChildOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    // EnumChildWindows visits all descendants, not only direct children. Returning FALSE stops at
    // the first case-insensitive class match.
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (lstrcmpiW(name, s.className) == 0) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        HWND parent;
        const wchar_t* className;
        std::vector<HWND> found;
    } search{parent, className, {}};
    // The enumeration is still recursive, so the GetParent test keeps only direct children of
    // parent. TRUE is returned every time, so all matches are collected.
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (GetParent(window) == s.parent && lstrcmpiW(name, s.className) == 0) {
                s.found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    // Reads up to 511 characters; a longer text is cut off.
    GetWindowTextW(window, text, 512);
    return text;
}

class CellpeekControl : public CellpeekModule {
  protected:
    void SetUp() override {
        CellpeekModule::SetUp();
        // A single-threaded apartment matches the Apartment threading model the module registers
        // and is required for OLE in-place activation.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Taken before the control is registered or created, and released in TearDown only after
        // the uninstall. It therefore spans everything the control may write under its settings
        // key.
        settings_ = std::make_unique<ScopedRegistryRestore>(HKEY_CURRENT_USER, kSettingsKey);
        ASSERT_EQ(install_(TRUE, L"user"), S_OK);
        host_.Reset(MakeHostWindow());
    }

    // Controls are closed and unsited while the host window still exists. Next the sites are
    // dropped, then the host window, then the registration and the settings. COM is uninitialized
    // last, after every COM pointer has been released.
    void TearDown() override {
        for (ComPtr<IOleObject>& control : controls_) {
            control->Close(OLECLOSE_NOSAVE);
            // Clearing the site makes the control let go of it before sites_ drops the test's
            // references.
            control->SetClientSite(nullptr);
        }
        controls_.clear();
        sites_.clear();
        host_.Reset();
        install_(FALSE, L"user");
        settings_.reset();
        CoUninitialize();
    }

    // Uses EXPECT, not ASSERT, so a failure returns a null pointer and the test continues; callers
    // ASSERT_TRUE on it.
    ComPtr<IOleObject> Create() {
        ComPtr<IOleObject> control;
        EXPECT_EQ(CreateByProgId(L"Cellpeek.CellpeekCtrl", IID_IOleObject,
                                 reinterpret_cast<void**>(control.Receive())),
                  S_OK);
        return control;
    }

    // Created, sited and active in place at place in the host window.
    ComPtr<IOleObject> Activate(RECT place = {10, 10, 410, 310}) {
        ComPtr<IOleObject> control = Create();
        if (!control) {
            return control;
        }
        // Each site is tied to the host window and the placement rectangle the control is put
        // into.
        auto site = gridmate::win::MakeComObject<TestSite>(host_.Get(), place);
        DWORD status = 0;
        EXPECT_EQ(control->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
        // The control asks to be sited first, so SetClientSite comes before InitNew here.
        EXPECT_NE(status & OLEMISC_SETCLIENTSITEFIRST, 0u);
        EXPECT_EQ(control->SetClientSite(static_cast<IOleClientSite*>(site.Get())), S_OK);
        ComPtr<IPersistStreamInit> persist = control.As<IPersistStreamInit>(IID_IPersistStreamInit);
        EXPECT_TRUE(persist);
        // InitNew gives a fresh control its default state before it is shown.
        EXPECT_EQ(persist->InitNew(), S_OK);
        EXPECT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                  static_cast<IOleClientSite*>(site.Get()), 0, host_.Get(), &place),
                  S_OK);
        // Kept so that TearDown can close and unsite every activated control in order.
        controls_.push_back(control);
        sites_.push_back(site);
        return control;
    }

    // The in-place window as the container sees it. It is null when the control is not active in
    // place or does not expose IOleInPlaceObject.
    static HWND ControlWindow(const ComPtr<IOleObject>& control) {
        HWND window = nullptr;
        ComPtr<IOleInPlaceObject> inPlace = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
        if (inPlace) {
            inPlace->GetWindow(&window);
        }
        return window;
    }

    // Late-bound by name, as a host without our headers calls it.
    static HRESULT Call(const ComPtr<IOleObject>& control, const wchar_t* name,
                        std::vector<VARIANT> arguments, VARIANT* result = nullptr) {
        ComPtr<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
        if (!dispatch) {
            return E_NOINTERFACE;
        }
        DISPID id = 0;
        auto* nameText = const_cast<LPOLESTR>(name);
        // A single name is resolved with no named arguments; an unknown name's failure is returned
        // as it is.
        HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &nameText, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr)) {
            return hr;
        }
        // IDispatch takes arguments last first, so for AddDataItem the front flag lands in
        // rgvarg[0] and the key in rgvarg[4].
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
        hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                              nullptr, nullptr);
        // Only the originals are cleared. The reversed copies share the same BSTRs, so each string
        // is freed exactly once, after Invoke returns.
        for (VARIANT& argument : arguments) {
            VariantClear(&argument);
        }
        return hr;
    }

    // The returned VARIANT owns its BSTR, and Call frees it after the invocation.
    static VARIANT Text(const wchar_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        return v;
    }
    static VARIANT Bool(bool on) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        // VARIANT_BOOL truth is VARIANT_TRUE, not 1, so the flag is mapped explicitly.
        v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // Argument order is key, title, value, formula, front. With front set, the row goes before the
    // rows already added.
    static HRESULT AddItem(const ComPtr<IOleObject>& control, const wchar_t* key,
                           const wchar_t* title, const wchar_t* value, const wchar_t* formula,
                           bool front = false) {
        return Call(control, L"AddDataItem",
                    {Text(key), Text(title), Text(value), Text(formula), Bool(front)});
    }

    static HWND DataDialog(const ComPtr<IOleObject>& control) {
        UniqueVariant result;
        // GetHwnd returns the data dialog's handle as VT_UI8. Any other type, or a failed call,
        // gives null.
        if (FAILED(Call(control, L"GetHwnd", {}, result.Receive())) || result.Get().vt != VT_UI8) {
            return nullptr;
        }
        return reinterpret_cast<HWND>(result.Get().ullVal);
    }
    // Finds the first Button anywhere in the data dialog and looks the id up among that button's
    // siblings. The page buttons therefore need not be direct children of the data dialog. The
    // tests use 210 for the previous line, 211 for the next line and 205 for the show-empty
    // option.
    static HWND PageButton(const ComPtr<IOleObject>& control, int id) {
        const HWND dialog = DataDialog(control);
        const HWND button = dialog != nullptr ? FindChildOfClass(dialog, L"Button") : nullptr;
        return button != nullptr ? GetDlgItem(GetParent(button), id) : nullptr;
    }

    // Connects an EventRecorder for the control's events through its connection point and fills
    // cookie on success. The recorder is returned even when a step fails, and callers check the
    // cookie.
    static ComPtr<EventRecorder> Listen(const ComPtr<IOleObject>& control, DWORD* cookie) {
        auto recorder = gridmate::win::MakeComObject<EventRecorder>(DIID__DCellpeekEvents);
        ComPtr<IConnectionPointContainer> container =
            control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ComPtr<IConnectionPoint> point;
        EXPECT_TRUE(container);
        if (container) {
            EXPECT_EQ(container->FindConnectionPoint(DIID__DCellpeekEvents, point.Receive()), S_OK);
        }
        if (point) {
            EXPECT_EQ(point->Advise(static_cast<IDispatch*>(recorder.Get()), cookie), S_OK);
        }
        return recorder;
    }

    std::unique_ptr<ScopedRegistryRestore> settings_;
    UniqueWindow host_;
    // Every control that is activated through Activate or pushed by a test. TearDown closes each
    // of them.
    std::vector<ComPtr<IOleObject>> controls_;
    // Sites kept alive alongside their controls; the last one belongs to the most recent
    // activation.
    std::vector<ComPtr<TestSite>> sites_;
};

TEST_F(CellpeekControl, CreatedByProgIdAnswersWhatAContainerAsks) {
    ComPtr<IOleObject> control = Create();
    ASSERT_TRUE(control);
    // Every interface a container may query before or during activation, checked by
    // QueryInterface.
    const IID* interfaces[] = {
        &IID_IDispatch,
        &DIID__DCellpeek,
        &IID_IOleObject,
        &IID_IOleWindow,
        &IID_IOleInPlaceObject,
        &IID_IOleInPlaceActiveObject,
        &IID_IOleControl,
        &IID_IViewObject,
        &IID_IViewObject2,
        &IID_IPersist,
        &IID_IPersistStreamInit,
        &IID_IProvideClassInfo,
        &IID_IProvideClassInfo2,
        &IID_IQuickActivate,
        &IID_IConnectionPointContainer,
        &IID_ISpecifyPropertyPages,
    };
    for (const IID* iid : interfaces) {
        ComPtr<IUnknown> face = control.As<IUnknown>(*iid);
        wchar_t name[40] = {};
        // The GUID text names the missing interface in the failure message.
        StringFromGUID2(*iid, name, 40);
        EXPECT_TRUE(face) << Narrow(name);
    }

    ComPtr<IProvideClassInfo2> info = control.As<IProvideClassInfo2>(IID_IProvideClassInfo2);
    GUID source{};
    // The default source dispinterface must be the events interface, since containers use it to
    // know which sink to connect.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_TRUE(IsEqualGUID(source, DIID__DCellpeekEvents));
    ComPtr<ITypeInfo> classInfo;
    ASSERT_EQ(info->GetClassInfo(classInfo.Receive()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(classInfo->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Cellpeek));
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    classInfo->ReleaseTypeAttr(attr);

    DWORD status = 0;
    EXPECT_EQ(control->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // The same value, in hex, as the 131473 written under MiscStatus\1 at registration.
    EXPECT_EQ(status, 0x20191u);
    CLSID clsid{};
    EXPECT_EQ(control->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Cellpeek));

    // One verb: Properties.
    ComPtr<IEnumOLEVERB> verbs;
    ASSERT_EQ(control->EnumVerbs(verbs.Receive()), S_OK);
    OLEVERB verb{};
    ULONG fetched = 0;
    // The verb name is allocated with the task allocator and must be freed by the caller. A second
    // Next must return S_FALSE with nothing fetched.
    ASSERT_EQ(verbs->Next(1, &verb, &fetched), S_OK);
    EXPECT_EQ(verb.lVerb, OLEIVERB_PROPERTIES);
    EXPECT_STREQ(verb.lpszVerbName, L"&Properties...");
    CoTaskMemFree(verb.lpszVerbName);
    EXPECT_EQ(verbs->Next(1, &verb, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(CellpeekControl, ActivatesInPlaceSizesAndTearsDown) {
    // Placed at (10, 20) with size 400 by 300, which the window rectangle must match once mapped
    // into the host.
    ComPtr<IOleObject> control = Activate({10, 20, 410, 320});
    ASSERT_TRUE(control);
    const HWND window = ControlWindow(control);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host_.Get());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(sites_.back()->inPlaceActivations, 1);
    EXPECT_EQ(sites_.back()->uiActivations, 0);  // activation leaves the focus where it was
    RECT rect{};
    GetWindowRect(window, &rect);
    // Converts screen coordinates to host client coordinates, so they compare directly with the
    // placement rectangle.
    MapWindowPoints(nullptr, host_.Get(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 300);

    // The data dialog fills the control, and follows its size.
    const HWND dialog = DataDialog(control);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), window);
    ComPtr<IOleInPlaceObject> inPlace = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
    const RECT bigger{0, 0, 520, 440};
    // The same rectangle is passed for position and clip. The data dialog must take the new 520 by
    // 440 client size.
    ASSERT_EQ(inPlace->SetObjectRects(&bigger, &bigger), S_OK);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 520);
    EXPECT_EQ(client.bottom, 440);
    const HWND list = FindChildOfClass(dialog, L"CellpeekDataList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WindowText(list), L"CScrollWnd");

    // Close must destroy the in-place window and tell the site of exactly one in-place
    // deactivation.
    ASSERT_EQ(control->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(sites_.back()->inPlaceDeactivations, 1);
    EXPECT_EQ(control->SetClientSite(nullptr), S_OK);
}

TEST_F(CellpeekControl, EveryMethodCalledLateBoundByName) {
    ComPtr<IOleObject> control = Activate();
    ASSERT_TRUE(control);
    ComPtr<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
    // Fixed DISPIDs a late-binding host may cache; -552 is the standard DISPID_ABOUTBOX.
    const struct {
        const wchar_t* name;
        DISPID id;
    } members[] = {{L"AboutBox", -552}, {L"GetHwnd", 5},           {L"IsShowEmptyData", 6},
                   {L"AddDataItem", 7}, {L"ClearAllDataItems", 8}, {L"SetCurrentDataItem", 9}};
    for (const auto& member : members) {
        DISPID id = 0;
        auto* name = const_cast<LPOLESTR>(member.name);
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, member.id) << Narrow(member.name);
    }

    // AddDataItem and SetCurrentDataItem: the rows appear at the next layout.
    ASSERT_EQ(AddItem(control, L"A1", L"Price", L"12.5", L""), S_OK);
    ASSERT_EQ(AddItem(control, L"B1", L"Total", L"25", L"=A1*2"), S_OK);
    // Added last with front set, so it must be displayed first.
    ASSERT_EQ(AddItem(control, L"C1", L"First", L"x", L"", true), S_OK);
    ASSERT_EQ(Call(control, L"SetCurrentDataItem", {Text(L"B1")}), S_OK);
    // The rows are laid out later through the message queue, so messages are pumped before the
    // labels are read.
    PumpMessages(350);
    const HWND list = FindChildOfClass(DataDialog(control), L"CellpeekDataList");
    std::vector<std::wstring> titles;
    for (const HWND label : ChildrenOfClass(list, L"Static")) {
        if (IsWindowVisible(label)) {
            RECT rect{};
            GetWindowRect(label, &rect);
            // Each visible label is prefixed with its screen top, so the list can be sorted into
            // display order.
            titles.push_back(std::to_wstring(rect.top) + L" " + WindowText(label));
        }
    }
    ASSERT_EQ(titles.size(), 3u);
    // In display order: the one added in front first.
    std::sort(titles.begin(), titles.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::stoi(a) < std::stoi(b);
    });
    EXPECT_NE(titles[0].find(L"First: "), std::wstring::npos);
    EXPECT_NE(titles[1].find(L"Price: "), std::wstring::npos);
    EXPECT_NE(titles[2].find(L"Total: "), std::wstring::npos);

    // IsShowEmptyData answers the stored option; GetHwnd the data dialog.
    UniqueVariant empty;
    ASSERT_EQ(Call(control, L"IsShowEmptyData", {}, empty.Receive()), S_OK);
    EXPECT_EQ(empty.Get().vt, VT_BOOL);
    EXPECT_EQ(empty.Get().boolVal, VARIANT_FALSE);
    UniqueVariant handle;
    ASSERT_EQ(Call(control, L"GetHwnd", {}, handle.Receive()), S_OK);
    EXPECT_EQ(handle.Get().vt, VT_UI8);
    EXPECT_EQ(GetParent(reinterpret_cast<HWND>(handle.Get().ullVal)), ControlWindow(control));

    ASSERT_EQ(Call(control, L"ClearAllDataItems", {}), S_OK);
    // ClearAllDataItems hides the labels at once, with no pumping needed.
    for (const HWND label : ChildrenOfClass(list, L"Static")) {
        EXPECT_FALSE(IsWindowVisible(label));
    }

    // AboutBox is modal: a timer of the test closes it once it is up.
    static std::wstring aboutText;
    aboutText.clear();
    // A thread timer with no window fires inside the about box's own modal loop. Each tick looks
    // for the box, reads its children and posts IDOK, so AboutBox returns.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND about = FindWindowW(L"#32770", L"About Cellpeek Control");
        if (about != nullptr) {
            EnumChildWindows(
                about,
                [](HWND child, LPARAM) -> BOOL {
                    aboutText += WindowText(child) + L"|";
                    return TRUE;
                },
                0);
            PostMessageW(about, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(Call(control, L"AboutBox", {}), S_OK);
    // Killed after the modal call returns, so no further tick runs once the box is gone.
    KillTimer(nullptr, timer);
    EXPECT_NE(aboutText.find(L"Cellpeek Control, Version 1.0"), std::wstring::npos)
        << Narrow(aboutText);

    // What a caller gets wrong is refused with the usual codes.
    EXPECT_EQ(Call(control, L"SetCurrentDataItem", {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(control, L"NoSuchMember", {}), DISP_E_UNKNOWNNAME);
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    array.parray = nullptr;
    EXPECT_EQ(Call(control, L"SetCurrentDataItem", {array}), DISP_E_TYPEMISMATCH);
}

// Created but never sited or activated: every method still returns S_OK, and GetHwnd gives a zero
// handle.
TEST_F(CellpeekControl, MethodsWithoutAWindowDoNothing) {
    ComPtr<IOleObject> control = Create();
    ASSERT_TRUE(control);
    EXPECT_EQ(AddItem(control, L"A1", L"T", L"v", L""), S_OK);
    EXPECT_EQ(Call(control, L"SetCurrentDataItem", {Text(L"A1")}), S_OK);
    EXPECT_EQ(Call(control, L"ClearAllDataItems", {}), S_OK);
    UniqueVariant empty;
    EXPECT_EQ(Call(control, L"IsShowEmptyData", {}, empty.Receive()), S_OK);
    EXPECT_EQ(empty.Get().boolVal, VARIANT_FALSE);
    UniqueVariant handle;
    EXPECT_EQ(Call(control, L"GetHwnd", {}, handle.Receive()), S_OK);
    EXPECT_EQ(handle.Get().ullVal, 0u);
}

TEST_F(CellpeekControl, IsShowEmptyDataAnswersTheStoredOptionRightAfterCreation) {
    // Stores 1 and then 0 as ShowEmpty, each time activating a new control, so the answer must
    // come from the value read at creation.
    for (const DWORD stored : {1u, 0u}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                                  (std::wstring(kSettingsKey) + L"\\UIDataShow").c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"ShowEmpty", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                       sizeof(stored));
        RegCloseKey(key);
        ComPtr<IOleObject> control = Activate();
        UniqueVariant empty;
        ASSERT_EQ(Call(control, L"IsShowEmptyData", {}, empty.Receive()), S_OK);
        EXPECT_EQ(empty.Get().boolVal, stored != 0 ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

TEST_F(CellpeekControl, EveryEventReachesTheSink) {
    ComPtr<IOleObject> control = Activate();
    ASSERT_TRUE(control);
    DWORD cookie = 0;
    ComPtr<EventRecorder> sink = Listen(control, &cookie);
    ASSERT_NE(cookie, 0u);

    // A click on 210 raises event 1 and a click on 211 raises event 2; BM_CLICK sends the click
    // synchronously.
    SendMessageW(PageButton(control, 210), BM_CLICK, 0, 0);
    SendMessageW(PageButton(control, 211), BM_CLICK, 0, 0);
    ASSERT_EQ(AddItem(control, L"A1", L"Price", L"12.5", L""), S_OK);
    ASSERT_EQ(AddItem(control, L"B1", L"Total", L"25", L"=A1*2"), S_OK);
    // Lets the two rows lay out before their editors are searched.
    PumpMessages(350);
    // Clicking into a row's text area makes it current and tells the host its key.
    const HWND list = FindChildOfClass(DataDialog(control), L"CellpeekDataList");
    std::vector<HWND> editors;
    // Each visible row has a formula editor container, with a Scintilla window as its text area.
    for (const HWND container : ChildrenOfClass(list, L"GridmateFormulaEditorControl")) {
        if (IsWindowVisible(container)) {
            editors.push_back(FindChildOfClass(container, L"Scintilla"));
        }
    }
    ASSERT_EQ(editors.size(), 2u);
    // Giving focus to the second row's editor makes B1 current, raising event 4 with its key.
    SetFocus(editors[1]);
    PumpMessages(50);

    ASSERT_EQ(sink->heard.size(), 3u);
    EXPECT_EQ(sink->heard[0].id, 1);  // PrevLineClicked
    EXPECT_TRUE(sink->heard[0].arguments.empty());
    EXPECT_EQ(sink->heard[1].id, 2);  // NextLineClicked
    EXPECT_EQ(sink->heard[2].id, 4);  // CurrentChanged
    ASSERT_EQ(sink->heard[2].arguments.size(), 1u);
    EXPECT_EQ(sink->heard[2].arguments[0], L"B1");
    // The recorder's count of method calls must match the three events heard, so nothing reached
    // the sink besides them.
    EXPECT_EQ(sink->methodCalls, 3);
    // UpdateData is never raised.
    for (const auto& event : sink->heard) {
        EXPECT_NE(event.id, 3);
    }

    // Frozen events are not raised; unadvised sinks hear nothing.
    ComPtr<IOleControl> oleControl = control.As<IOleControl>(IID_IOleControl);
    // While events are frozen, a click raises nothing. Unfreezing afterwards does not replay it.
    ASSERT_EQ(oleControl->FreezeEvents(TRUE), S_OK);
    SendMessageW(PageButton(control, 210), BM_CLICK, 0, 0);
    EXPECT_EQ(sink->heard.size(), 3u);
    ASSERT_EQ(oleControl->FreezeEvents(FALSE), S_OK);
    ComPtr<IConnectionPointContainer> container =
        control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__DCellpeekEvents, point.Receive()), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A second Unadvise with the same cookie must report that no connection exists.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    SendMessageW(PageButton(control, 211), BM_CLICK, 0, 0);
    EXPECT_EQ(sink->heard.size(), 3u);
    // The control offers only its events connection point; asking for property notifications is
    // refused.
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, point.Receive()),
              CONNECT_E_NOCONNECTION);
}

// QuickActivate both sites the control and connects pUnkEventSink in one call, returning a nonzero
// event cookie. The control is then pushed to controls_ by hand, since Activate is not used.
TEST_F(CellpeekControl, QuickActivateConnectsTheContainersSink) {
    ComPtr<IOleObject> control = Create();
    ASSERT_TRUE(control);
    const RECT place{0, 0, 300, 200};
    auto site = gridmate::win::MakeComObject<TestSite>(host_.Get(), place);
    auto sink = gridmate::win::MakeComObject<EventRecorder>(DIID__DCellpeekEvents);
    ComPtr<IQuickActivate> quick = control.As<IQuickActivate>(IID_IQuickActivate);
    QACONTAINER container{};
    container.cbSize = sizeof(container);
    container.pClientSite = static_cast<IOleClientSite*>(site.Get());
    container.pUnkEventSink = static_cast<IDispatch*>(sink.Get());
    QACONTROL answer{};
    answer.cbSize = sizeof(answer);
    ASSERT_EQ(quick->QuickActivate(&container, &answer), S_OK);
    EXPECT_EQ(answer.dwMiscStatus, 0x20191u);
    EXPECT_NE(answer.dwEventCookie, 0u);
    ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                              static_cast<IOleClientSite*>(site.Get()), 0, host_.Get(), &place),
              S_OK);
    controls_.push_back(control);
    sites_.push_back(site);
    SendMessageW(PageButton(control, 211), BM_CLICK, 0, 0);
    ASSERT_EQ(sink->heard.size(), 1u);
    EXPECT_EQ(sink->heard[0].id, 2);
}

TEST_F(CellpeekControl, TwoControlsEachRaiseTheirOwnEvents) {
    ComPtr<IOleObject> first = Activate({0, 0, 300, 200});
    ComPtr<IOleObject> second = Activate({310, 0, 610, 200});
    DWORD cookie1 = 0;
    DWORD cookie2 = 0;
    ComPtr<EventRecorder> sink1 = Listen(first, &cookie1);
    ComPtr<EventRecorder> sink2 = Listen(second, &cookie2);
    // Each sink must hear only its own control's click: event 1 from the first and event 2 from
    // the second.
    SendMessageW(PageButton(first, 210), BM_CLICK, 0, 0);
    SendMessageW(PageButton(second, 211), BM_CLICK, 0, 0);
    ASSERT_EQ(sink1->heard.size(), 1u);
    EXPECT_EQ(sink1->heard[0].id, 1);
    ASSERT_EQ(sink2->heard.size(), 1u);
    EXPECT_EQ(sink2->heard[0].id, 2);

    // The first one goes; the second keeps its keyboard.
    first->Close(OLECLOSE_NOSAVE);
    const HWND next = PageButton(second, 211);
    SetFocus(next);
    // GetMessageW must return the posted key already changed to WM_NULL, so the host's loop never
    // dispatches it. This still holds after the other control has closed.
    PostMessageW(next, WM_KEYDOWN, VK_TAB, 0);
    MSG message{};
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_NULL));  // the control's dialogs took it
    EXPECT_NE(GetFocus(), next);
}

TEST_F(CellpeekControl, KeysReachThePaneAndNotTheHostASecondTime) {
    ComPtr<IOleObject> control = Activate();
    const HWND previous = PageButton(control, 210);
    const HWND next = PageButton(control, 211);
    SetFocus(previous);
    // Tab on the previous button must move focus to the next button inside the pane, and the key
    // must reach the host's loop only as WM_NULL.
    PostMessageW(previous, WM_KEYDOWN, VK_TAB, 0);
    MSG message{};
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_NULL));
    EXPECT_EQ(GetFocus(), next);
    // A key for another window of the host is left alone.
    PostMessageW(host_.Get(), WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(CellpeekControl, PersistsItsExtentOnly) {
    ComPtr<IOleObject> control = Create();
    SIZEL extent{5000, 3000};
    // The extent is set before saving, since it is the state that must survive a Save and Load
    // round trip.
    ASSERT_EQ(control->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    ComPtr<IPersistStreamInit> persist = control.As<IPersistStreamInit>(IID_IPersistStreamInit);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), S_OK);
    // Saving with clear-dirty set must leave IsDirty at S_FALSE. The bytes written must equal
    // GetSizeMax exactly.
    ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
    ULARGE_INTEGER size{};
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, size.QuadPart);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    ComPtr<IOleObject> other = Create();
    ComPtr<IPersistStreamInit> otherPersist = other.As<IPersistStreamInit>(IID_IPersistStreamInit);
    LARGE_INTEGER start{};
    // Save left the stream position at the end, so it is rewound before another instance loads it.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream.Get()), S_OK);
    SIZEL loaded{};
    ASSERT_EQ(other->GetExtent(DVASPECT_CONTENT, &loaded), S_OK);
    EXPECT_EQ(loaded.cx, 5000);
    EXPECT_EQ(loaded.cy, 3000);
}

TEST_F(CellpeekControl, PropertyPageIsCreatedByItsProgIdAndShowsItsPage) {
    ComPtr<ISpecifyPropertyPages> specify =
        Create().As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
    CAUUID pages{};
    // Exactly one page class is named. The caller frees the array with CoTaskMemFree.
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_TRUE(IsEqualCLSID(pages.pElems[0], CLSID_CellpeekPropPage));
    CoTaskMemFree(pages.pElems);

    ComPtr<IPropertyPage> page;
    // Created through the same ProgID path as the control, so the per-user registration of the
    // page is exercised as well.
    ASSERT_EQ(CreateByProgId(L"CELLPEEK.CellpeekPropPage.1", IID_IPropertyPage,
                             reinterpret_cast<void**>(page.Receive())),
              S_OK);
    PROPPAGEINFO info{};
    info.cb = sizeof(info);
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"General");
    EXPECT_GT(info.size.cx, 0);
    CoTaskMemFree(info.pszTitle);
    const RECT place{0, 0, 300, 100};
    // Activated modal inside the host window at the given rectangle, then shown and deactivated.
    ASSERT_EQ(page->Activate(host_.Get(), &place, TRUE), S_OK);
    EXPECT_EQ(page->Show(SW_SHOW), S_OK);
    EXPECT_EQ(page->Deactivate(), S_OK);
}

std::wstring TabText(HWND dialog) {
    const HWND tabs = FindChildOfClass(dialog, L"SysTabControl32");
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    if (tabs == nullptr || !SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return L"<none>";
    }
    return text;
}

// The Properties verb shows the control's page in a modal frame, when COM can make the page (Wine
// finds no class registered for the user: the test offers the page's class object itself). The
// frame runs its own loop, so a second thread finds it among the test thread's windows, reads it
// and cancels it. Without the page no frame shows: one without it could not be cancelled.
TEST_F(CellpeekControl, ThePropertiesVerbShowsThePageInAFrameThatCloses) {
    using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // The class object is taken from the loaded module directly, so the page can be offered to COM
    // without the registry.
    auto getClassObject = Export<GetClassObjectFunction>(module_.Get(), "DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    ComPtr<IClassFactory> pages;
    ASSERT_EQ(getClassObject(CLSID_CellpeekPropPage, IID_IClassFactory,
                             reinterpret_cast<void**>(pages.Receive())),
              S_OK);
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "page offered" : "no page");
        DWORD cookie = 0;
        if (offered) {
            // Registering the class object in this apartment lets COM create the page while the
            // verb runs.
            ASSERT_EQ(CoRegisterClassObject(CLSID_CellpeekPropPage, pages.Get(),
                                            CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                      S_OK);
        } else {
            // If COM can already create the page, the no-page pass would show a frame nobody
            // expects, so it is skipped.
            IUnknown* probe = nullptr;
            if (SUCCEEDED(CoCreateInstance(CLSID_CellpeekPropPage, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUnknown, reinterpret_cast<void**>(&probe)))) {
                probe->Release();
                continue;  // registered where COM looks (Windows): nothing to show here
            }
        }
        ComPtr<IOleObject> control = Activate();
        ASSERT_TRUE(control);
        // Shared with the closer thread. Only returned is read while both threads run. The other
        // fields are written only by the closer and read after join.
        struct Seen {
            DWORD thread = GetCurrentThreadId();
            std::atomic<bool> returned{false};
            HWND frame = nullptr;
            std::wstring title;
            std::wstring tab;
            bool pageShown = false;
        } seen;
        std::thread closer([&seen] {
            // Up to 150 attempts of 100 ms each, about fifteen seconds. The loop ends early once
            // DoVerb has returned.
            for (int attempt = 0; attempt < 150 && !seen.returned; ++attempt) {
                Sleep(100);
                HWND frame = nullptr;
                // Looks among the test thread's top-level windows for a visible dialog, which is
                // the modal frame.
                EnumThreadWindows(
                    seen.thread,
                    [](HWND window, LPARAM data) -> BOOL {
                        wchar_t name[16] = {};
                        GetClassNameW(window, name, 16);
                        if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
                            *reinterpret_cast<HWND*>(data) = window;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&frame));
                if (frame == nullptr) {
                    continue;
                }
                // Only the first frame found is recorded. IDCANCEL is posted on every attempt
                // until the frame goes away and DoVerb returns.
                if (seen.frame == nullptr) {
                    seen.frame = frame;
                    seen.title = WindowText(frame);
                    seen.tab = TabText(frame);
                    // The page is a dialog of its own inside the frame's page.
                    for (const HWND child : ChildrenOfClass(frame, L"#32770")) {
                        seen.pageShown = seen.pageShown || IsWindowVisible(child);
                    }
                }
                PostMessageW(frame, WM_COMMAND, IDCANCEL, 0);
            }
        });
        // Blocks in the frame's own modal loop until the closer cancels it.
        const HRESULT hr = control->DoVerb(OLEIVERB_PROPERTIES, nullptr,
                                           static_cast<IOleClientSite*>(sites_.back().Get()), 0,
                                           host_.Get(), nullptr);
        // Set before join, so the closer leaves its loop at the next check.
        seen.returned = true;
        closer.join();
        if (offered) {
            EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
            EXPECT_EQ(hr, S_OK);
            ASSERT_NE(seen.frame, nullptr);
            EXPECT_NE(seen.title.find(L"Cellpeek Control"), std::wstring::npos)
                << Narrow(seen.title);
            EXPECT_EQ(seen.tab, L"General");
            EXPECT_TRUE(seen.pageShown);
            EXPECT_FALSE(IsWindow(seen.frame));
        } else {
            // Without a page class, the verb must fail with the class error and show no frame.
            EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
            EXPECT_EQ(seen.frame, nullptr);
        }
        // The control is still in place and answers.
        EXPECT_TRUE(IsWindowVisible(ControlWindow(control)));
        EXPECT_EQ(AddItem(control, L"A1", L"A1", L"1", L""), S_OK);
    }
}

// An inactive control is drawn by its container through IViewObject2: a face with its name.
TEST_F(CellpeekControl, DrawPaintsThePlaceholderIntoAMemoryDc) {
    ComPtr<IViewObject2> view = Create().As<IViewObject2>(IID_IViewObject2);
    ASSERT_TRUE(view);
    // The screen DC is needed only to make a compatible memory DC and bitmap, and is released at
    // once.
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 60);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 200, 60};
    // Starting from white lets untouched pixels be told apart from anything Draw paints.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The control draws into 20,10 to 180,50. Right and bottom are exclusive, so the last frame
    // pixel is at (179, 49).
    const RECTL bounds{20, 10, 180, 50};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                         nullptr, 0),
              S_OK);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF frame = GetSysColor(COLOR_3DSHADOW);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));  // outside the bounds: untouched
    EXPECT_EQ(GetPixel(dc, 185, 55), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 20, 10), frame);  // the frame
    EXPECT_EQ(GetPixel(dc, 179, 49), frame);
    EXPECT_EQ(GetPixel(dc, 22, 12), face);  // the face
    // The name is written in the middle: some pixels there are neither face nor frame.
    int text = 0;
    // Counts the pixels in the middle region, 120 by 20, that are neither face nor frame colour,
    // which can only be the written name.
    for (int x = 40; x < 160; ++x) {
        for (int y = 20; y < 40; ++y) {
            const COLORREF pixel = GetPixel(dc, x, y);
            text += pixel != face && pixel != frame ? 1 : 0;
        }
    }
    EXPECT_GT(text, 20);
    // Other aspects and missing arguments are refused, drawing nothing.
    EXPECT_EQ(
        view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0),
        DV_E_DVASPECT);
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, nullptr, nullptr,
                         nullptr, 0),
              E_INVALIDARG);
    // Still white, so the refused calls painted nothing.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    // The original bitmap is selected back before the GDI objects are deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The language rule: a library <module folder>\Cellpeek<language>.dll for the thread locale's
// language gives the view its texts; without it the module's own are shown.
TEST_F(CellpeekControl, TheThreadLocalesLanguageLibraryGivesItsTextsElseTheBuiltInOnes) {
    const LCID german = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    wchar_t language[16] = {};
    // The locale's abbreviated language name forms the library's file name.
    ASSERT_GT(GetLocaleInfoW(german, LOCALE_SABBREVLANGNAME, language, 16), 0);
    // The module's folder, keeping its trailing backslash.
    const std::wstring folder = path_.substr(0, path_.find_last_of(L'\\') + 1);
    const std::wstring library = folder + L"Cellpeek" + language + L".dll";
    // Copies the test language library to the name the control looks for, replacing any earlier
    // copy.
    ASSERT_TRUE(
        CopyFileW((folder + L"cellpeek_test_language.dll").c_str(), library.c_str(), FALSE));
    // The destructor runs on every way out of the test, including a failed ASSERT. It puts the
    // thread locale back and removes the copied library.
    struct Restore {
        LCID locale;
        std::wstring file;
        ~Restore() {
            SetThreadLocale(locale);
            DeleteFileW(file.c_str());
        }
    } restore{GetThreadLocale(), library};
    // The control reads the thread locale when it loads its texts, so the locale is set before
    // activation.
    ASSERT_TRUE(SetThreadLocale(german));

    ComPtr<IOleObject> translated = Activate();
    ASSERT_TRUE(translated);
    EXPECT_EQ(WindowText(PageButton(translated, 210)), L"Vorherige Zeile");
    EXPECT_EQ(WindowText(PageButton(translated, 205)), L"Leere Zellen zeigen");
    EXPECT_EQ(TabText(DataDialog(translated)), L"Daten");
    // The library is the control's while it lives, and is let go with its window.
    ASSERT_EQ(translated->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_TRUE(DeleteFileW(library.c_str()));

    // With the library gone, a new control must fall back to the module's own texts.
    ComPtr<IOleObject> builtIn = Activate();
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(WindowText(PageButton(builtIn, 210)), L"Previous line");
    EXPECT_EQ(WindowText(PageButton(builtIn, 205)), L"Show empty cell");
    EXPECT_EQ(TabText(DataDialog(builtIn)), L"Data");
}

}  // namespace
