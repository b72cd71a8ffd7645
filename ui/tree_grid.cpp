/*
 * Keeps a tree of nodes owned through roots_ and each node's children, and flattens its expanded
 * part into rows_, which backs an owner-data list view. The list view asks for texts, images,
 * indents and tips per row through OnNotify, and these are fetched live from each node's
 * CItemInfo. Any change to expansion ends in Rebuild, which refills rows_ and resets the item
 * count; Refresh and Collapse also put the selection back by node. The quiet_ flag stops
 * programmatic selection changes from being recorded, so that changed_ and expandChanged_ hold
 * only what the user did until the owner takes them. Create must come first, because every call
 * uses list_.
 */
#include "ui/tree_grid.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace gridmate::ui {

// Nodes are heap-allocated and owned by unique_ptr, so an Item pointer stays valid while the tree
// grows and only dies with DeleteAll.
struct CSuperGridCtrl::Node {
    std::unique_ptr<CItemInfo> info;
    // Null for roots; Collapse and Select walk these links upward.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Only nodes with children are set expanded by Expand, ExpandAll and Select; leaves stay
    // false.
    bool expanded = false;
    // Roots are 0 and each child is its parent's depth plus one; this drives the row indent.
    int depth = 0;
};

namespace {

// Tooltips are cut to at most this many characters, even when the list view's buffer is larger.
constexpr std::size_t kTipLength = 79;

// Converts a width given at 96 DPI: 200 at 144 DPI becomes 300. A DPI of 0, returned for an
// invalid window, falls back to 96, so the width is left unchanged.
int Scaled(HWND window, int pixels) {
    const UINT dpi = GetDpiForWindow(window);
    return MulDiv(pixels, static_cast<int>(dpi != 0 ? dpi : 96), 96);
}

}  // namespace

CSuperGridCtrl::CSuperGridCtrl() = default;
CSuperGridCtrl::~CSuperGridCtrl() = default;

