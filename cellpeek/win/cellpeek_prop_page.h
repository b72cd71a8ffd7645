// CCellpeekPropPage: the control's property page, shown by the "Properties" verb. The control
// keeps no properties of its own, so the page (template 21, caption "General") has no controls.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include <memory>

#include "cellpeek/win/cellpeek_module.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "ui/dialog.h"

namespace gridmate::cellpeek {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Holds the page's dialog in page_ only between Activate and Deactivate, and the site from
// SetPageSite until it is replaced.
class CCellpeekPropPage final
    : public win::ComObject<win::Implements<IPropertyPage, &IID_IPropertyPage>> {
  public:
    static HRESULT CreateInstance(REFIID iid, void** object);

    CCellpeekPropPage();
    ~CCellpeekPropPage() override;

    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT command) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    // The page never reports changes, so the frame has nothing to apply and Apply accepts without
    // doing anything.
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

    HWND PageWindow() const;

  private:
    // Counts the page as a live object of the module from construction to destruction, so
    // CanUnloadNow answers S_FALSE while any page exists.
    ModuleReference module_;
    // Replaced on each SetPageSite call; passing null drops the site held so far.
    win::ComPtr<IPropertyPageSite> site_;
    // Null while the page is not active; PageWindow then returns null.
    std::unique_ptr<ui::CDialog> page_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate::cellpeek
