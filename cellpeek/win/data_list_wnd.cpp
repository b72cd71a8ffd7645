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
void MoveIfChanged(HWND window, HWND parent, int x, int y, int width, int height, bool repaint) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (rect.left != x || rect.top != y || rect.right - rect.left != width ||
        rect.bottom - rect.top != height) {
        MoveWindow(window, x, y, width, height, repaint ? TRUE : FALSE);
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

// A new text area (made shown) is set up to show a value: read-only, no margins, no current line,
// no typing aids, line ends shown.
void ConfigureTextArea(win::CEAScintillaCtrl& text, bool show) {
    if (!show) {
        ShowWindow(text.Handle(), SW_HIDE);
    }
    text.SetText(L"");
    SetReadOnly(text, true);
    text.SetLineNumbers(false);
    text.SetCurrentLineHighlight(false);
    text.SetFolding(false);
    text.ExpandAll();
    text.SetAutocompletion(false);
    text.SetFunctionTips(false);
    text.SetWordHighlight(false);
    // Squiggles are for editing; a shown value is no formula being typed.
    text.SetDiagnostics(false);
    if (text.HasEditor()) {
        text.Editor().Call(SCI_SETVIEWEOL, 1);
        SetWindowSubclass(text.Editor().Handle(), &ReadOnlyKeysProc, 1, 0);
    }
}

void PutText(win::CEAScintillaCtrl& text, const std::wstring& content) {
    SetReadOnly(text, false);
    text.SetText(content);
    SetReadOnly(text, true);
}

// The lines of a text as the editor counts them: a line ends at CR LF, LF or CR.
int LineCount(const std::wstring& text) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            ++lines;
            if (i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
        } else if (text[i] == L'\n') {
            ++lines;
        }
    }
    return lines;
}

void SetEmptyString(win::UniqueVariant& value) {
    value.Reset();
    value.Mutable()->vt = VT_BSTR;
    value.Mutable()->bstrVal = SysAllocString(L"");
}

}  // namespace

CRowWindows::CRowWindows(HWND list, HFONT font, const Place& place) : labelText(place.labelText) {
    const RECT& label = place.label;
    label_ = CreateWindowExW(
        WS_EX_RIGHT, L"Static", labelText.c_str(),
        WS_CHILD | SS_RIGHT | SS_NOPREFIX | (place.show ? WS_VISIBLE : 0), label.left, label.top,
        label.right - label.left, label.bottom - label.top, list,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), win::ThisModule(), nullptr);
    if (label_ != nullptr) {
        SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (text_.Create(list, place.text)) {
        ConfigureTextArea(text_, place.show && text_.HasEditor());
    }
}

CDataItem::CDataItem() {
    SetEmptyString(value);
}

