/*
 * Runs the modal Options window: a tree of pages, a gradient title, and a page area in which one
 * page dialog at a time is embedded as a child. Pages are registered as ConfigPage records in
 * OnInitDialog and placed in the tree by PlacePages. Each page window is created the first time it
 * is shown. Tree selection changes drive ShowPage, and the selecting_ flag stops tree and page
 * updates from feeding back into each other. Apply and OK send kStorePageMessage to created pages,
 * while OK and Cancel destroy the page windows before the window closes.
 */
#include "gridmate/options/win/config_dialog.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "gridmate/highlight/win/highlight_cell_config_dialog.h"
#include "gridmate/options/page_tree.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "ui/config_page.h"

namespace gridmate::options {
namespace {

// Pages get control ids of their own, so that the layout can anchor them.
constexpr int kFirstPageId = 0x7F00;
// The title is drawn as white text on a gradient from darker to lighter grey, at 14 points.
constexpr COLORREF kTitleText = RGB(255, 255, 255);
constexpr COLORREF kTitleFrom = RGB(100, 100, 100);
constexpr COLORREF kTitleTo = RGB(200, 200, 200);
constexpr int kTitlePoints = 14;

std::wstring StringOf(int stringId) {
    const std::u16string_view text = ResourceString(stringId);
    return std::wstring(text.begin(), text.end());
}

std::u16string U16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// While the window runs modally, the dialog manager's own loop would turn Esc into Cancel before
// anything of ours sees it; a message filter of the thread takes it first. Inside Excel the
// get-message hook takes it even earlier (IsDialogMessage below).
class EscapeFilter {
  public:
    // Filters nest per thread: the constructor pushes itself as current_ and remembers the
    // previous filter, and the destructor pops it. They must therefore be destroyed in reverse
    // order of creation.
    explicit EscapeFilter(const CConfigDialog& dialog) : dialog_(dialog) {
        previous_ = current_;
        current_ = this;
        // Hooks only the calling thread. If installation fails, hook_ stays null and the
        // destructor skips unhooking.
        hook_ = SetWindowsHookExW(WH_MSGFILTER, &EscapeFilter::Proc, nullptr, GetCurrentThreadId());
    }
    ~EscapeFilter() {
        if (hook_ != nullptr) {
            UnhookWindowsHookEx(hook_);
        }
        current_ = previous_;
    }
    EscapeFilter(const EscapeFilter&) = delete;
    EscapeFilter& operator=(const EscapeFilter&) = delete;

  private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        EscapeFilter* self = current_;
        const HHOOK hook = self != nullptr ? self->hook_ : nullptr;
        // MSGF_DIALOGBOX marks messages from a dialog box's modal loop. Returning nonzero tells
        // Windows the message was processed, so the dialog never sees an Esc aimed at this window
        // or its controls.
        if (code == MSGF_DIALOGBOX && self != nullptr && lParam != 0) {
            const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
            if (self->dialog_.IsEscapeFor(msg.hwnd, msg.message, msg.wParam)) {
                return 1;
            }
        }
        // Other messages pass down the chain; the hook handle comes from current_ because the
        // static procedure has no other way to reach it.
        return CallNextHookEx(hook, code, wParam, lParam);
    }

    // Thread-local, so a filter on one thread never answers for another thread's message loop.
    static inline thread_local EscapeFilter* current_ = nullptr;
    const CConfigDialog& dialog_;
    EscapeFilter* previous_ = nullptr;
    HHOOK hook_ = nullptr;
};

}  // namespace

CConfigDialog::CConfigDialog(HMODULE module) : CDialogBase(IDD_OPTIONS, module) {
    items_.rehash(17);
}

CConfigDialog::~CConfigDialog() = default;

INT_PTR CConfigDialog::Run(HWND owner) {
    // The filter lives exactly as long as the modal loop and is unhooked when DoModal returns.
    const EscapeFilter filter(*this);
    return DoModal(owner);
}

// Only the template, caption and parent are recorded here; no window exists until the page is
// first shown.
void CConfigDialog::AddPage(std::unique_ptr<ui::CDialog> page, int templateId, std::wstring caption,
                            const ui::CDialog* parentPage, std::wstring parentCaption) {
    auto record = std::make_unique<ConfigPage>();
    record->isPlainWindow = 0;  // every page object here is a dialog
    record->templateId = templateId;
    record->page = std::move(page);
    record->parentPage = parentPage;
    record->caption = std::move(caption);
    record->parentCaption = std::move(parentCaption);
    pages_.push_back(std::move(record));
}

