// Ids of the dialogs, controls, pictures and icons of the Gridmate module.
//
// Plain #defines so that the resource compiler can read this header as well as C++.
#ifndef GRIDMATE_RESOURCES_RESOURCE_IDS_H_
#define GRIDMATE_RESOURCES_RESOURCE_IDS_H_

// The icon of every tool window (title bar and task switcher).
#define IDI_TOOL_WINDOW 352

// About box
#define IDD_ABOUT 158
#define IDC_ABOUT_LINK 1001
#define IDC_ABOUT_PICTURE 1010
// The product picture, a PNG resource drawn from pictures/318.svg.
#define IDB_ABOUT_PICTURE 318

// Progress window
#define IDD_PROGRESS 377
#define IDC_PROGRESS_BAR 1012
#define IDC_PROGRESS_TEXT 1167

#endif  // GRIDMATE_RESOURCES_RESOURCE_IDS_H_