void CDataItem::Reset(HFONT font) {
    shown = false;
    showsFormula = false;
    key.clear();
    title.clear();
    formula.clear();
    SetEmptyString(value);
    text.clear();
    current = false;
    if (windows_ == nullptr) {
        return;
    }
    win::CEAScintillaCtrl& area = windows_->Text();
    if (area.Handle() != nullptr && !windows_->heldText.empty()) {
        PutText(area, L"");
    }
    windows_->heldText.clear();
    if (area.IsMarkedCurrent()) {
        area.SetMarkedCurrent(false);
        if (windows_->Label() != nullptr) {
            SendMessageW(windows_->Label(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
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
        // Its windows are made when it comes into view.
        row = std::make_shared<CDataItem>();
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
        row->Reset(font_);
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
    // While a layout is pending the rows' places are not known yet; the layout scrolls the
    // current row to the top.
    if (first != nullptr && options_.connect && !LayoutPending()) {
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
    // Tab and Shift+Tab go on to the rows before and after: they get their windows now.
    std::size_t index = rows_.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const win::CEAScintillaCtrl* text = rows_[i]->Text();
        if (text != nullptr && text->Handle() == container) {
            index = i;
            break;
        }
    }
    if (index < rows_.size() && !LayoutPending()) {
        bool moved = false;
        for (const int step : {-1, 1}) {
            std::size_t next = index;
            do {
                next += static_cast<std::size_t>(step);
            } while (next < rows_.size() && !rows_[next]->shown);
            if (next < rows_.size() && !rows_[next]->HasWindows()) {
                const int height = rows_[next]->height;
                GiveWindows(next);
                moved = MeasureRow(*rows_[next]) != height || moved;
            }
        }
        if (moved) {
            SetContentSize(width_, StackRows());
            UpdateScrollBars();
        }
        PlaceRows(true);
    }
    if (!options_.connect || busy_) {
        return;
    }
    busy_ = true;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        const win::CEAScintillaCtrl* text = row->Text();
        if (text != nullptr && text->Handle() == container && row->shown) {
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
    if (!rows_.empty()) {
        // The list's own device context: the labels are its children, with its font.
        const HDC dc = GetDC(window_.Get());
        if (dc != nullptr) {
            // Measured in bold, so that the current row's title fits as well.
            const HGDIOBJ old = SelectObject(dc, boldFont_ ? boldFont_.Get() : font_);
            const std::wstring text = longestTitle_ + L": ";
            SIZE size{};
            if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) {
                width = size.cx + 2;
            }
            SelectObject(dc, old);
            ReleaseDC(window_.Get(), dc);
        }
    }
    return width > 0 ? width : Scale(kNoLabelWidth);
}

int CDataListWnd::TextAreaWidth() const {
    return std::max(0, width_ - Scale(CDataItem::kRightMargin) - labelWidth_ - 1);
}

// What a row shows: its formula when formulas are shown first and it has one, else its value when
// that is a string; another kind of value leaves the text as it was.
void CDataListWnd::ChooseText(CDataItem& row) const {
    if (options_.defaultShowFormula && !row.formula.empty()) {
        row.showsFormula = true;
        row.text = row.formula;
        return;
    }
    row.showsFormula = false;
    if (row.value.Get().vt == VT_BSTR) {
        const BSTR b = row.value.Get().bstrVal;
        row.text.assign(b != nullptr ? b : L"", b != nullptr ? SysStringLen(b) : 0);
    }
}

void CDataListWnd::FillWindows(CDataItem& row) {
    if (row.windows_ == nullptr) {
        return;
    }
    CRowWindows& windows = *row.windows_;
    if (windows.Label() != nullptr) {
        std::wstring label = row.title + L": ";
        if (label != windows.labelText) {
            SetWindowTextW(windows.Label(), label.c_str());
            windows.labelText = std::move(label);
        }
    }
    win::CEAScintillaCtrl& text = windows.Text();
    if (text.Handle() == nullptr) {
        return;
    }
    if (row.text != windows.heldText) {
        PutText(text, row.text);
        windows.heldText = row.text;
    }
    if (text.GetWrap() != options_.wrap) {
        text.SetWrap(options_.wrap);
    }
}

// The row's height at the list's width: by its own text area when it has one, else by the line
// count (or, wrapped, by a hidden text area measuring for every row), at most the list's height.
int CDataListWnd::MeasureRow(CDataItem& row) {
    const int textWidth = TextAreaWidth();
    int rowHeight = 0;
    if (row.windows_ == nullptr) {
        rowHeight = ComputedHeight(row.text, textWidth);
    } else if (row.Label() == nullptr || row.Text()->Handle() == nullptr) {
        rowHeight = 0;  // its windows could not be made
    } else if (const win::CEAScintillaCtrl& text = *row.Text(); !text.HasEditor()) {
        // Without the editing component the titles still show, one text line high.
        rowHeight = TextLineHeight() + 4;
    } else if (options_.wrap) {
        // Wrapped lines are counted at the final width, without a vertical scroll bar.
        RECT rect{};
        GetWindowRect(text.Handle(), &rect);
        if (rect.right - rect.left != textWidth || rect.bottom - rect.top != kMeasureHeight) {
            SetWindowPos(text.Handle(), nullptr, 0, 0, textWidth, kMeasureHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        rowHeight = text.ContentHeight();
    } else {
        rowHeight = UnwrappedHeight(text, textWidth);
    }
    row.height = std::max(std::min(rowHeight, height_), 0);
    return row.height;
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

// The height a new text area would measure for text: lines times the line height as above, or
// wrapped, what the hidden text area measures with the text at that width.
int CDataListWnd::ComputedHeight(const std::wstring& text, int width) {
    win::CEAScintillaCtrl* measurer = Measurer();
    if (measurer == nullptr || !measurer->HasEditor()) {
        return TextLineHeight() + 4;
    }
    const win::CScintillaCtrl& editor = measurer->Editor();
    if (!options_.wrap) {
        const auto lineHeight = static_cast<int>(editor.Call(SCI_TEXTHEIGHT, 0));
        int result = lineHeight * LineCount(text) + 4;
        // A new text area's scroll width is the small one it starts with.
        if (editor.Call(SCI_GETSCROLLWIDTH) >= width - 2) {
            result += GetSystemMetrics(SM_CYHSCROLL);
        }
        return result;
    }
    if (!measurer->GetWrap()) {
        measurer->SetWrap(true);
    }
    RECT rect{};
    GetWindowRect(measurer->Handle(), &rect);
    if (rect.right - rect.left != width || rect.bottom - rect.top != kMeasureHeight) {
        SetWindowPos(measurer->Handle(), nullptr, 0, 0, width, kMeasureHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    PutText(*measurer, text);
    return measurer->ContentHeight();
}

win::CEAScintillaCtrl* CDataListWnd::Measurer() {
    if (measurer_ == nullptr) {
        measurer_ = std::make_unique<win::CEAScintillaCtrl>();
        if (measurer_->Create(window_.Get(), RECT{0, 0, 0, 0})) {
            ConfigureTextArea(*measurer_, false);
        }
    }
    return measurer_->Handle() != nullptr ? measurer_.get() : nullptr;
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
    row.current = current;
    ShowMark(row);
}

// The row's windows show whether it is current: title red (WM_CTLCOLORSTATIC) and bold, red
// frame.
void CDataListWnd::ShowMark(CDataItem& row) {
    if (row.windows_ == nullptr) {
        return;
    }
    win::CEAScintillaCtrl& text = row.windows_->Text();
    if (text.IsMarkedCurrent() == row.current) {
        return;
    }
    text.SetMarkedCurrent(row.current);
    if (row.Label() != nullptr) {
        SendMessageW(row.Label(), WM_SETFONT,
                     reinterpret_cast<WPARAM>(row.current && boldFont_ ? boldFont_.Get() : font_),
                     FALSE);
        InvalidateRect(row.Label(), nullptr, TRUE);
    }
    if (text.Handle() != nullptr) {
        InvalidateRect(text.Handle(), nullptr, FALSE);
    }
}

// Places every row below the one before it, a gap apart; gives the content height.
int CDataListWnd::StackRows() {
    const int gap = Scale(kRowGap);
    int y = 0;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        row->top = y;
        y += row->height + gap;
    }
    return y;
}

// The row gets windows: those of a cleared row when one has them (the newest in the pool: the
// oldest go back to their places at the next refill), else new ones. They take its place in the
// tab order, after the windows of the nearest row above.
void CDataListWnd::GiveWindows(std::size_t index) {
    CDataItem& row = *rows_[index];
    if (row.windows_ != nullptr) {
        return;
    }
    for (auto pooled = pool_.rbegin(); pooled != pool_.rend(); ++pooled) {
        if ((*pooled)->windows_ != nullptr) {
            row.windows_ = std::move((*pooled)->windows_);
            break;
        }
    }
    if (row.windows_ == nullptr) {
        // Made in place and shown (a window operation each, where moving and showing them
        // afterwards would be four).
        const int left = -horizontal_.Position();
        const int top = row.top - vertical_.Position();
        CRowWindows::Place place;
        place.label = RECT{left + 1, top, left + 1 + labelWidth_, top + row.height};
        place.text = RECT{left + labelWidth_ + 1, top, left + labelWidth_ + 1 + TextAreaWidth(),
                          top + row.height};
        place.labelText = row.title + L": ";
        place.show = row.shown;
        row.windows_ = std::make_unique<CRowWindows>(window_.Get(), font_, place);
    }
    CRowWindows& windows = *row.windows_;
    if (windows.Label() != nullptr) {
        SetWindowLongPtrW(windows.Label(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&row));
    }
    HWND after = HWND_TOP;
    for (std::size_t above = index; above-- > 0;) {
        if (const CDataItem& other = *rows_[above]; other.windows_ != nullptr) {
            after = other.Text()->Handle() != nullptr ? other.Text()->Handle() : other.Label();
            break;
        }
    }
    for (const HWND child : {windows.Label(), windows.Text().Handle()}) {
        if (child == nullptr || after == nullptr) {
            continue;
        }
        const HWND previous = GetWindow(child, GW_HWNDPREV);
        if (after == HWND_TOP ? previous != nullptr : previous != after) {
            SetWindowPos(child, after, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        after = child;
    }
    ShowMark(row);
    FillWindows(row);
}

// Shown rows in or near the visible part get their windows and are measured by them; should a
// height change, the rows below move. With top, that row is kept at the top.
void CDataListWnd::BringRowsIntoView(const CDataItem* top) {
    for (int round = 0; round < 3; ++round) {
        if (top != nullptr) {
            vertical_.ScrollBy(top->top - vertical_.Position());
        }
        if (LayoutPending()) {
            return;  // the places are not known yet; the layout brings the rows in
        }
        const int margin = Scale(kViewMargin);
        const int from = vertical_.Position() - margin;
        const int to = vertical_.Position() + vertical_.Page() + margin;
        bool moved = false;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            CDataItem& row = *rows_[i];
            if (row.top > to) {
                break;
            }
            if (!row.shown || row.windows_ != nullptr || row.top + row.height < from) {
                continue;
            }
            const int height = row.height;
            GiveWindows(i);
            moved = MeasureRow(row) != height || moved;
        }
        if (!moved) {
            return;
        }
        SetContentSize(width_, StackRows());
    }
}

// Every row's windows go to its place in the content, shown when the row is, marked when current.
void CDataListWnd::PlaceRows(bool repaint) {
    const HWND list = window_.Get();
    const int left = -horizontal_.Position();
    const int textWidth = TextAreaWidth();
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        if (row->windows_ == nullptr) {
            continue;
        }
        const int top = row->top - vertical_.Position();
        const HWND label = row->Label();
        win::CEAScintillaCtrl& text = *row->Text();
        if (text.Handle() != nullptr) {
            MoveIfChanged(text.Handle(), list, left + labelWidth_ + 1, top, textWidth, row->height,
                          repaint);
            ShowIfChanged(text.Handle(), row->shown && text.HasEditor());
        }
        if (label != nullptr) {
            MoveIfChanged(label, list, left + 1, top, labelWidth_, row->height, repaint);
            ShowIfChanged(label, row->shown);
        }
        ShowMark(*row);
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
    width_ = client.right;
    height_ = client.bottom;
    labelWidth_ = MeasureLabelWidth();
    const CDataItem* currentRow = nullptr;
    for (const std::shared_ptr<CDataItem>& row : rows_) {
        // The text is put in first, then the row measured: a row is sized by its new text.
        ChooseText(*row);
        FillWindows(*row);
        MeasureRow(*row);
        row->current = !currentKey_.empty() && row->key == currentKey_;
        if (row->current && currentRow == nullptr) {
            currentRow = row.get();
        }
    }
    SetContentSize(width_, StackRows());
    BringRowsIntoView(currentRow != nullptr && options_.connect ? currentRow : nullptr);
    PlaceRows(false);
    for (const std::shared_ptr<CDataItem>& row : pool_) {
        if (row->windows_ != nullptr) {
            for (const HWND child : {row->Label(), row->Text()->Handle()}) {
                if (child != nullptr) {
                    ShowIfChanged(child, false);
                }
            }
        }
    }
    UpdateScrollBars();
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
    ScrollBy(0, row.top - vertical_.Position());
}

void CDataListWnd::ScrollVertically(int position) {
    ScrollBy(0, position - vertical_.Position());
}

// The rows' windows move with the content, window by window rather than by scrolling the list's
// pixels (which does nothing while the list is hidden for a layout); rows coming into view get
// their windows.
void CDataListWnd::ScrollBy(int dx, int dy) {
    const int movedX = dx != 0 ? horizontal_.ScrollBy(dx) : 0;
    const int movedY = dy != 0 ? vertical_.ScrollBy(dy) : 0;
    if ((movedX != 0 || movedY != 0) && window_) {
        BringRowsIntoView(nullptr);
        PlaceRows(true);
        InvalidateRect(window_.Get(), nullptr, TRUE);
    }
    UpdateScrollBars();
}

void CDataListWnd::SetContentSize(int width, int height) {
    horizontal_.SetExtent(width);
    vertical_.SetExtent(height);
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
    horizontal_.SetPage(width);
    vertical_.SetPage(height);
    // The layout puts the rows at the scaled position.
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
