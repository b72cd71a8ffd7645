#include "cellpeek/win/data_list_wnd.h"

#include <commctrl.h>

#include <algorithm>

#include "cellpeek/resources/cellpeek_ids.h"
#include "gridmate/core/automation/win/this_module.h"
#include "shared/win/scintilla_ctrl.h"

namespace gridmate::cellpeek {

namespace {

constexpr wchar_t kListClass[] = L"CellpeekDataList";
constexpr wchar_t kListName[] = L"CScrollWnd";
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN;
constexpr DWORD kListExStyle = WS_EX_TRANSPARENT | WS_EX_CONTROLPARENT;
constexpr int kListId = 214;
constexpr int kTextId = 1001;
constexpr int kLabelId = 0xFFFF;
constexpr int kRowGap = 4;  // pixels at 96 DPI between rows
constexpr int kMeasureHeight = 1000;
constexpr int kNoLabelWidth = 50;
constexpr COLORREF kCurrentTitle = RGB(255, 0, 0);

std::uint64_t Now() {
    const std::uint64_t now = GetTickCount64();
    return now != 0 ? now : 1;
}

// Window operations are what a layout costs (a round trip to the window server each): they are
// made only where something changes.
void MoveIfChanged(HWND window, HWND parent, int x, int y, int width, int height) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (rect.left != x || rect.top != y || rect.right - rect.left != width ||
        rect.bottom - rect.top != height) {
        MoveWindow(window, x, y, width, height, FALSE);
    }
}

void ShowIfChanged(HWND window, bool show) {
    const bool visible = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != show) {
        ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    }
}

// The text areas are read-only: Tab and Shift+Tab leave them for the next control of the pane
// instead of being typed.
LRESULT CALLBACK ReadOnlyKeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &ReadOnlyKeysProc, id);
    }
    LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_GETDLGCODE && lParam != 0) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
            result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        }
    }
    return result;
}

CDataItem* RowOfLabel(HWND label) {
    return reinterpret_cast<CDataItem*>(GetWindowLongPtrW(label, GWLP_USERDATA));
}

void SetReadOnly(win::CEAScintillaCtrl& text, bool on) {
    if (text.HasEditor()) {
        text.Editor().Call(SCI_SETREADONLY, on ? 1 : 0);
    }
}

}  // namespace

