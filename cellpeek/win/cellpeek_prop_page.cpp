/*
 * Implements the control's property page as a COM object. CreateInstance builds the object;
 * Activate creates an empty dialog as a child of the frame's window, Show and Move act on that
 * dialog, and Deactivate destroys it. Show and Move return E_UNEXPECTED when called before
 * Activate, and a second Activate without a Deactivate fails the same way. GetPageInfo reports the
 * caption from the string resources and the page size converted from dialog units to pixels.
 */
#include "cellpeek/win/cellpeek_prop_page.h"

#include <algorithm>
#include <string>

#include "cellpeek/resources/cellpeek_ids.h"
#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::cellpeek {

namespace {

// Measured in dialog units; GetPageInfo converts them to pixels with the dialog base units.
constexpr int kPageWidth = 250;  // dialog units of template 21
constexpr int kPageHeight = 62;

class CPageDialog final : public ui::CDialog {
  public:
    CPageDialog() : CDialog(IDD_PROPPAGE_CELLPEEK) {}

  protected:
    bool OnInitDialog() override { return false; }
    // The property frame owns OK and Cancel.
    void OnOK() override {}
    void OnCancel() override {}
};

}  // namespace

HRESULT CCellpeekPropPage::CreateInstance(REFIID iid, void** object) {
    win::ComPtr<CCellpeekPropPage> page = win::MakeComObject<CCellpeekPropPage>();
    if (!page) {
        return E_OUTOFMEMORY;
    }
    return page->QueryInterface(iid, object);
}

CCellpeekPropPage::CCellpeekPropPage() = default;

CCellpeekPropPage::~CCellpeekPropPage() = default;

HWND CCellpeekPropPage::PageWindow() const {
    return page_ ? page_->Handle() : nullptr;
}

HRESULT CCellpeekPropPage::SetPageSite(IPropertyPageSite* site) {
    site_ = win::ComPtr<IPropertyPageSite>(site);
    return S_OK;
}

HRESULT CCellpeekPropPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (page_) {
        return E_UNEXPECTED;
    }
    // The dialog is kept in a local and only moved into page_ once Create succeeds, so a failed
    // Activate leaves page_ empty and can be retried.
    auto page = std::make_unique<CPageDialog>();
    if (!page->Create(parent)) {
        return E_FAIL;
    }
    // Width and height come from the rectangle's edges: {10, 10, 260, 110} gives 250 by 100.
    MoveWindow(page->Handle(), rect->left, rect->top, rect->right - rect->left,
               rect->bottom - rect->top, TRUE);
    page_ = std::move(page);
    return S_OK;
}

HRESULT CCellpeekPropPage::Deactivate() {
    page_.reset();
    return S_OK;
}

HRESULT CCellpeekPropPage::GetPageInfo(PROPPAGEINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a read-only pointer into the resource and
    // returns its length; that text is not null-terminated, so it is copied by length.
    const int length =
        LoadStringW(win::ThisModule(), IDS_PROPPAGE_CAPTION, reinterpret_cast<LPWSTR>(&text), 0);
    const std::wstring title =
        length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : L"General";
    info->cb = sizeof(PROPPAGEINFO);
    // The caller frees the title with the COM task allocator, so it is allocated there; the copy
    // below includes the terminator.
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc((title.size() + 1) * sizeof(wchar_t)));
    if (info->pszTitle == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(title.c_str(), title.c_str() + title.size() + 1, info->pszTitle);
    const LONG units = GetDialogBaseUnits();
    // Example: base units of 8 by 16 give 250 * 8 / 4 = 500 pixels wide and 62 * 16 / 8 = 124
    // pixels high.
    info->size.cx = MulDiv(kPageWidth, LOWORD(units), 4);
    info->size.cy = MulDiv(kPageHeight, HIWORD(units), 8);
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT CCellpeekPropPage::SetObjects(ULONG count, IUnknown** objects) {
    // Nothing to show or change: the objects are not kept.
    return count != 0 && objects == nullptr ? E_POINTER : S_OK;
}

HRESULT CCellpeekPropPage::Show(UINT command) {
    if (!page_) {
        return E_UNEXPECTED;
    }
    // The frame's command is passed straight on as a ShowWindow value.
    ShowWindow(page_->Handle(), static_cast<int>(command));
    return S_OK;
}

HRESULT CCellpeekPropPage::Move(LPCRECT rect) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (!page_) {
        return E_UNEXPECTED;
    }
    MoveWindow(page_->Handle(), rect->left, rect->top, rect->right - rect->left,
               rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT CCellpeekPropPage::TranslateAccelerator(MSG* message) {
    if (message == nullptr || !page_) {
        return S_FALSE;
    }
    // IsDialogMessageW handles Tab and arrow navigation within the page; S_OK tells the frame that
    // the message was used.
    return IsDialogMessageW(page_->Handle(), message) ? S_OK : S_FALSE;
}

}  // namespace gridmate::cellpeek
