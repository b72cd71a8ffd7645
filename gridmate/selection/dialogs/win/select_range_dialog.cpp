/*
 * Implements the Selection Helper window. OnInitDialog wires the criterion list, the two parameter
 * boxes, the scope lists and the flat buttons, lays them out, and restores the last choices from
 * the settings store. Each parameter is shown either as a history combo or as an edit with a range
 * picker, as the criterion asks. Apply reads the visible controls into search parameters, selects
 * the matches under a progress window and records the resulting Excel selection in history_, which
 * Undo and Redo step through. Reset Selection reselects resetTarget_, the selection captured at
 * init, and the layout helpers do nothing until initialised_ is set.
 */
#include "gridmate/selection/dialogs/win/select_range_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/dialogs/win/modify_selection_dialog.h"
#include "gridmate/selection/modify_selection.h"
#include "gridmate/selection/select_matches.h"
#include "ui/progress_dialog.h"

namespace gridmate::selection {
namespace {

namespace xl = excel;
using search::LoadText;
using search::SearchCriteria;

constexpr std::u16string_view kSection = u"SelectRangeDialog";
constexpr std::u16string_view kTypeKey = u"SelectRangeDialog\\Type";
constexpr std::u16string_view kLookInKey = u"SelectRangeDialog\\LookIn";
constexpr std::u16string_view kSelectObjectKey = u"SelectRangeDialog\\SelectObject";
constexpr std::u16string_view kSelectRangeKey = u"SelectRangeDialog\\SelectRange";
constexpr std::u16string_view kMatchCaseKey = u"SelectRangeDialog\\MatchCase";
constexpr std::u16string_view kRegularKey = u"SelectRangeDialog\\Regular";
constexpr int kContainsPosition = 1;
constexpr COLORREF kResultColour = 0xFF0000;  // blue

// Copies each UTF-16 unit into a wchar_t, which on Windows is also 16 bits, so the text is
// unchanged.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

// Maps the control's screen rectangle into the parent's client coordinates; MapWindowPoints with a
// count of 2 treats the RECT as its top-left and bottom-right points.
RECT RectIn(HWND parent, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Keeps the control's top and height and sets only its left edge and width. The width never drops
// below 1, so a squeezed window with left 200 and right 190 gives width 1 rather than a negative
// one.
void SetLeftRight(HWND parent, HWND control, int left, int right) {
    const RECT rect = RectIn(parent, control);
    SetWindowPos(control, nullptr, left, rect.top, std::max(1, right - left),
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scales the 16-pixel icon to the window's DPI, so at 144 DPI MulDiv(16, 144, 96) gives 24.
// GetDpiForWindow returns 0 on failure, and the code then falls back to 96.
ui::UniqueIcon PickerIcon(HMODULE module, HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    const int size = MulDiv(16, static_cast<int>(dpi != 0 ? dpi : 96), 96);
    return ui::UniqueIcon(
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(328), IMAGE_ICON, size, size, 0)));
}

}  // namespace

CSelectRangeDialog::CSelectRangeDialog(HMODULE module) : CFSDialogBase(IDD_SELECT_RANGE, module) {}

CSelectRangeDialog::~CSelectRangeDialog() = default;

CSelectRangeDialog* CSelectRangeDialog::Open(HMODULE module, HWND owner) {
    return OpenSelfDeleting(std::make_unique<CSelectRangeDialog>(module), owner);
}

bool CSelectRangeDialog::OnInitDialog() {
    CFSDialogBase::OnInitDialog();
    criterionList_.Attach(Item(IDC_CRITERION));
    text1_.Attach(Item(IDC_PARAM1));
    text2_.Attach(Item(IDC_PARAM2));
    const HWND self = hwnd_;
    // Each picker lambda passes its own edit box to PickRange, so the picked address lands in the
    // box whose button was clicked.
    edit1_.Attach(Item(IDC_PARAM1_EDIT), PickerIcon(Module(), self),
                  [this] { PickRange(Item(IDC_PARAM1_EDIT)); });
    edit2_.Attach(Item(IDC_PARAM2_EDIT), PickerIcon(Module(), self),
                  [this] { PickRange(Item(IDC_PARAM2_EDIT)); });
    address_.Attach(Item(IDC_ADDRESS), PickerIcon(Module(), self),
                    [this] { PickRange(Item(IDC_ADDRESS)); });
    // The result label stays blank until the first Apply.
    ui::CStatic(Item(IDC_RESULT)).SetText(L"");

    AttachFlatButton(matchCase_, IDC_MATCH_CASE, 322, 16, IDS_TIP_MATCH_CASE, true);
    AttachFlatButton(regex_, IDC_REGEX, 320, 16, IDS_TIP_USE_REGEX, true);
    AttachFlatButton(modify_, IDC_MODIFY_SELECTION, 327, 16, IDS_TIP_MODIFY_SELECTION);
    AttachFlatButton(undo_, IDC_UNDO, 326, 16, IDS_UNDO);
    AttachFlatButton(redo_, IDC_REDO, 323, 16, IDS_REDO);
    AttachFlatButton(reset_, IDC_RESET_SELECTION, 325, 16, IDS_TIP_RESET_SELECTION);

    FillCriterionList(criterionList_, true);
    FillOptionLists({.within = Item(IDC_WITHIN),
                     .lookIn = Item(IDC_LOOK_IN),
                     .selectRange = Item(IDC_SELECT_RANGE),
                     .selectObject = Item(IDC_SELECT_OBJECT),
                     .addressBox = Item(IDC_ADDRESS)});

    AddAnchor(IDC_CRITERION, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_MODIFY_SELECTION, ui::kTopRight);
    AddAnchor(IDC_MATCH_CASE, ui::kTopRight);
    AddAnchor(IDC_REGEX, ui::kTopRight);
    AddAnchor(IDC_GROUP_SELECT_IN, ui::kTopLeft, ui::Anchor{60, 0});
    AddAnchor(IDC_WITHIN, ui::kTopLeft, ui::Anchor{30, 0});
    AddAnchor(IDC_ADDRESS, ui::Anchor{30, 0}, ui::Anchor{60, 0});
    AddAnchor(IDC_LOOK_IN, ui::kTopLeft, ui::Anchor{60, 0});
    AddAnchor(IDC_GROUP_SELECT, ui::Anchor{60, 0}, ui::kTopRight);
    AddAnchor(IDC_SELECT_RANGE, ui::Anchor{60, 0}, ui::kTopRight);
    AddAnchor(IDC_SELECT_OBJECT, ui::Anchor{60, 0}, ui::kTopRight);
    AddAnchor(IDC_RESULT, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_APPLY, ui::kTopRight);
    AddAnchor(IDOK, ui::kTopRight);
    AddAnchor(IDCANCEL, ui::kTopRight);

    // The list row and the criterion are set together so that Criterion() matches the shown row
    // before the layout below reads it.
    criterionList_.SelectItem(kContainsPosition);
    SetCriterion(SearchCriteria().Row(kContainsPosition));
    // The template's height, measured before saved placement is restored, becomes both the minimum
    // and maximum track height in OnGetMinMaxInfo.
    const RECT window = WindowRect();
    minimumHeight_ = window.bottom - window.top;
    // Must come before the two layout calls, which return at once while this is false; that also
    // keeps OnSize from measuring controls before this point.
    initialised_ = true;
    ApplyCriterionLayout();
    ApplyScopeLayout();
    EnableSaveRestore(L"CSelectRangeDialog");
    // Runs after the default layout, because a stored criterion calls CriterionChanged and lays
    // the window out again.
    ReadSettings();

    // Captured once on open. If there is no selection, resetTarget_ stays empty, Reset Selection
    // does nothing and Apply seeds no history.
    SelectionEngine().CurrentSelection(resetTarget_);
    UpdateUndoRedo();
    return true;
}

// A stored type of -1 means nothing was saved, and a row that SelectItem rejects leaves the
// current criterion. Out-of-range list positions are ignored: a stored 5 for a list of 3 keeps the
// current choice. The Within list is neither stored nor restored here.
void CSelectRangeDialog::ReadSettings() {
    const CSettingsStore& settings = CSettingsStore::Instance();
    const int type = settings.GetInt(kTypeKey, -1);
    if (type >= 0 && criterionList_.SelectItem(type)) {
        CriterionChanged();
    }
    const auto select = [&](int id, std::u16string_view key) {
        ui::CComboBox list = Control<ui::CComboBox>(id);
        const int position = settings.GetInt(key, 0);
        if (position >= 0 && position < list.Count()) {
            list.Select(position);
        }
    };
    select(IDC_LOOK_IN, kLookInKey);
    select(IDC_SELECT_OBJECT, kSelectObjectKey);
    select(IDC_SELECT_RANGE, kSelectRangeKey);
    matchCase_.SetChecked(settings.GetBool(kMatchCaseKey, false));
    regex_.SetChecked(settings.GetBool(kRegularKey, false));
}

void CSelectRangeDialog::StoreSettings() {
    CSettingsStore& settings = CSettingsStore::Instance();
    // The current parameter texts go into their histories before saving, so the last values used
    // reappear in the drop-downs.
    text1_.AddToHistory(text1_.Text());
    text2_.AddToHistory(text2_.Text());
    text1_.SaveHistory();
    text2_.SaveHistory();
    settings.SetValue(kTypeKey, Variant(std::int32_t{criterionList_.Selected()}));
    settings.SetValue(kLookInKey,
                      Variant(std::int32_t{Control<ui::CComboBox>(IDC_LOOK_IN).Selected()}));
    settings.SetValue(kSelectObjectKey,
                      Variant(std::int32_t{Control<ui::CComboBox>(IDC_SELECT_OBJECT).Selected()}));
    settings.SetValue(kSelectRangeKey,
                      Variant(std::int32_t{Control<ui::CComboBox>(IDC_SELECT_RANGE).Selected()}));
    settings.SetBool(kMatchCaseKey, matchCase_.Checked());
    settings.SetBool(kRegularKey, regex_.Checked());
}

void CSelectRangeDialog::CriterionChanged() {
    SetCriterion(SelectedCriterion(criterionList_));
    ApplyCriterionLayout();
}

// Each parameter is shown as either the edit or the combo, never both, and both are hidden when
// the criterion has no such parameter. Histories are loaded under the criterion's name, so each
// criterion keeps its own list of past values.
void CSelectRangeDialog::ApplyCriterionLayout() {
    const CCriterionInfo& criterion = Criterion();
    const auto show = [&](int id, bool visible) {
        ui::CWindow(Item(id)).Show(visible ? SW_SHOWNA : SW_HIDE);
    };
    show(IDC_PARAM1_EDIT, criterion.hasParam1 && criterion.param1UsesEdit);
    show(IDC_PARAM1, criterion.hasParam1 && !criterion.param1UsesEdit);
    show(IDC_PARAM2_EDIT, criterion.hasParam2 && criterion.param2UsesEdit);
    show(IDC_PARAM2, criterion.hasParam2 && !criterion.param2UsesEdit);
    const std::wstring label1 = Wide(criterion.label1);
    const std::wstring label2 = Wide(criterion.label2);
    // Cue banners go on both kinds of box, so whichever one is visible shows the criterion's label
    // when empty.
    for (int id : {IDC_PARAM1_EDIT, IDC_PARAM2_EDIT}) {
        const std::wstring& label = id == IDC_PARAM1_EDIT ? label1 : label2;
        SendDlgItemMessageW(hwnd_, id, EM_SETCUEBANNER, TRUE,
                            reinterpret_cast<LPARAM>(label.c_str()));
    }
    text1_.Send(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(label1.c_str()));
    text2_.Send(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(label2.c_str()));
    ui::CWindow(Item(IDC_MATCH_CASE)).Enable(criterion.matchCaseEnabled);
    ui::CWindow(Item(IDC_REGEX)).Enable(criterion.regexEnabled);
    ui::CWindow(Item(IDC_SELECT_OBJECT)).Enable(criterion.selectObjectEnabled);
    ui::CWindow(Item(IDC_SELECT_RANGE)).Enable(criterion.selectRangeEnabled);
    text1_.LoadHistory(kSection, u"ComboBox1_" + criterion.name);
    text2_.LoadHistory(kSection, u"ComboBox2_" + criterion.name);
    ClearNonIntegerParams({static_cast<ui::CHistoryCombo*>(&text1_), &text2_});
    ClearNonIntegerParams({Item(IDC_PARAM1_EDIT), Item(IDC_PARAM2_EDIT)});
    PlaceParameterBoxes();
}

// Both box kinds of a parameter get the same span because only one of them is visible at a time.
void CSelectRangeDialog::PlaceParameterBoxes() {
    if (!initialised_) {
        return;
    }
    // The boxes span from the left margin to the option buttons, half and half when there are two.
    const RECT criterion = RectIn(hwnd_, Item(IDC_CRITERION));
    const RECT options = RectIn(hwnd_, Item(IDC_MATCH_CASE));
    const int left = criterion.left;
    const int right = options.left - 5;
    if (Criterion().hasParam2) {
        // Example: criterion.left 10 and the option buttons at 305 give right 300 and middle 155,
        // so the first box spans 10 to 150 and the second 155 to 300.
        const int middle = left + (right - left) / 2;
        for (int id : {IDC_PARAM1, IDC_PARAM1_EDIT}) {
            SetLeftRight(hwnd_, Item(id), left, middle - 5);
        }
        for (int id : {IDC_PARAM2, IDC_PARAM2_EDIT}) {
            SetLeftRight(hwnd_, Item(id), middle, right);
        }
    } else {
        for (int id : {IDC_PARAM1, IDC_PARAM1_EDIT}) {
            SetLeftRight(hwnd_, Item(id), left, right);
        }
    }
}

// With Within set to the selection, the address box shows and Within stops 5 pixels before it;
// otherwise Within stretches to the right edge of Look In over the hidden box's place.
void CSelectRangeDialog::ApplyScopeLayout() {
    if (!initialised_) {
        return;
    }
    const bool selection = Control<ui::CComboBox>(IDC_WITHIN).Selected() == WithinSelection;
    ui::CWindow(Item(IDC_ADDRESS)).Show(selection ? SW_SHOWNA : SW_HIDE);
    const RECT within = RectIn(hwnd_, Item(IDC_WITHIN));
    const RECT address = RectIn(hwnd_, Item(IDC_ADDRESS));
    const RECT lookIn = RectIn(hwnd_, Item(IDC_LOOK_IN));
    SetLeftRight(hwnd_, Item(IDC_WITHIN), within.left, selection ? address.left - 5 : lookIn.right);
}

// The base class moves the anchored controls first; these two then override horizontal positions
// that depend on the criterion and the scope, which fixed anchors cannot express.
void CSelectRangeDialog::OnSize(UINT type, int width, int height) {
    CFSDialogBase::OnSize(type, width, height);
    PlaceParameterBoxes();
    ApplyScopeLayout();
}

void CSelectRangeDialog::OnGetMinMaxInfo(MINMAXINFO& info) {
    CFSDialogBase::OnGetMinMaxInfo(info);
    // Zero until OnInitDialog measures the window, so earlier messages keep the base class's
    // limits.
    if (minimumHeight_ > 0) {
        // Only the width is the user's: the rows keep their height.
        info.ptMinTrackSize.y = minimumHeight_;
        info.ptMaxTrackSize.y = minimumHeight_;
    }
}

std::optional<INT_PTR> CSelectRangeDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Paints only the result label, in kResultColour on a transparent background; the brush from
    // GetSysColorBrush belongs to the system and is not deleted.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == Item(IDC_RESULT)) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kResultColour);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return CFSDialogBase::OnMessage(message, wParam, lParam);
}

void CSelectRangeDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_CRITERION:
            if (code == CBN_SELCHANGE) {
                criterionList_.FixSelection();
                CriterionChanged();
            }
            return;
        case IDC_PARAM1:
        case IDC_PARAM2:
            if (code == CBN_DROPDOWN) {
                (id == IDC_PARAM1 ? text1_ : text2_).FitDroppedWidth();
            }
            return;
        case IDC_WITHIN:
            if (code == CBN_SELCHANGE) {
                ApplyScopeLayout();
            }
            return;
        case IDC_APPLY:
            Apply();
            return;
        case IDC_UNDO:
            // Activate brings this window back to the front after the history step, but only while
            // it is visible.
            history_.Previous();
            UpdateUndoRedo();
            Activate();
            return;
        case IDC_REDO:
            history_.Next();
            UpdateUndoRedo();
            Activate();
            return;
        // Reset selects resetTarget_ without recording it, so the history position and the Undo
        // and Redo states are left as they were.
        case IDC_RESET_SELECTION:
            if (resetTarget_) {
                resetTarget_.Call(xl::range::kSelect);
            }
            UpdateUndoRedo();
            Activate();
            return;
        case IDC_MODIFY_SELECTION:
            OpenModifySelection();
            return;
        default:
            break;
    }
    CFSDialogBase::OnCommand(id, code, control);
}

