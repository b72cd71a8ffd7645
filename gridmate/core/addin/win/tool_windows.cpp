#include "gridmate/core/addin/win/tool_windows.h"

#include <windows.h>

#include <string_view>
#include <utility>

#include "gridmate/core/addin/win/about_dialog.h"
#include "gridmate/core/addin/win/help_pages.h"
#include "gridmate/formula/editor/win/formula_editor.h"
#include "gridmate/options/win/config_dialog.h"
#include "gridmate/search/dialogs/win/find_dialog.h"
#include "gridmate/selection/dialogs/win/modify_selection_dialog.h"
#include "gridmate/selection/dialogs/win/select_range_dialog.h"
#include "gridmate/shortcuts/win/shortcut_dialog.h"
#include "gridmate/text/dialogs/win/text_dialog.h"

namespace gridmate::win {
namespace {

// The Excel main window ("XLMAIN") in front, which owns the tool windows opened from its ribbon
// so that they stay above it; null when another program is in front.
HWND ExcelMainWindowInFront() {
    const HWND front = GetForegroundWindow();
    const HWND root = front != nullptr ? GetAncestor(front, GA_ROOTOWNER) : nullptr;
    wchar_t name[16] = {};
    if (root == nullptr || GetClassNameW(root, name, 16) == 0 ||
        std::wstring_view(name) != L"XLMAIN") {
        return nullptr;
    }
    return root;
}

}  // namespace

void RegisterToolWindows(FeatureSet& features, IFeatureHost& host) {
    RibbonCommand about;
    about.id = u"Veltrum_About";
    about.action = [](std::u16string_view, bool) { OpenAboutBox(ExcelMainWindowInFront()); };
    features.AddCommand(std::move(about));

    RibbonCommand find;
    find.id = u"Veltrum_Find";
    find.action = [](std::u16string_view, bool) {
        search::CFindDialog::Open(nullptr, ExcelMainWindowInFront());
    };
    features.AddCommand(std::move(find));

    // A new editor on the active cell per click; several can be open, each on its own cell.
    RibbonCommand formulaEditor;
    formulaEditor.id = u"Veltrum_FormulaEditor";
    formulaEditor.action = [](std::u16string_view, bool) {
        OpenFormulaEditor(ExcelMainWindowInFront());
    };
    features.AddCommand(std::move(formulaEditor));

    RibbonCommand selection;
    selection.id = u"Veltrum_Selection";
    selection.action = [](std::u16string_view, bool) {
        selection::CSelectRangeDialog::Open(nullptr, ExcelMainWindowInFront());
    };
    features.AddCommand(std::move(selection));

    RibbonCommand modify;
    modify.id = u"Veltrum_Modify";
    modify.action = [](std::u16string_view, bool) {
        selection::CModifySelectionDialog::Open(nullptr, ExcelMainWindowInFront(), nullptr);
    };
    features.AddCommand(std::move(modify));

    RibbonCommand shortcuts;
    shortcuts.id = u"Veltrum_Shortcuts";
    shortcuts.action = [](std::u16string_view, bool) {
        CShortcutDialog::Open(nullptr, ExcelMainWindowInFront());
    };
    features.AddCommand(std::move(shortcuts));

    RibbonCommand text;
    text.id = u"Veltrum_Text";
    text.action = [](std::u16string_view, bool) {
        text::CTextDialog::Open(nullptr, ExcelMainWindowInFront(),
                                [](std::u16string_view page) { OpenHelpPage(page); });
    };
    features.AddCommand(std::move(text));

    // The Options window is modal; after OK the stored settings reach every Excel window.
    RibbonCommand settings;
    settings.id = u"Veltrum_Setting";
    settings.action = [&host](std::u16string_view, bool) {
        if (options::RunOptionsDialog(ExcelMainWindowInFront())) {
            host.ApplySettings();
        }
    };
    features.AddCommand(std::move(settings));
}

}  // namespace gridmate::win
