/*
 * Gives the search windows their shared behaviour: each window fills its lists through
 * FillCriterionList and FillOptionLists, then builds a CSearchParams from its controls with
 * ReadSearchParams whenever it searches. The base keeps two pieces of state that these calls read
 * and write: criterion_, which starts as the default criterion, and sheetName_, which starts as
 * the active sheet and is overwritten whenever Excel's selection or a picked range is read. The
 * helpers in the unnamed namespace wrap single combo-box and button messages, and each of them
 * treats a null control as absent.
 */
#include "gridmate/search/dialogs/win/fs_dialog_base.h"

#include <commctrl.h>

#include <algorithm>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate::search {
namespace {

namespace xl = excel;

// Reads a control's text with room for the terminator: a text of length 5 gets a 6-character
// buffer, 5 are read and the string is cut back to 5. A failed read leaves it empty, and the
// UTF-16 units are copied as they are.
std::u16string TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int read = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(read, 0)));
    return std::u16string(text.begin(), text.end());
}

// A null button counts as unchecked, and so does an indeterminate state.
bool IsChecked(HWND button) {
    return button != nullptr && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The item value of the selected entry of a list; fallback when none is selected.
int SelectedValue(HWND list, int fallback) {
    if (list == nullptr) {
        return fallback;
    }
    // CB_ERR means nothing is selected, so the fallback is returned rather than asking for item
    // data at an invalid index.
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        return fallback;
    }
    return static_cast<int>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// selected is a position among the items as added here: with three pairs, 1 picks the second.
void FillList(HWND list, std::initializer_list<std::pair<int, int>> items, int selected) {
    if (list == nullptr) {
        return;
    }
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& [stringId, value] : items) {
        const std::wstring text = LoadText(stringId);
        const LRESULT index =
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // CB_ADDSTRING answers with a negative error code when the item could not be added, and
        // then there is no index to attach the value to.
        if (index >= 0) {
            SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
        }
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // The texts are fixed from here on: the list drops down wide enough for the longest one,
    // whatever width the window gives the box.
    ui::CEAComboBox fit;
    fit.Attach(list);
    fit.FitDroppedWidth();
}

}  // namespace

// A function-local static, so the table is built once on first use and every window shares it.
const CriteriaTable& SearchCriteria() {
    static const CriteriaTable table;
    return table;
}

std::wstring LoadText(int stringId) {
    const std::u16string_view text = ResourceString(stringId);
    return std::wstring(text.begin(), text.end());
}

// The criterion starts as the default one and the sheet as the one active when the window is made.
// Both can be replaced later through SetCriterion, FillOptionLists or PickRange.
CFSDialogBase::CFSDialogBase(int templateId, HMODULE module)
    : CDialogBase(templateId, module),
      criterion_(DefaultCriterion()),
      sheetName_(WorksheetAccess::Instance().ActiveSheetName()) {}

void CFSDialogBase::FillCriterionList(ui::CGroupComboBox& combo, bool listedOnly) const {
    combo.RemoveAll();
    const CriteriaTable& table = SearchCriteria();
    for (int position = 0; position < table.Count(); ++position) {
        const CCriterionInfo& row = table.Row(position);
        const std::wstring name(row.name.begin(), row.name.end());
        // Group rows become headings even when listedOnly is set; with listedOnly, unlisted item
        // rows are left out.
        if (row.header) {
            combo.AddGroup(name);
        } else if (!listedOnly || row.listed) {
            // The item data is the table position, so SelectedCriterion reads the row back through
            // the data and never through the list index.
            combo.AddItem(name, position);
        }
    }
}

const CCriterionInfo& CFSDialogBase::SelectedCriterion(const ui::CGroupComboBox& combo) const {
    const int index = combo.Selected();
    // A heading carries no criterion, so selecting one falls back to the default just as an empty
    // selection does.
    if (index < 0 || combo.IsHeading(index)) {
        return DefaultCriterion();
    }
    return SearchCriteria().Row(static_cast<int>(combo.Data(index)));
}

