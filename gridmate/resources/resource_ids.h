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

// Search windows (Find and Replace, Selection Helper, Modify Selection): shared control ids
#define IDD_FIND 169
#define IDD_SELECT_RANGE 165
#define IDD_MODIFY_SELECTION 167
#define IDD_MODIFY_LOGIC 365
#define IDD_MODIFY_MOVE_RESIZE 353
#define IDC_APPLY 1000
#define IDC_SELECT_RANGE 1006
#define IDC_FIND_PREVIOUS 1008
#define IDC_MOVE_LEFT 1014
#define IDC_RESIZE_LEFT_SHRINK 1015
#define IDC_CRITERION 1016
#define IDC_MODIFY_SELECTION 1017
#define IDC_MATCH_CASE 1026
#define IDC_REGEX 1027
#define IDC_BY_ROWS 1028
#define IDC_PARAM1_EDIT 1029
#define IDC_PARAM2_EDIT 1030
#define IDC_WHOLE_CELL 1031
#define IDC_ADDRESS 1032
#define IDC_WITHIN 1033
#define IDC_LOOK_IN 1034
#define IDC_SWITCH_REPLACE 1035
#define IDC_SELECT_OBJECT 1036
#define IDC_UNDO 1037
#define IDC_REDO 1038
#define IDC_RESET_SELECTION 1039
#define IDC_GROUP_SELECT_IN 1040
#define IDC_GROUP_SELECT 1041
#define IDC_FIND_NEXT 1042
#define IDC_SHOW_ALL 1043
#define IDC_PARAM1 1045
#define IDC_PARAM2 1046
#define IDC_REPLACE_NEXT 1047
#define IDC_REPLACE_ALL 1048
#define IDC_REPLACEMENT 1049
#define IDC_HIDDEN_BUTTON 1050
#define IDC_MOVE_UP 1053
#define IDC_MOVE_DOWN 1054
#define IDC_MOVE_RIGHT 1055
#define IDC_RESIZE_TOP_GROW 1057
#define IDC_RESIZE_TOP_SHRINK 1059
#define IDC_RESIZE_LEFT_GROW 1060
#define IDC_SELECTION_FRAME 1061
#define IDC_MOVE_RESIZE_HIDDEN 1062
#define IDC_EXTEND_LAST_ROW 1064
#define IDC_RESIZE_BOTTOM_SHRINK 1065
#define IDC_RESIZE_BOTTOM_GROW 1066
#define IDC_RESIZE_RIGHT_SHRINK 1067
#define IDC_RESIZE_RIGHT_GROW 1068
#define IDC_EXTEND_LAST_COLUMN 1070
#define IDC_ADD_TO_SELECTION 1158
#define IDC_SUBTRACT_FROM_SELECTION 1159
#define IDC_INTERSECT_WITH_SELECTION 1160
#define IDC_RESULT 1165
// The status line under the boxes of the Find window, and the Undo beside it.
#define IDC_STATUS 1170
#define IDC_TABS 1181

#endif  // GRIDMATE_RESOURCES_RESOURCE_IDS_H_
