// What the Data Pane needs of Windows: the registration of Cellpeek.dll for the current user and
// the pane's own events.
#pragma once

#include <windows.h>

#include <string>

#include "gridmate/datapane/data_pane.h"

namespace gridmate::win {

// The pane's event interface, _CustomTaskPaneEvents.
inline constexpr IID kIidCustomTaskPaneEvents = {
    0x000C033C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The control's module, found beside the add-in's own.
inline constexpr wchar_t kPaneModuleName[] = L"Cellpeek.dll";

// Registers the module at the full path for the current user, in this process: its own
// DllInstall with "user", as the add-in registers itself. S_OK, or why not.
HRESULT RegisterModuleForUser(const std::wstring& path);

// The full path of the control's module: the folder of the module holding this code (Gridmate.dll
// inside the add-in), then kPaneModuleName. Empty when the folder cannot be read.
std::wstring PaneModulePath();

// RegisterModuleForUser(PaneModulePath()), and the pane re-wrapped to connect to its events.
DataPanePlatform MakeDataPanePlatform();

}  // namespace gridmate::win
