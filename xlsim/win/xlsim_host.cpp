// xlsim_host.exe: a simulated Excel that loads Gridmate.dll from its own folder.
//
//   xlsim_host.exe [file.csv ...]        a visible spreadsheet with the sample workbook and each
//                                        CSV file as a workbook of its own; runs until closed
//   xlsim_host.exe --tour <folder> [..]  the same, driven through a short tour (select, scroll,
//                                        Previous, the History menu, About, the Data Pane) that
//                                        writes screenshots (BMP) into the folder, then ends
//   xlsim_host.exe --session [--visible] one scripted session that prints every step and what the
//                                        add-in answered; exit code 0 when every step went as
//                                        Excel expects
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"
#include "xlsim/sample_workbook.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/host_driver.h"
#include "xlsim/win/ribbon_strip.h"
#include "xlsim/win/simulated_host.h"
#include "xlsim/win/visible_host.h"

namespace {

using xlsim::host::SimulatedHost;

constexpr wchar_t kModule[] = L"Gridmate.dll";
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";

// Returns the folder of the running executable with its trailing separator. The buffer doubles
// until GetModuleFileNameW returns a length shorter than the buffer, because a path that fills the
// buffer exactly may have been cut off. On failure the result is empty. With no separator at all,
// find_last_of gives npos, npos + 1 is 0, and the result is also empty.
std::wstring ModuleFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Keeps ASCII characters and turns every other character into '?', so that printf output stays
// plain. For example, L"Café" becomes "Caf?".
std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Counts the outcome of a scripted run: each Step prints one line, and any mismatch makes Failed
// true for the rest of the run.
class Session {
  public:
    // Prints a step; false (and the session failed) when its status is not the expected one.
    bool Step(const char* what, HRESULT status, HRESULT expected = S_OK) {
        const bool ok = status == expected;
        std::printf("%-4s %-52s 0x%08lX\n", ok ? "ok" : "FAIL", what,
                    static_cast<unsigned long>(status));
        failed_ = failed_ || !ok;
        return ok;
    }
    // Notes are indented past the status column so they read as belonging to the step above them.
    void Note(const std::string& text) { std::printf("     %s\n", text.c_str()); }
    bool Failed() const { return failed_; }

  private:
    bool failed_ = false;
};

// Builds a two-sheet workbook with a value, a number and one formula cell, creates its windows,
// and drives the add-in through Excel's order: load, register, create, connect, fetch and load the
// ribbon, deliver a selection event, click a button, disconnect, release, check unloading,
// unregister. The return value is the process exit code: 0 only if no step failed.
int Run(bool visible) {
    Session session;
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& sheet = book.AddSheet(u"Sheet1");
    book.AddSheet(u"Sheet2");
    sheet.SetValue(u"A1", gridmate::Variant(u"Region")).SetValue(u"B1", gridmate::Variant(u"Q1"));
    sheet.SetValue(u"A2", gridmate::Variant(u"North")).SetValue(u"B2", gridmate::Variant(1250.0));
    sheet.SetFormula(u"B3", u"=B2*2", gridmate::Variant(2500.0));

    // When creation fails, the Win32 error becomes an HRESULT, so the step line shows why it
    // failed.
    auto windows = xlsim::host::ExcelWindows::Create(L"Book1.xlsx - xlsim", visible);
    if (!session.Step("create the XLMAIN, XLDESK and EXCEL7 windows",
                      windows ? S_OK : HRESULT_FROM_WIN32(GetLastError()))) {
        return 1;
    }
    // Excel's Window.Hwnd is the main window.
    book.window.hwnd = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(windows->Main()));

