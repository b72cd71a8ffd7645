/*
 * Draws a simplified ribbon in a child window and turns clicks on it into the add-in's ribbon
 * callbacks. Build flattens the host's own commands, shown on the first tab, and the document's
 * groups and controls into controls_; Query then asks the add-in's get callbacks for each
 * control's label, enabled and pressed state, and picture. Layout places the groups of the
 * selected tab, Paint draws them, and OnClick routes a hit to Act, which runs a host action, an
 * onAction callback or a popup menu. Invalidated only queues ids; the re-query runs later from the
 * window's own message. Create must follow construction, because Layout does nothing without a
 * window.
 */
#include "xlsim/win/ribbon_strip.h"

#include <windowsx.h>

#include <algorithm>

namespace xlsim::host {

namespace {

using gridmate::win::ComPtr;
using gridmate::win::UniqueVariant;

// The class of Excel's own ribbon window, which the add-in recognises by it (a focused ribbon
// hides the highlight).
constexpr wchar_t kStripClass[] = L"NetUIHWND";
// A private message, posted rather than sent, that performs the queued re-query.
constexpr UINT kRefreshMessage = WM_APP + 1;

constexpr COLORREF kStripFill = RGB(245, 246, 247);
constexpr COLORREF kTabRowFill = RGB(33, 115, 70);
constexpr COLORREF kTabText = RGB(255, 255, 255);
constexpr COLORREF kSelectedTabFill = RGB(245, 246, 247);
constexpr COLORREF kSelectedTabText = RGB(33, 115, 70);
constexpr COLORREF kGroupLine = RGB(212, 214, 217);
constexpr COLORREF kLabelText = RGB(38, 38, 38);
constexpr COLORREF kGroupText = RGB(96, 96, 96);
constexpr COLORREF kDisabledText = RGB(160, 160, 160);
constexpr COLORREF kPressedFill = RGB(198, 222, 207);

// Sizes in layout units, passed through Scale before use; the strip's height is the tab row plus
// the panel.
constexpr int kTabRowHeight = 26;
constexpr int kPanelHeight = 96;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kSmallRowHeight = 24;

// Menu item ids of a popup: the index of the control plus this base; dynamic items from the
// second base.
constexpr UINT kMenuBase = 1000;
// The two bases keep static and dynamic item ids apart, and both lie above zero, which
// TrackPopupMenuEx returns when nothing is chosen.
constexpr UINT kDynamicBase = 20000;

// Anything other than a non-null BSTR reads as empty text, so a callback that answers with another
// type gives an empty label.
std::wstring Bstr(const UniqueVariant& value) {
    if (V_VT(&value.Get()) != VT_BSTR || V_BSTR(&value.Get()) == nullptr) {
        return {};
    }
    return std::wstring(V_BSTR(&value.Get()), SysStringLen(V_BSTR(&value.Get())));
}

// A 32-bit bitmap of an icon at a size, for a menu item's picture.
HBITMAP IconBitmap(HICON icon, int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // A negative height makes the DIB top-down, so row 0 is the top of the icon; 32 bits per pixel
    // leave room for the icon's alpha channel.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr) {
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // The old object is selected back before the DC is deleted; the caller owns the returned
    // bitmap.
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

RibbonStrip::RibbonStrip(SimulatedHost& host, std::vector<HostCommand> hostCommands,
                         std::function<void()> afterAction)
    : host_(host), hostCommands_(std::move(hostCommands)), afterAction_(std::move(afterAction)) {
    // The screen's horizontal dpi is read once, stored in dpi_ and passed to both fonts.
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    font_ = MakeUiFont(9, dpi_);
    smallFont_ = MakeUiFont(8, dpi_);
    // The model is built here, before any window exists; Layout takes effect only once Create has
    // made the window.
    Build();
}

RibbonStrip::~RibbonStrip() {
    if (window_ != nullptr && IsWindow(window_)) {
        // Clearing the stored pointer first makes WindowProc send the destruction messages to
        // DefWindowProcW instead of to this object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool RibbonStrip::Create(HWND parent) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // The class is registered only once per module; later strips reuse it.
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), kStripClass, &windowClass)) {
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.lpszClassName = kStripClass;
        if (RegisterClassExW(&windowClass) == 0) {
            return false;
        }
    }
    // this travels in lpCreateParams so that WindowProc can attach the object on WM_NCCREATE.
    window_ = CreateWindowExW(0, kStripClass, L"Ribbon", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
        return false;
    }
    Layout();
    return true;
}

void RibbonStrip::Invalidated(const std::wstring& id) {
    // Office asks again once the current call is over; so does the strip.
    pending_.push_back(id);
    if (!refreshPosted_ && window_ != nullptr) {
        // At most one message is outstanding, however many calls arrive; if posting fails the flag
        // stays false and the next call tries again.
        refreshPosted_ = PostMessageW(window_, kRefreshMessage, 0, 0) != FALSE;
    }
}

int RibbonStrip::Height() const {
    return Scale(kTabRowHeight + kPanelHeight);
}

std::vector<std::wstring> RibbonStrip::Tabs() const {
    // Index 0 is always the host's Home tab; document tab i is index i + 1, labelled by its label
    // or, failing that, its id.
    std::vector<std::wstring> tabs{L"Home"};
    for (int element : tabElements_) {
        const RibbonElement& tab = host_.Document().Elements()[static_cast<std::size_t>(element)];
        std::wstring label = tab.Attribute(L"label");
        tabs.push_back(label.empty() ? tab.id : label);
    }
    return tabs;
}

void RibbonStrip::SelectTab(std::size_t index) {
    // The bound is inclusive because Home adds one to the document's tab count: with two document
    // tabs, indexes 0 to 2 are valid.
    if (index <= tabElements_.size()) {
        selectedTab_ = index;
        Layout();
        InvalidateRect(window_, nullptr, FALSE);
    }
}

std::size_t RibbonStrip::TabOf(const Control& control) const {
    // Host commands always live on Home.
    if (control.hostAction) {
        return 0;
    }
    const auto& elements = host_.Document().Elements();
    // Walks up the parent chain from the control's element until it reaches a tab element; a
    // control under no tab is shown on Home.
    for (int i = control.element; i >= 0; i = elements[static_cast<std::size_t>(i)].parent) {
        for (std::size_t t = 0; t < tabElements_.size(); ++t) {
            if (tabElements_[t] == i) {
                return t + 1;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The model: one Control per element of the document that the strip shows.

void RibbonStrip::Build() {
    controls_.clear();
    tabElements_.clear();
    // The host's tab.
    std::wstring group;
    for (const HostCommand& command : hostCommands_) {
        // Consecutive commands with the same group share one synthetic group control, whose id is
        // L"Host_Group" followed by the group name.
        if (command.group != group) {
            Control g;
            g.id = L"Host_Group" + command.group;
            g.tag = L"group";
            g.label = command.group;
            controls_.push_back(std::move(g));
            group = command.group;
        }
        Control c;
        c.id = command.id;
        c.tag = L"button";
        c.label = command.label;
        c.large = false;
        c.hostAction = command.action;
        // Walks back to the nearest group control before this command, the one just started or
        // reused.
        c.group = static_cast<int>(controls_.size()) - 1;
        while (controls_[static_cast<std::size_t>(c.group)].tag != L"group") {
            --c.group;
        }
        controls_.push_back(std::move(c));
    }
    const RibbonDocument& document = host_.Document();
    const auto& elements = document.Elements();
    // Document tabs are collected first so that TabOf can place groups by them.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].tag == L"tab") {
            tabElements_.push_back(static_cast<int>(i));
        }
    }
    // Groups and the controls inside them, menus' items included, in document order.
    int currentGroup = -1;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const RibbonElement& element = elements[i];
        static constexpr std::wstring_view kKinds[] = {
            L"group",       L"button",      L"checkBox",      L"menu",
            L"splitButton", L"dynamicMenu", L"menuSeparator", L"toggleButton"};
        // Elements with any other tag, tabs included, get no control.
        if (std::find(std::begin(kKinds), std::end(kKinds), element.tag) == std::end(kKinds)) {
            continue;
        }
        Control control;
        control.id = element.id;
        control.tag = element.tag;
        control.element = static_cast<int>(i);
        control.large = element.Attribute(L"size") == L"large";
        control.label = element.Attribute(L"label");
        if (element.tag == L"group") {
            currentGroup = static_cast<int>(controls_.size());
        } else {
            control.group = currentGroup;
            // Inside a menu, or the button that is a split button's face.
            const int parent = element.parent;
            if (parent >= 0) {
                const std::wstring& parentTag = elements[static_cast<std::size_t>(parent)].tag;
                // Children of a menu or a split button are drawn by their parent and are not laid
                // out in the group.
                control.inMenu = parentTag == L"menu";
                if (parentTag == L"splitButton") {
                    control.inMenu = true;  // drawn as the split button
                }
            }
        }
        controls_.push_back(std::move(control));
    }
    // Each control's state is asked for once the whole model exists.
    for (Control& control : controls_) {
        Query(control);
    }
    // A selected tab that no longer exists falls back to the first document tab, or to Home when
    // there is none.
    if (selectedTab_ > tabElements_.size()) {
        selectedTab_ = tabElements_.empty() ? 0 : 1;
    }
}

std::wstring RibbonStrip::Callback(const Control& control, const wchar_t* attribute) const {
    // Host commands have no element and therefore no callbacks.
    if (control.element < 0) {
        return {};
    }
    const RibbonElement& element =
        host_.Document().Elements()[static_cast<std::size_t>(control.element)];
    return element.Callback(attribute).value_or(std::wstring());
}

void RibbonStrip::Query(Control& control) {
    if (control.element < 0) {
        return;
    }
    // Callbacks are invoked by control id, so an element without one cannot be asked.
    if (control.id.empty()) {
        return;  // an anonymous menu: nothing to ask
    }
    // A separator's text comes from getTitle; every other control's comes from getLabel.
    const wchar_t* labelAttribute = control.tag == L"menuSeparator" ? L"getTitle" : L"getLabel";
    if (!Callback(control, labelAttribute).empty()) {
        UniqueVariant label;
        // On failure the label keeps its previous value, which at first is the label attribute.
        if (host_.InvokeControlCallback(control.id, labelAttribute, &label) == S_OK) {
            control.label = Bstr(label);
        }
    }
    if (!Callback(control, L"getEnabled").empty()) {
        UniqueVariant enabled;
        if (host_.InvokeControlCallback(control.id, L"getEnabled", &enabled) == S_OK &&
            V_VT(&enabled.Get()) == VT_BOOL) {
            // enabled changes only on a Boolean answer, whereas pressed below falls back to false
            // on any failure.
            control.enabled = V_BOOL(&enabled.Get()) != VARIANT_FALSE;
        }
    }
    if (!Callback(control, L"getPressed").empty()) {
        UniqueVariant pressed;
        const HRESULT hr = host_.InvokeControlCallback(control.id, L"getPressed", &pressed);
        control.pressed = hr == S_OK && V_VT(&pressed.Get()) == VT_BOOL &&
                          V_BOOL(&pressed.Get()) != VARIANT_FALSE;
    }
    // A picture already held is not fetched again; the refresh message clears it to force a new
    // getImage.
    if (!Callback(control, L"getImage").empty() && !control.picture) {
        QueryPicture(control);
    }
}

void RibbonStrip::QueryPicture(Control& control) {
    UniqueVariant image;
    if (host_.InvokeControlCallback(control.id, L"getImage", &image) != S_OK ||
        V_VT(&image.Get()) != VT_DISPATCH || V_DISPATCH(&image.Get()) == nullptr) {
        return;
    }
    // The returned object must also support IPicture, or it is ignored.
    auto picture = ComPtr<IDispatch>(V_DISPATCH(&image.Get())).As<IPicture>(IID_IPicture);
    SHORT type = PICTYPE_UNINITIALIZED;
    OLE_HANDLE handle = 0;
    if (!picture || picture->get_Type(&type) != S_OK || picture->get_Handle(&handle) != S_OK) {
        return;
    }
    control.picture = picture;
    // hasPicture marks something drawable. An icon is also kept as an HICON for DrawIconEx, while
    // other picture types are drawn through the IPicture itself.
    control.hasPicture = handle != 0 && type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED;
    if (type == PICTYPE_ICON) {
        control.icon = reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle));
    }
}

