/*
 * Runs the Text window: the operation list, range box and treat-as list feed a CTextProcessor,
 * whose preview run fills a CTextPreviewList that an owner-data list view reads row by row through
 * LVN_GETDISPINFOW. The settings page sits over a placeholder, shows the chosen operation's group
 * and reports commits and typing back through callbacks; typing starts a timer so the preview
 * waits for a pause. Apply reads the page, writes through the processor and re-reads the cells,
 * and Undo and Redo act only on journal steps named kJournalName. While initialising_ or applying_
 * is set, RunPreview does nothing.
 */
#include "gridmate/text/dialogs/win/text_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "ui/progress_dialog.h"

namespace gridmate::text {
namespace {

using search::LoadText;

// Used by OnMessage for the status label's text; the error label gets kErrorColour.
constexpr COLORREF kStatusColour = RGB(0, 0, 255);
constexpr COLORREF kErrorColour = RGB(255, 0, 0);
// The name this window's Apply steps carry in the write journal; UndoRedo and UpdateUndoRedo
// compare the journal's top step names with it so that another tool's step is never undone from
// here.
constexpr std::u16string_view kJournalName = u"Text";

// Widens each char16_t unit into one wchar_t unit; surrogate pairs pass through as two units, so
// no conversion is needed.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string U16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// The operation list, in its order, with the operations as item data.
constexpr std::pair<int, TextOperation> kOperations[] = {
    {IDS_OP_ADD_TEXT, TextOperation::AddText},
    {IDS_OP_EXTRACT, TextOperation::Extract},
    {IDS_OP_DELETE, TextOperation::Delete},
    {IDS_OP_CHANGE_CASE, TextOperation::ChangeCase},
    {IDS_OP_REVERSE_TEXT, TextOperation::ReverseText},
    {IDS_REPLACE, TextOperation::Replace},
    {IDS_OP_SORT_VALUES, TextOperation::SortValues}};

// Treat-as choices in list order; OnInitDialog gives them item data 1, 2 and 3 and selects the
// first.
constexpr std::pair<int, TreatCellsAs> kTreatAs[] = {{IDS_LOOKIN_TEXT, TreatCellsAs::DisplayedText},
                                                     {IDS_LOOKIN_VALUE, TreatCellsAs::Value},
                                                     {IDS_LOOKIN_FORMULA, TreatCellsAs::Formula}};

// Refills a combo box from (string id, value) pairs, keeping each value as the item data of its
// row so that the selection can be read back by value rather than by position.
void FillList(HWND list, std::initializer_list<std::pair<int, int>> items) {
    // Clearing first keeps a second fill from appending duplicate rows.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& [stringId, value] : items) {
        const std::wstring text = LoadText(stringId);
        const LRESULT index =
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // CB_ADDSTRING returns CB_ERR or CB_ERRSPACE (both negative) on failure; such an item gets
        // no data.
        if (index >= 0) {
            SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
        }
    }
}

// Returns the item data of the selected row, or fallback when nothing is selected (CB_GETCURSEL
// gives CB_ERR).
int ItemData(HWND list, int fallback) {
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? fallback
                           : static_cast<int>(
                                 SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

}  // namespace

// ---- the preview list ----------------------------------------------------------------------

void CTextPreviewList::Attach(HWND listView) {
    // Three columns: 0 Address, 1 Old, 2 New; OnNotify and the cellColour callback rely on these
    // indexes.
    grid_.Attach(listView);
    grid_.AddColumn({.title = LoadText(IDS_COLUMN_ADDRESS), .width = 60});
    grid_.AddColumn({.title = LoadText(IDS_COLUMN_OLD), .width = 80});
    grid_.AddColumn({.title = LoadText(IDS_COLUMN_NEW), .width = 80});
    // A saved layout restores the user's column widths; without one, columns 1 and 2 (Old and New)
    // share the free width.
    if (!grid_.LoadLayout(L"CTextDialog")) {
        grid_.FillWidth({1, 2});
    }
    // The new text of a cell that stays as it is is greyed: it will not be written.
    grid_.cellColour = [this](int row, int column) -> std::optional<COLORREF> {
        // The row bound check matters because the list view may ask for a row after rows_ has been
        // cleared and before Show has set the new count.
        if (column == 2 && row >= 0 && row < RowCount() &&
            !rows_[static_cast<std::size_t>(row)].changed) {
            return GetSysColor(COLOR_GRAYTEXT);
        }
        return std::nullopt;
    };
}

// Only the vector is cleared; the list view keeps its old row count until Show is called.
void CTextPreviewList::DeleteAllRows() {
    rows_.clear();
}

void CTextPreviewList::InsertRow(std::int32_t index, const std::u16string& address,
                                 std::intptr_t /*itemData*/, const std::u16string& oldText,
                                 const std::u16string& newText, bool changed) {
    // The index is clamped into 0..size: for 4 rows, -3 inserts at 0 and 10 appends at 4, so a bad
    // index never goes past the vector's end.
    const auto at = std::min(static_cast<std::size_t>(std::max(index, 0)), rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                 Row{Wide(address), Wide(oldText), Wide(newText), changed});
}

void CTextPreviewList::Show() {
    const HWND list = grid_.Handle();
    if (list == nullptr) {
        return;
    }
    // LVSICF_NOSCROLL keeps the scroll position when the count changes, so a preview refresh does
    // not jump back to the top.
    ListView_SetItemCountEx(list, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    // An owner-data view holds no texts, so the whole client area is invalidated to fetch every
    // visible row afresh.
    InvalidateRect(list, nullptr, FALSE);
}

// Answers the view's requests for row texts from rows_; every other notification goes to the grid,
// whose result (or none) is returned.
std::optional<LRESULT> CTextPreviewList::OnNotify(const NMHDR& header) {
    if (header.hwndFrom == grid_.Handle() && header.code == LVN_GETDISPINFOW) {
        // The notification's header is the first member of NMLVDISPINFOW, so the same memory is
        // that structure; it is written to because the list view reads the text back from pszText.
        auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
        const int row = info.item.iItem;
        if ((info.item.mask & LVIF_TEXT) != 0 && row >= 0 && row < RowCount() &&
            info.item.pszText != nullptr && info.item.cchTextMax > 0) {
            const Row& data = rows_[static_cast<std::size_t>(row)];
            // Sub-item 0 gives the address, 1 the old text and any other the new text.
            const std::wstring& text = info.item.iSubItem == 0   ? data.address
                                       : info.item.iSubItem == 1 ? data.oldText
                                                                 : data.newText;
            // At most cchTextMax - 1 characters are copied to leave room for the terminator: with
            // cchTextMax 5, "Hello world" becomes "Hell".
            const std::size_t length =
                std::min(text.size(), static_cast<std::size_t>(info.item.cchTextMax) - 1);
            text.copy(info.item.pszText, length);
            info.item.pszText[length] = L'\0';
        }
        return 0;
    }
    return grid_.OnNotify(header);
}

// ---- the window ------------------------------------------------------------------------------

CTextDialog::CTextDialog(HMODULE module, HelpOpener openHelp)
    : CFSDialogBase(IDD_TEXT, module), openHelp_(std::move(openHelp)), page_(module) {}

CTextDialog::~CTextDialog() = default;

CTextDialog* CTextDialog::Open(HMODULE module, HWND owner, HelpOpener openHelp) {
    // The dialog owns itself once opened; the returned pointer stays valid only while the window
    // exists.
    return OpenSelfDeleting(std::make_unique<CTextDialog>(module, std::move(openHelp)), owner);
}

bool CTextDialog::OnInitDialog() {
    // Set so that OperationChanged, RangeChanged and EN_CHANGE from the controls filled below skip
    // their preview; one preview runs at the end.
    initialising_ = true;
    CFSDialogBase::OnInitDialog();
    ui::CWindow(Item(IDC_TEXT_ERROR)).SetText(L"");

    // The settings page over the placeholder, after the operation list in the Tab order.
    page_.onCommitted = [this] { RunPreview(true); };
    page_.onTyped = [this] { StartTypingPause(); };
    page_.openHelp = [this](std::u16string_view page) {
        if (openHelp_) {
            openHelp_(page);
        }
    };
    if (page_.CreatePage(hwnd_)) {
        // The page gets the ID IDD_TEXT_SETTINGS so that AddAnchor can lay it out by ID like any
        // template control.
        SetWindowLongPtrW(page_.Handle(), GWLP_ID, IDD_TEXT_SETTINGS);
        page_.Move(ui::CWindow(Item(IDC_TEXT_PLACEHOLDER)).RectInParent());
        // Placing the page right after the operation list in the z-order makes Tab go from that
        // list into the page.
        SetWindowPos(page_.Handle(), Item(IDC_TEXT_OPERATION), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        page_.Show(SW_SHOWNA);
    }

    preview_.Attach(Item(IDC_TEXT_PREVIEW));
    processor_.SetPreviewList(&preview_);
    AttachFlatButton(refresh_, IDC_TEXT_REFRESH, IDI_REFRESH_PREVIEW, 16, IDS_TIP_REFRESH_PREVIEW);
    AttachFlatButton(undo_, IDC_UNDO, 326, 16, IDS_UNDO);
    AttachFlatButton(redo_, IDC_REDO, 323, 16, IDS_REDO);
    AddToolTip(IDC_TEXT_CHANGED_ONLY, L"List only the cells whose text changes");

    // The operation stored last, Add Text without one.
    const HWND operations = Item(IDC_TEXT_OPERATION);
    // Item data 1 to 7 follow kOperations' order; SelectedOperation casts the data to
    // TextOperation, and the page's ShowGroup maps value - 1 to its group.
    FillList(operations, {{kOperations[0].first, 1},
                          {kOperations[1].first, 2},
                          {kOperations[2].first, 3},
                          {kOperations[3].first, 4},
                          {kOperations[4].first, 5},
                          {kOperations[5].first, 6},
                          {kOperations[6].first, 7}});
    CSettingsStore& settings = CSettingsStore::Instance();
    // The stored value is the list index OperationChanged saved; anything outside 0..6 falls back
    // to the first operation.
    int type = settings.GetInt(kTypeKey, 0);
    if (type < 0 || type >= static_cast<int>(std::size(kOperations))) {
        type = 0;
    }
    SendMessageW(operations, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
    OperationChanged();

    // The target: Excel's selection, all its areas.
    DispatchRef selection;
    // With no selection the range box keeps its template text and sheetName_ stays empty.
    if (SelectionEngine().CurrentSelection(selection)) {
        const WorksheetAccess& access = WorksheetAccess::Instance();
        sheetName_ = access.SheetNameOf(selection);
        ui::CWindow(Item(IDC_TEXT_RANGE)).SetText(Wide(access.AddressText(selection)));
    }
    const HWND treatAs = Item(IDC_TEXT_TREAT_AS);
    FillList(treatAs, {{kTreatAs[0].first, 1}, {kTreatAs[1].first, 2}, {kTreatAs[2].first, 3}});
    SendMessageW(treatAs, CB_SETCURSEL, 0, 0);
    CheckDlgButton(hwnd_, IDC_TEXT_SKIP_EMPTY, BST_CHECKED);
    CheckDlgButton(hwnd_, IDC_TEXT_SKIP_FORMULA, BST_CHECKED);
    const bool changedOnly = settings.GetBool(kChangedOnlyKey, false);
    CheckDlgButton(hwnd_, IDC_TEXT_CHANGED_ONLY, changedOnly ? BST_CHECKED : BST_UNCHECKED);
    processor_.SetShowChangedOnly(changedOnly);
    // These match the two skip boxes checked just above and the first treat-as choice selected
    // earlier.
    processor_.SetOptions(true, true);
    processor_.SetTreatAs(TreatCellsAs::DisplayedText);

    AddAnchor(IDC_TEXT_OPERATION, ui::kTopLeft);
    AddAnchor(IDC_TEXT_RANGE_LABEL, ui::kTopLeft);
    AddAnchor(IDC_TEXT_RANGE, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_TEXT_TREAT_LABEL, ui::kTopLeft);
    AddAnchor(IDC_TEXT_TREAT_AS, ui::kTopLeft);
    AddAnchor(IDC_TEXT_SKIP_EMPTY, ui::kTopLeft);
    AddAnchor(IDC_TEXT_SKIP_FORMULA, ui::kTopLeft);
    AddAnchor(IDD_TEXT_SETTINGS, ui::kTopLeft, ui::Anchor{100, 40});
    AddAnchor(IDC_TEXT_REFRESH, ui::Anchor{0, 40});
    AddAnchor(IDC_TEXT_CHANGED_ONLY, ui::Anchor{0, 40});
    AddAnchor(IDC_TEXT_STATUS, ui::Anchor{0, 40}, ui::Anchor{100, 40});
    AddAnchor(IDC_TEXT_PREVIEW, ui::Anchor{0, 40}, ui::kBottomRight);
    AddAnchor(IDC_UNDO, ui::kBottomLeft);
    AddAnchor(IDC_REDO, ui::kBottomLeft);
    AddAnchor(IDC_TEXT_ERROR, ui::kBottomLeft, ui::kBottomRight);
    AddAnchor(IDOK, ui::kBottomRight);
    AddAnchor(IDCANCEL, ui::kBottomRight);
    AddAnchor(IDC_APPLY, ui::kBottomRight);
    EnableSaveRestore(L"CTextDialog");

    // Passes the range to the processor; its own preview is skipped because initialising_ is still
    // set.
    RangeChanged();
    initialising_ = false;
    // The first preview reads the page's parameters, as none have been read yet.
    RunPreview(true);
    UpdateUndoRedo();
    SetFocus(operations);
    // Returning false tells the dialog manager not to move the focus set above.
    return false;  // the focus is set
}

TextOperation CTextDialog::SelectedOperation() const {
    return static_cast<TextOperation>(ItemData(Item(IDC_TEXT_OPERATION), 0));
}

// Stores the list index, not the operation, as the setting; OnInitDialog reads it back as an
// index.
void CTextDialog::OperationChanged() {
    const int index =
        static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_TEXT_OPERATION, CB_GETCURSEL, 0, 0));
    if (index >= 0) {
        CSettingsStore::Instance().SetValue(kTypeKey, Variant(std::int32_t{index}));
    }
    const TextOperation operation = SelectedOperation();
    // The page shows the new group before its parameters are read by RunPreview(true).
    page_.ShowGroup(operation);
    processor_.SetOperation(operation);
    RunPreview(true);
}

// The processor gets the sheet name from the last selection and the range box's current text,
// which may have been typed by hand.
void CTextDialog::SetTarget() {
    processor_.SetSheetName(sheetName_);
    processor_.SetRangeAddress(U16(ui::CWindow(Item(IDC_TEXT_RANGE)).Text()));
}

// Parameters are not re-read: only the target changed.
void CTextDialog::RangeChanged() {
    SetTarget();
    RunPreview(false);
}

void CTextDialog::TreatAsChanged() {
    // With nothing selected the fallback 1 is the item data of the first choice.
    const auto treatAs = static_cast<TreatCellsAs>(ItemData(Item(IDC_TEXT_TREAT_AS), 1));
    processor_.SetTreatAs(treatAs);
    // A formula is what the cell holds: "skip formula cells" would skip them all.
    ui::CWindow(Item(IDC_TEXT_SKIP_FORMULA)).Enable(treatAs != TreatCellsAs::Formula);
    RunPreview(false);
}

// Reads all three check boxes at once, so any one click sends the whole option state; the
// changed-only choice is also stored for the next opening.
void CTextDialog::OptionsChanged() {
    processor_.SetOptions(IsDlgButtonChecked(hwnd_, IDC_TEXT_SKIP_EMPTY) == BST_CHECKED,
                          IsDlgButtonChecked(hwnd_, IDC_TEXT_SKIP_FORMULA) == BST_CHECKED);
    const bool changedOnly = IsDlgButtonChecked(hwnd_, IDC_TEXT_CHANGED_ONLY) == BST_CHECKED;
    processor_.SetShowChangedOnly(changedOnly);
    CSettingsStore::Instance().SetBool(kChangedOnlyKey, changedOnly);
    RunPreview(false);
}

void CTextDialog::RunPreview(bool readParameters) {
    // Also skipped before the window exists or after it is gone, so callbacks from the page cannot
    // preview into a dead window.
    if (initialising_ || applying_ || hwnd_ == nullptr) {
        return;
    }
    // A pending typing pause would preview again with the same parameters, so it is cancelled.
    KillTimer(hwnd_, kTypingTimer);
    if (readParameters) {
        page_.ReadInto(processor_, SelectedOperation());
    }
    // The returned count is how many listed cells will change; the rows themselves arrive through
    // the preview list set in OnInitDialog.
    const std::int32_t changing = processor_.RunText(true, false);
    preview_.Show();
    ShowStatus(changing);
    ShowError(processor_.lastError());
}

// Fills the first "%d" of the loaded text with the row count and appends the changing count: with
// 12 rows and 3 changing, "%d cells" becomes "12 cells, 3 will change".
void CTextDialog::ShowStatus(std::int32_t changing) {
    std::wstring text = LoadText(IDS_CELLS_IN_LIST);
    if (const std::size_t at = text.find(L"%d"); at != std::wstring::npos) {
        text.replace(at, 2, std::to_wstring(preview_.RowCount()));
    }
    text += L", " + std::to_wstring(changing) + L" will change";
    ui::CWindow(Item(IDC_TEXT_STATUS)).SetText(text);
}

void CTextDialog::ShowError(const std::u16string& error) {
    const ui::CWindow label(Item(IDC_TEXT_ERROR));
    const std::wstring text = Wide(error);
    // An unchanged message returns early so that the tooltip is not rebuilt on every preview.
    if (label.Text() == text) {
        return;
    }
    label.SetText(text);
    // The whole message when the mouse rests on the label, which may cut it short.
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(label.Handle());
    // The old tool is removed first so that the label never carries two tips; an empty message
    // leaves none.
    ToolTip().Send(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (!text.empty()) {
        AddToolTip(IDC_TEXT_ERROR, text);
    }
}

std::wstring CTextDialog::StatusText() const {
    return ui::CWindow(Item(IDC_TEXT_STATUS)).Text();
}

std::wstring CTextDialog::ErrorText() const {
    return ui::CWindow(Item(IDC_TEXT_ERROR)).Text();
}

// A new SetTimer with the same ID restarts the pause, so the preview runs only once typing stops
// for kTypingPauseMs.
void CTextDialog::StartTypingPause() {
    if (!initialising_ && hwnd_ != nullptr) {
        SetTimer(hwnd_, kTypingTimer, kTypingPauseMs, nullptr);
    }
}

void CTextDialog::OnTimer(UINT_PTR id) {
    if (id == kTypingTimer) {
        KillTimer(hwnd_, kTypingTimer);
        // The target is re-read because the typing may have been in the range box.
        SetTarget();  // the range box or a parameter was typed into
        RunPreview(true);
        return;
    }
    CFSDialogBase::OnTimer(id);
}

bool CTextDialog::Apply() {
    // Set so that RunPreview and SelectionNotification do nothing while cells are written.
    applying_ = true;
    // A pending pause would otherwise fire during or after the write with stale parameters.
    KillTimer(hwnd_, kTypingTimer);
    // The page's rule lists and box histories are stored before the write, so they are kept even
    // if the write fails.
    page_.Save();
    SetTarget();
    // Apply reads the parameters itself rather than trusting the last preview, which may predate
    // the last keystroke.
    page_.ReadInto(processor_, SelectedOperation());
    std::u16string error;
    {
        // The window stays where it is, out of use while the cells are written.
        ui::CProgressDialog progress(Module());
        progress.Start();
        processor_.SetProgressSink(&progress);
        // Disabling the window blocks clicks and keys into it while the processor writes and the
        // progress dialog runs.
        EnableWindow(hwnd_, FALSE);
        processor_.RunText(false, true);  // one step of the journal's Undo
        EnableWindow(hwnd_, TRUE);
        processor_.SetProgressSink(nullptr);
        // The error is kept now because the preview below runs the processor again and may set its
        // own lastError.
        error = processor_.lastError();
    }
    // Cleared before the preview below, which would otherwise return at once.
    applying_ = false;
    // The preview shows what the cells hold now.
    processor_.ForgetReadCells();
    // Parameters were read above, so only the cells are read again.
    RunPreview(false);
    // Shows the Apply error in place of the one the preview just set; an empty error clears the
    // label.
    ShowError(error);
    UpdateUndoRedo();
    if (IsWindowVisible(hwnd_)) {
        SetActiveWindow(hwnd_);
    }
    // True only when the write reported no error, which lets OnOK close the window.
    return error.empty();
}

void CTextDialog::UndoRedo(bool undo) {
    CWriteJournal& journal = CWriteJournal::Instance();
    // Undo or Redo runs only when the journal's next step is this window's; otherwise the preview
    // and buttons are still refreshed.
    if (undo ? journal.UndoName() == kJournalName : journal.RedoName() == kJournalName) {
        undo ? journal.Undo() : journal.Redo();
    }
    // The cells may now hold other texts, so the cached reads are dropped and the preview reads
    // them afresh.
    processor_.ForgetReadCells();
    RunPreview(false);
    UpdateUndoRedo();
}

// Each button is enabled only when the journal's next step in its direction is a Text step.
void CTextDialog::UpdateUndoRedo() {
    const CWriteJournal& journal = CWriteJournal::Instance();
    ui::CWindow(Item(IDC_UNDO)).Enable(journal.CanUndo() && journal.UndoName() == kJournalName);
    ui::CWindow(Item(IDC_REDO)).Enable(journal.CanRedo() && journal.RedoName() == kJournalName);
}

void CTextDialog::OnOK() {
    // The window closes once the cells are written; an error keeps it open, showing why.
    if (Apply()) {
        CFSDialogBase::OnOK();
    }
}

// Only the range box commits here; the page commits its own controls through TakeKey and its own
// commands.
void CTextDialog::Commit(int controlId) {
    if (controlId == IDC_TEXT_RANGE) {
        RangeChanged();
    }
}

void CTextDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_TEXT_OPERATION:
            if (code == CBN_SELCHANGE) {
                OperationChanged();
            }
            return;
        case IDC_TEXT_TREAT_AS:
            if (code == CBN_SELCHANGE) {
                TreatAsChanged();
            }
            return;
        case IDC_TEXT_RANGE:
            // Typing restarts the pause; leaving the box commits it at once so the preview does
            // not wait for the timer.
            if (code == EN_CHANGE && !initialising_) {
                StartTypingPause();
            } else if (code == EN_KILLFOCUS && !initialising_) {
                CommitOnCommand(id, code, control);
            }
            return;
        case IDC_TEXT_SKIP_EMPTY:
        case IDC_TEXT_SKIP_FORMULA:
        case IDC_TEXT_CHANGED_ONLY:
            if (code == BN_CLICKED) {
                OptionsChanged();
            }
            return;
        case IDC_TEXT_REFRESH:
            // What Excel holds now, read afresh.
            processor_.ForgetReadCells();
            // The Refresh button re-reads the range box, the parameters and the cells.
            SetTarget();
            RunPreview(true);
            return;
        case IDC_APPLY:
            // Apply without closing; its result is only shown in the window.
            Apply();
            return;
        case IDC_UNDO:
            UndoRedo(true);
            return;
        case IDC_REDO:
            UndoRedo(false);
            return;
        default:
            break;
    }
    CFSDialogBase::OnCommand(id, code, control);
}

LRESULT CTextDialog::OnNotify(int id, NMHDR& header) {
    // Notifications from the preview list and from its header go to the preview first; when it
    // returns no result, the base class handles them.
    if (id == IDC_TEXT_PREVIEW || header.hwndFrom == ListView_GetHeader(preview_.Grid().Handle())) {
        if (const std::optional<LRESULT> result = preview_.OnNotify(header)) {
            return *result;
        }
    }
    return CFSDialogBase::OnNotify(id, header);
}

std::optional<INT_PTR> CTextDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The status and error labels are painted in their own colours on a transparent background;
    // the system brush returned needs no deletion.
    if (message == WM_CTLCOLORSTATIC) {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control == Item(IDC_TEXT_STATUS) || control == Item(IDC_TEXT_ERROR)) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, control == Item(IDC_TEXT_STATUS) ? kStatusColour : kErrorColour);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return CFSDialogBase::OnMessage(message, wParam, lParam);
}

