// The ribbon's control table and the answers to its callbacks, without COM.
//
// How the COM layer uses it. CConnect owns one CRibbonController (built with the window
// registry and the features) for its whole life, and each IRibbonCallback member reads the
// control's id (IRibbonControl::get_Id; E_POINTER when that fails) and forwards:
//
//   OnRibbonLoaded(ribbon)        keep the IRibbonUI; SetRibbonUi(adapter over it)
//   OnRibbonAction(c, pressed)    return OnAction(id, *pressed == VARIANT_TRUE)
//   OnRibbonAction2(c)            return OnAction(id, false)
//   OnRibbonGetLabel(c, label)    *label = SysAllocString(GetLabel(id)); S_OK
//   OnRibbonGetImage(c, image)    GetImageId(id): 0 -> S_FALSE and no picture;
//                                 otherwise the 32x32 icon group as an icon picture
//   OnRibbonGetEnabled(c, v)      a = GetEnabled(id); if (a.value) *v = ...; return a.status
//   OnRibbonGetPressed(c, v)      a = GetPressed(id); likewise
//   GetContent(c, xml)            a = GetContent(id); if (a.value) *xml = SysAllocString(...);
//                                 return a.status
//   keytips, tips, visible, text  S_FALSE without calling here
//
// OnConnection calls Connect(this); OnDisconnection calls Connect(nullptr). Without the link the
// action, enabled, pressed and content answers are S_FALSE; labels and images stay available.
// The controller also tells the ribbon to redraw the controls an action or a selection change
// affects (it is the tracker's INavigationControls).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gridmate/core/automation/variant.h"
#include "gridmate/core/tracking/addin_features.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_tracker.h"

namespace gridmate {

// The portable image of IRibbonUI.
class IRibbonUi {
  public:
    virtual ~IRibbonUi() = default;
    virtual void Invalidate() = 0;
    virtual void InvalidateControl(std::u16string_view id) = 0;
};

struct RibbonItem {
    std::u16string id;
    std::u16string label;
    std::int32_t imageId = 0;  // icon-group resource; 0 for none
};

// An answer to a get... callback: the status to return and, when there is one, the value to
// write into the out-parameter.
template <typename T>
struct RibbonAnswer {
    HResult status = hr::kFalse;
    std::optional<T> value;
};

namespace ribbon_id {
inline constexpr std::u16string_view kPrevious = u"Veltrum_Previous";
inline constexpr std::u16string_view kNext = u"Veltrum_Next";
inline constexpr std::u16string_view kHistory = u"Veltrun_History";  // sic: the document's id
inline constexpr std::u16string_view kHistoryItemPrefix = u"Veltrum_History_";
}  // namespace ribbon_id

// The opening of the History menu's content.
inline constexpr std::u16string_view kRibbonMenuOpen =
    u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">";

class CRibbonController : public INavigationControls {
  public:
    CRibbonController(WindowRegistry& windows, IAddinFeatures& features);
    CRibbonController(const CRibbonController&) = delete;
    CRibbonController& operator=(const CRibbonController&) = delete;

    // The link to the connected add-in object; null at disconnection.
    void Connect(IAddinHost* host) { host_ = host; }
    bool IsConnected() const { return host_ != nullptr; }
    // The ribbon loaded by Office; null when there is none.
    void SetRibbonUi(IRibbonUi* ribbon) { ribbon_ = ribbon; }

    // "?" for an id the table lacks.
    std::u16string GetLabel(std::u16string_view id) const;
    // 0 for an id the table lacks or an item without image.
    std::int32_t GetImageId(std::u16string_view id) const;
    const RibbonItem* Find(std::u16string_view id) const;
    const std::map<std::u16string, std::shared_ptr<RibbonItem>, std::less<>>& Items() const {
        return items_;
    }

    // S_FALSE when not connected, S_OK after the action otherwise.
    HResult OnAction(std::u16string_view id, bool pressed);
    RibbonAnswer<bool> GetEnabled(std::u16string_view id);
    RibbonAnswer<bool> GetPressed(std::u16string_view id);
    RibbonAnswer<std::u16string> GetContent(std::u16string_view id);

    // Asks the ribbon to query a control again; nothing without a ribbon or an id.
    void Invalidate(std::u16string_view id);
    void InvalidateNavigationControls() override;
    void InvalidateBookmarkControls();

  private:
    void Add(std::u16string_view id, int labelId, std::int32_t imageId);
    void StoreAndToggle(std::u16string_view key, bool pressed,
                        void (WindowRegistry::*toggle)(bool));
    bool BookmarkAction(std::u16string_view id);

    WindowRegistry& windows_;
    IAddinFeatures& features_;
    IAddinHost* host_ = nullptr;
    IRibbonUi* ribbon_ = nullptr;
    std::map<std::u16string, std::shared_ptr<RibbonItem>, std::less<>> items_;
};

// The index of a History menu item id ("Veltrum_History_3" gives 3); empty for other ids.
std::optional<std::size_t> HistoryItemIndex(std::u16string_view id);

}  // namespace gridmate