void RibbonStrip::Refresh() {
    // Unlike the refresh message, this keeps cached pictures, so getImage is not called again for
    // controls that already have one.
    for (Control& control : controls_) {
        Query(control);
    }
    Layout();
    if (window_ != nullptr) {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

const RibbonStrip::Control* RibbonStrip::Find(std::wstring_view id) const {
    for (const Control& control : controls_) {
        if (!control.id.empty() && control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout: large controls are a column of their own; normal ones and check boxes stack three to
// a column.

void RibbonStrip::Layout() {
    if (window_ == nullptr) {
        return;
    }
    // Text is measured with the same font that Paint uses for labels.
    HDC dc = GetDC(window_);
    SelectedObject font(dc, font_.Get());
    auto textWidth = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Tabs.
    tabRects_.clear();
    int x = Scale(8);
    for (const std::wstring& tab : Tabs()) {
        // Each tab is its text width plus 24 units of padding, with 2 units between tabs.
        const int width = textWidth(tab) + Scale(24);
        tabRects_.push_back(RECT{x, Scale(2), x + width, Scale(kTabRowHeight)});
        x += width + Scale(2);
    }
    // Controls not placed below keep an empty rect, which both Paint and OnClick skip.
    for (Control& control : controls_) {
        control.rect = {};
        control.arrow = {};
    }
    const int top = Scale(kTabRowHeight) + Scale(3);
    const int labelHeight = Scale(16);
    const int bottom = Scale(kTabRowHeight + kPanelHeight) - labelHeight;
    x = Scale(4);
    for (std::size_t g = 0; g < controls_.size(); ++g) {
        Control& group = controls_[g];
        // Only groups on the selected tab get space; they run left to right in model order.
        if (group.tag != L"group" || TabOf(group) != selectedTab_) {
            continue;
        }
        const int groupLeft = x;
        x += Scale(4);
        int stackRow = 0;
        int stackWidth = 0;
        int stackLeft = x;
        for (Control& control : controls_) {
            if (control.group != static_cast<int>(g) || control.inMenu) {
                continue;
            }
            if (control.large) {
                // A large control takes a column of its own, so a partly filled stack of small
                // controls is closed first.
                if (stackRow > 0) {
                    x = stackLeft + stackWidth + Scale(6);
                    stackRow = 0;
                    stackWidth = 0;
                }
                // Up to two lines of label under a 32-pixel picture.
                std::wstring label = control.label;
                int width = std::max(Scale(kLargeIcon) + Scale(12), textWidth(label) + Scale(10));
                // A label wider than 72 units wraps at its first space, so the width becomes that
                // of the wider half. Ignoring Scale, a label 80 units wide gives max(44, 90) = 90;
                // if its halves measure 50 and 30, the width becomes max(44, 60, 40) = 60.
                if (width > Scale(72)) {
                    const std::size_t space = label.find(L' ');
                    if (space != std::wstring::npos) {
                        width = std::max({Scale(kLargeIcon) + Scale(12),
                                          textWidth(label.substr(0, space)) + Scale(10),
                                          textWidth(label.substr(space + 1)) + Scale(10)});
                    }
                }
                control.rect = {x, top, x + width, bottom};
                if (control.tag == L"splitButton") {
                    // A split button's arrow part is the area below its picture; a click there
                    // opens the menu.
                    control.arrow = {x, top + Scale(kLargeIcon) + Scale(8), x + width, bottom};
                }
                x += width + Scale(2);
                stackLeft = x;
            } else {
                if (stackRow == 0) {
                    stackLeft = x;
                    stackWidth = 0;
                }
                // Icon, padding and label; each small row is 24 units high, with three rows to a
                // column.
                const int width = Scale(kSmallIcon) + Scale(10) + textWidth(control.label);
                const int y = top + stackRow * Scale(kSmallRowHeight);
                control.rect = {stackLeft, y, stackLeft + width, y + Scale(kSmallRowHeight) - 2};
                stackWidth = std::max(stackWidth, width);
                // The third row fills the column, so x moves past the column's widest control.
                if (++stackRow == 3) {
                    stackRow = 0;
                    x = stackLeft + stackWidth + Scale(6);
                }
            }
        }
        // A final, partly filled stack still takes up its width.
        if (stackRow > 0) {
            x = stackLeft + stackWidth + Scale(6);
        }
        const int labelWidth = textWidth(group.label) + Scale(16);
        // A group is always at least as wide as its own label.
        x = std::max(x, groupLeft + labelWidth);
        // The group rect spans the whole panel, including the label band below the controls.
        group.rect = {groupLeft, top - Scale(3), x + Scale(2), bottom + labelHeight - Scale(2)};
        x += Scale(6);
    }
    ReleaseDC(window_, dc);
}

// ---------------------------------------------------------------------------------------------
// Painting

void RibbonStrip::Paint(HDC dc, const RECT& client) {
    // Background, tab row and bottom border are filled first; Handle passes an off-screen DC, so
    // drawing in layers does not flicker.
    FillSolid(dc, client, kStripFill);
    FillSolid(dc, RECT{0, 0, client.right, Scale(kTabRowHeight)}, kTabRowFill);
    FillSolid(dc, RECT{0, client.bottom - 1, client.right, client.bottom}, kGroupLine);
    SetBkMode(dc, TRANSPARENT);
    {
        SelectedObject font(dc, font_.Get());
        const std::vector<std::wstring> tabs = Tabs();
        for (std::size_t i = 0; i < tabs.size() && i < tabRects_.size(); ++i) {
            RECT rect = tabRects_[i];
            if (i == selectedTab_) {
                FillSolid(dc, rect, kSelectedTabFill);
            }
            SetTextColor(dc, i == selectedTab_ ? kSelectedTabText : kTabText);
            DrawTextW(dc, tabs[i].c_str(), static_cast<int>(tabs[i].size()), &rect,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    for (const Control& control : controls_) {
        // Only controls that Layout placed are drawn.
        if (control.rect.right > control.rect.left) {
            PaintControl(dc, control);
        }
    }
}

void RibbonStrip::PaintControl(HDC dc, const Control& control) {
    RECT rect = control.rect;
    if (control.tag == L"group") {
        // A group draws only its right-hand divider and its label in the bottom band.
        FillSolid(dc, RECT{rect.right - 1, rect.top + Scale(4), rect.right, rect.bottom - Scale(2)},
                  kGroupLine);
        SelectedObject font(dc, smallFont_.Get());
        SetTextColor(dc, kGroupText);
        RECT label{rect.left, rect.bottom - Scale(16), rect.right, rect.bottom};
        DrawTextW(dc, control.label.c_str(), static_cast<int>(control.label.size()), &label,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    SelectedObject font(dc, font_.Get());
    SetTextColor(dc, control.enabled ? kLabelText : kDisabledText);
    // A split button shows its face button's picture and label.
    const Control* face = &control;
    // The face is the first button among the split button's children; without one, the split
    // button shows its own picture and label.
    if (control.tag == L"splitButton") {
        const auto& elements = host_.Document().Elements();
        for (const Control& other : controls_) {
            if (other.element >= 0 &&
                elements[static_cast<std::size_t>(other.element)].parent == control.element &&
                other.tag == L"button") {
                face = &other;
                break;
            }
        }
    }
    const bool hasMenu =
        control.tag == L"menu" || control.tag == L"dynamicMenu" || control.tag == L"splitButton";
    auto drawIcon = [&](int x, int y, int size) {
        // The source rectangle starts at the bottom with a negative height because IPicture
        // measures in HIMETRIC, whose y axis points up; this keeps the picture upright.
        if (face->icon == nullptr && face->hasPicture) {
            // A bitmap or metafile picture draws itself.
            OLE_XSIZE_HIMETRIC width = 0;
            OLE_YSIZE_HIMETRIC height = 0;
            face->picture->get_Width(&width);
            face->picture->get_Height(&height);
            face->picture->Render(dc, x, y, size, size, 0, height, width, -height, nullptr);
            return;
        }
        if (face->icon == nullptr) {
            return;
        }
        // A disabled control's icon is drawn greyed by DrawStateW.
        if (control.enabled) {
            DrawIconEx(dc, x, y, face->icon, size, size, 0, nullptr, DI_NORMAL);
        } else {
            DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(face->icon), 0, x, y, size,
                       size, DST_ICON | DSS_DISABLED);
        }
    };
    if (control.tag == L"checkBox") {
        const int box = Scale(13);
        // The 13-unit box is centred vertically within the row.
        RECT check{rect.left + Scale(2), rect.top + (rect.bottom - rect.top - box) / 2,
                   rect.left + Scale(2) + box, rect.top + (rect.bottom - rect.top - box) / 2 + box};
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        state |= control.pressed ? DFCS_CHECKED : 0;
        state |= control.enabled ? 0 : DFCS_INACTIVE;
        DrawFrameControl(dc, &check, DFC_BUTTON, state);
        // The label rect reaches 20 units past the control, so text sized to the measured width is
        // not clipped.
        RECT label{check.right + Scale(6), rect.top, rect.right + Scale(20), rect.bottom};
        DrawTextW(dc, control.label.c_str(), static_cast<int>(control.label.size()), &label,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    // Pressed toggles and buttons get a tinted background.
    if (control.pressed) {
        FillSolid(dc, rect, kPressedFill);
    }
    if (control.large) {
        const int icon = Scale(kLargeIcon);
        drawIcon(rect.left + (rect.right - rect.left - icon) / 2, rect.top + Scale(2), icon);
        RECT label{rect.left, rect.top + icon + Scale(6), rect.right, rect.bottom};
        std::wstring text = face->label;
        if (hasMenu) {
            // Controls that open a menu get a down-pointing triangle after their label.
            text += L" \x25BE";
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
                  DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        if (control.tag == L"splitButton") {
            // A thin line separates the split button's face from its arrow part.
            FillSolid(dc,
                      RECT{rect.left + Scale(4), control.arrow.top - Scale(2),
                           rect.right - Scale(4), control.arrow.top - Scale(1)},
                      kGroupLine);
        }
    } else {
        const int icon = Scale(kSmallIcon);
        drawIcon(rect.left + Scale(2), rect.top + (rect.bottom - rect.top - icon) / 2, icon);
        RECT label{rect.left + icon + Scale(8), rect.top, rect.right + Scale(20), rect.bottom};
        std::wstring text = face->label;
        if (hasMenu) {
            text += L" \x25BE";
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

bool RibbonStrip::Click(std::wstring_view id) {
    // Acts on the first control with the id, host commands included, as a mouse click on its face
    // would.
    for (Control& control : controls_) {
        if (!control.id.empty() && control.id == id) {
            return Act(control, false);
        }
    }
    return false;
}

bool RibbonStrip::Act(Control& control, bool arrowPart) {
    // A disabled control does nothing and reports failure.
    if (!control.enabled) {
        return false;
    }
    if (control.hostAction) {
        // Host commands bypass the add-in's callbacks.
        control.hostAction();
        if (afterAction_) {
            afterAction_();
        }
        return true;
    }
    if (control.tag == L"menu") {
        OpenMenu(control, true);
        return true;
    }
    if (control.tag == L"dynamicMenu") {
        OpenDynamicMenu(control);
        return true;
    }
    if (control.tag == L"splitButton") {
        // A click on the face runs the first child button, and a click on the arrow opens the
        // first child menu; children are searched in model order.
        const auto& elements = host_.Document().Elements();
        for (Control& other : controls_) {
            if (other.element >= 0 &&
                elements[static_cast<std::size_t>(other.element)].parent == control.element) {
                if (!arrowPart && other.tag == L"button") {
                    return Act(other, false);
                }
                if (arrowPart && other.tag == L"menu") {
                    OpenMenu(other, true);
                    return true;
                }
            }
        }
        return false;
    }
    if (control.tag == L"menuSeparator" || control.tag == L"group") {
        return false;
    }
    HRESULT hr = E_FAIL;
    if (control.tag == L"checkBox" || control.tag == L"toggleButton") {
        VARIANT pressed;
        VariantInit(&pressed);
        V_VT(&pressed) = VT_BOOL;
        // The callback receives the state the click changes to, the opposite of the current one.
        V_BOOL(&pressed) = control.pressed ? VARIANT_FALSE : VARIANT_TRUE;
        hr = host_.InvokeControlCallback(control.id, L"onAction", nullptr, &pressed);
        // Office asks for the state again after the action.
        Query(control);
        if (window_ != nullptr) {
            InvalidateRect(window_, nullptr, FALSE);
        }
    } else {
        hr = host_.InvokeControlCallback(control.id, L"onAction", nullptr);
    }
    // afterAction runs whether or not the callback succeeded.
    if (afterAction_) {
        afterAction_();
    }
    return SUCCEEDED(hr);
}

int RibbonStrip::ShowPopup(HMENU menu, const Control& control) {
    // The popup opens below the control's lower-left corner, converted to screen coordinates.
    POINT at{control.rect.left, control.rect.bottom};
    if (window_ != nullptr) {
        ClientToScreen(window_, &at);
    }
    if (menuOpenHook_ && window_ != nullptr) {
        // The hook runs from a timer inside the menu's own loop, once the menu is drawn.
        SetTimer(window_, 1, 400, nullptr);
    }
    // TPM_RETURNCMD makes the call return the chosen item's id, or 0 when the menu is dismissed,
    // instead of sending WM_COMMAND.
    const int chosen =
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY, at.x,
                         at.y, window_ != nullptr ? window_ : GetForegroundWindow(), nullptr);
    if (window_ != nullptr) {
        // The timer is stopped in case the menu closed before it fired.
        KillTimer(window_, 1);
    }
    return chosen;
}

void RibbonStrip::OpenMenu(const Control& control, bool) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    // The previous popup's bitmaps are released here; each popup's bitmaps outlive its menu until
    // the next popup opens.
    menuBitmaps_.clear();
    const auto& elements = host_.Document().Elements();
    std::vector<std::size_t> items;
    bool first = true;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const Control& item = controls_[i];
        // A menu's items are the controls whose element is a direct child of the menu's element.
        if (item.element < 0 ||
            elements[static_cast<std::size_t>(item.element)].parent != control.element) {
            continue;
        }
        if (item.tag == L"menuSeparator") {
            // A separator draws a line, except at the top of the menu, followed by its title as a
            // disabled item.
            if (!first) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            }
            AppendMenuW(menu, MF_STRING | MF_DISABLED, kMenuBase + static_cast<UINT>(i),
                        item.label.c_str());
        } else {
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_BITMAP;
            // The item id is the control's index plus kMenuBase: controls_[7] becomes 1007, so the
            // chosen id leads straight back to the control.
            info.wID = kMenuBase + static_cast<UINT>(i);
            info.dwTypeData = const_cast<wchar_t*>(item.label.c_str());
            info.fState = item.enabled ? MFS_ENABLED : MFS_DISABLED;
            if (item.icon != nullptr) {
                // The menu's itemSize attribute chooses between large and small icons.
                const bool large = control.element >= 0 &&
                                   elements[static_cast<std::size_t>(control.element)].Attribute(
                                       L"itemSize") == L"large";
                menuBitmaps_.emplace_back(
                    IconBitmap(item.icon, Scale(large ? kLargeIcon : kSmallIcon)));
                info.hbmpItem = static_cast<HBITMAP>(menuBitmaps_.back().Get());
            }
            InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
        }
        first = false;
        items.push_back(i);
    }
    const int chosen = ShowPopup(menu, control);
    DestroyMenu(menu);
    // A dismissed menu returns 0, which is below kMenuBase, so nothing runs.
    if (chosen >= static_cast<int>(kMenuBase) &&
        static_cast<std::size_t>(chosen) - kMenuBase < controls_.size()) {
        Act(controls_[static_cast<std::size_t>(chosen) - kMenuBase], false);
    }
}

std::vector<RibbonStrip::Control> RibbonStrip::DynamicItems(std::wstring_view menuId) {
    std::vector<Control> items;
    UniqueVariant content;
    // getContent answers with a markup fragment of items; wrapping it in customUI lets Parse
    // accept it.
    if (host_.InvokeControlCallback(menuId, L"getContent", &content) != S_OK) {
        return items;
    }
    RibbonDocument menu;
    if (!menu.Parse(L"<customUI>" + Bstr(content) + L"</customUI>")) {
        return items;
    }
    for (const RibbonElement& element : menu.Elements()) {
        // Only buttons and toggle buttons become items, and the items are not added to controls_.
        if (element.tag != L"button" && element.tag != L"toggleButton") {
            continue;
        }
        Control item;
        item.id = element.id;
        item.tag = element.tag;
        item.label = element.Attribute(L"label");
        item.inMenu = true;
        if (const auto getPressed = element.Callback(L"getPressed")) {
            UniqueVariant pressed;
            // getPressed is called by its callback name with the item's id, because the item has
            // no control in the model.
            item.pressed = host_.InvokeCallbackFor(item.id, *getPressed, &pressed) == S_OK &&
                           V_VT(&pressed.Get()) == VT_BOOL &&
                           V_BOOL(&pressed.Get()) != VARIANT_FALSE;
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool RibbonStrip::ClickDynamicItem(std::wstring_view itemId) {
    // The dynamic menu's content names the action callback of each item.
    for (const Control& menuControl : controls_) {
        if (menuControl.tag != L"dynamicMenu") {
            continue;
        }
        UniqueVariant content;
        if (host_.InvokeControlCallback(menuControl.id, L"getContent", &content) != S_OK) {
            continue;
        }
        RibbonDocument menu;
        if (!menu.Parse(L"<customUI>" + Bstr(content) + L"</customUI>")) {
            continue;
        }
        const RibbonElement* item = menu.Find(itemId);
        if (item == nullptr || !item->Callback(L"onAction")) {
            continue;
        }
        VARIANT pressed;
        VariantInit(&pressed);
        V_VT(&pressed) = VT_BOOL;
        // A toggle button is always told it is now pressed; a plain button gets no state.
        V_BOOL(&pressed) = VARIANT_TRUE;
        const HRESULT hr =
            host_.InvokeCallbackFor(itemId, *item->Callback(L"onAction"), nullptr,
                                    item->tag == L"toggleButton" ? &pressed : nullptr);
        if (afterAction_) {
            afterAction_();
        }
        return SUCCEEDED(hr);
    }
    return false;
}

void RibbonStrip::OpenDynamicMenu(const Control& control) {
    const std::vector<Control> items = DynamicItems(control.id);
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    // An empty menu shows a disabled placeholder whose id, 0, counts as no choice.
    if (items.empty()) {
        AppendMenuW(menu, MF_STRING | MF_DISABLED, 0, L"(empty)");
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item ids are indexes into items plus kDynamicBase; items reported as pressed are
        // checked.
        AppendMenuW(menu, MF_STRING | (items[i].pressed ? MF_CHECKED : 0U),
                    kDynamicBase + static_cast<UINT>(i), items[i].label.c_str());
    }
    const int chosen = ShowPopup(menu, control);
    DestroyMenu(menu);
    if (chosen >= static_cast<int>(kDynamicBase) &&
        static_cast<std::size_t>(chosen) - kDynamicBase < items.size()) {
        // The click is resolved by id through a fresh getContent, not through items.
        ClickDynamicItem(items[static_cast<std::size_t>(chosen) - kDynamicBase].id);
    }
}

bool RibbonStrip::OnClick(POINT p) {
    // A tab hit only switches tabs and returns false, so no focus is handed back.
    for (std::size_t i = 0; i < tabRects_.size(); ++i) {
        if (PtInRect(&tabRects_[i], p)) {
            SelectTab(i);
            return false;
        }
    }
    for (Control& control : controls_) {
        if (control.tag != L"group" && control.rect.right > control.rect.left &&
            PtInRect(&control.rect, p)) {
            // For a split button, whether the point falls in the arrow part decides between the
            // face and the menu.
            const bool arrow =
                control.arrow.right > control.arrow.left && PtInRect(&control.arrow, p);
            Act(control, arrow);
            // True means a control was hit, whatever Act returned.
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK RibbonStrip::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries lpCreateParams and arrives before WM_CREATE and WM_SIZE; window_ is set
    // here so that messages arriving before CreateWindowExW returns already see the window.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<RibbonStrip*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<RibbonStrip*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, or after the destructor has cleared the pointer,
    // get default handling.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // After WM_NCDESTROY the handle is gone, so the object forgets it, and the destructor then
        // skips DestroyWindow.
        self->window_ = nullptr;
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT RibbonStrip::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            if (dc != nullptr) {
                RECT client{};
                GetClientRect(window_, &client);
                // Painting goes to an off-screen buffer, which Present copies to the window in one
                // step.
                BufferedDc buffer(dc, client.right, client.bottom);
                Paint(buffer.Get(), client);
                buffer.Present();
                EndPaint(window_, &paint);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            // Paint covers the whole client area, so erasing is skipped to avoid flicker.
            return 1;
        case WM_SIZE:
            Layout();
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN: {
            // The ribbon takes the focus when clicked; after running a control's command it gives
            // the focus back to the window that had it, as Excel's does.
            const HWND before = GetFocus();
            SetFocus(window_);
            // The earlier focus is restored only when a control was hit, the focus is still on the
            // strip and the earlier window still exists.
            if (OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) && before != nullptr &&
                before != window_ && GetFocus() == window_ && IsWindow(before)) {
                SetFocus(before);
            }
            return 0;
        }
        case WM_TIMER:
            // Timer 1 is the one ShowPopup starts; it is killed at once so that it fires only
            // once.
            if (wParam == 1) {
                KillTimer(window_, 1);
                if (menuOpenHook_) {
                    menuOpenHook_();
                }
                return 0;
            }
            break;
        case kRefreshMessage: {
            // The flag and the queue are reset before any callback runs, so an Invalidate made
            // during Query queues afresh and posts a new message.
            refreshPosted_ = false;
            const std::vector<std::wstring> ids = std::exchange(pending_, {});
            // An empty id in the queue means the whole ribbon.
            const bool all = std::find(ids.begin(), ids.end(), std::wstring()) != ids.end();
            for (Control& control : controls_) {
                if (all || std::find(ids.begin(), ids.end(), control.id) != ids.end()) {
                    // Cached pictures are dropped so that Query asks getImage again.
                    control.picture.Reset();
                    control.icon = nullptr;
                    control.hasPicture = false;
                    Query(control);
                }
            }
            Layout();
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace xlsim::host