void CFSDialogBase::FillOptionLists(const OptionLists& lists) {
    bool several = false;
    DispatchRef selection;
    // Excel's selection is asked for only when a scope list or an address box needs it; reading it
    // also moves the window's sheet to the selection's sheet.
    if ((lists.within != nullptr || lists.addressBox != nullptr) &&
        SelectionEngine().CurrentSelection(selection)) {
        several = SelectionEngine().HasSeveralCells(selection);
        sheetName_ = WorksheetAccess::Instance().SheetNameOf(selection);
    }
    // Position 0 is Selection and position 1 is Current Worksheet, following the order of the
    // pairs.
    FillList(lists.within,
             {{IDS_WITHIN_SELECTION, WithinSelection},
              {IDS_WITHIN_SHEET, WithinSheet},
              {IDS_WITHIN_WORKBOOK, WithinWorkbook}},
             several ? 0 : 1);
    if (lists.addressBox != nullptr) {
        const std::u16string address =
            selection ? WorksheetAccess::Instance().AddressText(selection) : std::u16string();
        SetWindowTextW(lists.addressBox, std::wstring(address.begin(), address.end()).c_str());
        // SW_SHOWNA shows the box without activating it, so the focus stays where it is.
        ShowWindow(lists.addressBox, several ? SW_SHOWNA : SW_HIDE);
    }
    FillList(lists.lookIn,
             {{IDS_LOOKIN_TEXT, LookInText},
              {IDS_LOOKIN_VALUE, LookInValue},
              {IDS_LOOKIN_FORMULA, LookInFormula},
              {IDS_LOOKIN_COMMENTS, LookInComments}},
             0);
    FillList(lists.selectRange,
             {{IDS_SELECT_ALL, 0}, {IDS_SELECT_FIRST_CELL, 1}, {IDS_SELECT_EXCEPT_FIRST, 2}}, 0);
    FillList(lists.selectObject,
             {{IDS_SELECT_CELL, SelectCells},
              {IDS_SELECT_ENTIRE_ROW, SelectEntireRows},
              {IDS_SELECT_ENTIRE_COLUMN, SelectEntireColumns}},
             0);
}

CSearchParams CFSDialogBase::ReadSearchParams(const SearchControls& controls) const {
    CSearchParams params;
    // A window without a criterion list searches with the criterion held in criterion_.
    params.criterion =
        controls.criterion != nullptr ? SelectedCriterion(*controls.criterion) : criterion_;
    if (controls.text1 != nullptr) {
        params.text1 = TextOf(controls.text1);
    }
    if (controls.text2 != nullptr) {
        params.text2 = TextOf(controls.text2);
    }
    params.matchCase = IsChecked(controls.matchCase);
    params.useRegex = IsChecked(controls.regex);
    // Only a by-rows button that is present and unchecked gives column order; when the button is
    // absent, the search goes by rows.
    params.byColumns = controls.byRows != nullptr && !IsChecked(controls.byRows);
    params.lookIn = static_cast<LookIn>(SelectedValue(controls.lookIn, LookInText));
    params.within = static_cast<SearchWithin>(SelectedValue(controls.within, WithinSheet));
    params.selectObject =
        static_cast<SelectionShape>(SelectedValue(controls.selectObject, SelectCells));
    if (controls.replacement != nullptr) {
        params.SetReplacement(TextOf(controls.replacement));
    }
    params.sheetName = sheetName_;
    // An address box always wins. Without one, the Selection scope reads Excel's selection at this
    // moment and takes its address and sheet; if that read fails, the address stays empty and the
    // sheet stays sheetName_.
    if (controls.addressBox != nullptr) {
        params.rangeAddress = TextOf(controls.addressBox);
    } else if (params.within == WithinSelection) {
        DispatchRef selection;
        if (SelectionEngine().CurrentSelection(selection)) {
            params.rangeAddress = WorksheetAccess::Instance().AddressText(selection);
            params.sheetName = WorksheetAccess::Instance().SheetNameOf(selection);
        }
    }
    return params;
}

