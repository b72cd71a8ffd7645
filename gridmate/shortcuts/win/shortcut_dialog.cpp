/*
 * Builds the Shortcuts window on a tree grid of the command table's catalogue: Fill turns a
 * catalogue tree into rows that each hold a node and ask the table for their texts when drawn.
 * Filter edits and the two toggles restart one timer, and when it fires ApplyFilter rebuilds the
 * rows. Selecting a row loads the lower boxes, editing the hot key shows which command already
 * uses it, and Assign writes the key to the table and repaints the list.
 */
#include "gridmate/shortcuts/win/shortcut_dialog.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_ids.h"
#include "gridmate/shortcuts/win/shortcut_platform.h"

namespace gridmate::win {
namespace {

using search::LoadText;

// Widens each UTF-16 code unit to a wchar_t; on Windows both are 16 bits, so the units, surrogate
// halves included, carry over unchanged.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

// A caption with its description in brackets, when it has one.
std::wstring CaptionWithDescription(CExcelCommandTable& table, CExcelCmdInfoCur& entry) {
    std::wstring text = Wide(table.Caption(entry));
    const std::u16string description = table.Description(entry);
    if (!description.empty()) {
        text += L" (" + Wide(description) + L")";
    }
    return text;
}

// A row of the command list: a catalogue node; its texts are asked of the table when drawn, so
// the row shows the shortcuts as they are now.
class CShortcutItemInfo final : public ui::CItemInfo {
  public:
    explicit CShortcutItemInfo(CommandNode node) : node_(std::move(node)) {}

    const CommandNode& Node() const { return node_; }

    // The columns are caption, default shortcut, additional shortcut, id and description, in the
    // order OnInitDialog adds them; an unknown column gives an empty text.
    std::wstring Text(int column) override {
        CExcelCommandTable& table = CommandTable();
        CExcelCmdInfoCur& entry = *node_->data;
        switch (column) {
            case 0:
                // The caption is read once and cached, while the shortcut columns are asked anew
                // on each draw, so an assignment shows without rebuilding the rows.
                if (caption_.empty()) {
                    caption_ = Wide(table.Caption(entry));
                }
                return caption_;
            case 1:
                return Wide(table.DefaultShortcutText(entry));
            case 2:
                return Wide(table.AdditionShortcutText(table.Id(entry)));
            case 3: {
                // Command bars without an id of their own show none.
                const std::int32_t id = table.Id(entry);
                return id > 0 ? std::to_wstring(id) : std::wstring();
            }
            case 4:
                return Wide(table.Description(entry));
            default:
                return {};
        }
    }
    int Image() override { return CommandTable().ImageIndex(*node_); }
    std::wstring Tip() override { return Wide(CommandTable().Description(*node_->data)); }

