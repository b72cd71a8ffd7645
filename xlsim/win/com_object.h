// Real COM objects over the simulated Excel: what an add-in in the host process is handed.
//
// Each portable xlsim object is served as an IDispatch that answers Invoke by DISPID and
// GetIDsOfNames by the member names xlsim knows. Arguments and results cross with the bridge's
// conversions; returned objects are served the same way. COM identity follows the portable
// identity: while a COM object lives, every portable object with its identity key gives the same
// IUnknown. The Application also answers _Application and offers the connection point of Excel's
// application events; a COM sink advised there receives each event xlsim raises, and by-reference
// arguments (the Cancel flags) come back from it.
//
// Objects are not thread-safe: like Excel's, they live in the one apartment of the host thread.
#pragma once

#include <oaidl.h>
#include <ocidl.h>
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace xlsim::com {

// Excel's _Application and its application events.
inline constexpr IID kIidApplication = {
    0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidApplicationEvents = {
    0x00024413, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// What became of each event handed to a COM sink: the event and the HRESULT of the sink's Invoke.
struct EventDelivery {
    DISPID event = 0;
    HRESULT status = S_OK;
};

class EventLog {
  public:
    void Add(EventDelivery delivery) { deliveries_.push_back(delivery); }
    const std::vector<EventDelivery>& Deliveries() const { return deliveries_; }
    std::size_t Count(DISPID event) const;
    std::size_t Failures() const;
    void Clear() { deliveries_.clear(); }

  private:
    std::vector<EventDelivery> deliveries_;
};

// The COM object of a portable object, with a reference for the caller; empty for an empty handle
// (or when memory runs out).
gridmate::win::ComPtr<IDispatch> ComObjectOf(const gridmate::DispatchRef& object);

// As ComObjectOf, for xlsim's Application: the object also answers _Application and
// IConnectionPointContainer. Deliveries to its sinks are recorded in log (may be null).
gridmate::win::ComPtr<IDispatch> ComApplicationOf(const gridmate::DispatchRef& application,
                                                  std::shared_ptr<EventLog> log);

// The portable object under one of our COM objects; empty for any other object.
gridmate::DispatchRef PortableObjectOf(IUnknown* object);

// As the bridge's ToVariant, but portable objects without a COM form are served as COM objects.
// Arrays holding objects have no COM form here (xlsim returns none): DISP_E_TYPEMISMATCH.
gridmate::HResult ToComVariant(const gridmate::Variant& in, gridmate::win::UniqueVariant& out);

// As the bridge's FromVariant, but our own COM objects come back as the portable objects under
// them, so that xlsim recognises the ranges an add-in hands back (Union, Intersect, ...).
gridmate::HResult FromComVariant(const VARIANT& in, gridmate::Variant& out);

// How many of our COM objects are alive, for leak checks.
std::size_t LiveComObjects();

}  // namespace xlsim::com