CDataItem::CDataItem(HWND list, HFONT font) : font_(font) {
    label_ = CreateWindowExW(WS_EX_RIGHT, L"Static", L"", WS_CHILD | SS_RIGHT | SS_NOPREFIX, 0, 0,
                             0, 0, list, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)),
                             win::ThisModule(), nullptr);
    if (label_ != nullptr) {
        SetWindowLongPtrW(label_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (text_.Create(list, RECT{0, 0, 0, 0})) {
        ShowWindow(text_.Handle(), SW_HIDE);
        text_.SetText(L"");
        SetReadOnly(text_, true);
        text_.SetLineNumbers(false);
        text_.SetCurrentLineHighlight(false);
        text_.SetFolding(false);
        text_.ExpandAll();
        text_.SetAutocompletion(false);
        text_.SetFunctionTips(false);
        text_.SetWordHighlight(false);
        // Squiggles are for editing; a shown value is no formula being typed.
        text_.SetDiagnostics(false);
        if (text_.HasEditor()) {
            text_.Editor().Call(SCI_SETVIEWEOL, 1);
            SetWindowSubclass(text_.Editor().Handle(), &ReadOnlyKeysProc, 1, 0);
        }
    }
    value.Mutable()->vt = VT_BSTR;
    value.Mutable()->bstrVal = SysAllocString(L"");
}

void CDataItem::Reset() {
    shown = false;
    showsFormula = false;
    key.clear();
    title.clear();
    formula.clear();
    value.Reset();
    value.Mutable()->vt = VT_BSTR;
    value.Mutable()->bstrVal = SysAllocString(L"");
    if (text_.Handle() != nullptr && !shownText.empty()) {
        SetReadOnly(text_, false);
        text_.SetText(L"");
        SetReadOnly(text_, true);
    }
    shownText.clear();
    if (current) {
        current = false;
        text_.SetMarkedCurrent(false);
        if (label_ != nullptr) {
            SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        }
    }
    // The windows are hidden by the next layout, while the list itself is hidden: one window
    // operation for the whole list instead of two for every row.
}

CDataListWnd::CDataListWnd() = default;

CDataListWnd::~CDataListWnd() {
    // The rows' windows are children of the list: they go with it, before the rows do.
    window_.Reset();
}

bool CDataListWnd::Create(HWND parent, const RECT& rect) {
    const HMODULE module = win::ThisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (!GetClassInfoExW(module, kListClass, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &CDataListWnd::WindowProc;
        windowClass.hInstance = module;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = kListClass;
        if (RegisterClassExW(&windowClass) == 0) {
            return false;
        }
    }
    options_ = LoadDataViewOptions();
    font_ = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
    if (font_ == nullptr) {
        font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    if (font_ == nullptr) {
        font_ = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    }
    LOGFONTW bold{};
    if (GetObjectW(font_, sizeof(bold), &bold) != 0) {
        bold.lfWeight = FW_BOLD;
        boldFont_.Reset(CreateFontIndirectW(&bold));
    }
    window_.Reset(CreateWindowExW(kListExStyle, kListClass, kListName, kListStyle, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), module,
                                  this));
    return static_cast<bool>(window_);
}

int CDataListWnd::Scale(int pixels) const {
    const UINT dpi = window_ ? GetDpiForWindow(window_.Get()) : 96;
    return MulDiv(pixels, dpi != 0 ? static_cast<int>(dpi) : 96, 96);
}

LRESULT CALLBACK CDataListWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CDataListWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_CREATE) {
        SetTimer(window, kLayoutTimer, kLayoutPeriod, nullptr);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        KillTimer(window, kLayoutTimer);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_.Detach();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!self->window_) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT CDataListWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_.Get();
    switch (message) {
        case WM_TIMER:
            if (wParam == kLayoutTimer) {
                OnTimer();
            }
            return 0;
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_VSCROLL:
            OnScroll(SB_VERT, LOWORD(wParam));
            return 0;
        case WM_HSCROLL:
            OnScroll(SB_HORZ, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            const HDC dc = BeginPaint(window, &paint);
            FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_3DFACE));
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            const CDataItem* row = RowOfLabel(reinterpret_cast<HWND>(lParam));
            SetTextColor(
                dc, row != nullptr && row->current ? kCurrentTitle : GetSysColor(COLOR_BTNTEXT));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kTextId && lParam != 0) {
                OnTextFocus(reinterpret_cast<HWND>(lParam));
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CDataListWnd::NoteChange() {
    changeTime_ = Now();
}

void CDataListWnd::OnTimer() {
    if (changeTime_ != 0 && Now() - changeTime_ > kLayoutPeriod) {
        Layout();
    }
}

void CDataListWnd::AddDataItem(const std::wstring& key, const std::wstring& title,
                               const VARIANT& value, const std::wstring& formula,
                               bool insertFront) {
    if (busy_ || !window_) {
        return;
    }
    std::shared_ptr<CDataItem> row;
    if (!pool_.empty()) {
        // First in, first out: a refill gives each place the row that was there, whose windows
        // then need not move.
        row = std::move(pool_.front());
        pool_.pop_front();
    } else {
        row = std::make_shared<CDataItem>(window_.Get(), font_);
    }
    if (title.size() > longestTitle_.size()) {
        longestTitle_ = title;
    }
    row->key = key;
    row->title = title;
    if (FAILED(VariantCopyInd(row->value.Receive(), const_cast<VARIANT*>(&value)))) {
        row->value.Reset();
    }
    row->formula = formula;
    row->shown = !key.empty();
    if (insertFront) {
        rows_.push_front(std::move(row));
    } else {
        rows_.push_back(std::move(row));
    }
    NoteChange();
}

void CDataListWnd::ClearAllDataItems() {
    if (busy_ || !window_) {
        return;
    }
    currentKey_.clear();
    longestTitle_.clear();
    // Hidden until the next layout, which hides the pooled rows and shows the list again.
    if ((GetWindowLongPtrW(window_.Get(), GWL_STYLE) & WS_VISIBLE) != 0) {
        ShowWindow(window_.Get(), SW_HIDE);
        hiddenByClear_ = true;
    }
    if (!rows_.empty()) {
        NoteChange();
    }
    for (std::shared_ptr<CDataItem>& row : rows_) {
        row->Reset();
        pool_.push_back(std::move(row));
    }
    rows_.clear();
    RECT client{};
    GetClientRect(window_.Get(), &client);
    SetContentSize(client.right, 0);
    UpdateScrollBars();
}

void CDataListWnd::SetCurrentDataItem(const std::wstring& key) {
    if (busy_ || !window_) {
        return;
    }
    currentKey_ = key;
    const CDataItem* first = nullptr;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        const bool current = !key.empty() && row->key == key;
        MarkRow(*row, current);
        if (current && first == nullptr) {
            first = row.get();
        }
    }
    if (first != nullptr && options_.connect) {
        ScrollRowToTop(*first);
    }
}

