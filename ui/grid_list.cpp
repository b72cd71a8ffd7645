/*
 * Implements a report-mode list view helper and the stored column layout it reads and writes.
 * Layouts travel as comma-separated integer text: CViewConfigSection turns them into ColumnLayout
 * values under two keys per profile in CSettingsStore, while CGridListCtrlEx converts widths
 * between 96-DPI units and the window's pixels when capturing or applying a layout.
 * CGridListCtrlEx keeps its column definitions in columns_, which the notification handler,
 * editing and layout code index by subitem, so columns are added through AddColumn after Attach.
 * In-place editing shares editor_, editRow_, editColumn_ and ending_ between BeginEdit, EndEdit
 * and the editor's subclass procedure.
 */
#include "ui/grid_list.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "gridmate/core/settings/settings_store.h"
#include "ui/dpi.h"

namespace gridmate::ui {
namespace {

// Copies code unit by code unit; wchar_t is 16 bits on Windows, so text converts both ways
// unchanged.
std::u16string U16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

constexpr UINT_PTR kEditorSubclass = 0x6C69;  // the in-place edit box's subclass id
// Indices into the header image list, matching the order in which SetHeaderImage adds the
// unchecked and then the checked picture.
constexpr int kHeaderUnchecked = 0;
constexpr int kHeaderChecked = 1;

// A check box drawn as the frame control of the system, size x size, into an image list entry.
void AddCheckImage(HIMAGELIST images, int size, bool checked) {
    // The memory context and bitmap are made compatible with the screen; when either cannot be
    // made, no image is added.
    ClientDc screen(nullptr);
    UniqueMemoryDc dc(CreateCompatibleDC(screen.Get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), size, size));
    if (!dc || !bitmap) {
        return;
    }
    const HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
    RECT all{0, 0, size, size};
    FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_WINDOW));
    // Example: size 16 gives box 12 at offset 2, so frame {2,2,14,14}; the box never gets smaller
    // than 9 pixels.
    const int box = std::max(9, size - 4);
    RECT frame{(size - box) / 2, (size - box) / 2, (size - box) / 2 + box, (size - box) / 2 + box};
    DrawFrameControl(dc.Get(), &frame, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
    // The old bitmap goes back into the context before the new one is handed to the image list.
    SelectObject(dc.Get(), old);
    ImageList_Add(images, bitmap.Get(), nullptr);
}

}  // namespace

std::wstring FormatIntegerList(const std::vector<int>& values) {
    // Commas go only between values, so an empty vector gives an empty string and a single value
    // gives no comma.
    std::wstring text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += L',';
        }
        text += std::to_wstring(values[i]);
    }
    return text;
}

std::optional<std::vector<int>> ParseIntegerList(std::wstring_view text) {
    std::vector<int> values;
    // Empty text is a valid empty list, not a failure; only a layout of zero columns can then
    // load.
    if (text.empty()) {
        return values;
    }
    std::size_t start = 0;
    // Each pass takes the text up to the next comma or the end, and start passes text.size() only
    // after the last piece. "1,,2" fails on the empty middle piece and "1," on the empty piece
    // after the trailing comma.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(L',', start), text.size());
        const std::wstring_view piece = text.substr(start, comma - start);
        // At most six digits and no sign, so stoi never overflows an int nor meets a character it
        // rejects.
        if (piece.empty() || piece.size() > 6 ||
            !std::all_of(piece.begin(), piece.end(),
                         [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            return std::nullopt;
        }
        values.push_back(std::stoi(std::wstring(piece)));
        start = comma + 1;
    }
    return values;
}

std::optional<ColumnLayout> CViewConfigSection::Load(std::wstring_view profile,
                                                     std::size_t columns) const {
    const CSettingsStore& store = CSettingsStore::Instance();
    // Keys are the section, a backslash and the profile, with _Widths or _Order appended; a
    // missing key reads as empty text.
    const std::u16string base = U16(section_) + u"\\" + U16(profile);
    const std::optional<std::vector<int>> widths =
        ParseIntegerList(Wide(store.GetString(base + u"_Widths", u"")));
    const std::optional<std::vector<int>> order =
        ParseIntegerList(Wide(store.GetString(base + u"_Order", u"")));
    // Both lists must parse and hold one entry per column.
    if (!widths || !order || widths->size() != columns || order->size() != columns) {
        return std::nullopt;
    }
    // The order must name every column once.
    std::vector<int> sorted = *order;
    // Sorted, a valid order equals 0, 1, ..., n-1: {2,0,1} passes, {0,0,2} fails at index 1 and
    // {0,1,3} at index 2.
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<int>(i)) {
            return std::nullopt;
        }
    }
    return ColumnLayout{*widths, *order};
}