    SimulatedHost host(excel);
    // The DLL is looked for beside the executable, not on the search path.
    const std::wstring module = ModuleFolder() + kModule;
    if (!session.Step("load Gridmate.dll", host.LoadModule(module))) {
        // Prints the full path that was tried, so a missing DLL is easy to spot.
        session.Note(Narrow(module));
        return 1;
    }
    if (!session.Step("DllInstall(TRUE, \"user\")", host.Register())) {
        return 1;
    }
    // Everything up to DllCanUnloadNow needs an add-in object, so it runs only when creation
    // succeeded. Unregistering at the end runs in either case, because registration did succeed.
    if (session.Step("CoCreateInstance(\"Veltrum.Excel.Connect\")", host.CreateAddin(kProgId))) {
        if (host.CreatedFromUserClasses()) {
            session.Note(
                "COM here reads no per-user classes (Wine): created from the class "
                "registered under HKEY_CURRENT_USER");
        }
        // A failed connection is recorded but does not stop the session, so the later steps still
        // report what they can.
        session.Step("OnConnection(Application, start-up)", host.Connect());
        session.Note("event sinks connected to the Application: " +
                     std::to_string(excel.SinkCount()));

        std::wstring document;
        if (session.Step("GetCustomUI(\"Microsoft.Excel.Workbook\")", host.GetCustomUi(document))) {
            // Reports whether the returned XML starts with U+FEFF, along with its length and the
            // number of parsed elements.
            session.Note("document: " + std::to_string(document.size()) + " characters, " +
                         (!document.empty() && document[0] == L'\xFEFF' ? "with" : "without") +
                         " a byte-order mark, " +
                         std::to_string(host.Document().Elements().size()) + " elements");
            // Each callback name the ribbon XML mentions must resolve to a DISPID, as Excel
            // resolves them before it calls any of them.
            for (const std::wstring& name : host.Document().CallbackNames()) {
                DISPID id = DISPID_UNKNOWN;
                session.Step(("GetIDsOfNames(" + Narrow(name) + ")").c_str(),
                             host.ResolveCallback(name, id));
            }
            session.Step("onLoad", host.LoadRibbon());
            // Only elements that declare a getLabel callback are asked for a label. A label is
            // printed only when the answer is a non-null BSTR.
            for (const auto& element : host.Document().Elements()) {
                if (!element.Callback(L"getLabel")) {
                    continue;
                }
                gridmate::win::UniqueVariant label;
                const HRESULT hr = host.InvokeControlCallback(element.id, L"getLabel", &label);
                session.Step(("getLabel " + Narrow(element.id)).c_str(), hr);
                if (label.Get().vt == VT_BSTR && label.Get().bstrVal != nullptr) {
                    session.Note("\"" + Narrow(label.Get().bstrVal) + "\"");
                }
            }
        }

        // Clears the recorded events and ribbon calls first, so the counts that follow cover only
        // the user's selection.
        host.Events().Clear();
        host.Ribbon()->ClearCalls();
        excel.UserSelect(sheet, u"B2");
        session.Note(
            "user selects Sheet1!B2: " + std::to_string(host.Events().Deliveries().size()) +
            " event(s) delivered, " + std::to_string(host.Events().Failures()) + " failed");
        for (const std::wstring& call : host.Ribbon()->Calls()) {
            session.Note("ribbon: " + Narrow(call));
        }
        // Any success code counts as success here, so the result is reduced to S_OK or E_FAIL
        // before it is compared.
        session.Step("onAction Veltrum_Previous", SUCCEEDED(host.InvokeControlCallback(
                                                      L"Veltrum_Previous", L"onAction", nullptr))
                                                      ? S_OK
                                                      : E_FAIL);

        // Disconnecting comes before the object is released, and the release comes before
        // DllCanUnloadNow. Only then can the DLL report that no objects are left.
        session.Step("OnDisconnection(host shut-down)", host.Disconnect());
        session.Note("event sinks connected to the Application: " +
                     std::to_string(excel.SinkCount()));
        host.ReleaseAddin();
        session.Step("DllCanUnloadNow", host.CanUnloadNow());
    }
    session.Step("DllInstall(FALSE, \"user\")", host.Unregister());
    std::printf("%s\n", session.Failed() ? "session FAILED" : "session ok");
    return session.Failed() ? 1 : 0;
}

// The windows a tour step looks for: a top-level window of this process with the caption.
HWND FindOwnWindow(const wchar_t* caption) {
    HWND found = FindWindowW(nullptr, caption);
    DWORD process = 0;
    if (found != nullptr) {
        GetWindowThreadProcessId(found, &process);
    }
    // When no window has the caption, process stays 0 and cannot equal this process's id, so the
    // result is nullptr.
    return process == GetCurrentProcessId() ? found : nullptr;
}