void CDataListWnd::SetOption(int buttonId, bool on) {
    switch (buttonId) {
        case IDC_SHOW_EMPTY:
            options_.showEmpty = on;
            SaveDataViewOption(L"ShowEmpty", on);
            NoteChange();
            break;
        case IDC_DEFAULT_SHOW_FORMULA:
            options_.defaultShowFormula = on;
            SaveDataViewOption(L"DefaultShowFormula", on);
            NoteChange();
            break;
        case IDC_CONNECT:
            options_.connect = on;
            SaveDataViewOption(L"Connect", on);
            break;
        case IDC_WRAP:
            options_.wrap = on;
            SaveDataViewOption(L"Wrap", on);
            NoteChange();
            break;
        default:
            break;
    }
}

void CDataListWnd::OnTextFocus(HWND container) {
    if (!options_.connect || busy_) {
        return;
    }
    busy_ = true;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        if (row->Text().Handle() == container && row->shown) {
            currentKey_ = row->key;
            MarkRow(*row, true);
            if (currentChanged_) {
                currentChanged_(row->key);
            }
        } else {
            MarkRow(*row, false);
        }
    }
    busy_ = false;
}

int CDataListWnd::MeasureLabelWidth() {
    int width = 0;
    if (!rows_.empty() && rows_.front()->Label() != nullptr) {
        const HWND label = rows_.front()->Label();
        const HDC dc = GetDC(label);
        if (dc != nullptr) {
            // Measured in bold, so that the current row's title fits as well.
            const HGDIOBJ old = SelectObject(dc, boldFont_ ? boldFont_.Get() : font_);
            const std::wstring text = longestTitle_ + L": ";
            SIZE size{};
            if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) {
                width = size.cx + 2;
            }
            SelectObject(dc, old);
            ReleaseDC(label, dc);
        }
    }
    return width > 0 ? width : Scale(kNoLabelWidth);
}

void CDataListWnd::FillRow(CDataItem& row) {
    if (row.Label() != nullptr) {
        std::wstring label = row.title + L": ";
        if (label != row.labelText) {
            SetWindowTextW(row.Label(), label.c_str());
            row.labelText = std::move(label);
        }
    }
    win::CEAScintillaCtrl& text = row.Text();
    if (text.Handle() == nullptr) {
        return;
    }
    const std::wstring* shown = nullptr;
    std::wstring value;
    if (options_.defaultShowFormula && !row.formula.empty()) {
        row.showsFormula = true;
        shown = &row.formula;
    } else {
        row.showsFormula = false;
        if (row.value.Get().vt == VT_BSTR) {
            const BSTR b = row.value.Get().bstrVal;
            value.assign(b != nullptr ? b : L"", b != nullptr ? SysStringLen(b) : 0);
            shown = &value;
        }
        // Another kind of value leaves the text as it was.
    }
    if (shown != nullptr && *shown != row.shownText) {
        SetReadOnly(text, false);
        text.SetText(*shown);
        SetReadOnly(text, true);
        row.shownText = *shown;
    }
    if (text.GetWrap() != options_.wrap) {
        text.SetWrap(options_.wrap);
    }
}

int CDataListWnd::PlaceRow(CDataItem& row, int y, int labelWidth, int width, int height) {
    win::CEAScintillaCtrl& text = row.Text();
    if (row.Label() == nullptr || text.Handle() == nullptr) {
        return 0;
    }
    const HWND list = window_.Get();
    const int x = labelWidth + 1 - horizontal_.Position();
    const int top = y - vertical_.Position();
    const int textWidth = std::max(0, width - Scale(CDataItem::kRightMargin) - labelWidth - 1);
    int rowHeight = 0;
    if (text.HasEditor()) {
        if (options_.wrap) {
            // Wrapped lines are counted at the final width, without a vertical scroll bar.
            MoveIfChanged(text.Handle(), list, x, top, textWidth, kMeasureHeight);
            rowHeight = text.ContentHeight();
        } else {
            rowHeight = UnwrappedHeight(text, textWidth);
        }
        rowHeight = std::min(rowHeight, height);
    } else {
        // Without the editing component the titles still show, one text line high.
        rowHeight = std::min(TextLineHeight() + 4, height);
    }
    rowHeight = std::max(rowHeight, 0);
    MoveIfChanged(text.Handle(), list, x, top, textWidth, rowHeight);
    MoveIfChanged(row.Label(), list, 1 - horizontal_.Position(), top, labelWidth, rowHeight);
    return rowHeight;
}