// LVS_OWNERDATA makes the list virtual, so it stores no rows of its own and asks for everything
// through LVN_GETDISPINFOW. On failure list_ stays null, which Selected and OnNotify check for.
HWND CSuperGridCtrl::Create(HWND parent, const RECT& rect, int id) {
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                            nullptr);
    if (list_ == nullptr) {
        return nullptr;
    }
    SendMessageW(list_, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
    ListView_SetExtendedListViewStyle(
        list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    return list_;
}

void CSuperGridCtrl::AddColumn(std::wstring_view title, int width) {
    // The view is copied because pszText needs a writable, null-terminated buffer, which a
    // string_view need not provide.
    std::wstring text(title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text.data();
    column.cx = Scaled(list_, width);
    // Inserting at the current header count appends the column after the existing ones.
    const int count = Header_GetItemCount(ListView_GetHeader(list_));
    SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(count),
                 reinterpret_cast<LPARAM>(&column));
}

void CSuperGridCtrl::SetImageList(HIMAGELIST images) {
    ListView_SetImageList(list_, images, LVSIL_SMALL);
}

CSuperGridCtrl::Item CSuperGridCtrl::AddRoot(std::unique_ptr<CItemInfo> info) {
    auto node = std::make_unique<Node>();
    node->info = std::move(info);
    roots_.push_back(std::move(node));
    return roots_.back().get();
}

// A null parent makes a root. The parent's expanded flag is left as it is, so the new child is
// shown only once the parent is expanded and the grid refreshed.
CSuperGridCtrl::Item CSuperGridCtrl::AddChild(Item parent, std::unique_ptr<CItemInfo> info) {
    if (parent == nullptr) {
        return AddRoot(std::move(info));
    }
    auto node = std::make_unique<Node>();
    node->info = std::move(info);
    node->parent = parent;
    node->depth = parent->depth + 1;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

// rows_ and the item count are emptied before the nodes are freed, so the list view is never asked
// about a freed node. changed_ is dropped so that no deleted row is handed out.
void CSuperGridCtrl::DeleteAll() {
    quiet_ = true;
    rows_.clear();
    ListView_SetItemCountEx(list_, 0, 0);
    roots_.clear();
    changed_.reset();
    quiet_ = false;
}

// The selection is remembered as a node, not a row number, because rows shift. If the node is no
// longer shown, RowOf gives -1 and the selection is cleared without being reported.
void CSuperGridCtrl::Refresh() {
    const Item selected = Selected();
    Rebuild();
    SelectRow(RowOf(selected), false);
}

// Preorder walk that descends only into expanded nodes. With root A expanded over B and C,
// followed by root D, the rows are A, B, C, D; a child of B is left out unless B is expanded too.
void CSuperGridCtrl::Rebuild() {
    rows_.clear();
    const auto walk = [&](const std::vector<std::unique_ptr<Node>>& nodes,
                          const auto& self) -> void {
        for (const auto& node : nodes) {
            rows_.push_back(node.get());
            if (node->expanded) {
                self(node->children, self);
            }
        }
    };
    walk(roots_, walk);
    quiet_ = true;
    // NOSCROLL keeps the scroll position, and quiet_ hides any selection notifications the count
    // change causes.
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    quiet_ = false;
    // The rows are repainted even when the count is unchanged, since their contents may differ.
    InvalidateRect(list_, nullptr, FALSE);
}

CItemInfo* CSuperGridCtrl::Info(Item item) const {
    return item != nullptr ? item->info.get() : nullptr;
}
CSuperGridCtrl::Item CSuperGridCtrl::Parent(Item item) const {
    return item != nullptr ? item->parent : nullptr;
}
bool CSuperGridCtrl::HasChildren(Item item) const {
    return item != nullptr && !item->children.empty();
}
bool CSuperGridCtrl::IsExpanded(Item item) const {
    return item != nullptr && item->expanded;
}

void CSuperGridCtrl::Expand(Item item) {
    if (item == nullptr || item->children.empty() || item->expanded) {
        return;
    }
    item->expanded = true;
    Refresh();
}

void CSuperGridCtrl::Collapse(Item item) {
    if (item == nullptr || !item->expanded) {
        return;
    }
    item->expanded = false;
    // A selected row inside the collapsed one hands the selection to it.
    Item selected = Selected();
    for (Item up = selected; up != nullptr; up = up->parent) {
        if (up == item) {
            selected = item;
        }
    }
    Rebuild();
    SelectRow(RowOf(selected), false);
}

void CSuperGridCtrl::ExpandAll() {
    const auto walk = [&](const std::vector<std::unique_ptr<Node>>& nodes,
                          const auto& self) -> void {
        for (const auto& node : nodes) {
            // Leaves are set to false, so expanded holds only for nodes that have children.
            node->expanded = !node->children.empty();
            self(node->children, self);
        }
    };
    walk(roots_, walk);
    Refresh();
}

CSuperGridCtrl::Item CSuperGridCtrl::RowItem(int row) const {
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)] : nullptr;
}

// Linear search over the shown rows; a null item or a row hidden under a collapsed ancestor gives
// -1.
int CSuperGridCtrl::RowOf(Item item) const {
    const auto it = std::find(rows_.begin(), rows_.end(), item);
    return item == nullptr || it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

CSuperGridCtrl::Item CSuperGridCtrl::Selected() const {
    if (list_ == nullptr) {
        return nullptr;
    }
    // With no selection the list view returns -1, and RowItem maps that to null.
    return RowItem(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

void CSuperGridCtrl::Select(Item item) {
    bool grown = false;
    // Opens every collapsed ancestor; the rebuild is done only when one actually changed.
    for (Item up = Parent(item); up != nullptr; up = up->parent) {
        grown = grown || !up->expanded;
        up->expanded = true;
    }
    if (grown) {
        Rebuild();
    }
    // report is true so that LVN_ITEMCHANGED records the new selection in changed_, as a user
    // choice would be.
    SelectRow(RowOf(item), true);
}

void CSuperGridCtrl::SelectRow(int row, bool report) {
    // While quiet_ is set, selection notifications sent during these calls are not recorded.
    quiet_ = !report;
    // Clears selection and focus on every row first (index -1), so at most one row ends up
    // selected; a row of -1 leaves none selected.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_, row, FALSE);
    }
    quiet_ = false;
}

void CSuperGridCtrl::RedrawItem(Item item) const {
    const int row = RowOf(item);
    if (row >= 0) {
        ListView_RedrawItems(list_, row, row);
    }
}

// Rows without children are ignored. Only user actions in OnNotify call this, so setting
// expandChanged_ here marks only user expansions.
void CSuperGridCtrl::Toggle(Item item) {
    if (!HasChildren(item)) {
        return;
    }
    if (item->expanded) {
        Collapse(item);
    } else {
        Expand(item);
    }
    expandChanged_ = true;
}

// Asks for the icon rectangle of the row and returns a square of the icon's height just to its
// left, the slot made free by indenting each row one extra level. An icon at left 40, top 20,
// bottom 36 gives {24, 20, 40, 36}.
RECT CSuperGridCtrl::GlyphRect(int row) const {
    RECT icon{};
    icon.left = LVIR_ICON;
    SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon));
    const int size = icon.bottom - icon.top;
    return RECT{icon.left - size, icon.top, icon.left, icon.bottom};
}