// Drives a visible host through a fixed sequence of user actions with a HostDriver and saves a
// bitmap after the key steps. A screenshot that cannot be saved marks the tour as failed, and the
// tour still goes on.
class Tour {
  public:
    Tour(xlsim::host::VisibleHost& host, std::wstring folder)
        : host_(host), driver_(host), folder_(std::move(folder)) {}

    // With no window given, the shot is taken of the active workbook's main window. The file is
    // named after the step, inside the tour folder.
    void Shot(const wchar_t* name, HWND window = nullptr) {
        if (window == nullptr && host_.Active() != nullptr) {
            window = host_.Active()->Main();
        }
        const std::wstring path = folder_ + L"\\" + name + L".bmp";
        const bool ok = xlsim::host::HostDriver::CaptureWindow(window).SaveBmp(path);
        std::printf("%-4s screenshot %s\n", ok ? "ok" : "FAIL", Narrow(path).c_str());
        failed_ = failed_ || !ok;
    }

    int Run() {
        // Gives the freshly opened windows time to process their messages before the first action.
        driver_.Pump(800);
        driver_.Select(u"B3:E7");
        // The second selection has two areas, separated by a comma.
        driver_.Select(u"B3:E7,G3:G7");
        driver_.Pump(200);
        Shot(L"grid");
        driver_.Select(u"F8");
        driver_.ClickTab(u"Texts");
        driver_.Select(u"A2");
        driver_.ClickTab(u"Summary");
        driver_.Select(u"B10");
        driver_.Wheel(-4);
        driver_.Pump(200);
        Shot(L"scrolled");
        driver_.ClickRibbon(L"Veltrum_Previous");
        driver_.Pump(300);
        Shot(L"previous");
        // The History menu, photographed while it is open.
        xlsim::host::ExcelWindows* active = host_.Active();
        if (active != nullptr && active->Ribbon() != nullptr) {
            // The menu runs its own modal loop, so the screenshot must be taken from inside it.
            // The hook saves the picture and calls EndMenu, which lets the click return. The hook
            // is removed afterwards so that later menus open normally.
            active->Ribbon()->SetMenuOpenHook([this] {
                Shot(L"history-menu");
                EndMenu();
            });
            driver_.ClickRibbon(L"Veltrun_History");
            active->Ribbon()->SetMenuOpenHook(nullptr);
        }
        driver_.ClickRibbon(L"Veltrum_About");
        driver_.Pump(800);
        if (HWND about = FindOwnWindow(L"About Veltrum")) {
            Shot(L"about", about);
            // Posts IDOK to the box, as its OK button would, then pumps so the box is gone before
            // the next step.
            PostMessageW(about, WM_COMMAND, IDOK, 0);
            driver_.Pump(300);
        } else {
            std::printf("     no About box is open (nothing answers Veltrum_About yet)\n");
        }
        driver_.ClickTab(u"Long");
        driver_.Key(VK_END, true);
        driver_.Pump(300);
        Shot(L"long-sheet");
        // The Data Pane beside the grid (Cellpeek registered on the way when it is not), then off.
        driver_.ClickTab(u"Summary");
        driver_.Select(u"F4");
        driver_.ClickRibbon(L"Veltrum_DataShowPane");
        driver_.Pump(600);
        Shot(L"data-pane");
        // The second click on the same button turns the pane off again.
        driver_.ClickRibbon(L"Veltrum_DataShowPane");
        driver_.Pump(200);
        return failed_ ? 1 : 0;
    }

  private:
    xlsim::host::VisibleHost& host_;
    xlsim::host::HostDriver driver_;
    std::wstring folder_;
    bool failed_ = false;
};

// The Data Pane's control, which the add-in registers for the user when a pane first needs it.
constexpr wchar_t kPaneProgIdKey[] = L"Software\\Classes\\Cellpeek.CellpeekCtrl";

// Only checks whether the ProgID key exists under HKEY_CURRENT_USER. The key is opened for reading
// and closed again straight away.
bool PaneControlRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPaneProgIdKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Takes back a registration of Cellpeek.dll that the run made, as the add-in's own goes too.
void UnregisterPaneControlMadeByRun(bool registeredBefore) {
    // Acts only if the control was not registered when the run began and is registered now, so a
    // registration the user already had is left in place.
    if (registeredBefore || !PaneControlRegistered()) {
        return;
    }
    // If Cellpeek.dll or its DllInstall export cannot be found, the registration stays as it is.
    HMODULE module = LoadLibraryW((ModuleFolder() + L"Cellpeek.dll").c_str());
    if (module == nullptr) {
        return;
    }
    using DllInstallFunction = HRESULT(WINAPI*)(BOOL, LPCWSTR);
    auto install = reinterpret_cast<DllInstallFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllInstall")));
    if (install != nullptr) {
        install(FALSE, L"user");
    }
    FreeLibrary(module);
}