// The content height of an unwrapped text area (as CEAScintillaCtrl::ContentHeight counts it: the
// lines, 4 pixels, and a horizontal scroll bar when the text is wider), without laying out every
// line to count its display lines, which are one each.
int CDataListWnd::UnwrappedHeight(const win::CEAScintillaCtrl& text, int width) const {
    const win::CScintillaCtrl& editor = text.Editor();
    const auto lineHeight = static_cast<int>(editor.Call(SCI_TEXTHEIGHT, 0));
    const auto lines = static_cast<int>(std::max<sptr_t>(editor.Call(SCI_GETLINECOUNT), 1));
    int result = lineHeight * lines + 4;
    if (editor.Call(SCI_GETSCROLLWIDTH) >= width - 2) {
        result += GetSystemMetrics(SM_CYHSCROLL);
    }
    return result;
}

int CDataListWnd::TextLineHeight() {
    if (textLineHeight_ == 0) {
        TEXTMETRICW metrics{};
        const HDC dc = GetDC(window_.Get());
        const HGDIOBJ old = SelectObject(dc, font_);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window_.Get(), dc);
        textLineHeight_ = static_cast<int>(metrics.tmHeight);
    }
    return textLineHeight_;
}

void CDataListWnd::MarkRow(CDataItem& row, bool current) {
    if (row.current == current && row.Text().IsMarkedCurrent() == current) {
        return;
    }
    row.current = current;
    if (row.Label() != nullptr) {
        SendMessageW(row.Label(), WM_SETFONT,
                     reinterpret_cast<WPARAM>(current && boldFont_ ? boldFont_.Get() : font_),
                     FALSE);
        InvalidateRect(row.Label(), nullptr, TRUE);
    }
    if (row.Text().Handle() != nullptr) {
        row.Text().SetMarkedCurrent(current);
        InvalidateRect(row.Text().Handle(), nullptr, FALSE);
    }
}

void CDataListWnd::Layout() {
    const HWND window = window_.Get();
    if (window == nullptr) {
        return;
    }
    changeTime_ = 0;
    const HWND focus = GetFocus();
    const bool focusInside = focus != nullptr && IsChild(window, focus);
    // Its own visibility: a parent not shown yet makes no difference.
    const bool wasVisible = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
    // Hidden while the rows move, so nothing flickers.
    ShowWindow(window, SW_HIDE);

    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    labelWidth_ = MeasureLabelWidth();
    const int gap = Scale(kRowGap);
    int y = 0;
    const CDataItem* currentRow = nullptr;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        FillRow(*row);
        y += PlaceRow(*row, y, labelWidth_, width, height) + gap;
        if (row->Label() != nullptr) {
            ShowIfChanged(row->Label(), row->shown);
        }
        if (row->Text().Handle() != nullptr) {
            ShowIfChanged(row->Text().Handle(), row->shown && row->Text().HasEditor());
        }
        const bool current = !currentKey_.empty() && row->key == currentKey_;
        MarkRow(*row, current);
        if (current && currentRow == nullptr) {
            currentRow = row.get();
        }
    }
    for (const std::shared_ptr<CDataItem>& row : pool_) {
        for (const HWND child : {row->Label(), row->Text().Handle()}) {
            if (child != nullptr) {
                ShowIfChanged(child, false);
            }
        }
    }
    SetContentSize(width, y);
    UpdateScrollBars();
    if (currentRow != nullptr && options_.connect) {
        ScrollRowToTop(*currentRow);
    }
    if (wasVisible || hiddenByClear_) {
        hiddenByClear_ = false;
        ShowWindow(window, SW_SHOWNA);
        InvalidateRect(window, nullptr, TRUE);
    }
    if (focusInside && GetFocus() != focus && IsWindow(focus)) {
        SetFocus(focus);
    }
    ++layouts_;
}

void CDataListWnd::ScrollRowToTop(const CDataItem& row) {
    if (row.Label() == nullptr) {
        return;
    }
    RECT rect{};
    GetWindowRect(row.Label(), &rect);
    MapWindowPoints(nullptr, window_.Get(), reinterpret_cast<POINT*>(&rect), 2);
    ScrollBy(0, rect.top);
}