void CSelectRangeDialog::OnOK() {
    Apply();
    CFSDialogBase::OnOK();
}

// Settings are stored before the search, so they are kept even if the search is cancelled. Each
// parameter is read from whichever box the criterion shows.
void CSelectRangeDialog::Apply() {
    // The progress window's delay counts from the click.
    ui::CProgressDialog progress(Module());
    progress.Start();
    StoreSettings();
    const CCriterionInfo& criterion = Criterion();
    CSearchParams params =
        ReadSearchParams({.criterion = &criterionList_,
                          .text1 = Item(criterion.param1UsesEdit ? IDC_PARAM1_EDIT : IDC_PARAM1),
                          .text2 = Item(criterion.param2UsesEdit ? IDC_PARAM2_EDIT : IDC_PARAM2),
                          .matchCase = Item(IDC_MATCH_CASE),
                          .regex = Item(IDC_REGEX),
                          .within = Item(IDC_WITHIN),
                          .lookIn = Item(IDC_LOOK_IN),
                          .selectObject = Item(IDC_SELECT_OBJECT),
                          .addressBox = Item(IDC_ADDRESS)});
    SelectOptions options;
    // Position 0, or a disabled list, means all matches; any other position is cast straight to
    // SelectRange, so the list order must follow that enum.
    const int range = Control<ui::CComboBox>(IDC_SELECT_RANGE).Selected();
    options.range = criterion.selectRangeEnabled && range > 0 ? static_cast<SelectRange>(range)
                                                              : SelectAllMatches;
    // The combine mode is whatever the Modify Selection window last chose, Replace by default.
    options.combine = NextSelectionCombine();
    options.nothingOnCancel = true;

    // The place before the first Apply is the oldest entry, so that Undo can go back to it.
    if (history_.IsEmpty() && resetTarget_) {
        // Only the first Apply seeds the history, and only when a starting selection was captured.
        history_.Record(resetTarget_);
    }
    SelectedMatches result;
    SelectMatches(params, &progress, result, options);
    progress.Stop();
    DispatchRef selected;
    // A new entry is recorded only when result.first is set and Excel's selection can be read
    // back, so an Apply with no match leaves the history unchanged.
    if (result.first && SelectionEngine().CurrentSelection(selected)) {
        history_.Record(selected);
    }
    UpdateUndoRedo();
    std::wstring text = LoadText(IDS_CELLS_SELECTED);
    // The first "%d" in the loaded text becomes the count, so a count of 1000 turns it into
    // "1000"; text without "%d" is shown as it is.
    const std::size_t at = text.find(L"%d");
    if (at != std::wstring::npos) {
        text.replace(at, 2, std::to_wstring(result.count));
    }
    ui::CStatic(Item(IDC_RESULT)).SetText(text);
    Activate();
}

void CSelectRangeDialog::UpdateUndoRedo() {
    // Redo needs at least one entry ahead of the current position; Undo is off at the oldest
    // entry.
    ui::CWindow(Item(IDC_REDO)).Enable(!history_.IsEmpty() && !history_.IsAtNewest());
    ui::CWindow(Item(IDC_UNDO)).Enable(!history_.IsAtOldest());
}

void CSelectRangeDialog::Activate() {
    if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) {
        SetActiveWindow(hwnd_);
    }
}

void CSelectRangeDialog::OpenModifySelection() {
    // The new window gets this window's owner, so hiding this window does not hide it. This window
    // is passed as the one to show again on close, and it is hidden only if Open succeeds.
    if (CModifySelectionDialog::Open(Module(), GetWindow(hwnd_, GW_OWNER), hwnd_) != nullptr) {
        ShowWindow(hwnd_, SW_HIDE);
    }
}

std::wstring CSelectRangeDialog::ResultText() const {
    return ui::CWindow(Item(IDC_RESULT)).Text();
}

}  // namespace gridmate::selection
