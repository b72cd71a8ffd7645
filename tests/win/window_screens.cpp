// window_screens.exe: opens one of the add-in's windows the way a user sees it, for
// scripts/screenshot. When the window is ready it writes "window <left> <top> <width> <height>"
// (its rectangle on the screen) to standard output, or to the file GM_SCREENSHOT_REPORT names,
// and keeps the window open until the file GM_SCREENSHOT_DONE names exists (the picture is taken),
// at most 60 seconds.
//
//   window_screens.exe about       the About box
//   window_screens.exe progress    the progress window, 42% of the way with a text in the bar
//   window_screens.exe find        the Find and Replace window with its replace row and a text
//   window_screens.exe formula-editor [unfolded|folded|diagnostic]
//                                  the Formula Editor on a long nested formula (its inner calls
//                                  folded), or on a formula with slips, the caret on one of them
//   window_screens.exe selection   the Selection Helper
//   window_screens.exe modify      Modify Selection on its Move/Resize page
//   window_screens.exe filter      Modify Selection on its Filter page
//   window_screens.exe text N      the Text window on operation N (1 Add Text ... 7 Sort), its
//                                  preview filled from a simulated workbook
//   window_screens.exe options     the Options window on its "Highlight Cell" page (the band
//                                  to the right off, 40 percent)
//   window_screens.exe shortcuts   the Shortcuts window over the simulated Excel's command bars,
//                                  filtered to the Edit menu, a key in the hot-key control that
//                                  another command uses
//
// Like Excel, the program is per-monitor DPI aware, so the windows show at the screen's DPI.
#include <windows.h>

#include <objbase.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "gridmate/core/addin/win/about_dialog.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/formula/editor/win/formula_editor.h"
#include "gridmate/options/win/config_dialog.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/search/dialogs/win/find_dialog.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/dialogs/win/modify_selection_dialog.h"
#include "gridmate/selection/dialogs/win/select_range_dialog.h"
#include "gridmate/shortcuts/win/shortcut_dialog.h"
#include "gridmate/shortcuts/win/shortcut_platform.h"
#include "gridmate/text/dialogs/win/text_dialog.h"
#include "gridmate/text/text_rules.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "shared/win/scintilla_library.h"
#include "testing/win/message_pump.h"
#include "ui/progress_dialog.h"
#include "xlsim/excel_sim.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

void Report(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    char line[128];
    std::snprintf(line, sizeof(line), "window %ld %ld %ld %ld\n", rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top);
    const std::wstring path = Environment(L"GM_SCREENSHOT_REPORT");
    FILE* file = path.empty() ? stdout : _wfopen(path.c_str(), L"w");
    if (file != nullptr) {
        std::fputs(line, file);
        std::fflush(file);
        if (file != stdout) {
            std::fclose(file);
        }
    }
}

