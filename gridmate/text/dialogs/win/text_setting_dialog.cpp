/*
 * Builds the settings page of the Text window: seven groups of controls, one per operation, of
 * which ShowGroup shows one at a time by moving its controls from their template places into the
 * page and anchoring them. The Read functions turn the shown controls into the processor's
 * parameter structs, which ReadInto hands over for the chosen operation. The Extract and Replace
 * rule lists are kept in step with the boxes under them through the remembered rows extractRow_
 * and replaceRow_, Commit and the row-change handlers. Every change that alters a rule reaches the
 * owner through onCommitted, typing through onTyped; LoadSettings and Save keep rules and box
 * histories in the settings store.
 */
#include "gridmate/text/dialogs/win/text_setting_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/resources/resource_ids.h"
#include "gridmate/resources/string_table.h"
#include "gridmate/text/text_processor.h"
#include "ui/dpi.h"

namespace gridmate::text {
namespace {

std::wstring Load(int id) {
    const std::u16string_view text = ResourceString(id);
    return std::wstring(text.begin(), text.end());
}

std::u16string U16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

// The controls of each group, the group box first, in the order of the operations.
constexpr int kAddText[] = {IDC_ADD_GROUP,         IDC_ADD_PREFIX_LABEL, IDC_ADD_PREFIX,
                            IDC_ADD_SUFFIX_LABEL,  IDC_ADD_SUFFIX,       IDC_ADD_SEPARATOR1,
                            IDC_ADD_CAPITAL_LABEL, IDC_ADD_CAPITAL,      IDC_ADD_SEPARATOR2,
                            IDC_ADD_INSERT_LABEL,  IDC_ADD_INSERT,       IDC_ADD_POSITION_LABEL,
                            IDC_ADD_POSITION,      IDC_ADD_POSITION_SPIN};
// Each group's array starts with its group box; ShowGroup uses that box's template rectangle as
// the frame and hides the box itself.
constexpr int kExtract[] = {IDC_EXTRACT_GROUP, IDC_EXTRACT_ADD,      IDC_EXTRACT_DELETE,
                            IDC_EXTRACT_HELP,  IDC_EXTRACT_LIST,     IDC_EXTRACT_CAPTION,
                            IDC_EXTRACT_RULE,  IDC_EXTRACT_WILDCARD, IDC_EXTRACT_REGEX};
constexpr int kDelete[] = {
    IDC_DELETE_GROUP,       IDC_DELETE_EXCESSIVE,    IDC_DELETE_LEADING,    IDC_DELETE_TRAILING,
    IDC_DELETE_ALL_SPACES,  IDC_DELETE_SEPARATOR1,   IDC_DELETE_NUMBERS,    IDC_DELETE_ENGLISH,
    IDC_DELETE_TEXT_CHARS,  IDC_DELETE_NON_PRINTING, IDC_DELETE_SYMBOLS,    IDC_DELETE_SEPARATOR2,
    IDC_DELETE_CHARS_LABEL, IDC_DELETE_CHARS,        IDC_DELETE_WORD_LABEL, IDC_DELETE_WORD,
    IDC_DELETE_SEPARATOR3,  IDC_DELETE_FIRST_LABEL,  IDC_DELETE_FIRST,      IDC_DELETE_FIRST_SPIN,
    IDC_DELETE_LAST_LABEL,  IDC_DELETE_LAST,         IDC_DELETE_LAST_SPIN,  IDC_DELETE_SEPARATOR4,
    IDC_DELETE_FROM_LABEL,  IDC_DELETE_FROM,         IDC_DELETE_FROM_SPIN,  IDC_DELETE_TO_LABEL,
    IDC_DELETE_TO,          IDC_DELETE_TO_SPIN};
constexpr int kChangeCase[] = {IDC_CASE_GROUP, IDC_CASE_UPPER,    IDC_CASE_LOWER,
                               IDC_CASE_CELL,  IDC_CASE_WORD,     IDC_CASE_SENTENCE,
                               IDC_CASE_KEEP,  IDC_CASE_KEEP_LIST};
constexpr int kReverse[] = {IDC_REVERSE_GROUP,      IDC_REVERSE_SEPARATED, IDC_REVERSE_NONE,
                            IDC_REVERSE_SPACE,      IDC_REVERSE_COMMA,     IDC_REVERSE_SEMICOLON,
                            IDC_REVERSE_LINE_BREAK, IDC_REVERSE_OTHER,     IDC_REVERSE_OTHER_TEXT};
constexpr int kReplace[] = {IDC_REPLACE_GROUP,         IDC_REPLACE_ADD,
                            IDC_REPLACE_DELETE,        IDC_REPLACE_HELP,
                            IDC_REPLACE_LIST,          IDC_REPLACE_CAPTION,
                            IDC_REPLACE_FIND,          IDC_REPLACE_WITH,
                            IDC_REPLACE_NOT_DELIMITED, IDC_REPLACE_COMMA_DELIMITED,
                            IDC_REPLACE_SEPARATOR,     IDC_REPLACE_WILDCARD,
                            IDC_REPLACE_REGEX};
constexpr int kSort[] = {IDC_SORT_GROUP,
                         IDC_SORT_SEPARATED,
                         IDC_SORT_ORDER,
                         IDC_SORT_SPACE,
                         IDC_SORT_COMMA,
                         IDC_SORT_SEMICOLON,
                         IDC_SORT_LINE_BREAK,
                         IDC_SORT_OTHER,
                         IDC_SORT_OTHER_TEXT,
                         IDC_SORT_ALPHA_ASCENDING,
                         IDC_SORT_ALPHA_DESCENDING,
                         IDC_SORT_NUMERIC_ASCENDING,
                         IDC_SORT_NUMERIC_DESCENDING};

// A group is a pointer into one of the arrays above plus its element count.
struct Group {
    const int* ids;
    std::size_t count;
};
// The order must follow the operations: ShowGroup indexes this array by the operation's value
// minus one.
constexpr Group kGroups[] = {{kAddText, std::size(kAddText)}, {kExtract, std::size(kExtract)},
                             {kDelete, std::size(kDelete)},   {kChangeCase, std::size(kChangeCase)},
                             {kReverse, std::size(kReverse)}, {kReplace, std::size(kReplace)},
                             {kSort, std::size(kSort)}};

// How a control follows the page when the window grows: the rule lists take the room, the boxes
// under them move down and stretch; everything else stays at the top left.
struct Anchors {
    ui::Anchor topLeft;
    ui::Anchor bottomRight;
};
// The template's bottom row of the Extract and Replace groups is split between a caption box and
// one or two pattern boxes at fixed fractions, so they share the width as the page grows.
Anchors AnchorsOf(int id) {
    switch (id) {
        case IDC_EXTRACT_LIST:
        case IDC_REPLACE_LIST:
            return {ui::kTopLeft, ui::kBottomRight};
        case IDC_EXTRACT_CAPTION:
            return {ui::kBottomLeft, ui::Anchor{30, 100}};
        case IDC_EXTRACT_RULE:
            return {ui::Anchor{30, 100}, ui::kBottomRight};
        case IDC_REPLACE_CAPTION:
            return {ui::kBottomLeft, ui::Anchor{25, 100}};
        case IDC_REPLACE_FIND:
            return {ui::Anchor{25, 100}, ui::Anchor{62, 100}};
        case IDC_REPLACE_WITH:
            return {ui::Anchor{62, 100}, ui::kBottomRight};
        case IDC_EXTRACT_WILDCARD:
        case IDC_EXTRACT_REGEX:
        case IDC_REPLACE_NOT_DELIMITED:
        case IDC_REPLACE_COMMA_DELIMITED:
        case IDC_REPLACE_WILDCARD:
        case IDC_REPLACE_REGEX:
            return {ui::kBottomLeft, ui::kBottomLeft};
        case IDC_REPLACE_SEPARATOR:
            return {ui::kBottomLeft, ui::kBottomRight};
        case IDC_EXTRACT_HELP:
        case IDC_REPLACE_HELP:
            return {ui::kTopRight, ui::kTopRight};
        case IDC_ADD_PREFIX:
        case IDC_ADD_SUFFIX:
        case IDC_ADD_CAPITAL:
        case IDC_ADD_SEPARATOR1:
        case IDC_ADD_SEPARATOR2:
        case IDC_CASE_KEEP_LIST:
            return {ui::kTopLeft, ui::kTopRight};
        default:
            return {ui::kTopLeft, ui::kTopLeft};
    }
}

// The spin controls and their number boxes.
constexpr std::pair<int, int> kSpins[] = {{IDC_ADD_POSITION_SPIN, IDC_ADD_POSITION},
                                          {IDC_DELETE_FIRST_SPIN, IDC_DELETE_FIRST},
                                          {IDC_DELETE_LAST_SPIN, IDC_DELETE_LAST},
                                          {IDC_DELETE_FROM_SPIN, IDC_DELETE_FROM},
                                          {IDC_DELETE_TO_SPIN, IDC_DELETE_TO}};

// Boxes whose typing the window hears of (the preview follows a pause in the typing).
bool IsTypingBox(int id) {
    // EN_CHANGE from these boxes goes to onTyped only; the owner previews after a pause instead of
    // on each keystroke.
    switch (id) {
        case IDC_ADD_PREFIX:
        case IDC_ADD_SUFFIX:
        case IDC_ADD_CAPITAL:
        case IDC_ADD_INSERT:
        case IDC_ADD_POSITION:
        case IDC_EXTRACT_CAPTION:
        case IDC_EXTRACT_RULE:
        case IDC_DELETE_FIRST:
        case IDC_DELETE_LAST:
        case IDC_DELETE_FROM:
        case IDC_DELETE_TO:
        case IDC_CASE_KEEP_LIST:
        case IDC_REPLACE_CAPTION:
        case IDC_REPLACE_FIND:
        case IDC_REPLACE_WITH:
            return true;
        default:
            return false;
    }
}

// The size in pixels of the flat buttons' icons.
constexpr int kIconSize = 16;
// Scaled by the window's DPI in ShowGroup: 14 at 96 DPI.
constexpr int kGroupTitleOffset = 14;  // pixels at 96 DPI: the group box's title row

// Extract columns: check, Caption, Extract Rule, Regular.
constexpr int kExtractCaption = 1;
// Column 0 of both lists holds only the check box.
constexpr int kExtractRuleColumn = 2;
constexpr int kExtractRegular = 3;
// Replace columns: check, Caption, Find Rule, Replace, Delimiter, Regular.
constexpr int kReplaceCaption = 1;
constexpr int kReplaceFindColumn = 2;
constexpr int kReplaceWithColumn = 3;
constexpr int kReplaceDelimiter = 4;
constexpr int kReplaceRegular = 5;

// The state image index sits in bits 12 to 15; with list-view check boxes 1 means unchecked and 2
// checked, so a state of 0x2000 is checked and 0x1000 is not.
bool StateChecked(UINT state) {
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

}  // namespace

CTextSettingDialog::CTextSettingDialog(HMODULE module) : CDialog(IDD_TEXT_SETTINGS, module) {}

// Destroys the page window if it still exists, since the page is a child created by CreatePage.
CTextSettingDialog::~CTextSettingDialog() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) {
        DestroyWindow(hwnd_);
    }
}

