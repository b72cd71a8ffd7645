// The ribbon's control table and the answers to its callbacks, without COM.
//
// How the COM layer uses it. The add-in's connection owns one CRibbonController for its whole life
// (built at the first connection), and each IRibbonCallback member of CConnect reads the control's
// id (IRibbonControl::get_Id; E_POINTER when that fails) and forwards through the connection:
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
// The connection calls Connect(host) at OnConnection and Connect(nullptr) at OnDisconnection.
// Without the link the action, enabled, pressed and content answers are S_FALSE; labels and images
// stay available. What a control does is the command a feature registered for its id (FeatureSet).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gridmate/core/automation/variant.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_registry.h"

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

class CRibbonController {
  public:
    CRibbonController(WindowRegistry& windows, const FeatureSet& features);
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

    // S_FALSE when not connected, S_OK after the action (if the id has one) otherwise.
    HResult OnAction(std::u16string_view id, bool pressed);
    RibbonAnswer<bool> GetEnabled(std::u16string_view id);
    RibbonAnswer<bool> GetPressed(std::u16string_view id);
    RibbonAnswer<std::u16string> GetContent(std::u16string_view id);

    // Asks the ribbon to query a control again; nothing without a ribbon or an id.
    void Invalidate(std::u16string_view id);

  private:
    void Add(std::u16string_view id, int labelId, std::int32_t imageId);

    WindowRegistry& windows_;
    const FeatureSet& features_;
    IAddinHost* host_ = nullptr;
    IRibbonUi* ribbon_ = nullptr;
    std::map<std::u16string, std::shared_ptr<RibbonItem>, std::less<>> items_;
};

}  // namespace gridmate