void CFSDialogBase::ClearNonIntegerParams(std::initializer_list<ui::CHistoryCombo*> boxes) const {
    // Only criteria with numeric parameters restrict the boxes; for every other kind this does
    // nothing.
    if (criterion_.paramKind != ParamNumber) {
        return;
    }
    for (ui::CHistoryCombo* box : boxes) {
        if (box == nullptr || box->Handle() == nullptr) {
            continue;
        }
        // The history is pruned first, so that a non-integer entry cannot be picked again after
        // the box has been emptied.
        box->KeepOnly([](std::u16string_view entry) { return IsIntegerText(entry); });
        const std::wstring text = box->Text();
        // An empty box is left alone; only text that is not an integer is cleared.
        if (!text.empty() && !IsIntegerText(std::u16string(text.begin(), text.end()))) {
            box->SetText(L"");
        }
    }
}

void CFSDialogBase::ClearNonIntegerParams(std::initializer_list<HWND> boxes) const {
    if (criterion_.paramKind != ParamNumber) {
        return;
    }
    for (HWND box : boxes) {
        // A null handle reads as empty text and is therefore skipped.
        const std::u16string text = box != nullptr ? TextOf(box) : std::u16string();
        if (!text.empty() && !IsIntegerText(text)) {
            SetWindowTextW(box, L"");
        }
    }
}

void CFSDialogBase::PickRange(HWND box) {
    const DispatchRef& app = SelectionEngine().ExcelApplication();
    if (!app || box == nullptr) {
        return;
    }
    // The window is hidden while Excel's input box waits for a range, and it is shown again
    // whatever the answer.
    ShowWindow(hwnd_, SW_HIDE);
    const Variant missing = Variant::Missing();
    // Application.InputBox takes prompt, title, default, left, top, help file, help context and
    // type in that order; the unused optional ones are passed as missing, and the type asks for a
    // range reference.
    const InvokeResult answer =
        app.Call(xl::application::kInputBox,
                 {Variant(ResourceString(IDS_PROMPT_SELECT_RANGE)),
                  Variant(ResourceString(IDS_APP_TITLE)), missing, missing, missing, missing,
                  missing, Variant(std::int32_t{xl::input_type::kRangeReference})});
    // When the call fails or returns no object, as after a cancel, the box and the sheet keep
    // their values.
    if (const DispatchRef range = answer.ok() ? answer.Object() : DispatchRef()) {
        const std::u16string address = WorksheetAccess::Instance().AddressText(range);
        SetWindowTextW(box, std::wstring(address.begin(), address.end()).c_str());
        sheetName_ = WorksheetAccess::Instance().SheetNameOf(range);
    }
    ShowWindow(hwnd_, SW_SHOW);
}

void CFSDialogBase::AttachFlatButton(shared::CFlatButton& button, int id, int icon, int size,
                                     int tipId, bool checkable) {
    const HWND control = Item(id);
    // A control that is missing, or that cannot be attached, gets neither icon nor tooltip; a
    // tipId of 0 means no tooltip.
    if (control == nullptr || !button.Attach(control, checkable)) {
        return;
    }
    button.SetIcon(Module(), icon, size);
    if (tipId != 0) {
        AddToolTip(id, LoadText(tipId));
    }
}

std::optional<INT_PTR> CFSDialogBase::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // For owner-draw messages wParam is the control ID; returning TRUE marks the message as
    // handled, so the base never sees it.
    if (message == WM_DRAWITEM && wParam == IDC_CRITERION) {
        criterionList_.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message == WM_MEASUREITEM && wParam == IDC_CRITERION) {
        // Measuring comes before WM_INITDIALOG: the list is attached on first use.
        if (criterionList_.Handle() == nullptr) {
            criterionList_.Attach(Item(IDC_CRITERION));
        }
        criterionList_.MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return ui::CDialogBase::OnMessage(message, wParam, lParam);
}

}  // namespace gridmate::search