void CViewConfigSection::Save(std::wstring_view profile, const ColumnLayout& layout) const {
    CSettingsStore& store = CSettingsStore::Instance();
    // Written without checks; Load is where a malformed or mismatched layout is rejected.
    const std::u16string base = U16(section_) + u"\\" + U16(profile);
    store.SetString(base + u"_Widths", U16(FormatIntegerList(layout.widths)));
    store.SetString(base + u"_Order", U16(FormatIntegerList(layout.order)));
}

CGridListCtrlEx::~CGridListCtrlEx() {
    // Only the subclass is removed; the box, a child of the list, is not destroyed here.
    if (editor_ != nullptr) {
        RemoveWindowSubclass(editor_, &EditorProc, kEditorSubclass);
    }
}

void CGridListCtrlEx::Attach(HWND listView, Options options) {
    // Only records the handle and options and sets the extended styles; columns come afterwards
    // through AddColumn.
    list_ = listView;
    options_ = options;
    DWORD styles = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER |
                   LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES;
    if (options.checkBoxes) {
        styles |= LVS_EX_CHECKBOXES;
    }
    ListView_SetExtendedListViewStyle(list_, styles);
}

int CGridListCtrlEx::Scale(int pixels) const {
    // Turns 96-DPI pixels into the list's current DPI: at 144 DPI, 60 becomes 90.
    return ScaleForDpi(pixels, WindowDpi(list_));
}

void CGridListCtrlEx::AddColumn(Column column) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    c.fmt = column.format;
    c.pszText = column.title.data();
    c.cx = Scale(column.width);
    // The subitem index is the count before this column is stored, so columns_ lines up with the
    // list's subitems.
    c.iSubItem = static_cast<int>(columns_.size());
    // Sent before the move below, while column.title still holds the text pszText points at.
    SendMessageW(list_, LVM_INSERTCOLUMNW, columns_.size(), reinterpret_cast<LPARAM>(&c));
    columns_.push_back(std::move(column));
    // The header image goes on once the first column exists, since it sits on header item 0.
    if (columns_.size() == 1 && options_.headerCheckBox) {
        SetHeaderImage();
    }
}

void CGridListCtrlEx::SetHeaderImage() {
    const HWND header = ListView_GetHeader(list_);
    if (header == nullptr) {
        return;
    }
    // Made once: index 0 unchecked, index 1 checked, each the size of a small icon.
    if (!headerImages_) {
        const int size = GetSystemMetrics(SM_CXSMICON);
        headerImages_.Reset(ImageList_Create(size, size, ILC_COLOR32, 2, 0));
        AddCheckImage(headerImages_.Get(), size, false);
        AddCheckImage(headerImages_.Get(), size, true);
        Header_SetImageList(header, headerImages_.Get());
    }
    // Only the format and image of header item 0 change; its text and width stay.
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt = HDF_IMAGE | HDF_LEFT;
    item.iImage = headerChecked_ ? kHeaderChecked : kHeaderUnchecked;
    Header_SetItem(header, 0, &item);
}