bool CTextSettingDialog::CreatePage(HWND parent) {
    return Create(parent);
}

bool CTextSettingDialog::OnInitDialog() {
    // Where the template puts every control of the groups, in the page's coordinates.
    for (const Group& group : kGroups) {
        // Rectangles are recorded once, before any ShowGroup moves a control, so every later
        // showing can start from the template's place.
        for (std::size_t i = 0; i < group.count; ++i) {
            RECT rect{};
            if (const HWND control = Item(group.ids[i]); control != nullptr) {
                GetWindowRect(control, &rect);
                // Maps both corners of the screen rectangle into the page's client coordinates.
                MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
                original_[group.ids[i]] = rect;
            }
        }
    }
    // Spin controls: 0 to 1000, each with its number box.
    for (const auto& [spin, box] : kSpins) {
        // Each number box is bound to its spin, which allows 0 to 1000 and starts at 0.
        SendDlgItemMessageW(hwnd_, spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(box)), 0);
        SendDlgItemMessageW(hwnd_, spin, UDM_SETRANGE32, 0, 1000);
        SendDlgItemMessageW(hwnd_, spin, UDM_SETPOS32, 0, 0);
    }
    // The default choice of each option set: regular expressions for Extract and Replace rules,
    // upper case, no separator for Reverse, space and alphabetical ascending for Sort, no
    // delimiter for Replace.
    for (int id : {IDC_EXTRACT_REGEX, IDC_CASE_UPPER, IDC_REVERSE_NONE, IDC_REPLACE_NOT_DELIMITED,
                   IDC_REPLACE_REGEX, IDC_SORT_SPACE, IDC_SORT_ALPHA_ASCENDING}) {
        Check(id, true);
    }

    // A zero delay shows the flat buttons' tips as soon as the mouse rests on them.
    tooltip_ = ui::CToolTip::Create(hwnd_);
    tooltip_.SetInitialDelay(0);
    const auto attach = [&](shared::CFlatButton& button, int id, int icon, std::wstring_view tip) {
        button.Attach(Item(id));
        button.SetIcon(Module(), icon, kIconSize);
        tooltip_.AddTool(hwnd_, Item(id), tip);
    };
    attach(extractAdd_, IDC_EXTRACT_ADD, IDI_ADD_RULE, L"Add Rule");
    attach(extractDelete_, IDC_EXTRACT_DELETE, IDI_DELETE_RULES, L"Delete Selected Rules");
    attach(extractHelp_, IDC_EXTRACT_HELP, IDI_RULE_HELP, L"Help on Extract Rules");
    attach(replaceAdd_, IDC_REPLACE_ADD, IDI_ADD_RULE, L"Add Rule");
    attach(replaceDelete_, IDC_REPLACE_DELETE, IDI_DELETE_RULES, L"Delete Selected Rules");
    attach(replaceHelp_, IDC_REPLACE_HELP, IDI_RULE_HELP, L"Help on Replace Rules");

    // The lists are built before the cue banners and LoadSettings, which fills their rows.
    BuildLists();
    const auto cue = [&](int id, int stringId) {
        const std::wstring text = Load(stringId);
        SendDlgItemMessageW(hwnd_, id, EM_SETCUEBANNER, TRUE,
                            reinterpret_cast<LPARAM>(text.c_str()));
    };
    cue(IDC_EXTRACT_CAPTION, IDS_CAPTION);
    cue(IDC_EXTRACT_RULE, IDS_EXTRACT_RULE);
    cue(IDC_REPLACE_CAPTION, IDS_CAPTION);
    cue(IDC_REPLACE_FIND, IDS_FIND_RULE);
    cue(IDC_REPLACE_WITH, IDS_REPLACE);

    // The four combo boxes are attached before LoadSettings, which loads their histories.
    reverseOther_.Attach(Item(IDC_REVERSE_OTHER_TEXT));
    sortOther_.Attach(Item(IDC_SORT_OTHER_TEXT));
    removeChars_.Attach(Item(IDC_DELETE_CHARS));
    removeWord_.Attach(Item(IDC_DELETE_WORD));
    LoadSettings();
    // After the settings load, the wildcard and regular buttons reflect the delimiter choice.
    UpdateDelimiterButtons();
    // Returning false leaves the focus to the owning dialog.
    return false;
}

