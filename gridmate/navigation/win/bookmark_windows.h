// The windows of the bookmarks on Windows: the cell mask's two overlays as ui::CCellMaskWnd and
// the list CBookmarksDialog, owned by their Excel main window. The wiring hands them to the
// bookmarks before connecting.
#pragma once

#include "gridmate/navigation/bookmarks_feature.h"

namespace gridmate::win {

BookmarkWindows MakeBookmarkWindows();

}  // namespace gridmate::win