// The visible spreadsheet: the sample workbook, the CSV files named, the add-in loaded.
int RunVisible(const std::vector<std::wstring>& csvFiles, const std::wstring& tourFolder) {
    // The host paints for the screen's real dpi, as Excel does.
    SetProcessDPIAware();
    xlsim::ExcelSim excel;
    xlsim::Workbook& sample = excel.AddWorkbook(u"Sample.xlsx");
    xlsim::FillSampleWorkbook(sample);
    SimulatedHost addin(excel);
    // Read before the add-in loads, because the add-in may register the control during the run.
    const bool paneControlRegistered = PaneControlRegistered();
    int status = 0;
    {
        xlsim::host::VisibleHost host(excel, addin);
        if (host.OpenWindow(sample) == nullptr) {
            std::printf("the main window could not be made\n");
            return 1;
        }
        const HRESULT hr = host.LoadAddin(ModuleFolder() + kModule, kProgId);
        if (FAILED(hr)) {
            std::printf("Gridmate.dll could not be loaded: 0x%08lX\n",
                        static_cast<unsigned long>(hr));
            // The grid still opens without the add-in, so a load failure is a warning, not an
            // exit.
            MessageBoxW(nullptr, L"Gridmate.dll could not be loaded; the grid runs without it.",
                        L"xlsim", MB_OK | MB_ICONWARNING);
        }
        if (const auto* active = host.Active(); active != nullptr && active->Ribbon() != nullptr) {
            std::printf("     ribbon strip: %zu controls\n", active->Ribbon()->Controls().size());
        }
        for (const std::wstring& file : csvFiles) {
            std::wstring error;
            // A CSV that fails to open is reported and skipped. The message box appears only in
            // interactive runs, so a tour never waits for a click.
            host.OpenCsv(file, error);
            if (!error.empty()) {
                std::printf("%s\n", Narrow(error).c_str());
                if (tourFolder.empty()) {
                    MessageBoxW(nullptr, error.c_str(), L"xlsim", MB_OK | MB_ICONWARNING);
                }
            }
        }
        if (!tourFolder.empty()) {
            // A folder that already exists is fine: the result is not checked, and the screenshots
            // simply overwrite older ones.
            CreateDirectoryW(tourFolder.c_str(), nullptr);
            // Opening CSV files adds windows, so the first window, the sample workbook, is brought
            // back to the front. The tour's tab names are then looked for there.
            if (host.Windows().size() > 1) {
                host.Windows().front()->Activate();
            }
            status = Tour(host, tourFolder).Run();
            // The tour ends by itself, so the add-in is unloaded here. An interactive run ends
            // when the user closes it.
            host.UnloadAddin();
        } else {
            status = host.Run();
        }
    }
    UnregisterPaneControlMadeByRun(paneControlRegistered);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bool session = false;
    bool visible = false;
    std::wstring tour;
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--session") == 0) {
            session = true;
        } else if (std::strcmp(argv[i], "--visible") == 0) {
            visible = true;
        } else if (std::strcmp(argv[i], "--tour") == 0 && i + 1 < argc) {
            // The folder is widened one char at a time.
            const std::string folder = argv[++i];
            tour.assign(folder.begin(), folder.end());
        } else {
            // Command-line arguments arrive in the ANSI code page; read them as it says.
            const int length = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
            std::wstring file(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
            MultiByteToWideChar(CP_ACP, 0, argv[i], -1, file.data(), length);
            file.resize(wcslen(file.c_str()));
            files.push_back(file);
        }
    }
    // COM runs in a single-threaded apartment, which the add-in's windows and callbacks on this
    // thread expect.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("COM could not be initialised\n");
        return 1;
    }
    const int status = session ? Run(visible) : RunVisible(files, tour);
    CoUninitialize();
    return status;
}