void CTextSettingDialog::BuildLists() {
    extractList_.Attach(Item(IDC_EXTRACT_LIST), {.checkBoxes = true});
    extractList_.AddColumn({.title = L"", .width = 24, .fixedWidth = true});
    extractList_.AddColumn({.title = Load(IDS_CAPTION), .width = 60, .editable = true});
    extractList_.AddColumn({.title = Load(IDS_EXTRACT_RULE), .width = 60, .editable = true});
    extractList_.AddColumn({.title = Load(IDS_REGULAR), .width = 50});
    // Without a saved layout the Extract Rule column takes the free width.
    if (!extractList_.LoadLayout(L"CTextSettingDialog_Extract")) {
        extractList_.FillWidth({kExtractRuleColumn});
    }

    replaceList_.Attach(Item(IDC_REPLACE_LIST), {.checkBoxes = true, .headerCheckBox = true});
    replaceList_.AddColumn({.title = L"", .width = 24, .fixedWidth = true});
    replaceList_.AddColumn({.title = Load(IDS_CAPTION), .width = 60, .editable = true});
    replaceList_.AddColumn({.title = Load(IDS_FIND_RULE), .width = 60, .editable = true});
    replaceList_.AddColumn({.title = Load(IDS_REPLACE), .width = 60, .editable = true});
    replaceList_.AddColumn({.title = Load(IDS_DELIMITER), .width = 60});
    replaceList_.AddColumn({.title = Load(IDS_REGULAR), .width = 50});
    // Without a saved layout the Find Rule and Replace columns share the free width.
    if (!replaceList_.LoadLayout(L"CTextSettingDialog_Replace")) {
        replaceList_.FillWidth({kReplaceFindColumn, kReplaceWithColumn});
    }
    // The header check box is set from the rows' check states.
    replaceList_.UpdateHeaderCheck();

    // An edit in place changes the rule, and so the preview; the boxes under the list follow.
    extractList_.onEdited = [this](int row, int, const std::wstring&) {
        // When the edited row is the one whose texts the boxes show, the boxes are refreshed so
        // the next Commit does not write old box texts back.
        if (row == extractRow_) {
            SetTextOf(IDC_EXTRACT_CAPTION, extractList_.Text(row, kExtractCaption));
            SetTextOf(IDC_EXTRACT_RULE, extractList_.Text(row, kExtractRuleColumn));
        }
        Committed();
    };
    replaceList_.onEdited = [this](int row, int, const std::wstring&) {
        if (row == replaceRow_) {
            SetTextOf(IDC_REPLACE_CAPTION, replaceList_.Text(row, kReplaceCaption));
            SetTextOf(IDC_REPLACE_FIND, replaceList_.Text(row, kReplaceFindColumn));
            SetTextOf(IDC_REPLACE_WITH, replaceList_.Text(row, kReplaceWithColumn));
        }
        Committed();
    };
    // Checking the header check box checks or clears every row, which changes the Replace rules.
    replaceList_.onHeaderCheck = [this](bool) { Committed(); };
}

