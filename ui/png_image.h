// Pictures kept as PNG resources (resource type "PNG"), decoded with the Windows Imaging
// Component and drawn at the size the window's DPI asks for.
#pragma once

#include <windows.h>

#include "ui/gdi.h"

namespace gridmate::ui {

// The PNG resource id of module, scaled to width x height pixels and laid onto the background
// colour (so the picture needs no alpha blending to show), as a 32-bit top-down DIB section.
// Null when the resource is missing or cannot be decoded. Needs COM on the calling thread.
UniqueBitmap LoadPngResource(HMODULE module, int id, int width, int height, COLORREF background);

}  // namespace gridmate::ui