void CConfigDialog::AddAddinPages() {
    AddPage(std::make_unique<win::CHightlightCellConfigDialog>(Module()), IDD_HIGHLIGHT_PAGE,
            StringOf(IDS_HIGHLIGHT_CELL));
}

bool CConfigDialog::IsEscapeFor(HWND target, UINT message, WPARAM wParam) const {
    // True for an Esc key-down aimed at the window itself or any of its descendants, and only
    // while the window exists.
    return message == WM_KEYDOWN && wParam == VK_ESCAPE && hwnd_ != nullptr && target != nullptr &&
           (target == hwnd_ || IsChild(hwnd_, target) != FALSE);
}

bool CConfigDialog::IsDialogMessage(const HookMessage& message) {
    // An open menu (the colour button's) takes its keys itself, Esc included.
    if (MenuIsOpen()) {
        return false;
    }
    if (IsEscapeFor(reinterpret_cast<HWND>(message.window), message.message,
                    static_cast<WPARAM>(message.wParam))) {
        return true;  // taken, and so never seen
    }
    return CDialogBase::IsDialogMessage(message);
}

bool CConfigDialog::OnInitDialog() {
    CDialogBase::OnInitDialog();
    AddAddinPages();
    // The page-area control only marks where pages go: ShowPage reads its rectangle, and the
    // control stays hidden.
    ShowWindow(Item(IDC_OPTIONS_PAGE_AREA), SW_HIDE);

    title_.Attach(Item(IDC_OPTIONS_TITLE));
    title_.SetTextColour(kTitleText);
    title_.SetGradient(kTitleFrom, kTitleTo);
    title_.SetBold(true);
    title_.SetFontSize(kTitlePoints);

    // Pages must be added before the tree is filled, and the tree must be filled before the first
    // page is shown, so that ShowPage can find the page's item and select it.
    InsertTreeItems();
    if (!pages_.empty()) {
        ShowPage(pages_.front().get(), true);
    }

    AddAnchor(IDC_OPTIONS_TREE, ui::kTopLeft, ui::kBottomLeft);
    AddAnchor(IDC_OPTIONS_TITLE, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_OPTIONS_PAGE_AREA, ui::kTopLeft, ui::kBottomRight);
    AddAnchor(IDC_OPTIONS_LINE, ui::kBottomLeft, ui::kBottomRight);
    AddAnchor(IDOK, ui::kBottomRight);
    AddAnchor(IDCANCEL, ui::kBottomRight);
    AddAnchor(IDC_OPTIONS_APPLY, ui::kBottomRight);
    EnableSaveRestore(L"CConfigDialog");

    AddToolTip(IDC_OPTIONS_APPLY, StringOf(IDS_TIP_APPLY_OPTIONS));
    return true;  // the tree takes the focus
}

void CConfigDialog::InsertTreeItems() {
    const HWND tree = Item(IDC_OPTIONS_TREE);
    std::vector<PageListing> listings;
    listings.reserve(pages_.size());
    for (const std::unique_ptr<ConfigPage>& record : pages_) {
        PageListing listing;
        listing.caption = U16(record->caption);
        // Turns the parent pointer into the index of the record that owns that page. A null
        // pointer leaves parentPage unset, so the caption is used instead.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (record->parentPage != nullptr && pages_[i]->page.get() == record->parentPage) {
                listing.parentPage = i;
            }
        }
        listing.parentCaption = U16(record->parentCaption);
        listings.push_back(std::move(listing));
    }
    // Compares ordinally while ignoring case through Windows folding, treating char16_t data as
    // wchar_t, which is 16 bits on Windows.
    const auto sameCaption = [](std::u16string_view a, std::u16string_view b) {
        return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                    static_cast<int>(a.size()),
                                    reinterpret_cast<const wchar_t*>(b.data()),
                                    static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    };
    const std::vector<std::optional<std::size_t>> parents = PlacePages(listings, sameCaption);

    std::vector<HTREEITEM> handles(pages_.size(), nullptr);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        ConfigPage& record = *pages_[i];
        TVINSERTSTRUCTW insert{};
        // PlacePages only yields earlier indices, so the parent's handle is already filled in, or
        // is null if its insertion failed.
        insert.hParent = parents[i] ? handles[*parents[i]] : TVI_ROOT;
        if (insert.hParent == nullptr) {
            insert.hParent = TVI_ROOT;  // the parent's own insertion failed
        }
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The text is supplied on demand through TVN_GETDISPINFOW from the record's caption.
        // lParam points at the record, so notifications can find it.
        insert.item.pszText = LPSTR_TEXTCALLBACKW;
        insert.item.lParam = reinterpret_cast<LPARAM>(&record);
        handles[i] = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (handles[i] != nullptr && record.page) {
            // items_ maps each page object to its tree item, so ShowPage can select the item for a
            // page that code shows.
            items_[record.page.get()] = handles[i];
        }
    }
    // Expands every item that has children by walking each top-level item's subtree.
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         item != nullptr; item = reinterpret_cast<HTREEITEM>(SendMessageW(
                              tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        ExpandAll(item);
    }
    const auto selected =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected != nullptr) {
        SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
    }
}

