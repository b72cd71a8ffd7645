// Resource ids of Cellpeek.dll and of its language libraries (which carry the same ids).
#pragma once

// Strings.
#define IDS_CELLPEEK_TYPE_NAME 2
#define IDS_PROPPAGE_TYPE_NAME 6
#define IDS_DATA_TAB 7
#define IDS_PREVIOUS_LINE 10
#define IDS_NEXT_LINE 11
#define IDS_WRAP 12
#define IDS_CONNECT 13
#define IDS_DEFAULT_SHOW_FORMULA 15
#define IDS_SHOW_EMPTY 17
#define IDS_PROPPAGE_CAPTION 20

// Dialogs.
#define IDD_ABOUTBOX_CELLPEEK 3
#define IDD_DATA_LIST 18
#define IDD_PROPPAGE_CELLPEEK 21
#define IDD_DATA_SHOW 22

// Pictures: the toolbox bitmap, the control's icon, the toolbar's icons and the tab's images.
#define IDB_CELLPEEK 4
#define IDI_ABOUTDLL 5
#define IDI_CONNECT 23
#define IDI_SHOW_FORMULA 24
#define IDI_NEXT_LINE 26
#define IDI_PREVIOUS_LINE 27
#define IDI_SHOW_EMPTY 28
#define IDI_WRAP 29
#define IDI_DATA_TAB 31
#define IDI_DATA_TAB_ACTIVE 33

// Controls.
#define IDC_DATA_TABS 1
#define IDC_SHOW_EMPTY 205
#define IDC_DEFAULT_SHOW_FORMULA 206
#define IDC_CONNECT 208
#define IDC_WRAP 209
#define IDC_PREVIOUS_LINE 210
#define IDC_NEXT_LINE 211
#define IDC_LIST_PLACE 212
#define IDC_SEPARATOR 213