// True once the picture is taken, or the time is up.
bool Done(ULONGLONG end) {
    const std::wstring path = Environment(L"GM_SCREENSHOT_DONE");
    return GetTickCount64() > end ||
           (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// Pumps until the window is gone or the picture is taken.
void KeepOpen(HWND window) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (IsWindow(window) && !Done(end)) {
        gridmate::testing::PumpMessages(50);
    }
}

constexpr char16_t kLongFormula[] =
    u"=IF(AND(ISNUMBER(Data!$B$2),Data!$B$2>0),ROUND(SUMIFS(Sales[Amount],Sales[Region],"
    u"$A4,Sales[Date],\">=\"&DATE(YEAR(B$1),MONTH(B$1),1))/Data!$B$2*100,2),IFERROR("
    u"VLOOKUP($A4,'Old ''22'' data'!$A:$F,6,FALSE),\"n/a\"))";
constexpr char16_t kSlips[] = u"=SUM(A1:A3,VLOOKUP(B2,,3)+FOO(C1)";

// The Formula Editor on a cell of a workbook that is not there: it shows, and its Apply would
// fail quietly into the error box.
HWND OpenFormulaEditorOn(std::wstring_view mode) {
    gridmate::win::ScintillaLibrary::Load(nullptr);
    gridmate::FormulaEditorSession session(gridmate::DispatchRef(),
                                           mode == L"diagnostic" ? kSlips : kLongFormula, u"$B$4",
                                           u"Summary");
    auto* editor = gridmate::ui::CDialogBase::OpenSelfDeleting(
        std::make_unique<gridmate::CFormulaEditor>(std::move(session)));
    if (editor == nullptr) {
        return nullptr;
    }
    const HWND window = editor->Handle();
    // Larger than the template, as a user shows a long formula.
    RECT frame{};
    GetWindowRect(window, &frame);
    const int dpi = static_cast<int>(GetDpiForWindow(window));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + MulDiv(120, dpi, 96),
                 frame.bottom - frame.top + MulDiv(60, dpi, 96), SWP_NOMOVE | SWP_NOZORDER);
    gridmate::win::CScintillaCtrl& scintilla = editor->Editor().Editor();
    scintilla.Call(SCI_COLOURISE, 0, -1);
    if (mode == L"folded") {
        // The inner calls of the second argument and the whole third one.
        for (sptr_t line = scintilla.Call(SCI_GETLINECOUNT) - 1; line > 1; --line) {
            const sptr_t level = scintilla.Call(SCI_GETFOLDLEVEL, static_cast<uptr_t>(line));
            if ((level & SC_FOLDLEVELHEADERFLAG) != 0 &&
                (level & SC_FOLDLEVELNUMBERMASK) == SC_FOLDLEVELBASE + 2) {
                scintilla.Call(SCI_FOLDLINE, static_cast<uptr_t>(line), SC_FOLDACTION_CONTRACT);
            }
        }
    } else if (mode == L"diagnostic") {
        // The caret on FOO: the status line tells what is wrong there.
        const std::string text = [&] {
            std::string all(static_cast<std::size_t>(scintilla.Call(SCI_GETLENGTH)) + 1, '\0');
            scintilla.Call(SCI_GETTEXT, all.size(), reinterpret_cast<sptr_t>(all.data()));
            return all;
        }();
        const std::size_t foo = text.find("FOO");
        if (foo != std::string::npos) {
            scintilla.Call(SCI_GOTOPOS, foo + 1);
        }
    }
    return window;
}

