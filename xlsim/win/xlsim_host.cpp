// xlsim_host.exe: loads Gridmate.dll from its own folder into a simulated Excel and runs one
// scripted session, printing each step and what the add-in answered. Exit code 0 when every step
// went as Excel expects.
//
//   scripts/wine-run build/<preset>/bin/xlsim_host.exe [--visible]
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"
#include "xlsim/win/excel_windows.h"
#include "xlsim/win/simulated_host.h"

namespace {

using xlsim::host::SimulatedHost;

constexpr wchar_t kModule[] = L"Gridmate.dll";
constexpr wchar_t kProgId[] = L"Veltrum.Excel.Connect";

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

std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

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
    void Note(const std::string& text) { std::printf("     %s\n", text.c_str()); }
    bool Failed() const { return failed_; }

  private:
    bool failed_ = false;
};

int Run(bool visible) {
    Session session;
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& sheet = book.AddSheet(u"Sheet1");
    book.AddSheet(u"Sheet2");
    sheet.SetValue(u"A1", gridmate::Variant(u"Region")).SetValue(u"B1", gridmate::Variant(u"Q1"));
    sheet.SetValue(u"A2", gridmate::Variant(u"North")).SetValue(u"B2", gridmate::Variant(1250.0));
    sheet.SetFormula(u"B3", u"=B2*2", gridmate::Variant(2500.0));

    auto windows = xlsim::host::ExcelWindows::Create(L"Book1.xlsx - xlsim", visible);
    if (!session.Step("create the XLMAIN, XLDESK and EXCEL7 windows",
                      windows ? S_OK : HRESULT_FROM_WIN32(GetLastError()))) {
        return 1;
    }
    // Excel's Window.Hwnd is the main window.
    book.window.hwnd = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(windows->Main()));

    SimulatedHost host(excel);
    const std::wstring module = ModuleFolder() + kModule;
    if (!session.Step("load Gridmate.dll", host.LoadModule(module))) {
        session.Note(Narrow(module));
        return 1;
    }
    if (!session.Step("DllInstall(TRUE, \"user\")", host.Register())) {
        return 1;
    }
    if (session.Step("CoCreateInstance(\"Veltrum.Excel.Connect\")", host.CreateAddin(kProgId))) {
        if (host.CreatedFromUserClasses()) {
            session.Note(
                "COM here reads no per-user classes (Wine): created from the class "
                "registered under HKEY_CURRENT_USER");
        }
        session.Step("OnConnection(Application, start-up)", host.Connect());
        session.Note("event sinks connected to the Application: " +
                     std::to_string(excel.SinkCount()));

        std::wstring document;
        if (session.Step("GetCustomUI(\"Microsoft.Excel.Workbook\")", host.GetCustomUi(document))) {
            session.Note("document: " + std::to_string(document.size()) + " characters, " +
                         (!document.empty() && document[0] == L'\xFEFF' ? "with" : "without") +
                         " a byte-order mark, " +
                         std::to_string(host.Document().Elements().size()) + " elements");
            for (const std::wstring& name : host.Document().CallbackNames()) {
                DISPID id = DISPID_UNKNOWN;
                session.Step(("GetIDsOfNames(" + Narrow(name) + ")").c_str(),
                             host.ResolveCallback(name, id));
            }
            session.Step("onLoad", host.LoadRibbon());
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

        host.Events().Clear();
        host.Ribbon()->ClearCalls();
        excel.UserSelect(sheet, u"B2");
        session.Note(
            "user selects Sheet1!B2: " + std::to_string(host.Events().Deliveries().size()) +
            " event(s) delivered, " + std::to_string(host.Events().Failures()) + " failed");
        for (const std::wstring& call : host.Ribbon()->Calls()) {
            session.Note("ribbon: " + Narrow(call));
        }
        session.Step("onAction Veltrum_Previous", SUCCEEDED(host.InvokeControlCallback(
                                                      L"Veltrum_Previous", L"onAction", nullptr))
                                                      ? S_OK
                                                      : E_FAIL);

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

}  // namespace

int main(int argc, char** argv) {
    const bool visible = argc > 1 && std::strcmp(argv[1], "--visible") == 0;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("COM could not be initialised\n");
        return 1;
    }
    const int status = Run(visible);
    CoUninitialize();
    return status;
}
