/*
 * Builds the data view as two nested dialogs. CDataShowDialog covers its client area with a
 * bottom-tab control that has one tab. It places the CDataListDialog page in the tab's display
 * area and places it again on each resize that is not a minimize. CDataListDialog attaches the six
 * toolbar buttons from kToolbar, creates the CDataListWnd where IDC_LIST_PLACE sits and records
 * starting rectangles, so OnSize can shift or stretch children by the change in client size.
 * Navigation clicks and current-row changes go to IDataViewEvents, toggle clicks go to the list,
 * and each resource is looked up in the given module before this one.
 */
#include "cellpeek/win/data_show_dialog.h"

#include "cellpeek/resources/cellpeek_ids.h"
#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::cellpeek {

namespace {

// Toolbar icons are requested at this size as it stands, while the tab icons below are scaled by
// the window's DPI.
constexpr int kToolbarIcon = 24;  // pixels at 96 DPI
// Scaled with MulDiv by the dialog's DPI: at 144 DPI this gives 16 * 144 / 96 = 24 pixels.
constexpr int kTabIcon = 16;

// One toolbar control: its dialog id, icon resource, tooltip string resource, and whether
// CFlatButton attaches it as a toggle.
struct ToolbarButton {
    int id;
    int icon;
    UINT tip;
    bool checkable;
};

// An entry's index here is also its index in buttons_, so Button() and OnInitDialog depend on this
// order. Only the last four entries are checkable, and they match the four stored options.
constexpr std::array<ToolbarButton, 6> kToolbar = {{
    {IDC_PREVIOUS_LINE, IDI_PREVIOUS_LINE, IDS_PREVIOUS_LINE, false},
    {IDC_NEXT_LINE, IDI_NEXT_LINE, IDS_NEXT_LINE, false},
    {IDC_WRAP, IDI_WRAP, IDS_WRAP, true},
    {IDC_CONNECT, IDI_CONNECT, IDS_CONNECT, true},
    {IDC_DEFAULT_SHOW_FORMULA, IDI_SHOW_FORMULA, IDS_DEFAULT_SHOW_FORMULA, true},
    {IDC_SHOW_EMPTY, IDI_SHOW_EMPTY, IDS_SHOW_EMPTY, true},
}};

// GetWindowRect gives screen coordinates, and MapWindowPoints converts both corners (the RECT read
// as two POINTs) into the parent's client coordinates.
RECT ChildRect(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// With a buffer length of zero, LoadStringW stores a read-only pointer into the resource and
// returns the length. That text is not null-terminated, so the string is built with an explicit
// length.
std::wstring LoadResourceString(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    // A string missing from the resource module is retried once in this module. The module check
    // stops the recursion after that one retry, and if both lookups fail the result is empty.
    if (length <= 0 && module != win::ThisModule()) {
        return LoadResourceString(win::ThisModule(), id);
    }
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

}  // namespace

// The template comes from the resources module. events is held by reference, so it has to outlive
// the dialog.
CDataListDialog::CDataListDialog(HMODULE resources, IDataViewEvents& events)
    : CDialog(IDD_DATA_LIST, resources), resources_(resources), events_(events) {}

CDataListDialog::~CDataListDialog() = default;

std::wstring CDataListDialog::ResourceString(UINT id) const {
    return LoadResourceString(resources_, id);
}

// Searches kToolbar for the id and returns the buttons_ entry at the same index. An unknown id
// falls back to the first button rather than failing, so every id yields a valid reference.
shared::CFlatButton& CDataListDialog::Button(int id) {
    for (std::size_t i = 0; i < kToolbar.size(); ++i) {
        if (kToolbar[i].id == id) {
            return buttons_[i];
        }
    }
    return buttons_[0];
}

// Order matters here. The client size is captured before anything moves so OnSize can compute
// deltas, and the tooltip exists before tools are added. The buttons are anchored before the list
// is created.
bool CDataListDialog::OnInitDialog() {
    const HWND dialog = Handle();
    RECT client{};
    GetClientRect(dialog, &client);
    // The client rectangle starts at (0,0), so right and bottom are its width and height.
    startSize_ = SIZE{client.right, client.bottom};

    // The popup is owned by the dialog. If creation fails, the buttons simply get no tooltips,
    // since every later use checks toolTip_.
    toolTip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   win::ThisModule(), nullptr));
    if (toolTip_) {
        // An initial delay of zero shows a tip as soon as the pointer rests on a button.
        SendMessageW(toolTip_.Get(), TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    }

    const DataViewOptions options = LoadDataViewOptions();
    for (std::size_t i = 0; i < kToolbar.size(); ++i) {
        const ToolbarButton& entry = kToolbar[i];
        const HWND button = GetDlgItem(dialog, entry.id);
        // A template without this control leaves its buttons_ slot unattached and unanchored.
        if (button == nullptr) {
            continue;
        }
        shared::CFlatButton& flat = buttons_[i];
        flat.Attach(button, entry.checkable);
        // Icons use the same fallback as strings: the resource module first, then this module.
        if (!flat.SetIcon(resources_, entry.icon, kToolbarIcon)) {
            flat.SetIcon(win::ThisModule(), entry.icon, kToolbarIcon);
        }
        const std::wstring tip = ResourceString(entry.tip);
        SetWindowTextW(button, tip.c_str());
        if (toolTip_) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            // TTF_IDISHWND makes uId the button's handle, and TTF_SUBCLASS lets the tooltip watch
            // that button's mouse messages without any relaying.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = dialog;
            tool.uId = reinterpret_cast<UINT_PTR>(button);
            // TTM_ADDTOOLW copies the text, so tip can go out of scope at the end of this
            // iteration.
            tool.lpszText = const_cast<wchar_t*>(tip.c_str());
            SendMessageW(toolTip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        // Previous and next stay at the left edge, and the four toggles keep their distance from
        // the right edge. No button changes size.
        AddAnchor(button, entry.id != IDC_PREVIOUS_LINE && entry.id != IDC_NEXT_LINE, false, false);
    }
    Button(IDC_WRAP).SetChecked(options.wrap);
    Button(IDC_CONNECT).SetChecked(options.connect);
    Button(IDC_DEFAULT_SHOW_FORMULA).SetChecked(options.defaultShowFormula);
    Button(IDC_SHOW_EMPTY).SetChecked(options.showEmpty);

    // The separator stays in place and only stretches horizontally.
    AddAnchor(GetDlgItem(dialog, IDC_SEPARATOR), false, true, false);
    const HWND place = GetDlgItem(dialog, IDC_LIST_PLACE);
    // The placeholder marks where the list goes. Without it, the list takes the whole client area.
    const RECT listRect = place != nullptr ? ChildRect(dialog, place) : client;
    // The handler is set before Create, so it is in place before the list can report a current-row
    // change.
    list_.SetCurrentChangedHandler(
        [this](const std::wstring& key) { events_.OnCurrentChanged(key); });
    if (list_.Create(dialog, listRect)) {
        // The list goes directly after the placeholder in z-order, which is also tab order. With
        // no placeholder, nullptr means HWND_TOP and the list goes first.
        SetWindowPos(list_.Handle(), place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        AddAnchor(list_.Handle(), false, true, true);
    }
    return false;  // the focus stays where it is
}

// The start rectangle is taken from the initial layout, and OnSize always works from it. Null
// windows, such as missing controls or a list that failed to create, are never added, so the
// resize loop never sees them.
void CDataListDialog::AddAnchor(HWND window, bool moveRight, bool growWidth, bool growHeight) {
    if (window != nullptr) {
        anchors_.push_back({window, ChildRect(Handle(), window), moveRight, growWidth, growHeight});
    }
}

// Each child is placed from its start rectangle plus the change in client size, never from its
// current position. Example: the dialog started 300 wide and is now 420, so dx = 120. A moveRight
// button at left 250 goes to 370, and a stretched separator from 0 to 300 becomes 0 to 420.
void CDataListDialog::OnSize(UINT type, int width, int height) {
    // A minimize reports a zero size, which would collapse every stretched child.
    if (type == SIZE_MINIMIZED || anchors_.empty()) {
        return;
    }
    const int dx = width - startSize_.cx;
    const int dy = height - startSize_.cy;
    const HDWP batch = BeginDeferWindowPos(static_cast<int>(anchors_.size()));
    HDWP positions = batch;
    for (const Anchor& anchor : anchors_) {
        RECT rect = anchor.start;
        if (anchor.moveRight) {
            OffsetRect(&rect, dx, 0);
        }
        if (anchor.growWidth) {
            // std::max keeps the width from going negative when the dialog is smaller than at the
            // start: 0..300 with dx = -400 gives right = max(0, -100) = 0.
            rect.right = std::max(rect.left, rect.right + dx);
        }
        if (anchor.growHeight) {
            rect.bottom = std::max(rect.top, rect.bottom + dy);
        }
        // After a failed DeferWindowPos the batch has to be abandoned. The remaining entries are
        // skipped and EndDeferWindowPos is not called.
        if (positions != nullptr) {
            positions = DeferWindowPos(positions, anchor.window, nullptr, rect.left, rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (positions != nullptr) {
        // Applies all the moves together.
        EndDeferWindowPos(positions);
    }
}

void CDataListDialog::OnCommand(int id, int code, HWND /*control*/) {
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
        case IDC_PREVIOUS_LINE:
            events_.OnPrevLineClicked();
            break;
        case IDC_NEXT_LINE:
            events_.OnNextLineClicked();
            break;
        case IDC_WRAP:
        case IDC_CONNECT:
        case IDC_DEFAULT_SHOW_FORMULA:
        case IDC_SHOW_EMPTY:
            // The control id also selects which option the list changes. The value passed is the
            // button's checked state as read after the click.
            list_.SetOption(id, Button(id).Checked());
            break;
        default:
            break;
    }
}

// page_ gets the same resources and events, so the inner page reports straight to the caller's
// IDataViewEvents.
CDataShowDialog::CDataShowDialog(HMODULE resources, IDataViewEvents& events)
    : CDialog(IDD_DATA_SHOW, resources), resources_(resources), page_(resources, events) {}

CDataShowDialog::~CDataShowDialog() = default;

bool CDataShowDialog::OnInitDialog() {
    const HWND dialog = Handle();
    RECT client{};
    GetClientRect(dialog, &client);
    const HWND place = GetDlgItem(dialog, IDC_LIST_PLACE);
    const RECT tabRect = place != nullptr ? ChildRect(dialog, place) : client;
    // TCS_BOTTOM puts the tab strip under the page, and TCS_FOCUSNEVER keeps a click on the tab
    // from taking focus.
    tabs_ = CreateWindowExW(
        0, WC_TABCONTROLW, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BOTTOM | TCS_FOCUSNEVER, tabRect.left,
        tabRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DATA_TABS)), win::ThisModule(), nullptr);
    if (tabs_ != nullptr) {
        // A created control would otherwise draw with the system font instead of the dialog's
        // font.
        SendMessageW(tabs_, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
        // GetDpiForWindow returns 0 for an invalid window, and 96 then gives the unscaled 16-pixel
        // size.
        const UINT dpi = GetDpiForWindow(dialog);
        const int size = MulDiv(kTabIcon, dpi != 0 ? static_cast<int>(dpi) : 96, 96);
        images_.Reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0));
        if (images_) {
            // The normal icon is added first, so it gets image index 0, which the tab item below
            // uses.
            for (const int icon : {IDI_DATA_TAB, IDI_DATA_TAB_ACTIVE}) {
                auto image = static_cast<HICON>(
                    LoadImageW(resources_, MAKEINTRESOURCEW(icon), IMAGE_ICON, size, size, 0));
                if (image == nullptr) {
                    image = static_cast<HICON>(LoadImageW(win::ThisModule(), MAKEINTRESOURCEW(icon),
                                                          IMAGE_ICON, size, size, 0));
                }
                if (image != nullptr) {
                    ImageList_AddIcon(images_.Get(), image);
                    // ImageList_AddIcon copies the icon's images, so the loaded icon can be
                    // destroyed right away.
                    DestroyIcon(image);
                }
            }
            // The tab control does not destroy its image list, so images_ keeps it alive and
            // destroys it with the dialog.
            TabCtrl_SetImageList(tabs_, images_.Get());
        }
        std::wstring title = LoadResourceString(resources_, IDS_DATA_TAB);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        // TabCtrl_InsertItem copies the text, so title only has to live through the call.
        item.pszText = title.data();
        item.iImage = 0;
        TabCtrl_InsertItem(tabs_, 0, &item);
    }
    // The page is created after the tabs exist, so PlacePage can size it into the tab's display
    // area. SW_SHOWNA shows it without activating it.
    if (page_.Create(dialog)) {
        PlacePage();
        ShowWindow(page_.Handle(), SW_SHOWNA);
    }
    return false;
}

// The tab control is stretched over the whole client area. TabCtrl_AdjustRect with FALSE then
// shrinks that rectangle to the display area, leaving out the tab strip. HWND_TOP keeps the page
// above the tab control so the page is not hidden behind it.
void CDataShowDialog::PlacePage() {
    // OnSize can call this before the page exists.
    if (page_.Handle() == nullptr) {
        return;
    }
    RECT rect{};
    GetClientRect(Handle(), &rect);
    if (tabs_ != nullptr) {
        MoveWindow(tabs_, 0, 0, rect.right, rect.bottom, TRUE);
        TabCtrl_AdjustRect(tabs_, FALSE, &rect);
    }
    SetWindowPos(page_.Handle(), HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOACTIVATE);
}

// Minimized sizes are skipped here as well.
void CDataShowDialog::OnSize(UINT type, int /*width*/, int /*height*/) {
    if (type != SIZE_MINIMIZED) {
        PlacePage();
    }
}

}  // namespace gridmate::cellpeek
