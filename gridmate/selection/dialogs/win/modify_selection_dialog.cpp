/*
 * Runs a window with two tabbed pages that change the worksheet selection. One page picks how the
 * next selection combines with the existing one; the other moves, resizes or extends the
 * selection. Page buttons forward their commands here, and OnCommand routes them through
 * kMoveButtons and kLogicButtons to Press or ChooseCombine. Press applies a button and records
 * each resulting selection in history_, which Undo and Redo walk. resetTarget_ holds the selection
 * as it was when the window opened.
 */
#include "gridmate/selection/dialogs/win/modify_selection_dialog.h"

#include <commctrl.h>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/search/selection_engine.h"

namespace gridmate::selection {
namespace {

namespace xl = excel;
using search::LoadText;

// The buttons of the Move/Resize page: control, icon, tooltip and what it does.
struct MoveButton {
    int id;
    int icon;
    int tip;
    SelectionButton button;
};
// Each entry pairs a control id with an icon resource id, a tooltip string id and the
// SelectionButton that OnCommand passes to Press. OnInitDialog keeps moveButtons_[i] in step with
// entry i.
constexpr MoveButton kMoveButtons[] = {
    {IDC_MOVE_UP, 362, IDS_TIP_MOVE, SelectionButton::MoveUp},
    {IDC_MOVE_DOWN, 359, IDS_TIP_MOVE, SelectionButton::MoveDown},
    {IDC_MOVE_RIGHT, 361, IDS_TIP_MOVE, SelectionButton::MoveRight},
    {IDC_MOVE_LEFT, 360, IDS_TIP_MOVE, SelectionButton::MoveLeft},
    {IDC_RESIZE_TOP_GROW, 356, IDS_TIP_RESIZE, SelectionButton::GrowTop},
    {IDC_RESIZE_TOP_SHRINK, 357, IDS_TIP_RESIZE, SelectionButton::ShrinkTop},
    {IDC_RESIZE_LEFT_GROW, 202, IDS_TIP_RESIZE, SelectionButton::GrowLeft},
    {IDC_RESIZE_LEFT_SHRINK, 201, IDS_TIP_RESIZE, SelectionButton::ShrinkLeft},
    {IDC_RESIZE_BOTTOM_GROW, 357, IDS_TIP_RESIZE, SelectionButton::GrowBottom},
    {IDC_RESIZE_BOTTOM_SHRINK, 356, IDS_TIP_RESIZE, SelectionButton::ShrinkBottom},
    {IDC_RESIZE_RIGHT_GROW, 201, IDS_TIP_RESIZE, SelectionButton::GrowRight},
    {IDC_RESIZE_RIGHT_SHRINK, 202, IDS_TIP_RESIZE, SelectionButton::ShrinkRight},
    {IDC_EXTEND_LAST_COLUMN, 364, IDS_TIP_EXTEND_TO_LAST_COLUMN,
     SelectionButton::ExtendToLastColumn},
    {IDC_EXTEND_LAST_ROW, 363, IDS_TIP_EXTEND_TO_LAST_ROW, SelectionButton::ExtendToLastRow},
};

struct LogicButton {
    int id;
    int icon;
    SelectionCombine combine;
};
// The three combine buttons, in the same order as logicIcons_.
constexpr LogicButton kLogicButtons[] = {
    {IDC_ADD_TO_SELECTION, 358, SelectionCombine::Add},
    {IDC_SUBTRACT_FROM_SELECTION, 354, SelectionCombine::Subtract},
    {IDC_INTERSECT_WITH_SELECTION, 355, SelectionCombine::Intersect},
};

// What the tooltip of a Move/Resize button says: the kind, then what exactly it does.
std::wstring TipOf(const MoveButton& button, HWND page) {
    // Fixed 128-character buffer, so a longer caption is cut to 127 characters plus the
    // terminator.
    wchar_t text[128] = {};
    GetDlgItemTextW(page, button.id, text, 128);
    std::wstring tip = LoadText(button.tip);
    // Move and resize tips append the button's caption after a colon, giving the resize text, then
    // ": ", then the caption. The two extend buttons show their tip string alone.
    if (button.tip == IDS_TIP_MOVE || button.tip == IDS_TIP_RESIZE) {
        tip += L": ";
        tip += text;
    }
    return tip;
}

}  // namespace

void CModifyPage::OnCommand(int id, int code, HWND control) {
    // The page's buttons act in the window that holds it.
    SendMessageW(commands_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

std::optional<INT_PTR> CModifyPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC) {
        // The page takes the tab control's face.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // A transparent text background lets static text draw over the returned brush.
        // GetSysColorBrush brushes are owned by the system and are not deleted.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    return CResizableDialog::OnMessage(message, wParam, lParam);
}

CModifySelectionDialog::CModifySelectionDialog(HMODULE module)
    : CFSDialogBase(IDD_MODIFY_SELECTION, module) {}

CModifySelectionDialog::~CModifySelectionDialog() = default;

CModifySelectionDialog* CModifySelectionDialog::Open(HMODULE module, HWND owner, HWND helper) {
    auto dialog = std::make_unique<CModifySelectionDialog>(module);
    // helper_ is stored before the window opens so that OnDestroy can show it again.
    dialog->helper_ = helper;
    // Ownership of the dialog passes to OpenSelfDeleting, and the returned pointer is whatever it
    // gives back.
    return OpenSelfDeleting(std::move(dialog), owner);
}

HWND CModifySelectionDialog::Page(int index) const {
    // Index 0 is the combine page and any other index is the Move/Resize page. Before OnInitDialog
    // both pages are null, and so is the result.
    const std::unique_ptr<CModifyPage>& page = index == 0 ? logic_ : moveResize_;
    return page ? page->Handle() : nullptr;
}

bool CModifySelectionDialog::OnInitDialog() {
    CFSDialogBase::OnInitDialog();
    // Both pages are created before the tab, icon and sizing code below, which all reach them by
    // handle.
    logic_ = std::make_unique<CModifyPage>(IDD_MODIFY_LOGIC, Module(), hwnd_);
    moveResize_ = std::make_unique<CModifyPage>(IDD_MODIFY_MOVE_RESIZE, Module(), hwnd_);
    logic_->Create(hwnd_);
    moveResize_->Create(hwnd_);

    const HWND tabs = Item(IDC_TABS);
    const std::wstring filter = LoadText(IDS_TAB_FILTER);
    const std::wstring moveResize = LoadText(IDS_TAB_MOVE_RESIZE);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(filter.c_str());
    // Tab 0 is the filter page and tab 1 is Move/Resize, matching the indexes that Page and
    // ShowPage use.
    SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = const_cast<wchar_t*>(moveResize.c_str());
    SendMessageW(tabs, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));

    const HWND logicPage = logic_->Handle();
    const UINT dpi = GetDpiForWindow(hwnd_);
    // Scales a 32-pixel icon by DPI, falling back to 96 when the window reports 0. At 144 DPI,
    // MulDiv(32, 144, 96) gives 48.
    const int iconSize = MulDiv(32, static_cast<int>(dpi != 0 ? dpi : 96), 96);
    for (std::size_t i = 0; i < std::size(kLogicButtons); ++i) {
        // The icons are held in logicIcons_ because BM_SETIMAGE does not take ownership of the
        // image it is given.
        logicIcons_[i] = ui::UniqueIcon(static_cast<HICON>(LoadImageW(
            Module(), MAKEINTRESOURCEW(kLogicButtons[i].icon), IMAGE_ICON, iconSize, iconSize, 0)));
        SendDlgItemMessageW(logicPage, kLogicButtons[i].id, BM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(logicIcons_[i].Get()));
    }
    // Checks the button that matches the combine mode already in effect, so the page reflects it
    // when the window opens.
    ShowCombine();

    const HWND movePage = moveResize_->Handle();
    const ui::CToolTip tooltip = ToolTip();
    for (std::size_t i = 0; i < std::size(kMoveButtons); ++i) {
        const MoveButton& button = kMoveButtons[i];
        const HWND control = GetDlgItem(movePage, button.id);
        // A missing control or a failed Attach leaves that button without an icon or tooltip but
        // does not stop the setup.
        if (control != nullptr && moveButtons_[i].Attach(control)) {
            moveButtons_[i].SetIcon(Module(), button.icon, 24);
            moveButtons_[i].SetFace(GetSysColor(COLOR_WINDOW));
            if (tooltip) {
                tooltip.AddTool(hwnd_, control, TipOf(button, movePage));
            }
        }
    }
    AttachFlatButton(undo_, IDC_UNDO, 326, 16, IDS_UNDO);
    AttachFlatButton(redo_, IDC_REDO, 323, 16, IDS_REDO);
    AttachFlatButton(reset_, IDC_RESET_SELECTION, 325, 16, IDS_TIP_RESET_SELECTION);

    AddAnchor(IDC_TABS, ui::kTopLeft, ui::kBottomRight);
    AddAnchor(IDC_UNDO, ui::kBottomLeft);
    AddAnchor(IDC_REDO, ui::kBottomLeft);
    AddAnchor(IDC_RESET_SELECTION, ui::kBottomLeft);
    AddAnchor(IDOK, ui::kBottomRight);
    FitPages();
    ShowPage(0);
    EnableSaveRestore(L"CModifySelectionDialog");

    // The selection at opening becomes the reset target and, on the first change, the oldest undo
    // entry.
    SelectionEngine().CurrentSelection(resetTarget_);
    UpdateUndoRedo();
    return true;
}

void CModifySelectionDialog::FitPages() {
    const HWND tabs = Item(IDC_TABS);
    if (tabs == nullptr) {
        return;
    }
    RECT area{};
    GetWindowRect(tabs, &area);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&area), 2);
    // The tab rectangle is turned from screen into dialog client coordinates, then TCM_ADJUSTRECT
    // with FALSE shrinks it to the display area below the tab strip.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (const std::unique_ptr<CModifyPage>* page : {&logic_, &moveResize_}) {
        if (*page && (*page)->Handle() != nullptr) {
            SetWindowPos((*page)->Handle(), HWND_TOP, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_NOACTIVATE);
        }
    }
}