// The Text window on a small workbook of everyday texts, six cells selected, with the parameters
// of one operation set.
HWND OpenTextWindow(xlsim::ExcelSim& excel, int operation) {
    using namespace gridmate;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& sheet = book.AddSheet(u"Sheet1");
    sheet.SetValue(u"A1", Variant(u"john smith"))
        .SetValue(u"A2", Variant(u"SKU-1207 BlueWidget (Large)"))
        .SetValue(u"A3", Variant(u"10,9,2.7,pear,apple"))
        .SetValue(u"A4", Variant(u"the order 42 was shipped. please check it!"))
        .SetValue(u"A5", Variant(u"  12 Main   Street  "))
        .SetValue(u"A6", Variant(u"Maria Garcia"));
    sheet.Select(u"A1:A6");
    SelectionEngine().SetExcelApplication(excel.Application());
    WorksheetAccess::Instance().Link(excel.Application());

    CSettingsStore& settings = CSettingsStore::Instance();
    settings.SetValue(text::CTextDialog::kTypeKey, Variant(std::int32_t{operation - 1}));
    SaveExtractRules(settings,
                     {{u"Digits", u"(\\d+)", true}, {u"In brackets", u"\\((\\w+)\\)", true}});
    SaveReplaceRules(settings, {{u"Streets", u"Street,Avenue", u"St", true, true},
                                {u"Widgets", u"*Widget", u"Part", false, false}});
    text::CTextDialog* dialog = text::CTextDialog::Open(nullptr, nullptr);
    if (dialog == nullptr) {
        return nullptr;
    }
    const HWND window = dialog->Handle();
    const HWND page = GetDlgItem(window, IDD_TEXT_SETTINGS);
    const auto check = [&](int id) { CheckDlgButton(page, id, BST_CHECKED); };
    const auto radio = [&](int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); };
    switch (operation) {
        case 1:
            SetDlgItemTextW(page, IDC_ADD_PREFIX, L"ID: ");
            SetDlgItemTextW(page, IDC_ADD_CAPITAL, L"_");
            break;
        case 2:
            ListView_SetCheckState(GetDlgItem(page, IDC_EXTRACT_LIST), 0, TRUE);
            ListView_SetItemState(GetDlgItem(page, IDC_EXTRACT_LIST), 0, LVIS_SELECTED,
                                  LVIS_SELECTED);
            break;
        case 3:
            for (int id : {IDC_DELETE_EXCESSIVE, IDC_DELETE_LEADING, IDC_DELETE_TRAILING,
                           IDC_DELETE_NUMBERS}) {
                check(id);
            }
            SetDlgItemTextW(page, IDC_DELETE_CHARS, L"()");
            break;
        case 4:
            radio(IDC_CASE_WORD);
            check(IDC_CASE_KEEP);
            SetDlgItemTextW(page, IDC_CASE_KEEP_LIST, L"SKU,of,the");
            break;
        case 5:
            radio(IDC_REVERSE_SPACE);
            break;
        case 6:
            ListView_SetCheckState(GetDlgItem(page, IDC_REPLACE_LIST), 0, TRUE);
            ListView_SetCheckState(GetDlgItem(page, IDC_REPLACE_LIST), 1, TRUE);
            ListView_SetItemState(GetDlgItem(page, IDC_REPLACE_LIST), 0, LVIS_SELECTED,
                                  LVIS_SELECTED);
            break;
        default:
            radio(IDC_SORT_COMMA);
            break;
    }
    SendMessageW(GetDlgItem(window, IDC_TEXT_REFRESH), BM_CLICK, 0, 0);
    return window;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    gridmate::CSettingsStore::Instance().SetBackend(
        std::make_shared<gridmate::CMemorySettingsBackend>());
    const std::wstring_view which = argc > 1 ? argv[1] : L"";
    int status = 0;
    if (which == L"about") {
        const HWND box = gridmate::OpenAboutBox(nullptr);
        if (box == nullptr) {
            return 1;
        }
        gridmate::testing::PumpMessages(300);
        Report(box);
        KeepOpen(box);
    } else if (which == L"progress") {
        gridmate::ui::CProgressDialog progress;
        progress.Start();
        progress.PostProgressText(42, u"126 of 300 cells");
        Sleep(gridmate::ui::CProgressDialog::kShowDelayMs + 400);
        const HWND window = progress.Window();
        if (window == nullptr || !IsWindowVisible(window)) {
            return 1;
        }
        Report(window);
        const ULONGLONG end = GetTickCount64() + 60000;
        while (IsWindow(window) && !progress.IsCancelled() && !Done(end)) {
            Sleep(50);
        }
        progress.Stop();
    } else if (which == L"find") {
        gridmate::CSettingsStore::Instance().SetBool(u"FindDialog\\ShowReplace", true);
        gridmate::search::CFindDialog* dialog =
            gridmate::search::CFindDialog::Open(nullptr, nullptr);
        if (dialog == nullptr) {
            return 1;
        }
        const HWND window = dialog->Handle();
        SetDlgItemTextW(window, IDC_PARAM1, L"total*");
        SetDlgItemTextW(window, IDC_REPLACEMENT, L"sum");
        SetDlgItemTextW(window, IDC_STATUS, L"Sheet1!$B$4");
        gridmate::testing::PumpMessages(300);
        Report(window);
        KeepOpen(window);
    } else if (which == L"formula-editor") {
        const HWND editor = OpenFormulaEditorOn(argc > 2 ? argv[2] : L"unfolded");
        if (editor == nullptr) {
            return 1;
        }
        gridmate::testing::PumpMessages(400);
        Report(editor);
        KeepOpen(editor);
    } else if (which == L"selection") {
        auto* dialog = gridmate::selection::CSelectRangeDialog::Open(nullptr, nullptr);
        if (dialog == nullptr) {
            return 1;
        }
        const HWND window = dialog->Handle();
        SetDlgItemTextW(window, IDC_PARAM1, L"total");
        SetDlgItemTextW(window, IDC_RESULT, L"12 cells selected");
        gridmate::testing::PumpMessages(300);
        Report(window);
        KeepOpen(window);
    } else if (which == L"modify" || which == L"filter") {
        auto* dialog = gridmate::selection::CModifySelectionDialog::Open(nullptr, nullptr, nullptr);
        if (dialog == nullptr) {
            return 1;
        }
        const HWND window = dialog->Handle();
        const int page = which == L"modify" ? 1 : 0;
        const HWND tabs = GetDlgItem(window, IDC_TABS);
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
        NMHDR change{tabs, static_cast<UINT_PTR>(IDC_TABS), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(window, WM_NOTIFY, IDC_TABS, reinterpret_cast<LPARAM>(&change));
        gridmate::testing::PumpMessages(300);
        Report(window);
        KeepOpen(window);
    } else if (which == L"text") {
        xlsim::ExcelSim excel;
        const int operation = argc > 2 ? std::clamp(_wtoi(argv[2]), 1, 7) : 1;
        const HWND window = OpenTextWindow(excel, operation);
        if (window == nullptr) {
            return 1;
        }
        gridmate::testing::PumpMessages(400);
        Report(window);
        KeepOpen(window);
        gridmate::WorksheetAccess::Instance().Unlink();
        gridmate::SelectionEngine().SetExcelApplication(gridmate::DispatchRef());
    } else if (which == L"options") {
        gridmate::CSettingsStore& store = gridmate::CSettingsStore::Instance();
        store.SetBool(u"HighLightCell\\Right", false);
        store.SetValue(u"HighLightCell\\Opacity", gridmate::Variant(std::int32_t{40}));
        // Modeless here, so that this loop can report it; the ribbon runs it modally.
        gridmate::options::CConfigDialog dialog;
        if (!dialog.OpenModeless(nullptr)) {
            return 1;
        }
        gridmate::testing::PumpMessages(300);
        Report(dialog.Handle());
        KeepOpen(dialog.Handle());
    } else if (which == L"shortcuts") {
        // Paste Special has Ctrl+Shift+V of its own; Fill > Down too has one.
        std::map<std::int32_t, gridmate::ShortcutKey> stored{{755, 0x0356}, {2078, 0x0644}};
        gridmate::CSettingsStore::Instance().SetBlob(gridmate::kAdditionShortcutsKey,
                                                     gridmate::WriteShortcutRecords(stored));
        static xlsim::ExcelSim excel;
        excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        gridmate::SelectionEngine().SetExcelApplication(excel.Application());
        gridmate::SetShortcutPlatform(gridmate::win::MakeShortcutPlatform());
        auto* dialog = gridmate::win::CShortcutDialog::Open(nullptr, nullptr);
        if (dialog == nullptr) {
            return 1;
        }
        const HWND window = dialog->Handle();
        SetDlgItemTextW(window, IDC_SHORTCUT_FILTER, L"edit");
        gridmate::testing::PumpMessages(1400);
        // The Copy row selected, Ctrl+Shift+V in the hot-key control: Paste Special uses it.
        const HWND list = GetDlgItem(window, IDC_SHORTCUT_LIST);
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            wchar_t text[64] = {};
            ListView_GetItemText(list, row, 0, text, 64);
            if (std::wstring_view(text) == L"Copy") {
                ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                      LVIS_SELECTED | LVIS_FOCUSED);
                break;
            }
        }
        const HWND hotkey = GetDlgItem(window, IDC_SHORTCUT_HOTKEY);
        SendMessageW(hotkey, HKM_SETHOTKEY, 0x0356, 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_SHORTCUT_HOTKEY, EN_CHANGE),
                     reinterpret_cast<LPARAM>(hotkey));
        SetFocus(list);
        gridmate::testing::PumpMessages(300);
        Report(window);
        KeepOpen(window);
    } else {
        std::fwprintf(stderr,
                      L"usage: window_screens.exe "
                      L"about|progress|find|formula-editor [mode]|selection|modify|filter|"
                      L"text N|options|shortcuts\n");
        status = 2;
    }
    CoUninitialize();
    return status;
}
