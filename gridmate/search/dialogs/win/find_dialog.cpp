/*
 * Runs a modeless find-and-replace window over Excel: a criterion list, one or two parameter
 * boxes, an optional replacement row, option lists and toggle buttons, and a status line with
 * Undo. Changing a control only sets needsRestart_. The next Find, Replace or Show All calls
 * Restart, which reads every control into params_, hands them to finder_ and saves settings and
 * histories, so an unchanged search goes on from its last match. A found cell is shown, named in
 * the status line and tinted by an overlay window, and its comment is shown while Look in is
 * comments. Relayout places controls in dialog units and fixes the height to the rows shown.
 */
#include "gridmate/search/dialogs/win/find_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "ui/progress_dialog.h"

namespace gridmate::search {
namespace {

namespace xl = excel;

// Section under which the parameter and replacement histories are kept; the keys below carry the
// same section before the backslash.
constexpr std::u16string_view kSection16 = u"FindDialog";
constexpr std::u16string_view kTypeKey = u"FindDialog\\Type";
constexpr std::u16string_view kLookInKey = u"FindDialog\\LookIn";
constexpr std::u16string_view kByRowsKey = u"FindDialog\\ByRows";
constexpr std::u16string_view kMatchCaseKey = u"FindDialog\\MatchCase";
constexpr std::u16string_view kWholeCellKey = u"FindDialog\\MatchWholeCell";
constexpr std::u16string_view kRegularKey = u"FindDialog\\Regular";
constexpr std::u16string_view kShowReplaceKey = u"FindDialog\\ShowReplace";
// List position of the Contains criterion; the list and SearchCriteria() are indexed alike, so
// selecting this row and setting that row's criterion keep the two in step.
constexpr int kContainsPosition = 1;

// Rows and columns of the layout, in dialog units.
constexpr int kMargin = 7;
// Vertical distance from one row to the next. Buttons are 16 wide and stepped 18 apart, leaving 2
// units between neighbours.
constexpr int kRowStep = 18;
constexpr int kButton = 16;
constexpr int kButtonHeight = 14;
constexpr int kButtonStep = 18;
constexpr int kGap = 4;
// The height given to a drop-down combo box covers its opened list, not only the edit line.
constexpr int kListHeight = 120;

// Copies each UTF-16 unit into a wchar_t, which is 16 bits on Windows, so the text is kept unit
// for unit.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

CFindDialog::CFindDialog(HMODULE module) : CFSDialogBase(IDD_FIND, module) {}

CFindDialog::~CFindDialog() = default;

CFindDialog* CFindDialog::Open(HMODULE module, HWND owner) {
    return OpenSelfDeleting(std::make_unique<CFindDialog>(module), owner);
}

// Relayout returns at once until initialised_ is set, so the layout calls made while controls are
// attached do nothing and a single Relayout follows. ReadSettings comes last, because restoring a
// stored criterion lays the window out again for that criterion.
bool CFindDialog::OnInitDialog() {
    CFSDialogBase::OnInitDialog();
    CSettingsStore& settings = CSettingsStore::Instance();
    showReplace_ = settings.GetBool(kShowReplaceKey, false);

    criterionList_.Attach(Item(IDC_CRITERION));
    text1_.Attach(Item(IDC_PARAM1));
    text2_.Attach(Item(IDC_PARAM2));
    replacement_.Attach(Item(IDC_REPLACEMENT));
    FillCriterionList(criterionList_, true);
    FillOptionLists({.within = Item(IDC_WITHIN), .lookIn = Item(IDC_LOOK_IN)});
    criterionList_.SelectItem(kContainsPosition);
    SetCriterion(SearchCriteria().Row(kContainsPosition));

    AttachFlatButton(findNext_, IDC_FIND_NEXT, 201, 16, IDS_TIP_FIND_NEXT);
    AttachFlatButton(findPrevious_, IDC_FIND_PREVIOUS, 202, 16, IDS_TIP_FIND_PREVIOUS);
    AttachFlatButton(showAll_, IDC_SHOW_ALL, 321, 16, IDS_TIP_SHOW_ALL_IN_LIST);
    AttachFlatButton(replaceNext_, IDC_REPLACE_NEXT, 324, 16, IDS_TIP_REPLACE_NEXT);
    AttachFlatButton(replaceAll_, IDC_REPLACE_ALL, 332, 16, IDS_TIP_REPLACE_ALL);
    AttachFlatButton(matchCase_, IDC_MATCH_CASE, 322, 16, IDS_TIP_MATCH_CASE, true);
    AttachFlatButton(wholeCell_, IDC_WHOLE_CELL, 329, 16, IDS_TIP_MATCH_WHOLE_CELL, true);
    AttachFlatButton(regex_, IDC_REGEX, 320, 16, IDS_TIP_USE_REGEX, true);
    AttachFlatButton(byRows_, IDC_BY_ROWS, 330, 16, IDS_TIP_SEARCH_BY_ROWS, true);
    // The switch button's icon, 333 or 331, shows whether the replace row is open; ShowReplaceRow
    // swaps it the same way.
    AttachFlatButton(switchReplace_, IDC_SWITCH_REPLACE, showReplace_ ? 333 : 331, 16,
                     IDS_TIP_SWITCH_FIND_REPLACE);
    AttachFlatButton(undo_, IDC_UNDO, 326, 16, IDS_UNDO);
    // Default before ReadSettings, which overwrites it with the stored value.
    byRows_.SetChecked(true);
    const std::wstring cue = LoadText(IDS_CUE_REPLACE);
    replacement_.Send(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(cue.c_str()));

    ApplyCriterionLayout();
    ShowReplaceRow(showReplace_);
    EnableSaveRestore(L"CFindDialog");
    initialised_ = true;
    Relayout();
    ReadSettings();
    text1_.Focus();
    return false;  // the focus is set
}

// The criterion is stored as a list position. A default of -1, or a position SelectItem rejects,
// leaves the Contains row chosen. A Look in index outside the list is ignored the same way.
// needsRestart_ makes the next Find read the restored controls.
void CFindDialog::ReadSettings() {
    const CSettingsStore& settings = CSettingsStore::Instance();
    const int type = settings.GetInt(kTypeKey, -1);
    if (type >= 0 && criterionList_.SelectItem(type)) {
        CriterionChanged();
    }
    const int lookIn = settings.GetInt(kLookInKey, 0);
    ui::CComboBox lookInList = Control<ui::CComboBox>(IDC_LOOK_IN);
    if (lookIn >= 0 && lookIn < lookInList.Count()) {
        lookInList.Select(lookIn);
    }
    byRows_.SetChecked(settings.GetBool(kByRowsKey, true));
    matchCase_.SetChecked(settings.GetBool(kMatchCaseKey, false));
    wholeCell_.SetChecked(settings.GetBool(kWholeCellKey, false));
    regex_.SetChecked(settings.GetBool(kRegularKey, false));
    needsRestart_ = true;
}

// Runs from Restart, so the entries and options are saved each time a new search starts, with the
// current texts added to their histories first. The criterion is kept as its list position, not
// its id.
void CFindDialog::StoreSettings() {
    CSettingsStore& settings = CSettingsStore::Instance();
    text1_.AddToHistory(text1_.Text());
    text2_.AddToHistory(text2_.Text());
    replacement_.AddToHistory(replacement_.Text());
    SaveHistories();
    settings.SetValue(kTypeKey, Variant(std::int32_t{criterionList_.Selected()}));
    settings.SetValue(kLookInKey,
                      Variant(std::int32_t{Control<ui::CComboBox>(IDC_LOOK_IN).Selected()}));
    settings.SetBool(kByRowsKey, byRows_.Checked());
    settings.SetBool(kMatchCaseKey, matchCase_.Checked());
    settings.SetBool(kWholeCellKey, wholeCell_.Checked());
    settings.SetBool(kRegularKey, regex_.Checked());
}

// Histories are keyed by the criterion's name, so each criterion remembers its own entries.
void CFindDialog::LoadHistories() {
    const std::u16string& name = Criterion().name;
    text1_.LoadHistory(kSection16, u"ComboBox1_" + name);
    text2_.LoadHistory(kSection16, u"ComboBox2_" + name);
    replacement_.LoadHistory(kSection16, u"Replace_" + name);
    ClearNonIntegerParams({static_cast<ui::CHistoryCombo*>(&text1_), &text2_});
}

void CFindDialog::SaveHistories() {
    text1_.SaveHistory();
    text2_.SaveHistory();
    replacement_.SaveHistory();
}

void CFindDialog::CriterionChanged() {
    SetCriterion(SelectedCriterion(criterionList_));
    ApplyCriterionLayout();
    needsRestart_ = true;
}

// Cue banners must outlive the SendMessage call, so the wide copies are held in locals. The
// replacement box and its buttons are enabled only for criteria that deal with cell values. The
// histories are reloaded for the new criterion before the layout is redone.
void CFindDialog::ApplyCriterionLayout() {
    const CCriterionInfo& criterion = Criterion();
    ui::CWindow(Item(IDC_PARAM1)).Show(criterion.hasParam1 ? SW_SHOWNA : SW_HIDE);
    ui::CWindow(Item(IDC_PARAM2)).Show(criterion.hasParam2 ? SW_SHOWNA : SW_HIDE);
    const std::wstring label1 = Wide(criterion.label1);
    const std::wstring label2 = Wide(criterion.label2);
    text1_.Send(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(label1.c_str()));
    text2_.Send(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(label2.c_str()));
    ui::CWindow(Item(IDC_MATCH_CASE)).Enable(criterion.matchCaseEnabled);
    ui::CWindow(Item(IDC_REGEX)).Enable(criterion.regexEnabled);
    ui::CWindow(Item(IDC_WHOLE_CELL)).Enable(criterion.wholeCellEnabled);
    for (int id : {IDC_REPLACE_NEXT, IDC_REPLACE_ALL, IDC_REPLACEMENT}) {
        ui::CWindow(Item(id)).Enable(criterion.cellLevel);
    }
    LoadHistories();
    Relayout();
}

// Unlike the other options, this state is saved at once rather than at the next Restart.
void CFindDialog::ShowReplaceRow(bool show) {
    showReplace_ = show;
    switchReplace_.SetIcon(Module(), show ? 333 : 331, 16);
    for (int id : {IDC_REPLACEMENT, IDC_REPLACE_NEXT, IDC_REPLACE_ALL}) {
        ui::CWindow(Item(id)).Show(show ? SW_SHOWNA : SW_HIDE);
    }
    CSettingsStore::Instance().SetBool(kShowReplaceKey, show);
    Relayout();
}

// Rows are the criterion row, the parameter row if any, the replace row if open and the option
// row. The status row sits one step below them, and its 14-unit buttons start one unit higher.
// With all rows: 7 + 4×18 + 14 + 7 − 2 = 98 units; with neither optional row: 62 units. The units
// are mapped to pixels and grown by the frame and caption for the window's style.
int CFindDialog::WantedHeight() const {
    const bool hasParam = Criterion().hasParam1 || Criterion().hasParam2;
    int rows = 1 + (hasParam ? 1 : 0) + (showReplace_ ? 1 : 0) + 1;  // + the option row
    RECT units{0, 0, 0, kMargin + rows * kRowStep + kButtonHeight + kMargin - 2};
    MapDialogRect(hwnd_, &units);
    RECT window{0, 0, 0, units.bottom};
    AdjustWindowRectEx(&window, static_cast<DWORD>(Style()), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    return window.bottom - window.top;
}

void CFindDialog::Relayout() {
    if (!initialised_ || hwnd_ == nullptr) {
        return;
    }
    // Four horizontal and eight vertical dialog units are one base character width and height, so
    // mapping that rectangle gives the pixels per unit in each direction.
    RECT client = ClientRect();
    // The window's width in dialog units, from the pixels of four horizontal units.
    RECT unit{0, 0, 4, 8};
    MapDialogRect(hwnd_, &unit);
    const double perX = unit.right / 4.0;
    const double perY = unit.bottom / 8.0;
    const int width = static_cast<int>((client.right - client.left) / perX);
    const int right = width - kMargin;
    // Each dialog-unit value is rounded to the nearest pixel, and sizes are kept at least 1 pixel.
    const auto place = [&](int id, int x, int y, int w, int h) {
        const HWND control = Item(id);
        SetWindowPos(control, nullptr, static_cast<int>(x * perX + 0.5),
                     static_cast<int>(y * perY + 0.5),
                     std::max(1, static_cast<int>(w * perX + 0.5)),
                     std::max(1, static_cast<int>(h * perY + 0.5)), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const CCriterionInfo& criterion = Criterion();
    const bool hasParam = criterion.hasParam1 || criterion.hasParam2;
    // Leaves room for two buttons at the right. With width 300: right = 293 and boxesRight = 293 −
    // 36 − 4 + 2 = 255. Find Next then spans 259–275 and Find Previous spans 277–293.
    const int boxesRight = right - 2 * kButtonStep - kGap + 2;
    int y = kMargin;
    // The criterion row; the Find buttons sit beside it only when there is no parameter row.
    place(IDC_CRITERION, kMargin, y, (hasParam ? right : boxesRight) - kMargin, kListHeight);
    int buttonsY = y;
    if (hasParam) {
        y += kRowStep;
        buttonsY = y;
        const int span = boxesRight - kMargin;
        if (criterion.hasParam2) {
            // Two boxes split the span with at least 3 units between them. With span 248: half =
            // 122, and the second box starts at 133, ending at 255.
            const int half = (span - 3) / 2;
            place(IDC_PARAM1, kMargin, y, half, kListHeight);
            place(IDC_PARAM2, kMargin + span - half, y, half, kListHeight);
        } else {
            place(IDC_PARAM1, kMargin, y, span, kListHeight);
        }
    }
    place(IDC_FIND_NEXT, right - 2 * kButtonStep + 2, buttonsY - 1, kButton, kButtonHeight);
    place(IDC_FIND_PREVIOUS, right - kButtonStep + 2, buttonsY - 1, kButton, kButtonHeight);
    place(IDC_SHOW_ALL, right - kButtonStep + 2, buttonsY - 1, kButton, kButtonHeight);
    if (showReplace_) {
        y += kRowStep;
        place(IDC_REPLACEMENT, kMargin, y, boxesRight - kMargin, kListHeight);
        place(IDC_REPLACE_NEXT, right - 2 * kButtonStep + 2, y - 1, kButton, kButtonHeight);
        place(IDC_REPLACE_ALL, right - kButtonStep + 2, y - 1, kButton, kButtonHeight);
    }
    // The option row: the two lists share what the four buttons leave.
    y += kRowStep;
    // Four buttons take the right end of the option row. With right 293: buttons = 223 and lists =
    // 212, so Within gets 104 units and Look in starts at 114 with 105.
    const int buttons = right - 4 * kButtonStep + 2;
    const int lists = buttons - kGap - kMargin;
    const int first = (lists - 3) / 2;
    place(IDC_WITHIN, kMargin, y, first, kListHeight);
    place(IDC_LOOK_IN, kMargin + first + 3, y, lists - first - 3, kListHeight);
    place(IDC_MATCH_CASE, buttons, y - 1, kButton, kButtonHeight);
    place(IDC_WHOLE_CELL, buttons, y - 1, kButton, kButtonHeight);
    place(IDC_REGEX, buttons + kButtonStep, y - 1, kButton, kButtonHeight);
    place(IDC_BY_ROWS, buttons + kButtonStep, y - 1, kButton, kButtonHeight);
    place(IDC_SWITCH_REPLACE, right - kButtonStep + 2, y - 1, kButton, kButtonHeight);
    // The status line, with Undo at its end after a Replace All.
    y += kRowStep;
    place(IDC_STATUS, kMargin, y + 2, right - kButtonStep - kMargin - 2, 10);
    place(IDC_UNDO, right - kButtonStep + 2, y - 1, kButton, kButtonHeight);

    // Resizing sends OnSize, which calls Relayout again. That second pass finds the height already
    // right, so it stops there.
    const int wanted = WantedHeight();
    const RECT window = WindowRect();
    if (window.bottom - window.top != wanted) {
        SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left, wanted,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Erases the whole client area so that controls moved away leave no traces behind.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void CFindDialog::OnSize(UINT type, int width, int height) {
    CFSDialogBase::OnSize(type, width, height);
    Relayout();
}

void CFindDialog::OnGetMinMaxInfo(MINMAXINFO& info) {
    CFSDialogBase::OnGetMinMaxInfo(info);
    // Before initialisation the criterion and rows are not set up, so the base limits stand.
    if (initialised_) {
        // Only the width is the user's: the height follows the rows shown.
        info.ptMinTrackSize.y = WantedHeight();
        info.ptMaxTrackSize.y = WantedHeight();
    }
}

void CFindDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_CRITERION:
            // needsRestart_ is set inside CriterionChanged.
            if (code == CBN_SELCHANGE) {
                criterionList_.FixSelection();
                CriterionChanged();
            }
            return;
        case IDC_PARAM1:
        case IDC_PARAM2:
            if (code == CBN_DROPDOWN) {
                (id == IDC_PARAM1 ? text1_ : text2_).FitDroppedWidth();
            } else if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
                // Picking an entry from the history is a new search, as typing is.
                needsRestart_ = true;
            }
            return;
        // Changing the replacement leaves needsRestart_ alone, so Replace Next carries on from the
        // current match. finder_ and params_ get the same text so they agree until the next
        // Restart rereads the box.
        case IDC_REPLACEMENT:
            if (code == CBN_DROPDOWN) {
                replacement_.FitDroppedWidth();
            } else if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
                // The search goes on where it is, with the new replacement.
                if (code == CBN_SELCHANGE) {
                    // The edit shows the picked entry only after this notification.
                    const int index = replacement_.Selected();
                    if (index >= 0) {
                        const std::u16string& text =
                            replacement_.Entries()[static_cast<std::size_t>(index)];
                        finder_.SetReplacement(text);
                        params_.SetReplacement(text);
                    }
                } else {
                    const std::wstring text = replacement_.Text();
                    finder_.SetReplacement(std::u16string(text.begin(), text.end()));
                    params_.SetReplacement(std::u16string(text.begin(), text.end()));
                }
            }
            return;
        case IDC_WITHIN:
        case IDC_LOOK_IN:
            if (code == CBN_SELCHANGE) {
                needsRestart_ = true;
            }
            return;
        case IDC_MATCH_CASE:
        case IDC_REGEX:
        case IDC_BY_ROWS:
        case IDC_WHOLE_CELL:
            // Any notification from these toggle buttons counts as a change of search.
            needsRestart_ = true;
            return;
        case IDC_FIND_NEXT:
            Find(true);
            return;
        case IDC_FIND_PREVIOUS:
            Find(false);
            return;
        case IDC_SHOW_ALL:
            // Starts the search over only when some control changed since the last start;
            // otherwise nothing happens.
            Restart();
            return;
        case IDC_REPLACE_NEXT:
            ReplaceNext();
            return;
        case IDC_REPLACE_ALL:
            ReplaceAll();
            return;
        case IDC_SWITCH_REPLACE:
            ShowReplaceRow(!showReplace_);
            return;
        case IDC_UNDO:
            UndoReplaceAll();
            return;
        default:
            break;
    }
    CFSDialogBase::OnCommand(id, code, control);
}

// GetKeyState is negative while Shift is down, so a value of at least 0 means forward.
void CFindDialog::OnOK() {
    // Enter finds the next match (Shift+Enter the previous one); the window stays.
    Find(GetKeyState(VK_SHIFT) >= 0);
}

// The comment shown for the previous match is restored first. match_ is cleared, so a Replace Next
// right after a change replaces nothing and only finds. A pattern that fails to compile leaves its
// message in the status line.
void CFindDialog::Restart() {
    if (!needsRestart_) {
        return;
    }
    HideComment();
    params_ = ReadSearchParams({.criterion = &criterionList_,
                                .text1 = Item(IDC_PARAM1),
                                .text2 = Item(IDC_PARAM2),
                                .matchCase = Item(IDC_MATCH_CASE),
                                .regex = Item(IDC_REGEX),
                                .wholeCell = Item(IDC_WHOLE_CELL),
                                .byRows = Item(IDC_BY_ROWS),
                                .replacement = Item(IDC_REPLACEMENT),
                                .within = Item(IDC_WITHIN),
                                .lookIn = Item(IDC_LOOK_IN)});
    finder_.SetParams(params_);
    match_.reset();
    HideTint();
    if (finder_.Prepare(true) == FindPatternError) {
        SetStatus(Wide(finder_.LastError()));
    } else {
        SetStatus(L"");
    }
    needsRestart_ = false;
    StoreSettings();
}

// On success the range is shown, tinted and named as Sheet!Address. Any other result sets
// needsRestart_, so the next Find starts the search over, and flashes the caption three times, 100
// ms apart.
void CFindDialog::Find(bool forward) {
    Restart();
    RangeDataPtr found;
    const FindStatus status = finder_.FindNext(forward, found);
    if (status == FindFound && found && found->range) {
        found->range.Call(xl::range::kShow);
        match_ = found;
        ShowMatch(true);
        // The status line names the cell, so that it can be read as well as seen.
        const WorksheetAccess& access = WorksheetAccess::Instance();
        SetStatus(Wide(access.SheetNameOf(found->range) + u"!" + access.AddressText(found->range)));
        if (params_.lookIn == LookInComments) {
            ShowComment(found->range);
        }
        return;
    }
    needsRestart_ = true;
    HideTint();
    Flash();
}

// Replaces the current match only if one is held, then moves on. A protected cell, a pattern error
// or a kept cell leaves a message, which is written after Find so it replaces the address Find put
// there.
void CFindDialog::ReplaceNext() {
    Restart();
    std::wstring message;
    if (match_) {
        const FindStatus status = finder_.ReplaceMatch(match_);
        if (status == FindProtected || status == FindPatternError || status == FindKept) {
            message = Wide(finder_.LastError());
        }
    }
    Find(true);
    // Why the cell was not replaced outlasts the name of the next one found.
    if (!message.empty()) {
        SetStatus(message);
    }
}

// The inner block ends the progress window before the result is shown. The progress pointer is
// detached before that object goes out of scope, so finder_ never keeps a pointer to a destroyed
// window.
void CFindDialog::ReplaceAll() {
    FindStatus status = FindOk;
    {
        // Cancel keeps the cells replaced so far: they are the journal's step, which Undo takes
        // back. The window's delay counts from the click.
        ui::CProgressDialog progress(Module());
        progress.Start();
        Restart();
        finder_.AttachProgress(&progress);
        status = finder_.ReplaceAll();
        finder_.AttachProgress(nullptr);
    }
    const std::int64_t cells = finder_.WrittenCells();
    // Cells have changed, so the next Find starts afresh.
    needsRestart_ = true;
    if (status == FindPatternError || status == FindProtected) {
        SetStatus(Wide(finder_.LastError()));
        return;
    }
    // An empty domain with an error means there was nothing to search, and the error is reported
    // instead of a count of 0.
    if (finder_.Domain().empty() && !finder_.LastError().empty()) {
        SetStatus(Wide(finder_.LastError()));
        return;
    }
    std::wstring text =
        std::to_wstring(cells) + (cells == 1 ? L" cell replaced" : L" cells replaced");
    if (const std::int64_t kept = finder_.KeptThreads(); kept > 0) {
        // Writing a threaded comment would turn the whole thread into a note.
        text += L"; " + std::to_wstring(kept) +
                (kept == 1 ? L" threaded comment left as it is"
                           : L" threaded comments left as they are");
    }
    if (status == FindCancelled) {
        text += L"; stopped by Cancel";
    }
    // Undo is offered only when something was written and the journal holds a step to take back.
    SetStatus(text, cells > 0 && CWriteJournal::Instance().CanUndo());
}

// Restored counts cells set back. Skipped counts cells whose content changed after Replace All and
// were left alone.
void CFindDialog::UndoReplaceAll() {
    const JournalResult result = CWriteJournal::Instance().Undo();
    needsRestart_ = true;
    std::wstring text;
    if (!result.applied) {
        text = L"Nothing to undo";
    } else {
        text = L"Undone: " + std::to_wstring(result.restored) +
               (result.restored == 1 ? L" cell restored" : L" cells restored");
        if (result.skipped > 0) {
            text += L", " + std::to_wstring(result.skipped) + L" changed since left as they are";
        }
    }
    SetStatus(text);
}

// Every call also sets the Undo button, so any later message without offerUndo hides it.
void CFindDialog::SetStatus(const std::wstring& text, bool offerUndo) {
    ui::CWindow(Item(IDC_STATUS)).SetText(text);
    ui::CWindow(Item(IDC_UNDO)).Show(offerUndo ? SW_SHOWNA : SW_HIDE);
}

std::wstring CFindDialog::StatusText() const {
    return ui::CWindow(Item(IDC_STATUS)).Text();
}

void CFindDialog::Flash() {
    // Flashes the caption 3 times, 100 ms apart.
    FLASHWINFO flash{sizeof(flash), hwnd_, FLASHW_CAPTION, 3, 100};
    FlashWindowEx(&flash);
}

// With activate the match's sheet is brought to the front. Without it, as from Refresh, the tint
// is redrawn only if that sheet is already active. The tint window is created once, owned by the
// dialog's owner, and a failed creation just leaves the cell untinted.
void CFindDialog::ShowMatch(bool activate) {
    if (!match_ || !match_->range) {
        return;
    }
    const DispatchRef sheet = match_->range.Get(xl::range::kWorksheet).Object();
    WorksheetAccess& access = WorksheetAccess::Instance();
    if (activate) {
        sheet.Call(xl::worksheet::kActivate);
    } else if (access.SheetNameOf(match_->range) != access.ActiveSheetName()) {
        // Another sheet is in front: its cells are not the match's.
        HideTint();
        return;
    }
    // The found cell, tinted blue at 40 percent; Excel's selection stays as it is.
    const ScreenRect cell = access.CellScreenRect(match_->range);
    if (!cell.ok || cell.width <= 0 || cell.height <= 0) {
        HideTint();  // scrolled out of view, or Excel could not say where it is
        return;
    }
    if (tint_.Handle() == nullptr) {
        const HWND owner = GetWindow(hwnd_, GW_OWNER);
        if (owner == nullptr || !tint_.Create(owner, L"Found cell")) {
            return;
        }
    }
    const RECT rect{static_cast<LONG>(cell.x), static_cast<LONG>(cell.y),
                    static_cast<LONG>(cell.x + cell.width),
                    static_cast<LONG>(cell.y + cell.height)};
    tint_.ShowTint(rect, RGB(0, 0, 255), 40);
}

void CFindDialog::HideTint() {
    if (tint_.Handle() != nullptr) {
        tint_.Hide();
    }
}

// Redraws the tint at the match's current screen position without activating its sheet.
void CFindDialog::Refresh() {
    if (hwnd_ != nullptr && match_) {
        ShowMatch(false);
    }
}

// Remembers whether the comment was already visible, counting a failed read as not visible, so
// HideComment hides only comments that this window opened.
void CFindDialog::ShowComment(const DispatchRef& cell) {
    HideComment();
    DispatchRef comment = cell.Get(xl::range::kComment).Object();
    if (!comment) {
        return;
    }
    const InvokeResult visible = comment.Get(xl::comment::kVisible);
    commentWasVisible_ = visible.ok() && visible.value.IsBool() && visible.value.AsBool();
    comment.Put(xl::comment::kVisible, Variant(true));
    comment_ = std::move(comment);
}

void CFindDialog::HideComment() {
    if (comment_ && !commentWasVisible_) {
        comment_.Put(xl::comment::kVisible, Variant(false));
    }
    comment_.Reset();
    commentWasVisible_ = false;
}

// The shown comment and the tint window are dealt with before the base class destroys the window.
void CFindDialog::OnDestroy() {
    HideComment();
    tint_.Destroy();
    CFSDialogBase::OnDestroy();
}

}  // namespace gridmate::search