void CGridListCtrlEx::UpdateHeaderCheck() {
    if (!options_.headerCheckBox) {
        return;
    }
    // An empty list leaves all true, so its header shows checked.
    bool all = true;
    const int rows = RowCount();
    for (int row = 0; row < rows && all; ++row) {
        all = Checked(row);
    }
    // The header is updated only on a change, or the first time, while no image list exists yet.
    if (all != headerChecked_ || !headerImages_) {
        headerChecked_ = all;
        SetHeaderImage();
    }
}

ColumnLayout CGridListCtrlEx::CurrentLayout() const {
    ColumnLayout layout;
    // Widths are stored at 96 DPI: at 144 DPI a column 90 pixels wide is saved as MulDiv(90, 96,
    // 144) = 60.
    const UINT dpi = WindowDpi(list_);
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        layout.widths.push_back(MulDiv(ListView_GetColumnWidth(list_, i),
                                       static_cast<int>(kDefaultDpi), static_cast<int>(dpi)));
    }
    layout.order.resize(static_cast<std::size_t>(count));
    // If the list cannot report its order, the identity order 0..n-1 is stored instead.
    if (count > 0 && !ListView_GetColumnOrderArray(list_, count, layout.order.data())) {
        for (int i = 0; i < count; ++i) {
            layout.order[static_cast<std::size_t>(i)] = i;
        }
    }
    return layout;
}

void CGridListCtrlEx::ApplyLayout(const ColumnLayout& layout) {
    const int count = ColumnCount();
    // A layout for another number of columns is ignored whole.
    if (static_cast<int>(layout.widths.size()) != count ||
        static_cast<int>(layout.order.size()) != count) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const Column& column = columns_[static_cast<std::size_t>(i)];
        // Fixed-width columns always take their defined width, whatever was saved.
        const int width =
            column.fixedWidth ? column.width : layout.widths[static_cast<std::size_t>(i)];
        ListView_SetColumnWidth(list_, i, Scale(width));
    }
    std::vector<int> order = layout.order;
    if (options_.checkBoxes && !order.empty() && order.front() != 0) {
        // The check boxes live in the first column, which stays in front.
        if (const auto first = std::find(order.begin(), order.end(), 0); first != order.end()) {
            std::rotate(order.begin(), first, first + 1);
        }
    }
    ListView_SetColumnOrderArray(list_, count, order.data());
}

bool CGridListCtrlEx::LoadLayout(std::wstring section) {
    // Replaces any earlier config; the section is kept so that SaveLayout can write to it later.
    config_.emplace(std::move(section));
    ColumnLayout defined;
    for (int i = 0; i < ColumnCount(); ++i) {
        defined.widths.push_back(columns_[static_cast<std::size_t>(i)].width);
        defined.order.push_back(i);
    }
    // The definition is written as Default on every load, before Special is read.
    config_->Save(CViewConfigSection::kDefaultProfile, defined);
    // A Special layout that is missing or fails Load's checks leaves the columns as defined, and
    // false is returned.
    if (const std::optional<ColumnLayout> saved =
            config_->Load(CViewConfigSection::kSpecialProfile, columns_.size())) {
        ApplyLayout(*saved);
        return true;
    }
    return false;
}

void CGridListCtrlEx::FillWidth(const std::vector<int>& columns) {
    if (list_ == nullptr || columns.empty()) {
        return;
    }
    RECT client{};
    GetClientRect(list_, &client);
    int used = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        used += ListView_GetColumnWidth(list_, i);
    }
    // Room for a vertical scroll bar, so that none is needed across.
    const int spare = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL) - used;
    if (spare <= 0) {
        return;
    }
    // Out-of-range indices are skipped but still counted in the divisor, so their share stays
    // unused.
    const int share = spare / static_cast<int>(columns.size());
    for (int column : columns) {
        if (column >= 0 && column < ColumnCount()) {
            ListView_SetColumnWidth(list_, column, ListView_GetColumnWidth(list_, column) + share);
        }
    }
}

