// The COM object a connection point calls for the bridge's Advise: it hands each event to a
// portable IEventSink and writes back the by-reference arguments the sink changed.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <memory>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate {

// A sink for the source interface source (which it answers besides IUnknown and IDispatch, as a
// connection point asks for it before it takes the sink); empty when memory runs out.
win::ComPtr<IDispatch> MakeComEventSink(const IID& source, std::shared_ptr<IEventSink> sink);

}  // namespace gridmate
