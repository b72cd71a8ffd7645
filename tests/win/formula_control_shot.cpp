// Shows the formula control in a window of its own for a screenshot, then closes after a while.
//
//   formula_control_shot.exe [unfolded|folded|diagnostic] [seconds]
//
// unfolded: a long nested formula under the default layout; folded: the same with its inner
// calls folded; diagnostic: a formula with slips, the caret on one and its message in a tip.
#include <windows.h>

#include <string>

#include "gridmate/formula/formula.h"
#include "shared/win/ea_scintilla_ctrl.h"
#include "shared/win/scintilla_library.h"

namespace {

using gridmate::win::CEAScintillaCtrl;

constexpr wchar_t kLongFormula[] =
    L"=IF(AND(ISNUMBER(Data!$B$2),Data!$B$2>0),ROUND(SUMIFS(Sales[Amount],Sales[Region],"
    L"$A4,Sales[Date],\">=\"&DATE(YEAR(B$1),MONTH(B$1),1))/Data!$B$2*100,2),IFERROR("
    L"VLOOKUP($A4,'Old ''22'' data'!$A:$F,6,FALSE),\"n/a\"))";

constexpr wchar_t kSlips[] = L"=SUM(A1:A3,VLOOKUP(B2,,3)+FOO(C1)";

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::u16string ToU16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}
std::wstring ToWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::wstring mode = __argc > 1 ? __wargv[1] : L"unfolded";
    const int seconds = __argc > 2 ? _wtoi(__wargv[2]) : 10;

    gridmate::win::ScintillaLibrary::Load(nullptr);
    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = L"GridmateShotFrame";
    RegisterClassW(&frameClass);
    const UINT dpi = GetDpiForSystem();
    const int width = MulDiv(620, static_cast<int>(dpi), 96);
    const int height = MulDiv(440, static_cast<int>(dpi), 96);
    const HWND frame = CreateWindowExW(0, L"GridmateShotFrame", L"Formula control",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height,
                                       nullptr, nullptr, instance, nullptr);
    RECT client{};
    GetClientRect(frame, &client);
    InflateRect(&client, -MulDiv(8, static_cast<int>(dpi), 96),
                -MulDiv(8, static_cast<int>(dpi), 96));
    CEAScintillaCtrl control;
    control.Create(frame, client);

    ExcelFormula::Formula formula;
    formula.Parse(ToU16(mode == L"diagnostic" ? kSlips : kLongFormula));
    control.SetText(ToWide(formula.Layout(true, false)));
    auto& editor = control.Editor();
    editor.Call(SCI_COLOURISE, 0, -1);  // styles and fold levels now, not at the first paint
    if (mode == L"folded") {
        // Fold the inner calls of the second argument and the whole third one.
        for (sptr_t line = editor.Call(SCI_GETLINECOUNT) - 1; line > 1; --line) {
            const sptr_t level = editor.Call(SCI_GETFOLDLEVEL, static_cast<uptr_t>(line));
            if ((level & SC_FOLDLEVELHEADERFLAG) != 0 &&
                (level & SC_FOLDLEVELNUMBERMASK) == SC_FOLDLEVELBASE + 2) {
                editor.Call(SCI_FOLDLINE, static_cast<uptr_t>(line), SC_FOLDACTION_CONTRACT);
            }
        }
        editor.Call(SCI_GOTOLINE, 1);
    } else if (mode == L"diagnostic") {
        const auto& diagnostics = control.Diagnostics();
        for (const auto& diagnostic : diagnostics) {
            if (diagnostic.kind == gridmate::DiagnosticKind::MissingArgument) {
                editor.Call(SCI_GOTOPOS, diagnostic.start + 1);
                editor.CallString(SCI_CALLTIPSHOW, diagnostic.start, diagnostic.message.c_str());
                break;
            }
        }
    }
    SetFocus(control.Handle());

    SetTimer(frame, 1, static_cast<UINT>(seconds) * 1000,
             [](HWND window, UINT, UINT_PTR, DWORD) { DestroyWindow(window); });
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