void CGridListCtrlEx::SaveLayout() const {
    // Nothing is saved before LoadLayout has set config_, or once the list window is gone.
    if (config_ && list_ != nullptr && IsWindow(list_)) {
        config_->Save(CViewConfigSection::kSpecialProfile, CurrentLayout());
    }
}

int CGridListCtrlEx::InsertRow(int index, const std::vector<std::wstring>& texts) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    // The item is made with the first text only and the other columns follow through SetText; the
    // copy gives LVITEMW a writable pointer.
    std::wstring first = texts.empty() ? std::wstring() : texts[0];
    item.pszText = first.data();
    const auto row =
        static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A negative index means the insert failed, and no column text is set.
    if (row < 0) {
        return row;
    }
    for (std::size_t column = 1; column < texts.size(); ++column) {
        SetText(row, static_cast<int>(column), texts[column]);
    }
    return row;
}

void CGridListCtrlEx::DeleteRow(int row) {
    // An open editor is closed without keeping its text before its row can move or vanish.
    if (IsEditing()) {
        EndEdit(false);
    }
    ListView_DeleteItem(list_, row);
}

void CGridListCtrlEx::DeleteAllRows() {
    if (IsEditing()) {
        EndEdit(false);
    }
    ListView_DeleteAllItems(list_);
}

int CGridListCtrlEx::RowCount() const {
    return ListView_GetItemCount(list_);
}