void CDataListWnd::ScrollVertically(int position) {
    ScrollBy(0, position - vertical_.Position());
}

void CDataListWnd::ScrollBy(int dx, int dy) {
    const int movedX = dx != 0 ? horizontal_.ScrollBy(dx) : 0;
    const int movedY = dy != 0 ? vertical_.ScrollBy(dy) : 0;
    if (movedX != 0 || movedY != 0) {
        MoveRows(-movedX, -movedY);
    }
    UpdateScrollBars();
}

// The rows' windows move with the content. Done window by window rather than by scrolling the
// list's pixels, which does nothing while the list is hidden for a layout.
void CDataListWnd::MoveRows(int dx, int dy) {
    if (!window_ || (dx == 0 && dy == 0)) {
        return;
    }
    HDWP positions = BeginDeferWindowPos(static_cast<int>(rows_.size() * 2));
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        for (const HWND child : {row->Label(), row->Text().Handle()}) {
            if (child == nullptr || positions == nullptr) {
                continue;
            }
            RECT rect{};
            GetWindowRect(child, &rect);
            MapWindowPoints(nullptr, window_.Get(), reinterpret_cast<POINT*>(&rect), 2);
            positions = DeferWindowPos(positions, child, nullptr, rect.left + dx, rect.top + dy, 0,
                                       0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (positions != nullptr) {
        EndDeferWindowPos(positions);
    }
    InvalidateRect(window_.Get(), nullptr, TRUE);
}

void CDataListWnd::SetContentSize(int width, int height) {
    const int oldX = horizontal_.Position();
    const int oldY = vertical_.Position();
    horizontal_.SetExtent(width);
    vertical_.SetExtent(height);
    const int movedX = horizontal_.Position() - oldX;
    const int movedY = vertical_.Position() - oldY;
    if ((movedX != 0 || movedY != 0) && window_) {
        MoveRows(-movedX, -movedY);
    }
}

void CDataListWnd::UpdateScrollBars() {
    if (!window_) {
        return;
    }
    for (const auto& [bar, axis] : {std::pair<int, const ScrollAxis*>{SB_HORZ, &horizontal_},
                                    std::pair<int, const ScrollAxis*>{SB_VERT, &vertical_}}) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = std::max(axis->Extent(), 1) - 1;
        info.nPage = static_cast<UINT>(std::max(axis->Page(), 0));
        info.nPos = axis->Position();
        SetScrollInfo(window_.Get(), bar, &info, TRUE);
    }
}

void CDataListWnd::OnSize(int width, int height) {
    if (!sized_ && horizontal_.Extent() == 0 && vertical_.Extent() == 0) {
        sized_ = true;
        horizontal_.SetExtent(width);
        vertical_.SetExtent(height);
    }
    const int oldX = horizontal_.Position();
    const int oldY = vertical_.Position();
    horizontal_.SetPage(width);
    vertical_.SetPage(height);
    const int movedX = horizontal_.Position() - oldX;
    const int movedY = vertical_.Position() - oldY;
    if (movedX != 0 || movedY != 0) {
        MoveRows(-movedX, -movedY);
    }
    Layout();
    UpdateScrollBars();
}

void CDataListWnd::OnScroll(int bar, int request) {
    const ScrollAxis& axis = bar == SB_VERT ? vertical_ : horizontal_;
    int target = axis.Position();
    switch (request) {
        case SB_LINEUP:
            target -= Scale(kLineStep);
            break;
        case SB_LINEDOWN:
            target += Scale(kLineStep);
            break;
        case SB_PAGEUP:
            target -= axis.Page();
            break;
        case SB_PAGEDOWN:
            target += axis.Page();
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            target = axis.Limit();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(window_.Get(), bar, &info)) {
                target = info.nTrackPos;
            }
            break;
        }
        default:
            return;
    }
    if (bar == SB_VERT) {
        ScrollBy(0, target - axis.Position());
    } else {
        ScrollBy(target - axis.Position(), 0);
    }
}

void CDataListWnd::OnMouseWheel(int delta) {
    if (!vertical_.CanScroll()) {
        return;
    }
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL) {
        ScrollBy(0, delta > 0 ? -vertical_.Page() : vertical_.Page());
        return;
    }
    const int steps = WheelLineSteps(static_cast<int>(lines), delta);
    ScrollBy(0, -steps * Scale(kLineStep));
}

}  // namespace gridmate::cellpeek
