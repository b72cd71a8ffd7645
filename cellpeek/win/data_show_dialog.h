// The data view inside the control: CDataShowDialog fills the control and holds a tab control with
// one page, CDataListDialog: the toolbar (previous and next line, and the four option toggles), a
// line, and the list of data items (CDataListWnd).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <string>

#include "cellpeek/win/data_list_wnd.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "shared/win/flat_button.h"
#include "ui/dialog.h"

namespace gridmate::cellpeek {

// What the view tells its control, which raises the events.
class IDataViewEvents {
  public:
    virtual void OnPrevLineClicked() = 0;
    virtual void OnNextLineClicked() = 0;
    virtual void OnCurrentChanged(const std::wstring& key) = 0;

  protected:
    ~IDataViewEvents() = default;
};

// An image list, destroyed with its owner.
struct ImageListTraits {
    using Type = HIMAGELIST;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type list) noexcept { ImageList_Destroy(list); }
};
using UniqueImageList = win::UniqueHandle<ImageListTraits>;

class CDataListDialog final : public ui::CDialog {
  public:
    // resources: the module or language library the template, icons and texts come from.
    CDataListDialog(HMODULE resources, IDataViewEvents& events);
    ~CDataListDialog() override;

    CDataListWnd& List() { return list_; }
    shared::CFlatButton& Button(int id);
    HWND ToolTip() const { return toolTip_.Get(); }

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int width, int height) override;

  private:
    struct Anchor {
        HWND window;
        RECT start;
        bool moveRight;  // keeps its distance from the right edge
        bool growWidth;
        bool growHeight;
    };

    void AddAnchor(HWND window, bool moveRight, bool growWidth, bool growHeight);
    std::wstring ResourceString(UINT id) const;

    HMODULE resources_;
    IDataViewEvents& events_;
    std::array<shared::CFlatButton, 6> buttons_;
    win::UniqueWindow toolTip_;
    CDataListWnd list_;
    std::vector<Anchor> anchors_;
    SIZE startSize_{};
};

class CDataShowDialog final : public ui::CDialog {
  public:
    CDataShowDialog(HMODULE resources, IDataViewEvents& events);
    ~CDataShowDialog() override;

    CDataListDialog& Page() { return page_; }
    CDataListWnd& List() { return page_.List(); }
    HWND Tabs() const { return tabs_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int width, int height) override;

  private:
    void PlacePage();

    HMODULE resources_;
    HWND tabs_ = nullptr;  // a child, destroyed with the dialog
    UniqueImageList images_;
    CDataListDialog page_;
};

}  // namespace gridmate::cellpeek