std::wstring CGridListCtrlEx::Text(int row, int column) const {
    // Starts at 512 characters and grows fourfold while the copied text fills the buffer: a
    // 600-character cell first returns 511, 511 + 1 is not below 512, so the buffer becomes 2048
    // and the next call returns 600.
    std::vector<wchar_t> buffer(512);
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const auto length = static_cast<std::size_t>(SendMessageW(
            list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // Buffers run 512, 2048, 8192, 32768, then 131072, where growth stops whatever the length.
        if (length + 1 < buffer.size() || buffer.size() >= 65536) {
            return std::wstring(buffer.data(), std::min(length, buffer.size()));
        }
        buffer.resize(buffer.size() * 4);
    }
}

void CGridListCtrlEx::SetText(int row, int column, std::wstring_view text) {
    // Copied so the text is null-terminated and writable for LVITEMW.
    std::wstring copy(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

bool CGridListCtrlEx::Checked(int row) const {
    return ListView_GetCheckState(list_, row) != FALSE;
}

void CGridListCtrlEx::SetChecked(int row, bool checked) {
    ListView_SetCheckState(list_, row, checked ? TRUE : FALSE);
}

std::vector<int> CGridListCtrlEx::CheckedRows() const {
    std::vector<int> rows;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        if (Checked(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<int> CGridListCtrlEx::SelectedRows() const {
    std::vector<int> rows;
    int row = -1;
    // Starting from -1 searches from the first row; each call resumes after the row found last.
    while ((row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) >= 0) {
        rows.push_back(row);
    }
    return rows;
}

void CGridListCtrlEx::SelectOnly(int row) {
    // Item -1 clears selection and focus from every row at once.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_, row, FALSE);
    }
}

bool CGridListCtrlEx::BeginEdit(int row, int column) {
    // Rows or columns out of range, and columns not marked editable, are refused.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount() ||
        !columns_[static_cast<std::size_t>(column)].editable) {
        return false;
    }
    // A box already open is closed and kept first, so only one editor exists at a time.
    if (IsEditing()) {
        EndEdit(true);
    }
    ListView_EnsureVisible(list_, row, FALSE);
    RECT cell{};
    if (!ListView_GetSubItemRect(list_, row, column, LVIR_BOUNDS, &cell)) {
        return false;
    }
    // For column 0 the bounds are cut to that column's own width.
    if (column == 0) {
        cell.right = cell.left + ListView_GetColumnWidth(list_, 0);
    }
    // The box is a child of the list placed over the cell and starts with the cell's text.
    editor_ = CreateWindowExW(0, WC_EDITW, Text(row, column).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                              cell.top, cell.right - cell.left, cell.bottom - cell.top, list_,
                              nullptr, nullptr, nullptr);
    if (editor_ == nullptr) {
        return false;
    }
    // Row and column are recorded before the subclass is set, so any message reaching EditorProc
    // finds them.
    editRow_ = row;
    editColumn_ = column;
    SendMessageW(editor_, WM_SETFONT, SendMessageW(list_, WM_GETFONT, 0, 0), TRUE);
    SetWindowSubclass(editor_, &EditorProc, kEditorSubclass, reinterpret_cast<DWORD_PTR>(this));
    // All text is selected, so typing replaces it.
    SendMessageW(editor_, EM_SETSEL, 0, -1);
    SetFocus(editor_);
    return true;
}

void CGridListCtrlEx::EndEdit(bool keep) {
    // ending_ makes a nested call return at once while the box is being torn down.
    if (editor_ == nullptr || ending_) {
        return;
    }
    ending_ = true;
    // The text is read and the state cleared before the window goes, so IsEditing is already false
    // during DestroyWindow.
    const HWND editor = editor_;
    std::wstring text;
    const int length = GetWindowTextLengthW(editor);
    text.resize(static_cast<std::size_t>(length) + 1);
    GetWindowTextW(editor, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    const int row = editRow_;
    const int column = editColumn_;
    editor_ = nullptr;
    editRow_ = editColumn_ = -1;
    // The subclass is removed first, so the focus loss sent while the box is destroyed does not
    // reach EditorProc.
    RemoveWindowSubclass(editor, &EditorProc, kEditorSubclass);
    // The focus test must come before DestroyWindow; focus then returns to the list only if the
    // box held it.
    const bool hadFocus = GetFocus() == editor;
    DestroyWindow(editor);
    if (hadFocus) {
        SetFocus(list_);
    }
    ending_ = false;
    // The cell changes and onEdited runs only when keeping, when the row still exists and when the
    // text differs; ending_ is already reset, so the callback may open another edit.
    if (keep && row < RowCount() && text != Text(row, column)) {
        SetText(row, column, text);
        if (onEdited) {
            onEdited(row, column, text);
        }
    }
}

LRESULT CALLBACK CGridListCtrlEx::EditorProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR /*id*/, DWORD_PTR data) {
    // data is the CGridListCtrlEx that BeginEdit gave to SetWindowSubclass.
    auto* self = reinterpret_cast<CGridListCtrlEx*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // Enter and Esc belong to the box while it is open, not to the dialog.
            return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wParam, lParam);
        case WM_KEYDOWN:
            // Enter keeps the text and Esc drops it; Tab keeps it too, without moving to another
            // cell.
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                self->EndEdit(wParam == VK_RETURN);
                return 0;
            }
            if (wParam == VK_TAB) {
                self->EndEdit(true);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) {
                return 0;  // no beep
            }
            break;
        // Losing the focus to anything else keeps the text.
        case WM_KILLFOCUS:
            self->EndEdit(true);
            return 0;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

std::optional<LRESULT> CGridListCtrlEx::OnNotify(const NMHDR& header) {
    // Before Attach there is nothing to handle.
    if (list_ == nullptr) {
        return std::nullopt;
    }
    const HWND headerWindow = ListView_GetHeader(list_);
    // Header notifications come from the header window, not the list, so they are matched first.
    if (header.hwndFrom == headerWindow && headerWindow != nullptr) {
        const auto& item = reinterpret_cast<const NMHEADERW&>(header);
        switch (header.code) {
            // Both ANSI and wide codes are covered; returning TRUE refuses the drag or the
            // double-click auto-size of a fixed-width column.
            case HDN_BEGINTRACKW:
            case HDN_BEGINTRACKA:
            case HDN_DIVIDERDBLCLICKW:
            case HDN_DIVIDERDBLCLICKA:
                if (item.iItem >= 0 && item.iItem < ColumnCount() &&
                    columns_[static_cast<std::size_t>(item.iItem)].fixedWidth) {
                    return TRUE;  // the column keeps its width
                }
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }
    // Notifications from other controls are left to the dialog.
    if (header.hwndFrom != list_) {
        return std::nullopt;
    }
    switch (header.code) {
        case LVN_COLUMNCLICK: {
            const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
            // A click on the first column's header sets every row to the opposite of the header's
            // state, then recomputes the header from the rows.
            if (options_.headerCheckBox && click.iSubItem == 0) {
                const bool check = !headerChecked_;
                const int rows = RowCount();
                for (int row = 0; row < rows; ++row) {
                    SetChecked(row, check);
                }
                UpdateHeaderCheck();
                if (onHeaderCheck) {
                    onHeaderCheck(check);
                }
                return 0;
            }
            return std::nullopt;
        }
        case NM_DBLCLK: {
            // The double-click point is hit-tested to a cell; BeginEdit refuses cells that are not
            // editable, and 0 is returned either way.
            const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
            LVHITTESTINFO hit{};
            hit.pt = activate.ptAction;
            if (ListView_SubItemHitTest(list_, &hit) >= 0 && hit.iItem >= 0) {
                BeginEdit(hit.iItem, hit.iSubItem);
            }
            return 0;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            if (key.wVKey == VK_F2) {
                // With no focused row, row is -1 and BeginEdit refuses; only the first editable
                // column is tried.
                const int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
                for (int column = 0; column < ColumnCount(); ++column) {
                    if (columns_[static_cast<std::size_t>(column)].editable) {
                        BeginEdit(row, column);
                        break;
                    }
                }
                return 0;
            }
            return std::nullopt;
        }
        case LVN_BEGINSCROLL:
            // The box does not move with the rows, so it is closed and kept when scrolling starts,
            // and the notification still goes on to the dialog.
            if (IsEditing()) {
                EndEdit(true);
            }
            return std::nullopt;
        case LVN_GETINFOTIPW: {
            // Every column of the row with its title, one per line.
            auto& tip =
                const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
            std::wstring text;
            for (int column = 0; column < ColumnCount(); ++column) {
                const std::wstring& title = columns_[static_cast<std::size_t>(column)].title;
                const std::wstring value = Text(tip.iItem, column);
                // Columns with no title or an empty value are left out.
                if (title.empty() || value.empty()) {
                    continue;
                }
                if (!text.empty()) {
                    text += L"\r\n";
                }
                text += title + L": " + value;
            }
            // The text is cut to fit cchTextMax with its terminator: with cchTextMax 80, at most
            // 79 characters are copied.
            if (tip.pszText != nullptr && tip.cchTextMax > 0) {
                const std::size_t room = static_cast<std::size_t>(tip.cchTextMax) - 1;
                const std::size_t length = std::min(room, text.size());
                text.copy(tip.pszText, length);
                tip.pszText[length] = L'\0';
            }
            return 0;
        }
        case NM_CUSTOMDRAW: {
            // Without a colour callback, the list draws on its own.
            if (!cellColour) {
                return std::nullopt;
            }
            auto& draw =
                const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            switch (draw.nmcd.dwDrawStage) {
                // Asking for item and then subitem notifications is what gets a call for each
                // cell.
                case CDDS_PREPAINT:
                    return CDRF_NOTIFYITEMDRAW;
                case CDDS_ITEMPREPAINT:
                    return CDRF_NOTIFYSUBITEMDRAW;
                case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
                    const std::optional<COLORREF> colour =
                        cellColour(static_cast<int>(draw.nmcd.dwItemSpec), draw.iSubItem);
                    // Every cell gets an explicit colour, the system's window text when the
                    // callback gives none, so no cell keeps what an earlier one set.
                    draw.clrText = colour ? *colour : GetSysColor(COLOR_WINDOWTEXT);
                    return CDRF_DODEFAULT;
                }
                default:
                    return CDRF_DODEFAULT;
            }
        }
        default:
            return std::nullopt;
    }
}

}  // namespace gridmate::ui
