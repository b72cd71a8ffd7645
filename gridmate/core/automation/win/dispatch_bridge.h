// A DispatchObject over a real IDispatch (see dispatch_object.h for the mapping): calls cross
// with the conversions of variant_conversion.h, events arrive through a COM sink
// (com_event_sink.h).
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate {

// Wraps an IDispatch (which gets one reference of the wrapper's own) as a portable object. Null
// gives an empty handle. Advise connects to the source interface the object names as its default
// (IProvideClassInfo2), or to its only connection point. Connections belong to the handle that
// made them: Unadvise through that handle; those still open when its last reference goes are cut.
DispatchRef WrapDispatch(IDispatch* dispatch);
// As above; Advise connects to the connection point of eventSource (for Excel's Application,
// {00024413-0000-0000-C000-000000000046}).
DispatchRef WrapDispatch(IDispatch* dispatch, const IID& eventSource);

// The IDispatch under a handle made by WrapDispatch, with a reference for the caller; null for an
// empty handle or an object of another implementation.
IDispatch* UnwrapDispatch(const DispatchRef& ref);

}  // namespace gridmate
