// What window tracking and the ribbon controller need of the connected add-in object. CConnect
// implements it; a null host means "not connected".
#pragma once

#include "gridmate/core/automation/dispatch_object.h"

namespace gridmate {

class IAddinHost {
  public:
    virtual ~IAddinHost() = default;

    // Excel's Application object.
    virtual DispatchRef Application() const = 0;
    // True once Office offered the task-pane factory; new windows then get their state at once.
    virtual bool HasTaskPaneFactory() const { return false; }
    // Office's task-pane factory (ICTPFactory, reached by its member ids); empty before Office
    // offered it.
    virtual DispatchRef TaskPaneFactoryObject() const { return {}; }
    // The event sink's check for a sheet renamed on its tab, for the active sheet.
    virtual void RenameCheck() {}
};

}  // namespace gridmate
