// Registration of Cellpeek.dll: its type library, the control class and the property page class.
//
// Keys written below the classes root (HKEY_CLASSES_ROOT machine-wide, or
// HKEY_CURRENT_USER\Software\Classes per user):
//   CLSID\{Cellpeek}            = "Cellpeek Control", with InprocServer32 (Apartment), ProgID,
//                                 ToolboxBitmap32 ("<module>, 4"), MiscStatus ("0", and 131473 for
//                                 the content aspect), Control, TypeLib, Version 1.0
//   Cellpeek.CellpeekCtrl       = "Cellpeek Control", with CLSID
//   CLSID\{CellpeekPropPage}    = "Cellpeek Property Page", with InprocServer32 (Apartment), ProgID
//   CELLPEEK.CellpeekPropPage.1 = "Cellpeek Property Page", with CLSID
// The type library is registered with RegisterTypeLib, or RegisterTypeLibForUser per user.
#pragma once

#include <windows.h>

#include <string>

#include "gridmate/core/automation/win/com_registration.h"

namespace gridmate::cellpeek {

using win::RegistrationScope;

// What registration reports: 0, or the code of the part that failed.
inline constexpr HRESULT kTypeLibraryFailed =
    static_cast<HRESULT>(0x80040200);                                      // SELFREG_E_TYPELIB
inline constexpr HRESULT kClassFailed = static_cast<HRESULT>(0x80040201);  // SELFREG_E_CLASS

// The miscellaneous status of the control's content aspect: recompose on resize, can't link
// inside, inside-out, activate when visible, set client site first.
inline constexpr DWORD kMiscStatus = 0x20191;

class CellpeekRegistration {
  public:
    CellpeekRegistration(std::wstring modulePath, RegistrationScope scope);

    // The type library, then the two classes. Stops at the first failure.
    HRESULT Register() const;
    // The same entries; removes what is there and goes on after a failure, reporting the first.
    // What is already absent is no failure.
    HRESULT Unregister() const;

  private:
    std::wstring modulePath_;
    RegistrationScope scope_;
};

}  // namespace gridmate::cellpeek