void CTextSettingDialog::LoadSettings() {
    const CSettingsStore& store = CSettingsStore::Instance();
    // The keep-words list starts empty when no text is stored.
    SetTextOf(IDC_CASE_KEEP_LIST, Wide(store.GetString(kDoNotChangeKey, u"")));
    // Set so that the LVN_ITEMCHANGED notifications from these inserts are not taken as user
    // selections or checks.
    updating_ = true;
    int n = 0;
    // Rows are inserted at 0, 1, 2 and so on, so the stored order is kept; the check column is
    // blank and Regular reads Yes or No.
    for (const ExtractRuleRow& row : LoadExtractRules(store)) {
        extractList_.InsertRow(n++,
                               {L"", Wide(row.caption), Wide(row.extract), YesNo(row.regular)});
    }
    n = 0;
    // The Delimiter column holds "," for a comma-delimited rule and the no-delimiter text
    // otherwise.
    for (const ReplaceRuleRow& row : LoadReplaceRules(store)) {
        replaceList_.InsertRow(
            n++, {L"", Wide(row.caption), Wide(row.find), Wide(row.replace),
                  row.commaDelimited ? L"," : Load(IDS_NO_DELIMITER), YesNo(row.regular)});
    }
    // Cleared before the header check update, which reads the final row states.
    updating_ = false;
    replaceList_.UpdateHeaderCheck();

    const std::pair<ui::CEAComboBox*, std::u16string_view> histories[] = {
        {&reverseOther_, u"ReverseSeparatedOther"},
        {&sortOther_, u"SortSeparatedOther"},
        {&removeChars_, u"DeleteRemoveChar"},
        {&removeWord_, u"RemoveWord"}};
    for (const auto& [box, prefix] : histories) {
        box->LoadHistory(kHistorySection, prefix);
        // The box opens with the text it was last used with.
        if (!box->Entries().empty()) {
            // The first history entry is put into the box.
            box->SetText(Wide(box->Entries().front()));
        }
    }
}

void CTextSettingDialog::Save() {
    CSettingsStore& store = CSettingsStore::Instance();
    // Rules are rebuilt from the list texts: Regular counts as true only when it equals the Yes
    // string.
    store.SetString(kDoNotChangeKey, U16(TextOf(IDC_CASE_KEEP_LIST)));
    std::vector<ExtractRuleRow> extract;
    for (int row = 0; row < extractList_.RowCount(); ++row) {
        extract.push_back({U16(extractList_.Text(row, kExtractCaption)),
                           U16(extractList_.Text(row, kExtractRuleColumn)),
                           extractList_.Text(row, kExtractRegular) == Load(IDS_YES)});
    }
    SaveExtractRules(store, extract);
    std::vector<ReplaceRuleRow> replace;
    for (int row = 0; row < replaceList_.RowCount(); ++row) {
        replace.push_back({U16(replaceList_.Text(row, kReplaceCaption)),
                           U16(replaceList_.Text(row, kReplaceFindColumn)),
                           U16(replaceList_.Text(row, kReplaceWithColumn)),
                           replaceList_.Text(row, kReplaceRegular) == Load(IDS_YES),
                           replaceList_.Text(row, kReplaceDelimiter) != Load(IDS_NO_DELIMITER)});
    }
    // A Replace row counts as comma-delimited when its Delimiter text is anything but the
    // no-delimiter text.
    SaveReplaceRules(store, replace);
    // Only a non-empty box text enters its history; an empty box leaves the history as it was.
    for (ui::CEAComboBox* box : {&reverseOther_, &sortOther_, &removeChars_, &removeWord_}) {
        const std::wstring text = box->Text();
        if (!text.empty()) {
            box->AddToHistory(text);
            box->SaveHistory();
            box->SetText(text);
        }
    }
}