void CModifySelectionDialog::ShowPage(int index) {
    SendDlgItemMessageW(hwnd_, IDC_TABS, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // SW_SHOWNA shows the page without activating it. An index other than 0 or 1 hides both pages.
    ShowWindow(Page(0), index == 0 ? SW_SHOWNA : SW_HIDE);
    ShowWindow(Page(1), index == 1 ? SW_SHOWNA : SW_HIDE);
}

LRESULT CModifySelectionDialog::OnNotify(int id, NMHDR& header) {
    if (id == IDC_TABS && header.code == TCN_SELCHANGE) {
        // TCN_SELCHANGE arrives after the change, so TCM_GETCURSEL already returns the new tab.
        ShowPage(static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_TABS, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    return CFSDialogBase::OnNotify(id, header);
}

void CModifySelectionDialog::OnSize(UINT type, int width, int height) {
    CFSDialogBase::OnSize(type, width, height);
    // The pages are not anchored, so they are refitted to the tab area after the base class has
    // handled the size.
    FitPages();
}

void CModifySelectionDialog::OnCommand(int id, int code, HWND control) {
    // The table lookups run first; only ids found in neither table reach the switch and then the
    // base class.
    for (const MoveButton& button : kMoveButtons) {
        if (button.id == id) {
            Press(button.button);
            return;
        }
    }
    for (const LogicButton& button : kLogicButtons) {
        if (button.id == id) {
            ChooseCombine(id);
            return;
        }
    }
    switch (id) {
        case IDC_UNDO:
            history_.Previous();
            UpdateUndoRedo();
            return;
        case IDC_REDO:
            history_.Next();
            UpdateUndoRedo();
            return;
        case IDC_RESET_SELECTION:
            if (resetTarget_) {
                // Selecting the stored range brings back the opening selection without adding an
                // entry to history_.
                resetTarget_.Call(xl::range::kSelect);
            }
            UpdateUndoRedo();
            return;
        default:
            break;
    }
    CFSDialogBase::OnCommand(id, code, control);
}

void CModifySelectionDialog::ChooseCombine(int id) {
    const HWND page = Page(0);
    // The check state read after the click decides the mode. Clicking an unchecked Subtract checks
    // it and sets Subtract; clicking it again unchecks it and falls back to Replace.
    const bool checked = IsDlgButtonChecked(page, id) == BST_CHECKED;
    SelectionCombine& combine = NextSelectionCombine();
    // Writes through the reference that NextSelectionCombine returns, so the mode is stored where
    // that function keeps it.
    combine = SelectionCombine::Replace;
    for (const LogicButton& button : kLogicButtons) {
        if (button.id == id && checked) {
            combine = button.combine;
        }
    }
    // Re-checks all three buttons from the mode, so at most one button stays checked.
    ShowCombine();
}

void CModifySelectionDialog::ShowCombine() {
    const HWND page = Page(0);
    for (const LogicButton& button : kLogicButtons) {
        CheckDlgButton(page, button.id,
                       NextSelectionCombine() == button.combine ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CModifySelectionDialog::Press(SelectionButton button) {
    // The place before the first change is the oldest entry, so that Undo can go back to it.
    if (history_.IsEmpty() && resetTarget_) {
        // Added only when the history is empty, so the opening selection is recorded once and Undo
        // can return to it.
        history_.Record(resetTarget_);
    }
    const DispatchRef selected = ApplySelectionButton(button);
    if (selected) {
        // An empty result leaves the history unchanged, but the buttons are still refreshed.
        history_.Record(selected);
    }
    UpdateUndoRedo();
}

void CModifySelectionDialog::UpdateUndoRedo() {
    // Redo needs a non-empty history that is not at its newest entry. Undo is enabled unless the
    // history is at its oldest entry.
    EnableWindow(Item(IDC_REDO), !history_.IsEmpty() && !history_.IsAtNewest() ? TRUE : FALSE);
    EnableWindow(Item(IDC_UNDO), !history_.IsAtOldest() ? TRUE : FALSE);
}

void CModifySelectionDialog::OnDestroy() {
    // IsWindow guards against a helper window that was destroyed while this window was open.
    if (helper_ != nullptr && IsWindow(helper_)) {
        ShowWindow(helper_, SW_SHOW);
    }
    CFSDialogBase::OnDestroy();
}

}  // namespace gridmate::selection