  private:
    CommandNode node_;
    std::wstring caption_;
};

}  // namespace

CShortcutDialog::CShortcutDialog(HMODULE module) : CFSDialogBase(IDD_SHORTCUTS, module) {}

CShortcutDialog::~CShortcutDialog() = default;

CShortcutDialog* CShortcutDialog::Open(HMODULE module, HWND owner) {
    return OpenSelfDeleting(std::make_unique<CShortcutDialog>(module), owner);
}

bool CShortcutDialog::OnInitDialog() {
    CFSDialogBase::OnInitDialog();
    // The cue string from LoadText is a temporary that lives until SendMessageW returns; TRUE
    // keeps the cue visible while the empty box has the focus.
    SendMessageW(Item(IDC_SHORTCUT_FILTER), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(LoadText(IDS_CUE_FILTER).c_str()));

    // The command list on the placeholder's rectangle, next in the tab order.
    const HWND placeholder = Item(IDC_SHORTCUT_PLACEHOLDER);
    const RECT place = ui::CWindow(placeholder).RectInParent();
    // Creation can fail, so the list's columns and its anchor are set only when list is not null.
    const HWND list = list_.Create(hwnd_, place, IDC_SHORTCUT_LIST);
    if (list != nullptr) {
        // Placing the list right after the placeholder in the z-order puts it there in the tab
        // order; the flags keep Create's rectangle.
        SetWindowPos(list, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        list_.SetImageList(CommandImageList());
        list_.AddColumn(LoadText(IDS_CAPTION), 200);
        list_.AddColumn(LoadText(IDS_DEFAULT), 130);
        list_.AddColumn(LoadText(IDS_COLUMN_ADDITION), 130);
        list_.AddColumn(LoadText(IDS_COLUMN_ID), 60);
        list_.AddColumn(LoadText(IDS_COLUMN_DESCRIPTION), 200);
    }
    hotkey_.Attach(Item(IDC_SHORTCUT_HOTKEY));

    // The first time this reads Excel's command bars.
    Fill(CommandTable().Catalogue());

    AttachFlatButton(defaultOnly_, IDC_SHORTCUT_DEFAULT_ONLY, IDI_SHORTCUT_DEFAULT_ONLY, 24,
                     IDS_TIP_DEFAULT_ONLY, true);
    AttachFlatButton(additionOnly_, IDC_SHORTCUT_ADDITION_ONLY, IDI_SHORTCUT_ADDITION_ONLY, 24,
                     IDS_TIP_ADDITION_ONLY, true);
    AttachFlatButton(expand_, IDC_SHORTCUT_EXPAND, IDI_SHORTCUT_EXPAND, 24, 0, true);
    AddToolTip(IDC_SHORTCUT_EXPAND, L"Expand or collapse the selected command");

    // The filter box stretches with the width, the buttons stay at the top right, the list grows
    // both ways, and the lower labels, boxes and Assign stay at the bottom.
    AddAnchor(IDC_SHORTCUT_FILTER, ui::kTopLeft, ui::kTopRight);
    AddAnchor(IDC_SHORTCUT_EXPAND, ui::kTopRight);
    AddAnchor(IDC_SHORTCUT_DEFAULT_ONLY, ui::kTopRight);
    AddAnchor(IDC_SHORTCUT_ADDITION_ONLY, ui::kTopRight);
    if (list != nullptr) {
        AddAnchor(IDC_SHORTCUT_LIST, ui::kTopLeft, ui::kBottomRight);
    }
    for (int label : {IDC_SHORTCUT_CAPTION_LABEL, IDC_SHORTCUT_DEFAULT_LABEL,
                      IDC_SHORTCUT_HOTKEY_LABEL, IDC_SHORTCUT_USED_BY_LABEL}) {
        AddAnchor(label, ui::kBottomLeft);
    }
    for (int box :
         {IDC_SHORTCUT_CAPTION, IDC_SHORTCUT_DEFAULT, IDC_SHORTCUT_HOTKEY, IDC_SHORTCUT_USED_BY}) {
        AddAnchor(box, ui::kBottomLeft, ui::kBottomRight);
    }
    AddAnchor(IDC_SHORTCUT_ASSIGN, ui::kBottomRight);
    EnableSaveRestore(L"CShortcutDialog");
    SetFocus(Item(IDC_SHORTCUT_FILTER));
    return false;  // the focus is set
}

void CShortcutDialog::OnDestroy() {
    KillTimer(hwnd_, kFilterTimer);
    CFSDialogBase::OnDestroy();
}

void CShortcutDialog::Fill(const CommandNode& root) {
    // While filling_ is set, OnNotify ignores the selection changes that deleting and adding rows
    // cause; one SelectionChanged at the end updates the lower boxes.
    filling_ = true;
    list_.DeleteAll();
    shown_ = root;
    // A lambda cannot name itself, so it receives itself as self; each child becomes a row under
    // parent, then the parent of its own children.
    const auto add = [&](const CExcelCmdInfo& node, ui::CSuperGridCtrl::Item parent,
                         const auto& self) -> void {
        for (const CommandNode& child : node.children) {
            const auto row = list_.AddChild(parent, std::make_unique<CShortcutItemInfo>(child));
            self(*child, row, self);
        }
    };
    if (root) {
        add(*root, nullptr, add);
    }
    list_.Refresh();
    filling_ = false;
    SelectionChanged();
}

void CShortcutDialog::ApplyFilter() {
    // Killing the timer makes it one-shot, since a Windows timer repeats until killed.
    KillTimer(hwnd_, kFilterTimer);
    const std::wstring filter = ui::CWindow(Item(IDC_SHORTCUT_FILTER)).Text();
    const bool defaultOnly = defaultOnly_.Checked();
    const bool additionOnly = additionOnly_.Checked();
    // The filter is converted unit by unit from wchar_t to char16_t, the reverse of Wide.
    const CommandNode root = CommandTable().Catalogue(std::u16string(filter.begin(), filter.end()),
                                                      defaultOnly, additionOnly);
    Fill(root);
    // A filtered list shows everything it kept.
    if (!filter.empty() || defaultOnly || additionOnly) {
        list_.ExpandAll();
    }
}

CommandNode CShortcutDialog::SelectedNode() const {
    // The cast holds because Fill adds only CShortcutItemInfo rows; a row with no info gives a
    // null node.
    const auto* info = static_cast<CShortcutItemInfo*>(list_.Info(list_.Selected()));
    return info != nullptr ? info->Node() : nullptr;
}

void CShortcutDialog::SetChecked(int id, bool checked) {
    if (id == IDC_SHORTCUT_EXPAND) {
        expand_.SetChecked(checked);
    }
}

void CShortcutDialog::SelectionChanged() {
    CExcelCommandTable& table = CommandTable();
    const CommandNode node = SelectedNode();
    // The used-by box and the hot key are cleared first, so a command without an additional key
    // shows an empty key rather than the previous row's.
    ui::CWindow(Item(IDC_SHORTCUT_USED_BY)).SetText(L"");
    hotkey_.Clear();
    if (!node) {
        ui::CWindow(Item(IDC_SHORTCUT_CAPTION)).SetText(L"");
        ui::CWindow(Item(IDC_SHORTCUT_DEFAULT)).SetText(L"");
        SetChecked(IDC_SHORTCUT_EXPAND, false);
        return;
    }
    CExcelCmdInfoCur& entry = *node->data;
    ui::CWindow(Item(IDC_SHORTCUT_CAPTION)).SetText(CaptionWithDescription(table, entry));
    ui::CWindow(Item(IDC_SHORTCUT_DEFAULT)).SetText(Wide(table.DefaultShortcutText(entry)));
    std::uint8_t vk = 0;
    std::uint8_t modifiers = 0;
    // When AdditionalKey reports a key, its two parts are packed back, e.g. Ctrl (2) with C (0x43)
    // as 0x0243.
    if (table.AdditionalKey(table.Id(entry), vk, modifiers)) {
        hotkey_.SetKey(MakeShortcutKey(vk, modifiers));
    }
    SetChecked(IDC_SHORTCUT_EXPAND, list_.IsExpanded(list_.Selected()));
}

void CShortcutDialog::HotKeyChanged() {
    ui::CWindow(Item(IDC_SHORTCUT_USED_BY)).SetText(L"");
    const ShortcutKey key = hotkey_.Key();
    const CommandNode node = SelectedNode();
    // An empty key or no selected command leaves the used-by box empty.
    if (key == 0 || !node) {
        return;
    }
    CExcelCommandTable& table = CommandTable();
    // The key is split for the table, e.g. 0x0356 into virtual key 0x56 and modifiers 3 (Shift and
    // Ctrl); the owner's caption is shown.
    if (const CommandEntry owner =
            table.UsedBy(table.Id(*node->data), VirtualKeyOf(key), ModifiersOf(key))) {
        ui::CWindow(Item(IDC_SHORTCUT_USED_BY)).SetText(CaptionWithDescription(table, *owner));
    }
}

void CShortcutDialog::Assign() {
    const ShortcutKey key = hotkey_.Key();
    const CommandNode node = SelectedNode();
    if (!node) {
        return;
    }
    // An empty hot key gives virtual key 0 and modifiers 0, which removes the command's additional
    // shortcut.
    CommandTable().Assign(*node->data, VirtualKeyOf(key), ModifiersOf(key));
    list_.RedrawItem(list_.Selected());
    // Another row may have lost the key: every visible row shows the table as it is now.
    InvalidateRect(list_.Handle(), nullptr, FALSE);
    HotKeyChanged();
}

void CShortcutDialog::ToggleExpand() {
    const auto selected = list_.Selected();
    if (list_.IsExpanded(selected)) {
        list_.Collapse(selected);
    } else {
        list_.Expand(selected);
    }
    SetChecked(IDC_SHORTCUT_EXPAND, list_.IsExpanded(selected));
}

void CShortcutDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_SHORTCUT_FILTER:
            // Filter edits and the toggles restart the same timer id; SetTimer on an existing id
            // resets it, so the filter runs kFilterDelay after the last change.
            if (code == EN_CHANGE) {
                SetTimer(hwnd_, kFilterTimer, kFilterDelay, nullptr);
            }
            return;
        case IDC_SHORTCUT_DEFAULT_ONLY:
        case IDC_SHORTCUT_ADDITION_ONLY:
            if (code == BN_CLICKED) {
                SetTimer(hwnd_, kFilterTimer, kFilterDelay, nullptr);
            }
            return;
        case IDC_SHORTCUT_EXPAND:
            if (code == BN_CLICKED) {
                ToggleExpand();
            }
            return;
        case IDC_SHORTCUT_HOTKEY:
            if (code == EN_CHANGE) {
                HotKeyChanged();
            }
            return;
        case IDC_SHORTCUT_ASSIGN:
            if (code == BN_CLICKED) {
                Assign();
            }
            return;
        default:
            break;
    }
    CFSDialogBase::OnCommand(id, code, control);
}

LRESULT CShortcutDialog::OnNotify(int id, NMHDR& header) {
    if (id == IDC_SHORTCUT_LIST) {
        // The list handles the notification first; its selection and expand changes are then
        // taken, and its own result, when it gives one, replaces the base's.
        const std::optional<LRESULT> result = list_.OnNotify(header);
        if (list_.TakeSelectionChange() && !filling_) {
            SelectionChanged();
        }
        if (list_.TakeExpandChange()) {
            SetChecked(IDC_SHORTCUT_EXPAND, list_.IsExpanded(list_.Selected()));
        }
        if (result) {
            return *result;
        }
    }
    return CFSDialogBase::OnNotify(id, header);
}

void CShortcutDialog::OnTimer(UINT_PTR id) {
    if (id == kFilterTimer) {
        ApplyFilter();
        return;
    }
    CFSDialogBase::OnTimer(id);
}

}  // namespace gridmate::win
