// The seam between the add-in object (CConnect) and the features that plug into it.
//
// CConnect keeps Excel's and Office's objects and answers the Office interfaces; the work of
// connecting, disconnecting and answering the ribbon goes through IConnectionHooks, so that the
// features stay portable and the COM object stays small. CRibbonController answers every member
// of IRibbonCallbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/automation/variant.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/ribbon_controller.h"

namespace gridmate {

// Where the ribbon's callbacks go once CConnect has the control's id. OnAction, GetEnabled,
// GetPressed and GetContent are only called while the add-in is connected; labels and images at
// any time.
class IRibbonCallbacks {
  public:
    virtual ~IRibbonCallbacks() = default;

    // onAction; pressed is false for buttons.
    virtual HResult OnAction(std::u16string_view id, bool pressed) = 0;
    // "?" for an id the table lacks.
    virtual std::u16string GetLabel(std::u16string_view id) = 0;
    // The icon-group resource of the control's image; 0 for an unknown id or no image.
    virtual std::int32_t GetImageId(std::u16string_view id) = 0;
    virtual RibbonAnswer<bool> GetEnabled(std::u16string_view id) = 0;
    virtual RibbonAnswer<bool> GetPressed(std::u16string_view id) = 0;
    // The content of a dynamic menu.
    virtual RibbonAnswer<std::u16string> GetContent(std::u16string_view id) = 0;
};

// The work of connecting and disconnecting beyond keeping Excel's objects. Lives as long as the
// add-in object, which outlives every host and ribbon pointer handed over here.
class IConnectionHooks {
  public:
    virtual ~IConnectionHooks() = default;

    // OnConnection, once the application and add-in objects are kept: window state, settings,
    // ribbon table, worksheet access, window registry, search engine, hooks, event sink and the
    // settings of the current window, in that order.
    virtual void OnConnected(IAddinHost& host) = 0;
    // OnDisconnection while the application is still held: the event sink and the hooks go.
    virtual void OnDisconnecting() = 0;
    // OnDisconnection once the application is released: links cleared, window state dropped.
    virtual void OnDisconnected() = 0;
    // CTPFactoryAvailable, once the factory is kept: make sure the current window has its state.
    virtual void OnTaskPaneFactoryAvailable() = 0;
    // OnRibbonLoaded: the loaded ribbon, or null when the argument was none.
    virtual void OnRibbonLoaded(IRibbonUi* ribbon) = 0;

    virtual IRibbonCallbacks& Ribbon() = 0;
};

// A ribbon without controls: every label is "?", nothing has an image, and the other callbacks
// give nothing.
class InertRibbonCallbacks final : public IRibbonCallbacks {
  public:
    HResult OnAction(std::u16string_view, bool) override { return hr::kFalse; }
    std::u16string GetLabel(std::u16string_view) override { return u"?"; }
    std::int32_t GetImageId(std::u16string_view) override { return 0; }
    RibbonAnswer<bool> GetEnabled(std::u16string_view) override { return {}; }
    RibbonAnswer<bool> GetPressed(std::u16string_view) override { return {}; }
    RibbonAnswer<std::u16string> GetContent(std::u16string_view) override { return {}; }
};

// Hooks that do nothing, on an inert ribbon: the add-in connects and serves its ribbon document.
class InertConnectionHooks final : public IConnectionHooks {
  public:
    void OnConnected(IAddinHost&) override {}
    void OnDisconnecting() override {}
    void OnDisconnected() override {}
    void OnTaskPaneFactoryAvailable() override {}
    void OnRibbonLoaded(IRibbonUi*) override {}
    IRibbonCallbacks& Ribbon() override { return ribbon_; }

  private:
    InertRibbonCallbacks ribbon_;
};

// Builds the hooks of a new add-in object. Defined by the module that links the add-in object,
// where the features are put together.
std::unique_ptr<IConnectionHooks> MakeConnectionHooks();

}  // namespace gridmate
