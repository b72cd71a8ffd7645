// Creation from the classes registered per user (HKEY_CURRENT_USER\Software\Classes), which
// Windows reads through HKEY_CLASSES_ROOT but Wine's COM does not read yet: what COM would do with
// that view, for the simulated host and its task panes.
#pragma once

#include <windows.h>

#include <string>

#include "gridmate/core/automation/win/com_ptr.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace xlsim::host {

// The class of progId from its InprocServer32 module: its class object, CreateInstance. On
// success object holds the instance and module the loaded server, which must outlive it.
HRESULT CreateFromUserClasses(const std::wstring& progId, gridmate::win::ComPtr<IUnknown>& object,
                              gridmate::win::UniqueLibrary& module);

}  // namespace xlsim::host
