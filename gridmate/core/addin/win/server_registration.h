// Registration of Gridmate.dll: its classes, ProgIDs, Excel's add-in key and the type library.
//
// Keys written, below the classes root (HKEY_CLASSES_ROOT machine-wide, or
// HKEY_CURRENT_USER\Software\Classes per user):
//   Veltrum.Excel.Connect.1            = "Connect Class", with CLSID
//   Veltrum.Excel.Connect              = "Connect Class", with CLSID and CurVer
//   CLSID\{CConnect}                   = "Connect Class", with ProgID, VersionIndependentProgID,
//                                        Programmable, TypeLib, InprocServer32 (Apartment)
//   CLSID\{CExcelEventImpl}            = "ExcelEventImpl Class", Version 1.0, Programmable,
//                                        TypeLib, InprocServer32 (no threading model)
//   CLSID\{CUIDataShowEventImpl}       = "UIDataShowEventsImpl Class", Version 1.0,
//                                        Programmable, TypeLib, InprocServer32 (Apartment)
// and always below HKEY_CURRENT_USER, since Excel reads its add-ins per user:
//   Software\Microsoft\Office\Excel\Addins\Veltrum.Excel.Connect
//                                      Description, FriendlyName, LoadBehavior = 3
// The type library is registered with RegisterTypeLib, or RegisterTypeLibForUser per user.
#pragma once

#include <windows.h>

#include <string>

#include "gridmate/core/automation/win/com_registration.h"

namespace gridmate {

using win::RegistrationScope;
using win::ScopeFromInstallCommandLine;

class CServerRegistration {
  public:
    // modulePath is the path InprocServer32 and the type library's registration point at.
    CServerRegistration(std::wstring modulePath, RegistrationScope scope);

    // The class keys with ProgIDs and the add-in key, then the sink classes, then the type library.
    // Stops at the first failure and reports it.
    HRESULT Register() const;
    // The sink classes and the type library, then the class keys and the add-in key. Removes
    // what is there and goes on after a failure; reports the first one. What is already absent is
    // no failure.
    HRESULT Unregister() const;

  private:
    std::wstring modulePath_;
    RegistrationScope scope_;
};

}  // namespace gridmate