void CTextDialog::SelectionNotification(const std::u16string& sheetName,
                                        const std::u16string& address) {
    // Selection changes made while cells are being written are ignored so the target does not move
    // mid-write.
    if (hwnd_ == nullptr || applying_) {
        return;
    }
    sheetName_ = sheetName;
    // The cells of the new selection have not been read, so the cache is dropped before the
    // preview.
    processor_.ForgetReadCells();
    // Any typing pause this text change starts is cancelled by the RunPreview inside RangeChanged.
    ui::CWindow(Item(IDC_TEXT_RANGE)).SetText(Wide(address));
    RangeChanged();
}

void CTextDialog::Refresh() {
    if (hwnd_ != nullptr) {
        UpdateUndoRedo();
    }
}

// Handles keys only for this window and its children; a message to any other window returns false
// and is left alone.
bool CTextDialog::IsDialogMessage(const HookMessage& message) {
    const HWND target = reinterpret_cast<HWND>(message.window);
    if (hwnd_ == nullptr || target == nullptr || (target != hwnd_ && !IsChild(hwnd_, target))) {
        return false;
    }
    MSG msg = {};
    msg.hwnd = target;
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    // Enter in a box commits it and shows its preview; it does not apply and close the window.
    if (page_.TakeKey(msg)) {
        return true;
    }
    // Enter or other commit keys in the range box are taken here before the base class could treat
    // Enter as OK.
    if (CommitOnKey(hwnd_, msg)) {
        return true;
    }
    return CFSDialogBase::IsDialogMessage(message);
}

void CTextDialog::OnDestroy() {
    // Killing the timer first keeps a typing pause from running a preview while the window is
    // being torn down.
    KillTimer(hwnd_, kTypingTimer);
    preview_.Grid().SaveLayout();
    // The processor is declared before preview_ and so outlives it; clearing its pointer keeps it
    // from using a destroyed preview list.
    processor_.SetPreviewList(nullptr);
    CFSDialogBase::OnDestroy();
}

}  // namespace gridmate::text