std::optional<CSuperGridCtrl::Item> CSuperGridCtrl::TakeSelectionChange() {
    // Hands the pending change over and clears it, so each change is given only once.
    return std::exchange(changed_, std::nullopt);
}

bool CSuperGridCtrl::TakeExpandChange() {
    return std::exchange(expandChanged_, false);
}

std::optional<LRESULT> CSuperGridCtrl::OnNotify(const NMHDR& header) {
    // nullopt tells the caller the notification was not handled here, including notifications from
    // other controls.
    if (list_ == nullptr || header.hwndFrom != list_) {
        return std::nullopt;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& item =
                const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
            Item node = RowItem(item.iItem);
            if (node == nullptr) {
                return 0;
            }
            if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
                // The text is cut to the list view's buffer: with cchTextMax 260, a 300-character
                // text is copied as 259 characters plus the terminator.
                textBuffer_ = node->info->Text(item.iSubItem);
                const std::size_t n =
                    std::min(textBuffer_.size(), static_cast<std::size_t>(item.cchTextMax - 1));
                std::copy_n(textBuffer_.data(), n, item.pszText);
                item.pszText[n] = L'\0';
            }
            if ((item.mask & LVIF_IMAGE) != 0) {
                // Only the first column shows the row's image; other cells get -1.
                item.iImage = item.iSubItem == 0 ? node->info->Image() : -1;
            }
            if ((item.mask & LVIF_INDENT) != 0) {
                // A root gets indent 1, each level one more.
                item.iIndent = node->depth + 1;  // the first slot holds the expand box
            }
            return 0;
        }
        case NM_CUSTOMDRAW: {
            auto& draw =
                const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            // Item notifications are requested first, then post-paint, so the box is drawn over
            // the row after the default drawing.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
                return CDRF_NOTIFYITEMDRAW;
            }
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                return CDRF_NOTIFYPOSTPAINT;
            }
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
                const int row = static_cast<int>(draw.nmcd.dwItemSpec);
                Item node = RowItem(row);
                if (HasChildren(node)) {
                    const RECT slot = GlyphRect(row);
                    // The box is half the slot width but at least 9, forced odd so a middle pixel
                    // exists. A 16-pixel slot gives 9 and a 24-pixel slot gives 13.
                    const int box = std::max(9, static_cast<int>(slot.right - slot.left) / 2) | 1;
                    // Centres the box: in a 16-pixel slot, a box of 9 starts 3 pixels in.
                    const int left = slot.left + (slot.right - slot.left - box) / 2;
                    const int top = slot.top + (slot.bottom - slot.top - box) / 2;
                    HDC dc = draw.nmcd.hdc;
                    HPEN pen = CreatePen(PS_SOLID, 1, RGB(120, 130, 140));
                    HGDIOBJ oldPen = SelectObject(dc, pen);
                    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
                    Rectangle(dc, left, top, left + box, top + box);
                    SelectObject(dc, oldBrush);
                    HPEN mark = CreatePen(PS_SOLID, 1, RGB(40, 50, 60));
                    SelectObject(dc, mark);
                    const int middle = box / 2;
                    MoveToEx(dc, left + 2, top + middle, nullptr);
                    LineTo(dc, left + box - 2, top + middle);
                    // The horizontal stroke alone shows minus; a collapsed row adds the vertical
                    // one to make plus.
                    if (!node->expanded) {
                        MoveToEx(dc, left + middle, top + 2, nullptr);
                        LineTo(dc, left + middle, top + box - 2);
                    }
                    // The old pen is selected back before the created pens are deleted, because a
                    // pen still selected into the DC must not be deleted.
                    SelectObject(dc, oldPen);
                    DeleteObject(mark);
                    DeleteObject(pen);
                }
            }
            return CDRF_DODEFAULT;
        }
        case NM_CLICK:
        case NM_DBLCLK: {
            const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
            LVHITTESTINFO hit{};
            hit.pt = click.ptAction;
            // Clicks outside any row are left to default handling.
            const int row = ListView_SubItemHitTest(list_, &hit);
            if (row < 0) {
                return std::nullopt;
            }
            const RECT glyph = GlyphRect(row);
            // A single click toggles only on the box; a double click toggles anywhere on the row.
            if (header.code == NM_DBLCLK || PtInRect(&glyph, click.ptAction)) {
                Toggle(RowItem(row));
            }
            return 0;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            Item node = Selected();
            if (node == nullptr) {
                return std::nullopt;
            }
            // Right or + expands a collapsed parent. Right on an already expanded parent moves to
            // the next row, which is its first child.
            if (key.wVKey == VK_RIGHT || key.wVKey == VK_ADD) {
                if (HasChildren(node) && !node->expanded) {
                    Toggle(node);
                } else if (HasChildren(node) && key.wVKey == VK_RIGHT) {
                    SelectRow(RowOf(node) + 1, true);
                }
                return 0;
            }
            // Left or - collapses an expanded row. Left on a collapsed row or a leaf moves to its
            // parent.
            if (key.wVKey == VK_LEFT || key.wVKey == VK_SUBTRACT) {
                if (node->expanded) {
                    Toggle(node);
                } else if (node->parent != nullptr && key.wVKey == VK_LEFT) {
                    SelectRow(RowOf(node->parent), true);
                }
                return 0;
            }
            return std::nullopt;
        }
        case LVN_ODFINDITEMW: {
            // Typing the start of a caption selects the next row that begins with it.
            const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
            // Requests that ask for neither a string nor a partial match are answered -1.
            if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.lvfi.psz == nullptr) {
                return -1;
            }
            const std::wstring wanted(find.lvfi.psz);
            const int count = RowCount();
            for (int i = 0; i < count; ++i) {
                // The search wraps around: with 5 rows and iStart 3, rows 3, 4, 0, 1, 2 are tried.
                // With no rows the loop does nothing and -1 follows.
                const int row = (find.iStart + i) % count;
                const std::wstring text = rows_[static_cast<std::size_t>(row)]->info->Text(0);
                // This is a case-insensitive prefix match on the first column's text.
                if (text.size() >= wanted.size() &&
                    std::equal(wanted.begin(), wanted.end(), text.begin(),
                               [](wchar_t a, wchar_t b) {
                                   return std::towlower(a) == std::towlower(b);
                               })) {
                    return row;
                }
            }
            return -1;
        }
        case LVN_GETINFOTIPW: {
            auto& tip =
                const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
            Item node = RowItem(tip.iItem);
            if (node != nullptr && tip.pszText != nullptr && tip.cchTextMax > 0) {
                std::wstring text = node->info->Tip();
                // A 120-character tip with a large buffer is cut to 79 characters.
                text.resize(std::min(
                    {text.size(), kTipLength, static_cast<std::size_t>(tip.cchTextMax - 1)}));
                std::copy(text.begin(), text.end(), tip.pszText);
                tip.pszText[text.size()] = L'\0';
            }
            return 0;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // Only a row newly gaining selection is recorded, and only when it was not caused
            // programmatically with quiet_ set.
            if (!quiet_ && change.iItem >= 0 && (change.uChanged & LVIF_STATE) != 0 &&
                (change.uNewState & LVIS_SELECTED) != 0 &&
                (change.uOldState & LVIS_SELECTED) == 0) {
                changed_ = RowItem(change.iItem);
            }
            return 0;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace gridmate::ui