void CConfigDialog::ExpandAll(HTREEITEM item) {
    const HWND tree = Item(IDC_OPTIONS_TREE);
    auto child = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    // Leaves stop here, so TVM_EXPAND is only sent to items that have children.
    if (child == nullptr) {
        return;
    }
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    for (; child != nullptr;
         child = reinterpret_cast<HTREEITEM>(
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
        ExpandAll(child);
    }
}

bool CConfigDialog::CreatePageWindow(ConfigPage& record, int pageIndex) {
    // Only dialog pages can be created here; a missing page or a plain-window record gives false.
    if (!record.page || record.isPlainWindow != 0) {
        return false;
    }
    ui::CDialog& page = *record.page;
    // Create runs only once: a page that already has a window keeps its styles.
    if (page.Handle() == nullptr && page.Create(hwnd_) && page.Handle() != nullptr) {
        const HWND window = page.Handle();
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        // Drops the popup frame and makes the page a child control, so it sits inside the page
        // area and takes part in the dialog's keyboard navigation.
        style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION | WS_THICKFRAME);
        style |= WS_CHILD | DS_CONTROL;
        SetWindowLongPtrW(window, GWL_STYLE, style);
        // Tab and the mnemonics go on into the page's controls.
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        // The id is kFirstPageId plus the page's index, e.g. 0x7F02 for the third page, which
        // matches the anchor added in ShowPage.
        SetWindowLongPtrW(window, GWLP_ID, kFirstPageId + pageIndex);
    }
    return page.Handle() != nullptr;
}

void CConfigDialog::ShowPage(ConfigPage* record, bool show) {
    if (record == nullptr) {
        return;
    }
    // The title is blanked first, so a page that cannot be shown leaves an empty title.
    SetDlgItemTextW(hwnd_, IDC_OPTIONS_TITLE, L"");
    if (record->page && record->page->Handle() == nullptr) {
        int index = 0;
        // Finds this record's position to derive its control id.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (pages_[i].get() == record) {
                index = static_cast<int>(i);
            }
        }
        if (!CreatePageWindow(*record, index)) {
            return;  // the page area stays empty
        }
        const HWND window = record->page->Handle();
        RECT area{};
        GetWindowRect(Item(IDC_OPTIONS_PAGE_AREA), &area);
        // Maps the area from screen coordinates to dialog client coordinates, then shrinks it by 2
        // pixels on each side.
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&area), 2);
        InflateRect(&area, -2, -2);
        // Right after the tree, so that it follows the tree in the Tab order.
        SetWindowPos(window, Item(IDC_OPTIONS_TREE), area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOACTIVATE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        // Anchored like the page area, so the page grows with the window.
        AddAnchor(kFirstPageId + index, ui::kTopLeft, ui::kBottomRight);
    }
    if (!record->page || record->page->Handle() == nullptr) {
        return;
    }
    const HWND window = record->page->Handle();
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    if (!show) {
        return;
    }
    SetFocus(window);
    const auto item = items_.find(record->page.get());
    // Selecting the tree item raises TVN_SELCHANGEDW, and selecting_ makes OnNotify ignore it.
    // When the change came from the tree, OnNotify has already set the flag, so no second
    // selection is sent.
    if (item != items_.end() && !selecting_) {
        selecting_ = true;
        SendDlgItemMessageW(hwnd_, IDC_OPTIONS_TREE, TVM_SELECTITEM, TVGN_CARET,
                            reinterpret_cast<LPARAM>(item->second));
        selecting_ = false;
    }
    shownLast_ = record->page.get();
    SetDlgItemTextW(hwnd_, IDC_OPTIONS_TITLE, (L"  " + record->caption).c_str());
}