// The operation's value minus one picks the group: a value of 3 picks kGroups[2], the Delete
// controls; a value outside 1 to 7, no window or an unrecorded group box changes nothing.
void CTextSettingDialog::ShowGroup(TextOperation operation) {
    const int index = static_cast<int>(operation) - 1;
    if (hwnd_ == nullptr || index < 0 || index >= static_cast<int>(std::size(kGroups))) {
        return;
    }
    // Recorded before the group box check, so shown_ names the requested operation even if nothing
    // is moved.
    shown_ = operation;
    const Group& group = kGroups[index];
    const auto where = original_.find(group.ids[0]);
    if (where == original_.end()) {
        return;
    }
    const RECT box = where->second;
    const RECT page = ClientRect();
    // Controls are placed under the group box's title row, whose height follows the DPI.
    const int titleRow = ui::ScaleForDpi(kGroupTitleOffset, ui::WindowDpi(hwnd_));

    // The page takes the group box's size while the controls move, so that their anchors refer
    // to it; then it gets its own size back and the anchors place them.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    // The page briefly takes the inside size of the group box, the size at which the template
    // places were designed, so that anchors added now measure from those places.
    SetWindowPos(hwnd_, nullptr, 0, 0, box.right - box.left, box.bottom - box.top - titleRow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A new layout drops the anchors of the group shown before.
    layout_ = ui::CResizableLayout();
    layout_.Attach(hwnd_);
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        for (std::size_t i = 0; i < kGroups[g].count; ++i) {
            const int id = kGroups[g].ids[i];
            const HWND control = Item(id);
            const auto rect = original_.find(id);
            if (control == nullptr || rect == original_.end()) {
                continue;
            }
            // Every other group's controls and every group box, this group's included, are hidden.
            if (static_cast<int>(g) != index || i == 0) {
                ShowWindow(control, SW_HIDE);
                continue;
            }
            // From the place the template gave it, whatever an earlier showing did.
            const RECT& r = rect->second;
            // Positions are relative to the group box's top left, less the title row: with the box
            // at (10, 20), a control at (30, 60) and a 14-pixel title row, the control goes to
            // (20, 26).
            SetWindowPos(control, nullptr, r.left - box.left, r.top - box.top - titleRow,
                         r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(control, SW_SHOWNA);
            const Anchors anchors = AnchorsOf(id);
            layout_.AddAnchor(control, anchors.topLeft, anchors.bottomRight);
        }
    }
    // Back to the page's own size; Arrange then moves and stretches the anchored controls by the
    // growth.
    SetWindowPos(hwnd_, nullptr, 0, 0, page.right - page.left, page.bottom - page.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layout_.Arrange();
    // Drawing was off during the moves, so the page and all its children are invalidated and
    // redrawn once.
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Re-applies the anchors of the shown group to the new size.
void CTextSettingDialog::OnSize(UINT /*type*/, int /*width*/, int /*height*/) {
    layout_.Arrange();
}

// Stores the column layouts that BuildLists reads back through LoadLayout.
void CTextSettingDialog::OnDestroy() {
    extractList_.SaveLayout();
    replaceList_.SaveLayout();
}

bool CTextSettingDialog::IsChecked(int id) const {
    return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED;
}

void CTextSettingDialog::Check(int id, bool checked) const {
    CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

std::wstring CTextSettingDialog::TextOf(int id) const {
    return ui::CWindow(Item(id)).Text();
}

void CTextSettingDialog::SetTextOf(int id, std::wstring_view text) const {
    ui::CWindow(Item(id)).SetText(text);
}

int CTextSettingDialog::NumberOf(int id) const {
    // A signed integer of base 10 and nothing else; -1 for anything else or an empty box.
    const std::wstring text = TextOf(id);
    // More than 10 characters is refused before parsing: "12345678901" gives -1.
    if (text.empty() || text.size() > 10) {
        return -1;
    }
    wchar_t* end = nullptr;
    // wcstol skips leading white space, so " 7" reads as 7; "-5" gives -5.
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The whole text must be used: "4x" leaves end at 'x' and gives -1.
    if (end == text.c_str() || *end != L'\0' || value < INT32_MIN || value > INT32_MAX) {
        return -1;
    }
    return static_cast<int>(value);
}

// The text stored in a Regular column; Save, ReadExtract and ReadReplace compare the column with
// the Yes string to read it back.
std::wstring CTextSettingDialog::YesNo(bool yes) const {
    return Load(yes ? IDS_YES : IDS_NO);
}

// An empty or non-numeric position box gives an insert position of -1.
AddTextParams CTextSettingDialog::ReadAddText() const {
    return {.prefix = U16(TextOf(IDC_ADD_PREFIX)),
            .suffix = U16(TextOf(IDC_ADD_SUFFIX)),
            .beforeCapital = U16(TextOf(IDC_ADD_CAPITAL)),
            .insertText = U16(TextOf(IDC_ADD_INSERT)),
            .insertPosition = NumberOf(IDC_ADD_POSITION)};
}

// Only the first checked row is used, and ExtractRowChanged keeps at most one checked; with none
// checked, the boxes under the list give the rule.
PatternRule CTextSettingDialog::ReadExtract() const {
    PatternRule rule;
    const std::vector<int> checked = extractList_.CheckedRows();
    if (!checked.empty()) {
        const int row = checked.front();
        rule.caption = U16(extractList_.Text(row, kExtractCaption));
        rule.findPattern = U16(extractList_.Text(row, kExtractRuleColumn));
        rule.regex = extractList_.Text(row, kExtractRegular) == Load(IDS_YES);
    } else {
        rule.caption = U16(TextOf(IDC_EXTRACT_CAPTION));
        rule.findPattern = U16(TextOf(IDC_EXTRACT_RULE));
        rule.regex = IsChecked(IDC_EXTRACT_REGEX);
    }
    // A rule is a wildcard pattern whenever it is not a regular expression.
    rule.wildcard = !rule.regex;
    return rule;
}

// Number boxes that are empty or hold no plain number give -1 for their count or position.
DeleteParams CTextSettingDialog::ReadDelete() const {
    return {.deleteExcessiveSpaces = IsChecked(IDC_DELETE_EXCESSIVE),
            .deleteLeadingSpaces = IsChecked(IDC_DELETE_LEADING),
            .deleteTrailingSpaces = IsChecked(IDC_DELETE_TRAILING),
            .deleteAllSpaces = IsChecked(IDC_DELETE_ALL_SPACES),
            .deleteNumbers = IsChecked(IDC_DELETE_NUMBERS),
            .deleteTextCharacters = IsChecked(IDC_DELETE_TEXT_CHARS),
            .deleteEnglishLetters = IsChecked(IDC_DELETE_ENGLISH),
            .deleteNonPrinting = IsChecked(IDC_DELETE_NON_PRINTING),
            .deleteSymbols = IsChecked(IDC_DELETE_SYMBOLS),
            .customChars = U16(removeChars_.Text()),
            .customWord = U16(removeWord_.Text()),
            .firstN = NumberOf(IDC_DELETE_FIRST),
            .lastN = NumberOf(IDC_DELETE_LAST),
            .from = NumberOf(IDC_DELETE_FROM),
            .to = NumberOf(IDC_DELETE_TO)};
}

ChangeCaseParams CTextSettingDialog::ReadChangeCase() const {
    return {.upper = IsChecked(IDC_CASE_UPPER),
            .lower = IsChecked(IDC_CASE_LOWER),
            .cellStart = IsChecked(IDC_CASE_CELL),
            .wordStart = IsChecked(IDC_CASE_WORD),
            .sentenceStart = IsChecked(IDC_CASE_SENTENCE),
            .keepWords = IsChecked(IDC_CASE_KEEP),
            .keepWordList = U16(TextOf(IDC_CASE_KEEP_LIST))};
}

SeparatorChoice CTextSettingDialog::ReadReverse() const {
    return {.none = IsChecked(IDC_REVERSE_NONE),
            .space = IsChecked(IDC_REVERSE_SPACE),
            .comma = IsChecked(IDC_REVERSE_COMMA),
            .lineBreak = IsChecked(IDC_REVERSE_LINE_BREAK),
            .semicolon = IsChecked(IDC_REVERSE_SEMICOLON),
            .other = IsChecked(IDC_REVERSE_OTHER),
            .otherText = U16(reverseOther_.Text())};
}

// Every checked row becomes a rule, in list order; a row is comma-delimited only when its
// Delimiter text is exactly ",".
std::vector<PatternRule> CTextSettingDialog::ReadReplace() const {
    std::vector<PatternRule> rules;
    for (int row : replaceList_.CheckedRows()) {
        PatternRule& rule = rules.emplace_back();
        rule.caption = U16(replaceList_.Text(row, kReplaceCaption));
        rule.findPattern = U16(replaceList_.Text(row, kReplaceFindColumn));
        rule.replacement = U16(replaceList_.Text(row, kReplaceWithColumn));
        rule.regex = replaceList_.Text(row, kReplaceRegular) == Load(IDS_YES);
        rule.commaDelimited = replaceList_.Text(row, kReplaceDelimiter) == L",";
        rule.wildcard = !rule.regex;
    }
    // With no row checked, the boxes under the list give a single rule.
    if (rules.empty()) {
        PatternRule& rule = rules.emplace_back();
        rule.caption = U16(TextOf(IDC_REPLACE_CAPTION));
        rule.findPattern = U16(TextOf(IDC_REPLACE_FIND));
        rule.replacement = U16(TextOf(IDC_REPLACE_WITH));
        rule.regex = IsChecked(IDC_REPLACE_REGEX);
        rule.commaDelimited = IsChecked(IDC_REPLACE_COMMA_DELIMITED);
        rule.wildcard = !rule.regex;
    }
    return rules;
}

SortParams CTextSettingDialog::ReadSort() const {
    return {.space = IsChecked(IDC_SORT_SPACE),
            .comma = IsChecked(IDC_SORT_COMMA),
            .lineBreak = IsChecked(IDC_SORT_LINE_BREAK),
            .semicolon = IsChecked(IDC_SORT_SEMICOLON),
            .alphaAscending = IsChecked(IDC_SORT_ALPHA_ASCENDING),
            .alphaDescending = IsChecked(IDC_SORT_ALPHA_DESCENDING),
            .numericAscending = IsChecked(IDC_SORT_NUMERIC_ASCENDING),
            .numericDescending = IsChecked(IDC_SORT_NUMERIC_DESCENDING),
            .other = IsChecked(IDC_SORT_OTHER),
            .otherText = U16(sortOther_.Text())};
}

// Hands the processor only the parameters of the given operation; None or an unknown value sets
// nothing, so the processor keeps what it had.
void CTextSettingDialog::ReadInto(CTextProcessor& processor, TextOperation operation) const {
    switch (operation) {
        case TextOperation::AddText:
            processor.SetAddTextParams(ReadAddText());
            break;
        case TextOperation::Extract:
            processor.SetExtractParams(ReadExtract());
            break;
        case TextOperation::Delete:
            processor.SetDeleteParams(ReadDelete());
            break;
        case TextOperation::ChangeCase:
            processor.SetChangeCaseParams(ReadChangeCase());
            break;
        case TextOperation::ReverseText:
            processor.SetReverseParams(ReadReverse());
            break;
        case TextOperation::Replace:
            processor.SetReplaceParams(ReadReplace());
            break;
        case TextOperation::SortValues:
            processor.SetSortParams(ReadSort());
            break;
        // No parameters are sent for these values.
        case TextOperation::None:
        default:
            break;
    }
}

// Writes a committed box back into the row its texts came from; after DeleteRules resets the
// remembered row to -1, nothing is written until a row is selected again.
void CTextSettingDialog::Commit(int controlId) {
    // Both helpers check the remembered row against the current row count, so a stale index never
    // reaches SetText.
    const auto extract = [&](int column, std::wstring_view text) {
        if (extractRow_ >= 0 && extractRow_ < extractList_.RowCount()) {
            extractList_.SetText(extractRow_, column, text);
        }
    };
    const auto replace = [&](int column, std::wstring_view text) {
        if (replaceRow_ >= 0 && replaceRow_ < replaceList_.RowCount()) {
            replaceList_.SetText(replaceRow_, column, text);
        }
    };
    switch (controlId) {
        case IDC_EXTRACT_CAPTION:
            extract(kExtractCaption, TextOf(controlId));
            break;
        case IDC_EXTRACT_RULE:
            extract(kExtractRuleColumn, TextOf(controlId));
            break;
        case IDC_EXTRACT_WILDCARD:
        case IDC_EXTRACT_REGEX:
            extract(kExtractRegular, YesNo(IsChecked(IDC_EXTRACT_REGEX)));
            break;
        case IDC_REPLACE_CAPTION:
            replace(kReplaceCaption, TextOf(controlId));
            break;
        case IDC_REPLACE_FIND:
            replace(kReplaceFindColumn, TextOf(controlId));
            break;
        case IDC_REPLACE_WITH:
            replace(kReplaceWithColumn, TextOf(controlId));
            break;
        case IDC_REPLACE_WILDCARD:
        case IDC_REPLACE_REGEX:
            replace(kReplaceRegular, YesNo(IsChecked(IDC_REPLACE_REGEX)));
            break;
        // Either delimiter button writes the same column: the no-delimiter text when that button
        // is checked, otherwise ",".
        case IDC_REPLACE_NOT_DELIMITED:
        case IDC_REPLACE_COMMA_DELIMITED:
            replace(kReplaceDelimiter,
                    IsChecked(IDC_REPLACE_NOT_DELIMITED) ? Load(IDS_NO_DELIMITER) : L",");
            break;
        default:
            break;
    }
}

// Calls the owner's onCommitted, which previews with freshly read parameters; without a callback
// nothing happens.
void CTextSettingDialog::Committed() {
    if (onCommitted) {
        onCommitted();
    }
}

// When a key commits a box, the preview follows at once; returning true tells the owner the key
// was used.
bool CTextSettingDialog::TakeKey(const MSG& message) {
    if (hwnd_ == nullptr || !CommitOnKey(hwnd_, message)) {
        return false;
    }
    Committed();
    return true;
}

void CTextSettingDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_EXTRACT_ADD:
            AddRule(false);
            return;
        case IDC_REPLACE_ADD:
            AddRule(true);
            return;
        case IDC_EXTRACT_DELETE:
            DeleteRules(false);
            return;
        case IDC_REPLACE_DELETE:
            DeleteRules(true);
            return;
        case IDC_EXTRACT_HELP:
        case IDC_REPLACE_HELP:
            // The two help buttons open their own pages through the owner's callback, if one is
            // set.
            if (openHelp) {
                openHelp(id == IDC_EXTRACT_HELP ? u"text-extract.html" : u"text-replace.html");
            }
            return;
        case IDC_REVERSE_OTHER_TEXT:
        case IDC_SORT_OTHER_TEXT:
        case IDC_DELETE_CHARS:
        case IDC_DELETE_WORD:
            // Before a combo box drops down, its list is widened to fit its entries; other
            // notifications from these boxes fall through to the commit handling below.
            if (code == CBN_DROPDOWN) {
                ui::CEAComboBox& box = id == IDC_REVERSE_OTHER_TEXT ? reverseOther_
                                       : id == IDC_SORT_OTHER_TEXT  ? sortOther_
                                       : id == IDC_DELETE_CHARS     ? removeChars_
                                                                    : removeWord_;
                box.FitDroppedWidth();
                return;
            }
            break;
        default:
            break;
    }
    // Typing in a box listed by IsTypingBox goes to onTyped and is not committed, so the preview
    // waits for a pause.
    if (code == EN_CHANGE && IsTypingBox(id)) {
        if (onTyped) {
            onTyped();
        }
        return;
    }
    // The wildcard and regular buttons are enabled again before the commit that may follow.
    if (code == BN_CLICKED &&
        (id == IDC_REPLACE_NOT_DELIMITED || id == IDC_REPLACE_COMMA_DELIMITED)) {
        UpdateDelimiterButtons();
    }
    // A command that commits a control, such as a click or leaving a box, asks the owner for a
    // preview.
    if (CommitOnCommand(id, code, control)) {
        Committed();
    }
}

LRESULT CTextSettingDialog::OnNotify(int id, NMHDR& header) {
    // Any ID other than the Extract list's selects the Replace list; header notifications are
    // sorted out below.
    ui::CGridListCtrlEx& list = id == IDC_EXTRACT_LIST ? extractList_ : replaceList_;
    if (id == IDC_EXTRACT_LIST || id == IDC_REPLACE_LIST ||
        header.hwndFrom == ListView_GetHeader(extractList_.Handle()) ||
        header.hwndFrom == ListView_GetHeader(replaceList_.Handle())) {
        // A notification from the Extract list's header goes to the Extract list; every other one
        // goes to the list chosen above.
        ui::CGridListCtrlEx& owner =
            header.hwndFrom == ListView_GetHeader(extractList_.Handle()) ? extractList_ : list;
        if (const std::optional<LRESULT> result = owner.OnNotify(header)) {
            return *result;
        }
    }
    // Row changes made by the code itself run with updating_ set and are ignored here.
    if (header.code == LVN_ITEMCHANGED && !updating_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (id == IDC_EXTRACT_LIST) {
            ExtractRowChanged(change);
        } else if (id == IDC_REPLACE_LIST) {
            ReplaceRowChanged(change);
        }
        return 0;
    }
    // Any other notification that commits a control, such as an edit in place ending, asks for a
    // preview.
    if (CommitOnNotify(header)) {
        Committed();
    }
    return 0;
}

// Handles a user's selection or check change on an Extract row; changes without state bits or
// without a row are ignored.
void CTextSettingDialog::ExtractRowChanged(const NMLISTVIEW& change) {
    if (change.iItem < 0 || (change.uChanged & LVIF_STATE) == 0) {
        return;
    }
    // Only a row that newly gains the selection fills the boxes and becomes the remembered row.
    if ((change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0) {
        extractRow_ = change.iItem;
        SetTextOf(IDC_EXTRACT_CAPTION, extractList_.Text(change.iItem, kExtractCaption));
        SetTextOf(IDC_EXTRACT_RULE, extractList_.Text(change.iItem, kExtractRuleColumn));
        const bool regular = extractList_.Text(change.iItem, kExtractRegular) == Load(IDS_YES);
        Check(IDC_EXTRACT_REGEX, regular);
        Check(IDC_EXTRACT_WILDCARD, !regular);
    }
    // A check change is a change of the state image: with rows 0 and 2, checking row 2 while row 0
    // is checked clears row 0 and asks for one preview.
    const bool nowChecked = StateChecked(change.uNewState);
    if (nowChecked != StateChecked(change.uOldState)) {
        // One Extract rule at a time: checking a row clears the others.
        if (nowChecked) {
            // Set so the notifications from clearing the other rows do not come back into this
            // handler.
            updating_ = true;
            for (int row = 0; row < extractList_.RowCount(); ++row) {
                if (row != change.iItem && extractList_.Checked(row)) {
                    extractList_.SetChecked(row, false);
                }
            }
            updating_ = false;
        }
        // Unchecking also asks for a preview: with no row checked, ReadExtract falls back to the
        // boxes.
        Committed();
    }
}

// Like ExtractRowChanged, but any number of Replace rows may stay checked.
void CTextSettingDialog::ReplaceRowChanged(const NMLISTVIEW& change) {
    if (change.iItem < 0 || (change.uChanged & LVIF_STATE) == 0) {
        return;
    }
    const int row = change.iItem;
    // The boxes, the regular buttons and the delimiter buttons take the newly selected row's
    // values, and the enabled state then follows its delimiter.
    if ((change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0) {
        replaceRow_ = row;
        SetTextOf(IDC_REPLACE_CAPTION, replaceList_.Text(row, kReplaceCaption));
        SetTextOf(IDC_REPLACE_FIND, replaceList_.Text(row, kReplaceFindColumn));
        SetTextOf(IDC_REPLACE_WITH, replaceList_.Text(row, kReplaceWithColumn));
        const bool regular = replaceList_.Text(row, kReplaceRegular) == Load(IDS_YES);
        Check(IDC_REPLACE_REGEX, regular);
        Check(IDC_REPLACE_WILDCARD, !regular);
        const bool comma = replaceList_.Text(row, kReplaceDelimiter) == L",";
        Check(IDC_REPLACE_COMMA_DELIMITED, comma);
        Check(IDC_REPLACE_NOT_DELIMITED, !comma);
        UpdateDelimiterButtons();
    }
    // A check change updates the header check box and asks for a preview, since the checked rows
    // are the rules.
    if (StateChecked(change.uNewState) != StateChecked(change.uOldState)) {
        replaceList_.UpdateHeaderCheck();
        Committed();
    }
}

void CTextSettingDialog::UpdateDelimiterButtons() {
    // A comma-delimited find text is always a set of regular expressions.
    const bool comma = IsChecked(IDC_REPLACE_COMMA_DELIMITED);
    ui::CWindow(Item(IDC_REPLACE_WILDCARD)).Enable(!comma);
    ui::CWindow(Item(IDC_REPLACE_REGEX)).Enable(!comma);
}

// A new rule goes to the top of the list, named from the row count, with regular expressions on; a
// Replace rule also starts comma-delimited.
void CTextSettingDialog::AddRule(bool replace) {
    ui::CGridListCtrlEx& list = replace ? replaceList_ : extractList_;
    // The name comes from the rule-name string and the current row count, before the row is
    // inserted.
    const std::wstring name = Wide(NewRuleName(ResourceString(IDS_RULE_NAME), list.RowCount()));
    updating_ = true;
    // The insert runs with updating_ set, so its notification is not taken as a user selection.
    const int row = replace ? list.InsertRow(0, {L"", name, L"", L"", L",", Load(IDS_YES)})
                            : list.InsertRow(0, {L"", name, L"", Load(IDS_YES)});
    // Rows below moved down by one.
    int& remembered = replace ? replaceRow_ : extractRow_;
    // An insert at row 0 moves every row down one, so a remembered row 2 becomes 3 to keep
    // pointing at the same rule.
    if (remembered >= 0) {
        ++remembered;
    }
    updating_ = false;
    // Runs after updating_ is cleared, so a selection change it makes reaches the row-change
    // handler like a user's.
    list.SelectOnly(row);
    SetFocus(list.Handle());
    if (replace) {
        replaceList_.UpdateHeaderCheck();
    }
}

// Deletes every selected row, then selects a row near the first deleted one and asks for a
// preview.
void CTextSettingDialog::DeleteRules(bool replace) {
    ui::CGridListCtrlEx& list = replace ? replaceList_ : extractList_;
    const std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) {
        return;
    }
    updating_ = true;
    // Rows go from last to first so that each remaining index still names the same row.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        list.DeleteRow(*row);
    }
    updating_ = false;
    // With rows 1, 3 and 4 selected out of 6, deletion leaves 3 rows and row 1 is selected; with
    // rows 4 and 5 of 6, row 4 no longer exists and row 0 is selected.
    const int last = selected.front();  // deleted last
    int& remembered = replace ? replaceRow_ : extractRow_;
    // The remembered row may have been deleted, so it is cleared until the next selection sets it.
    remembered = -1;
    if (list.RowCount() > 0) {
        list.SelectOnly(last < list.RowCount() ? last : 0);
        SetFocus(list.Handle());
    } else {
        // With the list empty, the focus goes to the list's Add button.
        SetFocus(Item(replace ? IDC_REPLACE_ADD : IDC_EXTRACT_ADD));
    }
    if (replace) {
        replaceList_.UpdateHeaderCheck();
    }
    // Deleted rows may have been checked rules, so the preview is asked for in every case.
    Committed();
}

}  // namespace gridmate::text