ConfigPage* CConfigDialog::RecordOf(HTREEITEM item) const {
    if (item == nullptr) {
        return nullptr;
    }
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!SendDlgItemMessageW(hwnd_, IDC_OPTIONS_TREE, TVM_GETITEMW, 0,
                             reinterpret_cast<LPARAM>(&data))) {
        return nullptr;
    }
    return reinterpret_cast<ConfigPage*>(data.lParam);
}

LRESULT CConfigDialog::OnNotify(int id, NMHDR& header) {
    // While closing, tree notifications go to the base class, because the records and pages they
    // point at may be going away.
    if (id != IDC_OPTIONS_TREE || closing_) {
        return CDialogBase::OnNotify(id, header);
    }
    if (header.code == TVN_GETDISPINFOW) {
        auto& info = reinterpret_cast<NMTVDISPINFOW&>(header);
        const auto* record = reinterpret_cast<const ConfigPage*>(info.item.lParam);
        if ((info.item.mask & TVIF_TEXT) != 0 && record != nullptr &&
            info.item.pszText != nullptr && info.item.cchTextMax > 0) {
            // The copy is cut to fit the tree's buffer with room for the terminator, so with
            // cchTextMax 5, Highlight Cell shows as High.
            const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
            const std::size_t length = std::min(room, record->caption.size());
            record->caption.copy(info.item.pszText, length);
            info.item.pszText[length] = L'\0';
        }
        return 0;
    }
    if (header.code == TVN_SELCHANGEDW && !selecting_) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        auto* next = reinterpret_cast<ConfigPage*>(change.itemNew.lParam);
        if (next != nullptr) {
            selecting_ = true;
            // The old page is hidden before the new one is shown. itemOld may carry no record,
            // which ShowPage ignores.
            ShowPage(reinterpret_cast<ConfigPage*>(change.itemOld.lParam), false);
            ShowPage(next, true);
            selecting_ = false;
        }
        return 0;
    }
    return CDialogBase::OnNotify(id, header);
}

void CConfigDialog::StorePages(WPARAM reason) {
    // Only pages whose windows exist receive the message, so a page that was never shown stores
    // nothing.
    for (const std::unique_ptr<ConfigPage>& record : pages_) {
        if (record->page && record->page->Handle() != nullptr) {
            SendMessageW(record->page->Handle(), ui::kStorePageMessage, reason, 0);
        }
    }
}

void CConfigDialog::ClosePages() {
    closing_ = true;
    for (const std::unique_ptr<ConfigPage>& record : pages_) {
        if (record->page && record->page->Handle() != nullptr) {
            DestroyWindow(record->page->Handle());
            // Dialog page objects are freed along with their windows, and shownLast_ is cleared
            // because it may point at one of them.
            if (record->isPlainWindow == 0) {
                record->page.reset();
            }
        }
    }
    shownLast_ = nullptr;
}

void CConfigDialog::OnCommand(int id, int code, HWND control) {
    if (id == IDC_OPTIONS_APPLY && code == BN_CLICKED) {
        // Apply stores the pages but keeps the window open.
        StorePages(ui::kStoreOnApply);
        return;
    }
    CDialogBase::OnCommand(id, code, control);
}

void CConfigDialog::OnOK() {
    // Pages are stored before their windows are destroyed; Cancel destroys them without storing.
    StorePages(ui::kStoreOnOk);
    ClosePages();
    CDialogBase::OnOK();
}

void CConfigDialog::OnCancel() {
    ClosePages();
    CDialogBase::OnCancel();
}

void CConfigDialog::OnDestroy() {
    closing_ = true;  // the tree may speak of its items while it goes
    CDialogBase::OnDestroy();
}

bool RunOptionsDialog(HWND owner) {
    CConfigDialog dialog;
    // Only OK reports true; Cancel or a failed DoModal gives false.
    return dialog.Run(owner) == IDOK;
}

}  // namespace gridmate::options
